#include "core/offline/offline_queue.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/screen_grab.h"
#include "support/write_faults.h"
#include "ui/widgets/snack_bar.h"

#include <QLabel>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kLedger;

// The till's window in a short strip of the screen: the sync bar tells the
// refused expenses in the lines that fit, the last cut. A refusal whose
// name or reason was cut away is not read; it stays on the device for a
// screen that can show it, never dropped as told after "1 action(s)
// refusée(s) par le serveur : Tra…".
class TstTry75asRefusalCutShort : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWidget> later;

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kLedger, {});
    }
    void cleanup() {
        window.reset();
        later.reset();
        keepInSight(nullptr);
        f.stop();
    }

    void eachRefusalReadOrKept_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("expenses");
        const QStringList three{u"Traiteur"_s, u"Sonorisation"_s, u"Décoration"_s};
        QTest::newRow("860x100, une") << QSize(860, 100) << QStringList{u"Traiteur"_s};
        QTest::newRow("860x100, trois") << QSize(860, 100) << three;
        QTest::newRow("600x130, trois") << QSize(600, 130) << three;
        // Passes: everything fits.
        QTest::newRow("1024x600, trois") << QSize(1024, 600) << three;
    }
    void eachRefusalReadOrKept() {
        QFETCH(QSize, size);
        QFETCH(QStringList, expenses);
        const QString reason = u"Le montant dépasse le plafond de la catégorie"_s;
        queue_case::ledgerAnswering(f.backend(), expenses, reason);
        queue_case::queueExpenses(expenses);
        queue_case::barShown(window);
        window->resize(size);
        testenv::runPosted();
        QCoreApplication::processEvents();
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        testenv::runPostedAndDue();

        QString read;
        if (SnackBar* snack = SnackBar::current(); snack && snack->isVisible()) {
            testenv::saveGrab(window.get(),
                              u"try75as_refus_court_"_s +
                                  QString::fromUtf8(QTest::currentDataTag()).replace(u", "_s, u"_"_s) +
                                  u".png"_s);
            read = snack->findChild<QLabel*>()->text().simplified();
        }
        QStringList unread;
        for (const QString& expense : expenses)
            if (!read.contains(u"Transaction "_s + expense) || !read.contains(reason))
                unread << expense;
        window.reset();
        // A screen of the same session, with room.
        const QString again = unread.isEmpty() ? QString() : queue_case::toldByANewBar(later);
        QStringList lost;
        for (const QString& expense : unread)
            if (!again.contains(u"Transaction "_s + expense))
                lost << expense;
        QVERIFY2(lost.isEmpty(),
                 qPrintable(u"cut away then gone: %1 (it read \"%2\")"_s.arg(lost.join(u", "_s), read)));
    }
};

QTEST_MAIN(TstTry75asRefusalCutShort)
#include "tst_try75as_refusal_cut_short.moc"
