#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "support/app_fixture.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonObject>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {
const QString kReservations = u"/event/reservations"_s;
}

// Two replays nobody waits for, both before any sync bar is there: the first
// drops one write and stops on the backend's load, the second drops the
// other. The first bar made must tell both writes the backend refused.
class TstTry75alUntoldOverwritten : public QObject {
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

    void bothRefusalsTold() {
        auto queue = providers().read(pendingWritesProvider.notifier());
        for (const QString& name : {u"premier"_s, u"second"_s})
            await(queue->enqueue(PendingWrite::create(WriteOwner{session::storeAccount(), {}}, u"POST"_s,
                                                      kReservations, QJsonObject{{"nomEvenement", name}},
                                                      u"Réservation"_s, u"reservation"_s)));
        bool busy = true;
        int firstPosts = 0;
        int secondPosts = 0;
        f.backend().route("POST", kReservations, [&](const FakeRequest& request) {
            if (request.jsonObject().value("nomEvenement").toString() == u"premier"_s) {
                ++firstPosts;
                return FakeResponse::error(422, "Espace déjà réservé");
            }
            ++secondPosts;
            return busy ? FakeResponse::error(503, "Serveur surchargé")
                        : FakeResponse::error(422, "Date passée");
        });

        // Session start, then the network back: no screen yet.
        offline_queue::replayInBackground();
        QTRY_VERIFY(secondPosts >= 1);
        QTRY_COMPARE(providers().read(pendingCountProvider), 1);
        QTest::qWait(100);
        busy = false;
        const int before = secondPosts;
        offline_queue::replayInBackground();
        QTRY_VERIFY(secondPosts > before);
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
        QTest::qWait(50);
        QCOMPARE(firstPosts, 1);

        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        auto* bar = new PendingSyncBar;
        (new QVBoxLayout(window.get()))->addWidget(bar);
        window->show();
        QTRY_VERIFY(SnackBar::current());
        const QString text = SnackBar::current()->text();
        // Two writes left the queue refused; the user must learn of both: their
        // count, with the last one's reason, as a tap tells.
        QVERIFY2(text.contains(u"2 action(s) refusée(s)"_s) && text.contains(u"Date passée"_s),
                 qPrintable(text));
    }
};

QTEST_MAIN(TstTry75alUntoldOverwritten)
#include "tst_try75al_untold_overwritten.moc"
