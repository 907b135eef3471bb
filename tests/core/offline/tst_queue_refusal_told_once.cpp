#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "support/app_fixture.h"
#include "support/device_store.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// Four queued reservations, two of which the backend refuses for good. The
// program is killed right after each write it makes to the device in turn,
// then started again on what it left, and replays as a start does. Whatever
// the write it stopped after, each refused reservation is told exactly once
// on a sync bar (before the kill, or after the start), and each accepted one
// is carried out exactly once.
class TstQueueRefusalToldOnce : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;
    QHash<QString, int> made; // reservations the backend carried out, by name

    // How many refused writes `texts` tell, as the bar says it.
    // How many times the snacks of the runs tell each refused reservation.
    static QHash<QString, int> timesTold(const QList<QStringList>& runs) {
        static const QRegularExpression refusal(u"Refus (\\w+)"_s);
        return queue_case::timesTold(runs, refusal);
    }
    static inline const QHash<QString, int> kEachOnce{{u"A"_s, 1}, {u"C"_s, 1}};

    struct Run {
        int writes = 0; // the device writes the first run made
        QStringList beforeKill;
        QStringList afterStart;
        int left = 0; // writes still queued at the end
        bool untoldLeft = false;
    };

    // The first run, tapping the bar or replaying in the background, killed
    // after its `killAt`-th device write (0: never), then a start.
    Run run(bool tap, int killAt) {
        queue_case::start(f);
        made.clear();
        f.backend().route("POST", kReservations, [this](const FakeRequest& request) {
            const QString name = request.jsonObject().value(u"nomEvenement"_s).toString();
            if (name == u"A"_s || name == u"C"_s)
                return FakeResponse::error(422, u"Refus "_s + name);
            ++made[name];
            return FakeResponse::json(QJsonObject{{"id", name}, {"nomEvenement", name}}, 201);
        });
        for (const QString& name : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
            await(queue_case::queue()->enqueue(PendingWrite::create(
                WriteOwner{session::storeAccount(), {}}, u"POST"_s, kReservations,
                QJsonObject{{"nomEvenement", name}}, u"Réservation "_s + name, u"reservation"_s)));

        testenv::StoreKilledAtWrite* device = testenv::killedAtWrite(killAt);
        testenv::SnackLog snacks;
        qsizetype shownAtKill = -1;
        device->killed = [this, &snacks, &shownAtKill] {
            shownAtKill = snacks.shown().size();
            f.backend().setCutOff(true);
        };

        PendingSyncBar* bar = queue_case::barShown(window);
        testenv::runPosted();
        if (tap)
            QTest::mouseClick(bar, Qt::LeftButton);
        else
            offline_queue::replayInBackground();
        // A replay waits for the one under way: past it, the first run is over.
        await(queue_case::queue()->replay());
        testenv::runPosted();

        Run result;
        result.writes = device->writes;
        result.beforeKill = shownAtKill < 0 ? snacks.shown() : snacks.shown().first(shownAtKill);
        if (device->left) {
            // The start, on what the kill left.
            std::unique_ptr<MemoryPreferenceStore> left = std::move(device->left);
            window.reset();
            platform::setPreferences(std::move(left));
            f.backend().setCutOff(false);
            f.restartProviders();
            testenv::SnackLog afterStart;
            queue_case::replayAsAStart(window);
            result.afterStart = afterStart.shown();
        }
        result.left = int(pending_queue::load().size());
        result.untoldLeft =
            platform::preferences().contains(QString::fromLatin1(pending_queue::kUntoldRefusalsKey));
        window.reset();
        f.stop();
        return result;
    }

private slots:
    void eachRefusalToldOnce_data() {
        QTest::addColumn<bool>("tap");
        QTest::newRow("appui sur la barre") << true;
        QTest::newRow("en arrière-plan") << false;
    }
    void eachRefusalToldOnce() {
        QFETCH(bool, tap);
        const Run whole = run(tap, 0);
        QCOMPARE(timesTold({whole.beforeKill}), kEachOnce);
        QVERIFY(whole.writes > 4);
        for (int killAt = 1; killAt <= whole.writes; ++killAt) {
            const Run killed = run(tap, killAt);
            const QString where =
                u"killed after device write %1 of %2; told before: [%3]; after: [%4]"_s.arg(killAt)
                    .arg(whole.writes)
                    .arg(killed.beforeKill.join(u" | "_s), killed.afterStart.join(u" | "_s));
            QVERIFY2(timesTold({killed.beforeKill, killed.afterStart}) == kEachOnce, qPrintable(where));
            QVERIFY2(made.value(u"B"_s) == 1 && made.value(u"D"_s) == 1, qPrintable(where));
            QVERIFY2(killed.left == 0 && !killed.untoldLeft, qPrintable(where));
        }
    }
};

QTEST_MAIN(TstQueueRefusalToldOnce)
#include "tst_queue_refusal_told_once.moc"
