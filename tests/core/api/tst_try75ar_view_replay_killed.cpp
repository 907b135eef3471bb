#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/app_order_case.h"
#include "support/device_store.h"
#include "support/queue_case.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// The administrator, viewing user-x ("Voir comme"), makes the reservation
// "A" with the network up: the backend carries it out and both answers are
// lost, so it is queued; "B" is queued offline in the view. A replay loses
// A's answer again, the next one sends both. The program is killed right
// after each device write of that run in turn, and starts again on what it
// left in the administrator's own session: nothing of the view is sent there,
// A waiting is said maybe received (never "jamais envoyée"), and once the
// administrator views user-x again each reservation that was on the device
// is carried out once, A's every sending under one key.
class TstTry75arViewReplayKilled : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    QHash<QString, int> made;

    struct Run {
        int writes = 0;
        bool madeB = true;
        QStringList wrong;
    };

    Run run(int killAt) {
        queue_case::start(f);
        made.clear();
        f.backend().route("POST", kReservations, [this](const FakeRequest& request) {
            const QString name = request.jsonObject().value(u"nomEvenement"_s).toString();
            ++made[name];
            return FakeResponse::json(QJsonObject{{"id", name}, {"nomEvenement", name}}, 201);
        });
        viewAsUserX(f.backend());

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
        (void)await(offline_queue::sendOrQueue(providers(), kReservations, QJsonObject{{"nomEvenement", "A"}},
                                               u"Réservation A"_s, u"reservation"_s));
        queue_case::setOffline(f, true);
        queue_case::queueReservation(u"B"_s, u"user-x"_s);
        const int writesWithB = device->writes;
        queue_case::setOffline(f, false);
        f.backend().loseAnswerNext(kReservations);
        (void)await(queue_case::queue()->replay());
        (void)await(queue_case::queue()->replay());

        Run result;
        result.writes = device->writes;
        result.madeB = killAt == 0 || killAt >= writesWithB;
        if (device->left) {
            std::unique_ptr<MemoryPreferenceStore> left = std::move(device->left);
            f.closeWindow();
            platform::setPreferences(std::move(left));
            f.backend().setCutOff(false);
            f.backend().clearFaults(); // armed for the killed program's requests
            await(ImpersonationNotifier::instance().stop());
            f.restartProviders();
            const qsizetype before = f.backend().requestsTo(kReservations, "POST").size();
            (void)await(queue_case::queue()->replay());
            if (f.backend().requestsTo(kReservations, "POST").size() != before)
                result.wrong << u"the own session sent the view's writes"_s;
            const pending_queue::MaybeReceived marked = pending_queue::maybeReceived();
            for (const PendingWrite& write : pending_queue::load())
                if (write.label == u"Réservation A"_s && !marked.contains(write))
                    result.wrong << u"A waits, said never sent"_s;
            viewAsUserX(f.backend());
            (void)await(queue_case::queue()->replay());
        }
        if (made.value(u"A"_s) != 1 || made.value(u"B"_s) != (result.madeB ? 1 : 0))
            result.wrong << u"carried out: A %1, B %2"_s.arg(made.value(u"A"_s)).arg(made.value(u"B"_s));
        QSet<QString> keysOfA;
        for (const FakeRequest& request : f.backend().requestsTo(kReservations, "POST"))
            if (request.jsonObject().value(u"nomEvenement"_s).toString() == u"A"_s)
                keysOfA.insert(QString::fromLatin1(request.header("Idempotency-Key")));
        if (keysOfA.size() != 1)
            result.wrong << u"A sent under %1 keys"_s.arg(keysOfA.size());
        if (const qsizetype left = pending_queue::load().size())
            result.wrong << u"%1 write(s) still queued"_s.arg(left);
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
        return result;
    }

private slots:
    void cleanup() {
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    void eachOnceInItsView() {
        const Run whole = run(0);
        QVERIFY2(whole.wrong.isEmpty(), qPrintable(whole.wrong.join(u"; "_s)));
        QVERIFY(whole.writes > 4);
        QStringList failed;
        for (int killAt = 1; killAt <= whole.writes; ++killAt) {
            const Run killed = run(killAt);
            if (!killed.wrong.isEmpty())
                failed << u"killed after device write %1 of %2: "_s.arg(killAt).arg(whole.writes) +
                              killed.wrong.join(u"; "_s);
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u"\n"_s)));
    }
};

QTEST_MAIN(TstTry75arViewReplayKilled)
#include "tst_try75ar_view_replay_killed.moc"
