#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// A replay nobody waits for (the network back, a sign-in) that drops writes
// the backend refused tells it on the sync bar's snack, whether or not the
// bar is still there once the queue has drained.
class TstTry75akBackgroundRefusal : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kReservations, {});
    }
    void cleanup() {
        window.reset();
        f.stop();
    }

    // | queued writes, in order | refused (422) | left | told                        |
    // | one                      | the first     | 0    | refused                     |
    // | two                      | the first     | 0    | one sent, one refused       |
    // | two                      | the second    | 0    | one sent, one refused       |
    void refusalIsTold_data() {
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("refused"); // which write, from 1
        QTest::addColumn<QString>("told");
        QTest::newRow("seule, refusée") << 1 << 1 << u"Aucune action envoyée : 1 action(s) refusée(s)"_s;
        QTest::newRow("refusée puis envoyée")
            << 2 << 1 << u"1 action(s) synchronisée(s) ✓ ; 1 action(s) refusée(s)"_s;
        QTest::newRow("envoyée puis refusée")
            << 2 << 2 << u"1 action(s) synchronisée(s) ✓ ; 1 action(s) refusée(s)"_s;
    }
    void refusalIsTold() {
        QFETCH(int, writes);
        QFETCH(int, refused);
        QFETCH(QString, told);
        for (int i = 0; i < writes; ++i)
            queue_case::queueReservation(QString::number(i));
        f.backend().route("POST", kReservations, [n = 0, refused](const FakeRequest&) mutable {
            return ++n == refused ? FakeResponse::error(422, "Espace déjà réservé")
                                  : FakeResponse::json(QJsonObject{}, 201);
        });
        PendingSyncBar* bar = queue_case::barShown(window);
        QVERIFY(bar->isVisible());

        offline_queue::replayInBackground();
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
        QTRY_VERIFY(SnackBar::current());
        const QString text = SnackBar::current()->text();
        QVERIFY2(text.startsWith(told) && text.contains(u"Espace déjà réservé"_s), qPrintable(text));
    }
};

QTEST_MAIN(TstTry75akBackgroundRefusal)
#include "tst_try75ak_background_refusal.moc"
