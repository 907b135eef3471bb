#include "core/format/bidi_text.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kLedger;

// Expenses made offline wait in the queue. The network back, they are
// replayed: what the user is told of those refused, and of those still
// waiting.
class TstTry75ajBarRefusalAndStop : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

    // The expenses `libelles` queued; the backend refuses "Traiteur" (and
    // "Carburant" unless `firstPasses`) with `refusal`, turns "Sono" away (503)
    // and records the others. The bar is shown, with the writes waiting.
    PendingSyncBar* queuedBeforeTheBar(const QStringList& libelles, const QString& refusal,
                                       bool firstPasses) {
        queue_case::queueExpenses(libelles);
        const QStringList refused =
            firstPasses ? QStringList{u"Traiteur"_s} : QStringList{u"Traiteur"_s, u"Carburant"_s};
        queue_case::ledgerAnswering(f.backend(), refused, refusal, {u"Sono"_s});
        PendingSyncBar* bar = queue_case::barShown(window);
        return bar->isVisible() ? bar : nullptr;
    }

    // What the snack bar tells, once one is shown; empty when none is.
    static QString snackTold() {
        if (!testenv::waitFor([] { return SnackBar::current() != nullptr; }))
            return {};
        return SnackBar::current()->text();
    }

    // Three expenses queued, the bar tapped: what the user is told.
    QString replayTold(const QString& refusal, bool firstPasses) {
        PendingSyncBar* bar =
            queuedBeforeTheBar({u"Carburant"_s, u"Traiteur"_s, u"Sono"_s}, refusal, firstPasses);
        if (!bar)
            return {};
        QTest::mouseClick(bar, Qt::LeftButton);
        return snackTold();
    }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kLedger, {});
    }
    void cleanup() {
        window.reset();
        f.stop();
    }

    // | 1st      | 2nd  | 3rd | told                                                        |
    // | recorded | 422  | 503 | the recorded one, the refusal, and why the third still waits |
    void theStopIsToldBesideTheRest() {
        const QString told = replayTold(u"Montant au-delà du plafond"_s, true);
        QTRY_COMPARE(providers().read(pendingCountProvider), 1);
        QVERIFY2(
            told.contains(u"refusée"_s) &&
                (told.contains(u"indisponible"_s) || told.contains(u"Maintenance"_s) ||
                 told.contains(u"nouvel essai"_s)),
            qPrintable(u"one expense recorded, one refused and dropped, one kept by a 503: told \"%1\""_s.arg(
                told)));
    }

    // The network comes back: the queue is replayed in the background, as the
    // main screen does, the bar on screen. The first expense is recorded, the
    // second refused for good (422) and dropped. The bar leaves, as it does
    // when all went: unless the refusal is told, the user takes the dropped
    // expense for recorded.
    void aBackgroundReplayTellsTheRefusal() {
        PendingSyncBar* bar =
            queuedBeforeTheBar({u"Carburant"_s, u"Traiteur"_s}, u"Montant au-delà du plafond"_s, true);
        QVERIFY(bar);

        offline_queue::replayInBackground();
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 2);
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
        QVERIFY(!bar->isVisible());
        const QString told = snackTold();
        QVERIFY2(told.contains(u"refusée"_s),
                 qPrintable(u"one expense recorded, one refused and dropped by the background replay: told "
                            u"\"%1\"; the backend holds %2"_s.arg(told)
                                .arg(f.backend().collection(kLedger).size())));
    }

    // The backend's refusal names an outside supplier whose name carries
    // direction marks: they stay in the refusal's text, never reach the
    // words told after it.
    // | the refusal's name                  |
    // | a right-to-left override (U+202E)   |
    // | a right-to-left isolate (U+2067)    |
    // | Arabic, with an unmatched U+2069    |
    void anOutsideNameStaysInItsPlace_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("U+202E") << u"Fournisseur \u202Eiuos"_s;
        QTest::newRow("U+2067") << u"Fournisseur \u2067iuos"_s;
        QTest::newRow("arabe, U+2069 seul") << u"\u0645\u0648\u0631\u062F \u2069 \u202B\u0623"_s;
        QTest::newRow("300 lettres sans espace") << testenv::hostileName();
    }
    void anOutsideNameStaysInItsPlace() {
        QFETCH(QString, name);
        const QString told = replayTold(u"Refusé : "_s + name, false);
        QVERIFY(!told.isEmpty());
        QVERIFY2(told.contains(name.left(4)), qPrintable(told));
        // What follows the name must be read outside anything the name opened.
        QVERIFY2(balancedDirections(told) == told,
                 qPrintable(u"told \"%1\": the name's marks run on into the text after it"_s.arg(told)));
        // The whole text wraps inside the window, at its narrowest too.
        for (const QSize size : {QSize(600, 200), QSize(860, 560)}) {
            window->resize(size);
            QVERIFY2(testenv::outSideways(window.get()).isEmpty() &&
                         testenv::squeezedLabels(window.get()).isEmpty(),
                     qPrintable(u"at %1 x %2: %3"_s.arg(size.width()).arg(size.height()).arg(told)));
        }
        testenv::grabAtSizes(
            window.get(),
            u"sync_refus_nom_"_s +
                QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(u"\\W+"_s), u"_"_s),
            {QSize(600, 400), QSize(860, 560)});
    }
};

QTEST_MAIN(TstTry75ajBarRefusalAndStop)
#include "tst_try75aj_bar_refusal_and_stop.moc"
