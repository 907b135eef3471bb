#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kReservations;

// A queued reservation the backend refuses for good with long words: a
// page of text, or many lines. However the refusal is told (after a tap, or
// kept and told by the next bar), the snack bar must stay inside its window,
// the count of refused writes it starts with in view, never pushed above the
// window's top edge by the words.
class TstTry75anRefusalWordsHuge : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() { queue_case::start(f); }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void theSnackStaysInItsWindow_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("tap");
        const QString page = u"Créneau indisponible pour cette salle. "_s.repeated(200);
        QStringList lines;
        for (int i = 1; i <= 80; ++i)
            lines << u"Ligne %1 : conflit de réservation"_s.arg(i);
        QTest::newRow("une page, appui sur la barre") << page << true;
        QTest::newRow("une page, dite par la barre suivante") << page << false;
        QTest::newRow("80 lignes, dites par la barre suivante") << lines.join(u'\n') << false;
    }
    void theSnackStaysInItsWindow() {
        QFETCH(QString, words);
        QFETCH(bool, tap);
        queue_case::queueReservation(u"Mariage"_s);
        f.backend().route("POST", kReservations,
                          [words](const FakeRequest&) { return FakeResponse::error(422, words); });

        QString told;
        if (tap) {
            PendingSyncBar* bar = queue_case::barShown(window);
            QVERIFY(bar->isVisible());
            QTest::mouseClick(bar, Qt::LeftButton);
            QVERIFY(testenv::waitFor([] { return SnackBar::current() != nullptr; }));
            told = SnackBar::current()->text();
        } else {
            // Replayed before any bar is there, as a start does: kept for the next bar.
            offline_queue::replayInBackground();
            queue_case::replaysEnded();
            told = queue_case::toldByANewBar(window);
        }
        QVERIFY2(told.contains(u"refusée(s)"_s), qPrintable(told.left(200)));
        SnackBar* snack = SnackBar::current();
        QVERIFY(snack);
        QVERIFY2(testenv::withinWindow(snack),
                 qPrintable(
                     u"snack of %1 characters at y=%2, %3 px high, in a window %4 px high"_s.arg(told.size())
                         .arg(snack->geometry().top())
                         .arg(snack->height())
                         .arg(window->height())));
    }
};

QTEST_MAIN(TstTry75anRefusalWordsHuge)
#include "tst_try75an_refusal_words_huge.moc"
