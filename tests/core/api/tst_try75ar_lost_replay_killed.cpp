#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/device_store.h"
#include "support/queue_case.h"
#include "support/write_faults.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// The reservation "A" is sent at once, the network up: the backend carries it
// out and both answers (the sending and its replay at once) are lost, so it is
// queued; "B" and "C" are queued offline. A replay loses A's answer again,
// the next one sends them, C refused for good. The program is killed right after each device write of
// that run in turn, then started again on what it left; before its replay,
// nothing, a renewal (the access token expired) or a sign-out and back into
// the same account. Whatever the write it stopped after: each reservation
// that was on the device is carried out once, A's every sending under one key,
// C's refusal is told once, nothing is left queued; and at rest the device keeps no record of them
// (marked maybe received, in flight, settled or refused).
class TstTry75arLostReplayKilled : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    QHash<QString, int> made; // reservations the backend carried out, by name

    struct Run {
        int writes = 0; // the device writes the first run made
        bool killed = false;
        bool madeB = true;   // B was queued on the device before the kill
        bool queuedC = true; // C too
        QString stoppedBy;   // what stopped the start's replay
        int toldC = 0;       // how many times C's refusal was told
    };

    Run run(int killAt, const QString& between) {
        queue_case::start(f);
        write_faults::begin(f.backend(), u"signout"_s);
        made.clear();
        f.backend().route("POST", kReservations, [this](const FakeRequest& request) {
            const QString name = request.jsonObject().value(u"nomEvenement"_s).toString();
            if (name == u"C"_s)
                return FakeResponse::error(422, u"Salle déjà prise"_s);
            ++made[name];
            return FakeResponse::json(QJsonObject{{"id", name}, {"nomEvenement", name}}, 201);
        });

        auto store = std::make_unique<testenv::StoreKilledAtWrite>();
        for (const QString& key : platform::preferences().keys())
            if (const std::optional<QString> text = platform::preferences().getString(key))
                store->setString(key, *text);
        store->writes = 0;
        store->killAt = killAt;
        testenv::StoreKilledAtWrite* device = store.get();
        store->killed = [this] { f.backend().setCutOff(true); };
        platform::setPreferences(std::move(store));

        f.backend().loseAnswerNext(kReservations, 2);
        const offline_queue::SendResult sent =
            await(offline_queue::sendOrQueue(providers(), kReservations, QJsonObject{{"nomEvenement", "A"}},
                                             u"Réservation A"_s, u"reservation"_s));
        if (!device->left && !sent.queued)
            qWarning("A was not queued");
        queue_case::setOffline(f, true);
        queue_case::queueReservation(u"B"_s);
        // Its append is the enqueue's last device write: a kill before it leaves no B.
        const int writesWithB = device->writes;
        queue_case::queueReservation(u"C"_s);
        const int writesWithC = device->writes;
        queue_case::setOffline(f, false);
        f.backend().loseAnswerNext(kReservations);
        (void)await(queue_case::queue()->replay());
        (void)await(queue_case::queue()->replay());

        Run result;
        result.writes = device->writes;
        result.madeB = killAt == 0 || killAt >= writesWithB;
        result.queuedC = killAt == 0 || killAt >= writesWithC;
        if (device->left) {
            result.killed = true;
            std::unique_ptr<MemoryPreferenceStore> left = std::move(device->left);
            f.closeWindow();
            platform::setPreferences(std::move(left));
            f.backend().setCutOff(false);
            f.backend().clearFaults(); // armed for the killed program's requests
            f.restartProviders();
            if (between == u"renouvellement"_s)
                f.backend().expireAccessTokens();
            if (between == u"deconnexion"_s) {
                await(sign_out::signOut());
                write_faults::signIn(f.backend());
                f.restartProviders();
            }
            const ReplayReport replayed = await(queue_case::queue()->replay());
            try {
                if (replayed.stoppedBy)
                    std::rethrow_exception(replayed.stoppedBy);
            } catch (const std::exception& e) {
                result.stoppedBy = QString::fromUtf8(e.what());
            }
        }
        // No bar was there before: the refusals kept are told now, once.
        for (int bar = 0; bar < 2; ++bar)
            pending_queue::tellRefusals({}, [&result](const pending_queue::Refusals& told) {
                for (const pending_queue::Refusal& refusal : told.refusals)
                    result.toldC += refusal.label == u"Réservation C"_s ? 1 : 0;
                return true;
            });
        return result;
    }

    // What a user would find wrong at rest, empty when nothing.
    QString wrongAtRest(const Run& run) const {
        QStringList wrong;
        if (!run.stoppedBy.isEmpty())
            wrong << u"the start's replay stopped: "_s + run.stoppedBy;
        if (run.toldC != (run.queuedC ? 1 : 0))
            wrong << u"C's refusal told %1 times"_s.arg(run.toldC);
        if (made.value(u"A"_s) != 1 || made.value(u"B"_s) != (run.madeB ? 1 : 0))
            wrong << u"carried out: A %1, B %2"_s.arg(made.value(u"A"_s)).arg(made.value(u"B"_s));
        QSet<QString> keysOfA;
        for (const FakeRequest& request : f.backend().requestsTo(kReservations, "POST"))
            if (request.jsonObject().value(u"nomEvenement"_s).toString() == u"A"_s)
                keysOfA.insert(QString::fromLatin1(request.header("Idempotency-Key")));
        if (keysOfA.size() != 1)
            wrong << u"A sent under %1 keys"_s.arg(keysOfA.size());
        if (const qsizetype left = pending_queue::load().size())
            wrong << u"%1 write(s) still queued"_s.arg(left);
        return wrong.join(u"; "_s);
    }

    // The queue's records the device still keeps at rest, each of a write
    // that has left the queue; empty when none.
    static QString leftOnDevice() {
        QStringList wrong;
        for (const char* key : {pending_queue::kMaybeReceivedKey, pending_queue::kInFlightKey,
                                pending_queue::kUntoldRefusalsKey, pending_queue::kSettledKey})
            if (platform::preferences().contains(QString::fromLatin1(key)))
                wrong << QString::fromLatin1(key) + u" left: "_s +
                             platform::preferences().getString(QString::fromLatin1(key)).value_or(QString());
        return wrong.join(u"; "_s);
    }

private slots:
    void cleanup() { f.stop(); }

    void eachOnceAtRest_data() {
        QTest::addColumn<QString>("between");
        QTest::newRow("rien") << u"rien"_s;
        QTest::newRow("renouvellement") << u"renouvellement"_s;
        QTest::newRow("déconnexion") << u"deconnexion"_s;
    }
    void eachOnceAtRest() {
        QFETCH(QString, between);
        const Run whole = run(0, between);
        QVERIFY2(wrongAtRest(whole).isEmpty(), qPrintable(wrongAtRest(whole)));
        QVERIFY2(leftOnDevice().isEmpty(), qPrintable(leftOnDevice()));
        f.stop();
        QVERIFY(whole.writes > 4);
        QStringList failed;
        QStringList kept;
        for (int killAt = 1; killAt <= whole.writes; ++killAt) {
            const Run killed = run(killAt, between);
            QVERIFY(killed.killed);
            const QString wrong = wrongAtRest(killed);
            if (!wrong.isEmpty())
                failed << u"killed after device write %1 of %2: "_s.arg(killAt).arg(whole.writes) + wrong;
            if (const QString left = leftOnDevice(); !left.isEmpty())
                kept << u"killed after device write %1 of %2: "_s.arg(killAt).arg(whole.writes) + left;
            f.stop();
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u"\n"_s)));
        // A mark is kept until its write leaves the queue, not for ever after.
        QVERIFY2(kept.isEmpty(), qPrintable(kept.join(u"\n"_s)));
    }
};

QTEST_MAIN(TstTry75arLostReplayKilled)
#include "tst_try75ar_lost_replay_killed.moc"
