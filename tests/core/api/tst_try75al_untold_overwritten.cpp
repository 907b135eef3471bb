#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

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
        for (const QString& name : {u"premier"_s, u"second"_s})
            queue_case::queueReservation(name);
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
        queue_case::replaysEnded();
        busy = false;
        const int before = secondPosts;
        offline_queue::replayInBackground();
        QTRY_VERIFY(secondPosts > before);
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
        queue_case::replaysEnded();
        QCOMPARE(firstPosts, 1);

        const QString text = queue_case::toldByANewBar(window);
        // Two writes left the queue refused; the user must learn of both: their
        // count, with the last one's reason, as a tap tells.
        QVERIFY2(text.contains(u"2 action(s) refusée(s)"_s) && text.contains(u"Date passée"_s),
                 qPrintable(text));
    }
};

QTEST_MAIN(TstTry75alUntoldOverwritten)
#include "tst_try75al_untold_overwritten.moc"
