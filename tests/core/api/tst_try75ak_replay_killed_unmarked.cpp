#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/app_order_case.h"
#include "support/device_store.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/banners/waiting_view_writes.h"
#include "ui/kit/sheet_scaffold.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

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
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    // Sent at once, the network up, killed before its answer: at the next
    // start it waits in the queue said maybe received (holds).
    void killedWhileSentAtOnce() {
        write_faults::begin(f.backend(), u"signout"_s);
        f.backend().holdNext(kReservations, "POST");
        QCoro::Task<offline_queue::SendResult> sending =
            offline_queue::sendOrQueue(providers(), kReservations, QJsonObject{{"nomEvenement", "Mariage"}},
                                       u"Réservation Mariage"_s, u"reservation"_s);
        QTRY_COMPARE(f.backend().heldCount(), 1);
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();

        QCoro::Task<> out = sign_out::signOut();
        QTRY_VERIFY(session::noAccount());
        f.backend().releaseHeld();
        await(std::move(out));
        try {
            (void)await(std::move(sending));
        } catch (const std::exception&) {
            // the killed run's own ending
        }
        queue_case::setOffline(f, true); // the device starts again offline
        const FakeBackend::Tokens tokens = f.backend().issueTokens();
        await(session::openSession(QString::fromLatin1(write_faults::kLogin), tokens.access, tokens.refresh));
        platform::setPreferences(std::move(disk));
        f.restartProviders();

        QCOMPARE(pending_queue::load().size(), 1);
        QCOMPARE(offline_queue::held().hereMaybeReceived, 1);
        QVERIFY(!sign_out::unsentText(sign_out::heldOnDevice(providers())).contains(u"n'a pas encore"_s));
        queue_case::setOffline(f, false);
        const ReplayReport replayed = await(queue()->replay());
        QString why;
        try {
            if (replayed.stoppedBy)
                std::rethrow_exception(replayed.stoppedBy);
        } catch (const std::exception& e) {
            why = QString::fromUtf8(e.what());
        }
        QVERIFY2(replayed.sent == 1,
                 qPrintable(u"sent %1, refused %2, stopped by \"%3\"; %4 POST(s)"_s.arg(replayed.sent)
                                .arg(replayed.refused)
                                .arg(why)
                                .arg(f.backend().requestsTo(kReservations, "POST").size())));
        const QList<FakeRequest> sent = f.backend().requestsTo(kReservations, "POST");
        QCOMPARE(sent.last().header("Idempotency-Key"), sent.first().header("Idempotency-Key"));
        QCOMPARE(f.backend().collection(kReservations).size(), 1);
    }

    void killedWhileTheReplaySendsIt() {
        write_faults::begin(f.backend(), u"signout"_s);
        QVERIFY(queue_case::queueOffline(f, u"Mariage"_s));
        f.backend().holdNext(kReservations, "POST");
        QCoro::Task<ReplayReport> replaying = queue()->replay();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QCOMPARE(f.backend().collection(kReservations).size(), 1); // carried out
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();

        // The killed program's own run ends here; the device starts again.
        QCoro::Task<> out = sign_out::signOut();
        QTRY_VERIFY(session::noAccount());
        f.backend().releaseHeld();
        await(std::move(out));
        (void)await(std::move(replaying));
        queue_case::setOffline(f, true); // the device starts again offline
        const FakeBackend::Tokens tokens = f.backend().issueTokens();
        await(session::openSession(QString::fromLatin1(write_faults::kLogin), tokens.access, tokens.refresh));
        platform::setPreferences(std::move(disk));
        f.restartProviders();

        QCOMPARE(pending_queue::load().size(), 1);
        const offline_queue::Held held = offline_queue::held();
        const QString said = sign_out::unsentText(sign_out::heldOnDevice(providers()));
        QVERIFY2(held.hereMaybeReceived == 1 && !said.contains(u"n'a pas encore été envoyée"_s),
                 qPrintable(u"the backend holds %1 reservation(s); marked %2; the sign-out says \"%3\""_s
                                .arg(f.backend().collection(kReservations).size())
                                .arg(held.hereMaybeReceived)
                                .arg(said)));
    }

    // The same in a "Voir comme": the administrator's reservation for the
    // viewed user, queued offline, is on its way in the view when the program
    // is killed. Back in the administrator's own session after the restart,
    // deleting the waiting write is said to drop one never sent.
    void killedWhileTheViewsReplaySendsIt() {
        f.nav()->push(new QWidget); // the page the dialogs open above
        QVERIFY(f.show());
        viewAsUserX(f.backend());
        QVERIFY(queue_case::queueOffline(f, u"Baptême"_s));
        f.backend().holdNext(kReservations, "POST");
        QCoro::Task<ReplayReport> replaying = queue()->replay();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QCOMPARE(f.backend().collection(kReservations).size(), 1); // carried out
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();

        // The killed program's own run ends here; the device starts again in
        // the administrator's own session.
        await(ImpersonationNotifier::instance().stop());
        f.backend().releaseHeld();
        (void)await(std::move(replaying));
        platform::setPreferences(std::move(disk));
        f.restartProviders();
        queue_case::setOffline(f, true);

        auto* page = new QWidget;
        auto* bar = new WaitingViewWritesBar(page);
        (new QVBoxLayout(page))->addWidget(bar);
        f.open(page);
        QTRY_VERIFY(bar->isVisible());
        QTest::mouseClick(bar, Qt::LeftButton);
        auto* sheet = testenv::overlayOf<WaitingViewWritesSheet>(f.nav());
        QVERIFY(sheet);
        QPushButton* remove = nullptr;
        QTRY_VERIFY((remove = sheet->findChild<QPushButton*>(u"supprimer"_s)));
        QTest::mouseClick(remove, Qt::LeftButton);
        SheetScaffold* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question && question != sheet);
        auto* said = question->findChild<QLabel*>(u"question"_s);
        QVERIFY(said);
        const qsizetype held = f.backend().collection(kReservations).size();
        QVERIFY2(
            !said->text().contains(u"jamais envoyée"_s),
            qPrintable(u"deleting it says \"%1\"; the backend holds %2 reservation(s) of the viewed user"_s
                           .arg(said->text())
                           .arg(held)));
    }
};

QTEST_MAIN(TstTry75akReplayKilledUnmarked)
#include "tst_try75ak_replay_killed_unmarked.moc"
