#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_grab.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kLedger;

// Two expenses made offline wait in the queue. The network back, the user taps
// the bar: the first is recorded, the second refused for good (422) and
// dropped from the queue. The bar has left with the queue; the refusal is still
// to be told, or the user takes the dropped expense for recorded.
class TstTry75aiRefusalBesideSent : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kLedger, {});
    }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void oneSentOneRefused() {
        queue_case::queueExpenses({u"Carburant"_s, u"Traiteur"_s});
        queue_case::ledgerAnswering(f.backend(), {u"Traiteur"_s}, u"Montant au-delà du plafond"_s);
        PendingSyncBar* bar = queue_case::barShown(window);
        QVERIFY(bar->isVisible());

        QTest::mouseClick(bar, Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 2);
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
        QTRY_VERIFY(SnackBar::current());
        const QString told = SnackBar::current()->text();
        QVERIFY2(
            told.contains(u"refusée"_s),
            qPrintable(u"one expense recorded, one refused and dropped: told \"%1\"; the backend holds %2"_s
                           .arg(told)
                           .arg(f.backend().collection(kLedger).size())));
        testenv::grabAtSizes(window.get(), u"sync_refusee"_s,
                             {QSize(860, 560), QSize(600, 400), QSize(1280, 768)});
    }
};

QTEST_MAIN(TstTry75aiRefusalBesideSent)
#include "tst_try75ai_refusal_beside_sent.moc"
