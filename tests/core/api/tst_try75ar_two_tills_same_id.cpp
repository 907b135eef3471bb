#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/device_store.h"
#include "support/queue_case.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// Two devices of one account, each with a reservation queued offline in the
// same millisecond (the same id): "Mariage" on the first, "Baptême" on the
// second, each with a key of its own or, queued by an earlier version, none.
// Neither was ever sent (no mark says a sending went unanswered). The first
// replays (its answer lost, or not), then the second, then the first again:
// the backend carries each out once, and neither device keeps its write.
class TstTry75arTwoTillsSameId : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    QHash<QString, int> made;

    static PendingWrite reservation(const QString& name, const QString& id, bool keyed) {
        PendingWrite write = PendingWrite::create(WriteOwner{session::storeAccount(), {}}, u"POST"_s,
                                                  kReservations, QJsonObject{{"nomEvenement", name}},
                                                  u"Réservation "_s + name, u"reservation"_s);
        write.id = id;
        if (!keyed)
            write.key.clear();
        return write;
    }

    // The device holding `store`, in use from now on, as at its start.
    void use(std::unique_ptr<MemoryPreferenceStore> store) {
        platform::setPreferences(std::move(store));
        f.restartProviders();
    }

private slots:
    void init() {
        queue_case::start(f);
        made.clear();
        f.backend().route("POST", kReservations, [this](const FakeRequest& request) {
            const QString name = request.jsonObject().value(u"nomEvenement"_s).toString();
            ++made[name];
            return FakeResponse::json(QJsonObject{{"id", name}, {"nomEvenement", name}}, 201);
        });
    }
    void cleanup() { f.stop(); }

    void eachCarriedOutOnce_data() {
        QTest::addColumn<bool>("firstKeyed");
        QTest::addColumn<bool>("secondKeyed");
        QTest::addColumn<bool>("firstLost");
        QTest::newRow("deux clés") << true << true << false;
        QTest::newRow("deux clés, première réponse perdue") << true << true << true;
        QTest::newRow("une sans clé") << false << true << false;
        QTest::newRow("deux sans clé (version antérieure)") << false << false << false;
        QTest::newRow("deux sans clé, première réponse perdue") << false << false << true;
    }
    void eachCarriedOutOnce() {
        QFETCH(bool, firstKeyed);
        QFETCH(bool, secondKeyed);
        QFETCH(bool, firstLost);
        const QString id = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
        const QString queueKey = QString::fromLatin1(pending_queue::kKey);
        std::unique_ptr<MemoryPreferenceStore> first = testenv::copyOf(platform::preferences());
        std::unique_ptr<MemoryPreferenceStore> second = testenv::copyOf(platform::preferences());
        first->setString(queueKey, *pending_queue::serialise(
                                       QJsonArray{reservation(u"Mariage"_s, id, firstKeyed).toJson()}));
        second->setString(queueKey, *pending_queue::serialise(
                                        QJsonArray{reservation(u"Baptême"_s, id, secondKeyed).toJson()}));

        use(std::move(first));
        if (firstLost)
            f.backend().loseAnswerNext(kReservations);
        (void)await(queue_case::queue()->replay());
        first = testenv::copyOf(platform::preferences());
        use(std::move(second));
        (void)await(queue_case::queue()->replay());
        const qsizetype secondLeft = pending_queue::load().size();
        use(std::move(first));
        (void)await(queue_case::queue()->replay());
        const qsizetype firstLeft = pending_queue::load().size();

        if (!firstKeyed && !secondKeyed)
            QEXPECT_FAIL("",
                         "writes an earlier version queued go under their id, the key they may already have "
                         "been sent under; two devices may share it, and nothing tells the device which",
                         Abort);
        QVERIFY2(made.value(u"Mariage"_s) == 1 && made.value(u"Baptême"_s) == 1,
                 qPrintable(u"carried out: Mariage %1, Baptême %2; the second device holds %3 write(s), "
                            "the first %4"_s.arg(made.value(u"Mariage"_s))
                                .arg(made.value(u"Baptême"_s))
                                .arg(secondLeft)
                                .arg(firstLeft)));
        QCOMPARE(secondLeft, 0);
        QCOMPARE(firstLeft, 0);
    }
};

QTEST_MAIN(TstTry75arTwoTillsSameId)
#include "tst_try75ar_two_tills_same_id.moc"
