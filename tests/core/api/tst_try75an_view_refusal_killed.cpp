#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "support/app_fixture.h"
#include "support/device_store.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// Four reservations queued in "Voir comme" of user-x, two of which the
// backend refuses for good. The view's replay (a tap, or nobody waiting) is
// killed right after each device write in turn; the next run starts in the
// view left running, shows its bar and replays, then leaves the view for the
// administrator's own session and its bar. Each refusal is told exactly once,
// in the view or in the own session; each accepted reservation is carried out
// once; nothing is left queued or kept.
class TstTry75anViewRefusalKilled : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;
    QHash<QString, int> made;

    // How many times the snacks of the runs tell each refused reservation.
    static QHash<QString, int> timesTold(const QList<QStringList>& runs) {
        static const QRegularExpression refusal(u"Refus (\\w+)"_s);
        return queue_case::timesTold(runs, refusal);
    }
    static inline const QHash<QString, int> kEachOnce{{u"A"_s, 1}, {u"C"_s, 1}};

    struct Run {
        int writes = 0;
        QStringList beforeKill;
        QStringList afterStart;
        int left = 0;
        bool untoldLeft = false;
    };

    Run run(bool tap, int killAt) {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kReservations, {});
        made.clear();
        f.backend().route("POST", kReservations, [this](const FakeRequest& request) {
            const QString name = request.jsonObject().value(u"nomEvenement"_s).toString();
            if (name == u"A"_s || name == u"C"_s)
                return FakeResponse::error(422, u"Refus "_s + name);
            ++made[name];
            return FakeResponse::json(QJsonObject{{"id", name}, {"nomEvenement", name}}, 201);
        });
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"user-x"_s);
        await(ImpersonationNotifier::instance().start(tokens.access, u"Awa Koné"_s, u"user-x"_s));
        for (const QString& name : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
            queue_case::queueReservation(name, u"user-x"_s);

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
        await(queue_case::queue()->replay());
        testenv::runPosted();

        Run result;
        result.writes = device->writes;
        result.beforeKill = shownAtKill < 0 ? snacks.shown() : snacks.shown().first(shownAtKill);
        window.reset();
        if (device->left) {
            std::unique_ptr<MemoryPreferenceStore> left = std::move(device->left);
            platform::setPreferences(std::move(left));
            f.backend().setCutOff(false);
            f.restartProviders();
        }
        // The next run, in the view left running, then in the own session.
        testenv::SnackLog afterStart;
        queue_case::replayAsAStart(window);
        window.reset();
        await(ImpersonationNotifier::instance().stop());
        queue_case::replayAsAStart(window);
        result.afterStart = afterStart.shown();
        result.left = int(pending_queue::load().size());
        result.untoldLeft =
            platform::preferences().contains(QString::fromLatin1(pending_queue::kUntoldRefusalsKey));
        window.reset();
        f.stop();
        return result;
    }

private slots:
    void cleanup() {
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
    }

    void eachRefusalToldOnce_data() {
        QTest::addColumn<bool>("tap");
        QTest::newRow("appui sur la barre de la vue") << true;
        QTest::newRow("en arrière-plan dans la vue") << false;
    }
    void eachRefusalToldOnce() {
        QFETCH(bool, tap);
        const Run whole = run(tap, 0);
        QCOMPARE(timesTold({whole.beforeKill}), kEachOnce);
        QVERIFY(timesTold({whole.afterStart}).isEmpty());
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

QTEST_MAIN(TstTry75anViewRefusalKilled)
#include "tst_try75an_view_refusal_killed.moc"
