/*
 * Queues three ledger writes, makes the fake backend answer their POSTs with a 422, and checks the
 * geometry of the snack that reports the refusals. Each data row gives the label, the backend's
 * words and the way the replay starts: a click on a bar already shown, or a background replay
 * finished before a bar is built. Both ways leave the snack's text in `told` and meet again for
 * the same checks.
 */
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kLedger;

// Three queued expenses with long labels (a name pasted without a space, or
// a long sentence), refused for good with long words: the snack names all
// three. Told after a tap or by the next bar, in the window the bar's trials
// use (600×200), the snack stays inside its window, the count it starts with
// in view.
class TstTry75aoThreeLongRefusalsSnack : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Filled by the queue_case helper of the branch taken; cleanup() destroys it before the
    // fixture stops.
    std::unique_ptr<QWidget> window;

private slots:
    void init() { queue_case::start(f, {kLedger}); }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void theSnackStaysInItsWindow_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("tap");
        // 48 characters repeated five times make 240; the trailing space keeps the copies apart.
        const QString sentence = u"Dépense du traiteur pour la fête de fin d'année "_s.repeated(5);
        QTest::newRow("noms collés, appui") << testenv::pastedName() << testenv::hostileName() << true;
        QTest::newRow("noms collés, barre suivante")
            << testenv::pastedName() << testenv::hostileName() << false;
        QTest::newRow("phrases, barre suivante") << sentence << sentence << false;
    }
    void theSnackStaysInItsWindow() {
        QFETCH(QString, label);
        QFETCH(QString, words);
        QFETCH(bool, tap);
        // The digit leads each label ("1…", "2…", "3…"), so the three stay distinct although the
        // rest is the same.
        for (const QString& which : {u"1"_s, u"2"_s, u"3"_s})
            queue_case::queueWrite(
                kLedger,
                QJsonObject{
                    {"libelle", which}, {"type", "SORTIE"}, {"montant", 25000}, {"modePaiement", "especes"}},
                which + label, u"finance"_s);
        // `words` is captured by copy, so the handler does not depend on this function's locals.
        f.backend().route("POST", kLedger,
                          [words](const FakeRequest&) { return FakeResponse::error(422, words); });

        QString told;
        if (tap) {
            PendingSyncBar* bar = queue_case::barShown(window);
            QTest::mouseClick(bar, Qt::LeftButton);
            // The click's outcome may come later: current() is dereferenced only once a snack
            // exists.
            QVERIFY(testenv::waitFor([] { return SnackBar::current() != nullptr; }));
            told = SnackBar::current()->text();
        } else {
            offline_queue::replayInBackground();
            // Waiting here means the refusals precede the bar, which must tell what was kept.
            queue_case::replaysEnded();
            told = queue_case::toldByANewBar(window);
        }
        // One snack must count all three; left(200) only shortens the failure message.
        QVERIFY2(told.contains(u"3 action(s) refusée(s)"_s), qPrintable(told.left(200)));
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

QTEST_MAIN(TstTry75aoThreeLongRefusalsSnack)
#include "tst_try75ao_three_long_refusals_snack.moc"
