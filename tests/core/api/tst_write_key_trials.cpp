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

    // A creation the client keys itself (a space) loses its answer; before the
    // user's retry, this device reads or writes ANOTHER record of the same
    // collection, a filtered list the new record is not in, or the list
    // under another user's session. None of them shows this account's
    // creation, yet each settles its key: the retry is carried out
    // as a new creation, and the space exists twice.
    void aCreationsKeyOutlivesWhatDoesNotShowIt_data() {
        QTest::addColumn<QString>("between");
        QTest::newRow("autre fiche lue") << "readOther";
        QTest::newRow("liste filtrée sans elle") << "readFiltered";
        QTest::newRow("autre fiche modifiée") << "patchOther";
        QTest::newRow("autre fiche supprimée") << "deleteOther";
        // The list read while viewing another user shows that user's spaces.
        QTest::newRow("lue sous Voir comme") << "readWhileViewing";
    }
    void aCreationsKeyOutlivesWhatDoesNotShowIt() {
        QFETCH(QString, between);
        f.backend().setCollection(
            kEspaces, QJsonArray{QJsonObject{{"id", "e1"}, {"nom", "Jardin"}, {"type", "JARDIN"}}});
        const QJsonObject salle{{"nom", "Salle B"}, {"type", "SALLE"}};
        lose(kEspaces, "POST");
        QVERIFY(uncertainWrite(attempt(apiClient().post(QString::fromLatin1(kEspaces), salle))));
        QCOMPARE(named(kEspaces, "nom", "Salle B"), 1);

        if (between == "readOther")
            await(apiClient().get(u"/event/espaces/e1"_s));
        if (between == "readFiltered")
            QCOMPARE(await(apiClient().get(QString::fromLatin1(kEspaces), {{u"type"_s, u"JARDIN"_s}}))
                         .toArray()
                         .size(),
                     1);
        if (between == "patchOther")
            await(apiClient().patch(u"/event/espaces/e1"_s, QJsonObject{{"nom", "Grand jardin"}}));
        if (between == "deleteOther")
            await(apiClient().del(u"/event/espaces/e1"_s));
        if (between == "readWhileViewing") {
            const FakeBackend::Tokens viewed = f.backend().issueTokens(u"user-x"_s);
            await(ImpersonationNotifier::instance().start(viewed.access, u"Awa Koné"_s));
            await(apiClient().get(QString::fromLatin1(kEspaces)));
            await(ImpersonationNotifier::instance().stop());
        }

        QVERIFY(!attempt(apiClient().post(QString::fromLatin1(kEspaces), salle)));
        const QList<QByteArray> keys = keysOf(kEspaces, "POST");
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys[1], keys[0]);
        QCOMPARE(named(kEspaces, "nom", "Salle B"), 1);
    }

    // The same on the guests' badges: a badge for Awa whose answer was lost;
    // the organiser revokes another guest's badge (answered), then creates
    // Awa's again. Two valid badges for one guest: two entries at the gate.
    void aBadgeRetriedAfterRevokingAnotherIsMadeOnce() {
        f.backend().setCollection("/event/qr/badges", QJsonArray{QJsonObject{{"id", "b-old"},
                                                                             {"reservationId", "r1"},
                                                                             {"nomInvite", "Koffi"},
                                                                             {"typeBadge", "STANDARD"},
                                                                             {"statut", "ACTIF"}}});
        BadgesApi api(apiClient());
        const BadgesApi::Creation awa{u"Awa Koné"_s, u"0701020304"_s, u"VIP"_s, {}};
        lose("/event/qr/badge", "POST");
        QVERIFY_THROWS_EXCEPTION(UncertainWrite, await(api.creer(u"r1"_s, awa)));
        await(api.revoquer(u"b-old"_s));
        await(api.creer(u"r1"_s, awa));
        QCOMPARE(named("/event/qr/badges", "nomInvite", "Awa Koné"), 1);
    }

    // The reverse: a badge "Invité" VIP whose answer was lost; the tab reads
    // the reservation's badges and shows it. The organiser then makes a
    // second "Invité" VIP badge on purpose (another guest): its key is still
    // the first one's (the badges' list is not on the creation's path), so
    // the backend answers the first badge again, the tab shows its QR as the
    // new one, and the second guest has no badge.
    void aSecondBadgeAfterTheFirstIsSeenListedIsMade() {
        BadgesApi api(apiClient());
        const BadgesApi::Creation guest{u"Invité"_s, {}, u"VIP"_s, {}};
        lose("/event/qr/badge", "POST");
        QVERIFY_THROWS_EXCEPTION(UncertainWrite, await(api.creer(u"r1"_s, guest)));
        QCOMPARE(await(api.lister(u"r1"_s)).size(), 1); // shown in the tab
        const BadgesApi::Created second = await(api.creer(u"r1"_s, guest));
        QCOMPARE(named("/event/qr/badges", "nomInvite", "Invité"), 2);
        QVERIFY(second.badge.value("codeQr").toString() != u"TAVIK-B-1"_s);
    }

    // Two users of one display name, viewed one after the other: a write
    // made while viewing the first whose answer was lost, then the same
    // write while viewing the second. The key names the viewed user by name,
    // so the second user's write goes under the first one's key: the backend
    // answers the first user's write again and does nothing for the second.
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

    // A badge already used at another gate is shown again at this one (a
    // copy of it); this scan's answer is lost, the agent scans again and the
    // backend answers "Déjà entré" as it did for the lost scan. This device
    // never saw the guest admitted, so it takes the refusal for the lost
    // scan's entry: "Entrée enregistrée au scan précédent", and a second
    // person goes in on one badge.
    void aRescanOfABadgeUsedAtAnotherGateIsNoEntry() {
        const QString code = u"BDG_r1_0009"_s;
        f.backend().setCollection("/event/qr/badges", QJsonArray{QJsonObject{{"id", "b9"},
                                                                             {"reservationId", "r1"},
                                                                             {"codeQr", code},
                                                                             {"nomInvite", "Awa Koné"},
                                                                             {"typeBadge", "VIP"},
                                                                             {"statut", "ACTIF"},
                                                                             {"checkedIn", true}}});
        auto scan = [&]() -> _ScanResult {
            const QJsonObject body{{u"codeQr"_s, code}, {u"agentNom"_s, u"Agent"_s}};
            try {
                return gate_checkin::scanAnswered(
                    code, gate_checkin::fromAnswer(
                              await(apiClient().post(u"/event/qr/scanner"_s, body, ApiClient::kDefaultTimeout,
                                                     ApiClient::newIdempotencyKey()))));
            } catch (...) {
                gate_checkin::scanFailed(code, std::current_exception());
                return gate_checkin::networkFailure(std::current_exception());
            }
        };
        f.backend().loseAnswerNext("/event/qr/scanner");
        QVERIFY(!scan().success);
        const _ScanResult again = scan();
        QCOMPARE(again.details.value_or(QString()), u"Déjà entré"_s);
        QVERIFY(!again.success);
    }
    // The till's orders screen, "Encaisser" on a served order.
    CommandeCard* servedOrder(FakeMenu&) {
        f.backend().setCollection(
            FakeMenu::kOrders,
            QJsonArray{QJsonObject{
                {"id", "a"},
                {"espaceId", "e1"},
                {"reference", "CMD-a"},
                {"statut", "SERVIE"},
                {"total", 4500},
                {"createdAt", QDateTime::currentDateTime().toString(Qt::ISODate)},
                {"lignes", QJsonArray{QJsonObject{
                               {"quantite", 3}, {"nomProduit", "Garba"}, {"prixUnitaire", 1500}}}}}});
        auto* s = f.open(new MenuCommandesScreen("e1"));
        if (!f.show())
            return nullptr;
        if (!testenv::waitFor([s] { return s->cardAt(0) && s->cardAt(0)->isVisible(); }))
            return nullptr;
        return s->cardAt(0);
    }

    // "Encaisser" whose answer is lost: the order may be paid, yet the
    // snack reads "Échec : Enregistrement incertain : …".
    void aLostOrderPaymentIsNotSaidFailed() {
        FakeMenu menu(f.backend());
        CommandeCard* card = servedOrder(menu);
        QVERIFY(card);
        f.backend().loseAnswerNext("/payer");
        QTest::mouseClick(card->findChild<QAbstractButton*>("encaisser"), Qt::LeftButton);
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QCOMPARE(f.backend().collection(FakeMenu::kOrders)[0].toObject()["payee"].toBool(), true);
        QVERIFY2(!testenv::shownSnack().startsWith(u"Échec"_s), qPrintable(testenv::shownSnack()));
    }

    // "Encaisser" tapped twice while the first is under way: the screen
    // keeps no busy state, so the second tap sends a second payment under a
    // key of its own.
    void encaisserTappedTwiceSendsOnePayment() {
        FakeMenu menu(f.backend());
        CommandeCard* card = servedOrder(menu);
        QVERIFY(card);
        f.backend().delayNext(600, "/payer");
        QPointer<QAbstractButton> button = card->findChild<QAbstractButton*>("encaisser");
        QTest::mouseClick(button, Qt::LeftButton);
        if (button && button->isVisible() && button->isEnabled())
            QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/payer", "PATCH"), 1);
        QTest::qWait(1000);
        QCOMPARE(f.issuedCount("/payer", "PATCH"), 1);
    }
    // Two writes of one promotion from this device: "active": false under
    // way (carried out, its answer slow and then lost), "active": true sent
    // meanwhile and answered. The user sets it off again: the first write's
    // key is still kept (the answered write came before the loss was known),
    // so the backend answers the first write again, changes nothing, and
    // the promotion the user was told is off stays on.
    void aWriteRetriedAfterAnotherOfTheSameResourceIsCarriedOut() {
        const char* promo = "/host/promotions/p1";
        f.backend().setCollection(
            "/host/promotions",
            QJsonArray{QJsonObject{{"id", "p1"}, {"titre", "Happy hour"}, {"active", true}}});
        f.backend().inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                            .delayMs = 500,
                            .pathContains = promo,
                            .method = "PATCH"});
        QCoro::Task<QJsonValue> off =
            apiClient().patch(QString::fromLatin1(promo), QJsonObject{{"active", false}});
        QTRY_COMPARE(f.backend().count(promo, "PATCH"), 1);
        await(apiClient().patch(QString::fromLatin1(promo), QJsonObject{{"active", true}}));
        QVERIFY(uncertainWrite(attempt(std::move(off))));
        QCOMPARE(f.backend().collection("/host/promotions")[0].toObject()["active"].toBool(), true);

        QVERIFY(!attempt(apiClient().patch(QString::fromLatin1(promo), QJsonObject{{"active", false}})));
        QCOMPARE(f.backend().collection("/host/promotions")[0].toObject()["active"].toBool(), false);
    }
};

QTEST_MAIN(TstWriteKeyTrials)
#include "tst_write_key_trials.moc"
