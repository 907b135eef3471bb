#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/token_storage.h"
#include "core/errors.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_start.h"
#include "features/commande_table/presentation/menu_commandes_screen.h"
#include "features/evenement/gate_checkin.h"
#include "features/profile/sign_out.h"
#include "features/reservations/badges_api.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_menu.h"
#include "support/fake_reservations.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "support/write_faults.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

// Schedules around a write's key that the key's rules do not cover: whose
// session sends a creation kept on the device, which reads settle a key, and
// which account a key is made under.
class TstWriteKeyTrials : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::optional<FakeReservations> reservations;

    static constexpr auto kReservations = "/event/reservations";
    static constexpr auto kEspaces = "/event/espaces";

    static std::exception_ptr attempt(QCoro::Task<QJsonValue> task) {
        try {
            await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    static QJsonObject reservation(const QString& name) {
        return {{"nomEvenement", name}, {"espaceId", "esp-1"}};
    }
    std::shared_ptr<OfflineQueueNotifier> queue() {
        return providers().read(pendingWritesProvider.notifier());
    }
    void setOffline(bool offline) {
        f.env.connectivity->setOffline(offline);
        QCoreApplication::processEvents();
    }
    int named(const char* path, const QString& field, const QString& value) {
        int n = 0;
        for (const QJsonValue& v : f.backend().collection(path))
            if (v.toObject().value(field).toString() == value)
                ++n;
        return n;
    }
    QList<QByteArray> keysOf(const char* path, const QByteArray& method) {
        QList<QByteArray> keys;
        for (const FakeRequest& r : f.backend().requestsTo(path, method))
            keys << r.header("Idempotency-Key");
        return keys;
    }
    void lose(const char* path, const QByteArray& method) {
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = path, .method = method});
    }

private slots:
    void init() {
        f.start();
        reservations.emplace(f.backend());
        f.backend().setCollection(kReservations,
                                  QJsonArray{QJsonObject{{"id", "r1"}, {"nomEvenement", "Mariage"}}});
    }
    void cleanup() {
        f.stop();
        reservations.reset();
    }

    // An administrator views a user ("Voir comme") and creates a reservation
    // for that user; it waits on the device (offline, or its answer lost).
    // The view stops and the queue is replayed: the creation goes out under
    // the administrator's own session, into the administrator's account.
    void aCreationMadeWhileViewingIsNeverSentUnderTheAdministrator_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("hors ligne") << "offline";
        QTest::newRow("réponse perdue") << "lost";
    }
    void aCreationMadeWhileViewingIsNeverSentUnderTheAdministrator() {
        QFETCH(QString, fault);
        const QString admin = await(TokenStorage::getAccess()).value_or(QString());
        QVERIFY(!admin.isEmpty());
        const FakeBackend::Tokens viewed = f.backend().issueTokens(u"user-x"_s);
        await(ImpersonationNotifier::instance().start(viewed.access, u"Awa Koné"_s));
        if (fault == "offline")
            setOffline(true);
        else
            lose(kReservations, "POST");
        const offline_queue::SendResult result = await(offline_queue::sendOrQueue(
            providers(), QString::fromLatin1(kReservations), reservation(u"Baptême"_s),
            u"Réservation Baptême"_s, u"reservation"_s));
        QVERIFY(result.queued);

        await(ImpersonationNotifier::instance().stop());
        setOffline(false);
        await(queue()->synchroniser());
        for (const FakeRequest& post : f.backend().requestsTo(kReservations, "POST"))
            QCOMPARE(post.bearer(), viewed.access);
    }

    // Awa's creation is under way (its answer slow) when she signs out; Bob
    // signs in on the device. Her creation, cut by the sign-out, must wait
    // with her values, never in the store Bob's session takes as its own.
    void aCreationCutBySignOutIsNeverSentUnderTheNextAccount() {
        write_faults::begin(f.backend(), u"signout"_s); // Awa's session, by name
        f.backend().delayNext(1500, kReservations);
        QCoro::Task<offline_queue::SendResult> sending =
            offline_queue::sendOrQueue(providers(), QString::fromLatin1(kReservations),
                                       reservation(u"Baptême"_s), u"Réservation Baptême"_s, u"reservation"_s);
        QTRY_COMPARE(f.backend().count(kReservations, "POST"), 1);
        await(sign_out::signOut());
        try {
            await(std::move(sending));
        } catch (...) {
        }

        const FakeBackend::Tokens bob = f.backend().issueTokens(u"bob"_s);
        await(session::openSession(u"bob@ex.ci"_s, bob.access, bob.refresh));
        await(queue()->synchroniser());
        QTest::qWait(200); // the sign-in's own replay, started without waiting
        for (const FakeRequest& post : f.backend().requestsTo(kReservations, "POST"))
            QVERIFY2(post.bearer() != bob.access, "Awa's reservation sent under Bob's session");
        QVERIFY2(await(queue()->future()).isEmpty(), "Awa's reservation waits in Bob's queue");
    }

    // Two viewed users of the same name: a key made while viewing the first is
    // never sent under the second one's session.
    void aKeyMadeWhileViewingOneUserIsNeverSentForAnotherOfTheSameName() {
        const char* promo = "/host/promotions/p1";
        auto setActive = [&] {
            f.backend().setCollection(
                "/host/promotions",
                QJsonArray{QJsonObject{{"id", "p1"}, {"titre", "Happy hour"}, {"active", true}}});
        };
        setActive();
        const FakeBackend::Tokens first = f.backend().issueTokens(u"user-x"_s);
        await(ImpersonationNotifier::instance().start(first.access, u"Awa Koné"_s));
        lose(promo, "PATCH");
        QVERIFY(uncertainWrite(
            attempt(apiClient().patch(QString::fromLatin1(promo), QJsonObject{{"active", false}}))));
        await(ImpersonationNotifier::instance().stop());

        setActive(); // the second user's promotion, active
        const FakeBackend::Tokens second = f.backend().issueTokens(u"user-y"_s);
        await(ImpersonationNotifier::instance().start(second.access, u"Awa Koné"_s));
        QVERIFY(!attempt(apiClient().patch(QString::fromLatin1(promo), QJsonObject{{"active", false}})));
        const QList<FakeRequest> sent = f.backend().requestsTo(promo, "PATCH");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].bearer(), second.access);
        QVERIFY2(sent[1].header("Idempotency-Key") != sent[0].header("Idempotency-Key"),
                 "the first viewed user's key sent under the second one's session");
        QCOMPARE(f.backend().collection("/host/promotions")[0].toObject()["active"].toBool(), false);
    }
};

QTEST_MAIN(TstWriteKeyTrials)
#include "tst_write_key_trials.moc"
