#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/device_store.h"
#include "support/queue_case.h"
#include "support/write_faults.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;
using queue_case::queue;

// A queued write on its way when the program is killed: the backend carried
// it out, its answer never came back. At the next start the device must not
// say of it that it was never sent.
class TstTry75akReplayKilledUnmarked : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kReservations, {});
    }
    void cleanup() {
        f.backend().releaseHeld();
        f.stop();
    }

    void killedWhileTheReplaySendsIt() {
        write_faults::begin(f.backend(), u"signout"_s);
        QVERIFY(queue_case::queueOffline(f, u"Mariage"_s));
        f.backend().holdNext(kReservations, "POST");
        QCoro::Task<ReplayReport> replaying = queue()->replay();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QCOMPARE(f.backend().collection(kReservations).size(), 1); // carried out
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();

        // The killed program's own run ends here; the device starts again, offline.
        QCoro::Task<> out = sign_out::signOut();
        QTRY_VERIFY(session::noAccount());
        f.backend().releaseHeld();
        await(std::move(out));
        (void)await(std::move(replaying));
        const FakeBackend::Tokens tokens = f.backend().issueTokens();
        await(session::openSession(QString::fromLatin1(write_faults::kLogin), tokens.access, tokens.refresh));
        platform::setPreferences(std::move(disk));
        f.restartProviders();
        queue_case::setOffline(f, true);

        QCOMPARE(pending_queue::load().size(), 1);
        const offline_queue::Held held = offline_queue::held();
        const QString said = sign_out::unsentText(sign_out::heldOnDevice(providers()));
        QVERIFY2(held.hereMaybeReceived == 1 && !said.contains(u"n'a pas encore été envoyée"_s),
                 qPrintable(u"the backend holds %1 reservation(s); marked %2; the sign-out says \"%3\""_s
                                .arg(f.backend().collection(kReservations).size())
                                .arg(held.hereMaybeReceived)
                                .arg(said)));
    }
};

QTEST_MAIN(TstTry75akReplayKilledUnmarked)
#include "tst_try75ak_replay_killed_unmarked.moc"
