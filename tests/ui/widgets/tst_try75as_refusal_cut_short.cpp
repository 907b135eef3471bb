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

    // The main window is never shorter than 305 px, nor narrower than 266 (the
    // main screen's own minimum): there, long reasons fill more lines than fit.
    void eachRefusalReadOrKept_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("expenses");
        QTest::addColumn<QString>("reason");
        const QStringList three{u"Traiteur"_s, u"Sonorisation"_s, u"Décoration"_s};
        const QString brief = u"Le montant dépasse le plafond de la catégorie"_s;
        // Near the 160 characters a reason is shown up to.
        const QString wordy =
            u"Le montant dépasse le plafond autorisé pour cette catégorie de dépense ; "
            u"contactez l'administrateur de l'organisation pour le relever, puis recommencez"_s;
        QTest::newRow("266x305, une") << QSize(266, 305) << QStringList{u"Traiteur"_s} << wordy;
        QTest::newRow("266x305, trois") << QSize(266, 305) << three << wordy;
        QTest::newRow("320x305, trois") << QSize(320, 305) << three << wordy;
        // Passes: everything fits.
        QTest::newRow("266x305, trois, brèves") << QSize(266, 305) << three << brief;
        QTest::newRow("1024x600, trois") << QSize(1024, 600) << three << brief;
    }
    void eachRefusalReadOrKept() {
        QFETCH(QSize, size);
        QFETCH(QStringList, expenses);
        QFETCH(QString, reason);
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
            // Read without the isolates around names: each expense with its own reason.
            read = snack->findChild<QLabel*>()->text().simplified().remove(u'\u2068').remove(u'\u2069');
        }
        QStringList unread;
        for (const QString& expense : expenses)
            if (!read.contains(u"Transaction %1 (%2)"_s.arg(expense, reason)))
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
