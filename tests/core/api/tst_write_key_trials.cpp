#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/token_storage.h"
#include "core/errors.h"
#include "core/models/equipe_api.h"
#include "core/models/invitation.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_start.h"
#include "features/evenement/disputes/dispute_api.h"
#include "features/profile/sign_out.h"
#include "features/promotions/promotion.h"
#include "features/promotions/screens/promotion_form.h"
#include "features/reservations/badges_api.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_disputes.h"
#include "support/fake_promotions.h"
#include "support/fake_reservations.h"
#include "support/test_wait.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <tuple>

using namespace Qt::StringLiterals;
using testenv::await;

// Schedules around a write's key: whose session sends a creation kept on the
// device, and what settles a key (shows the user its write's outcome).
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
    static QCoro::Task<QJsonValue> reply(QString id) {
        co_await dispute_api::repondre(id, u"Merci"_s, {});
        co_return QJsonValue();
    }
    void setOffline(bool offline) {
        f.env.connectivity->setOffline(offline);
        QCoreApplication::processEvents();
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
        // Replays run one at a time in the order they began: this one ends after the
        // sign-in's own, started without waiting.
        await(queue()->synchroniser());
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

    // A write whose answer was lost (a creation, an update, a deletion of a
    // space) × what this device does before the same write again × whether
    // that shows the user the write's outcome (`settles`: the next sending
    // is a new action, with a new key; else the same key, replayed). A
    // creation names the filtered list of its type as showing it
    // (ApiClient::create); an update or a deletion names it where the row
    // says so, else a filtered list shows it when its answer holds the
    // record. After a lost creation the new record's id is not
    // known: no read of a record of the collection can be told from a
    // sibling's. A deleted record's read is refused (404), as is any other
    // write of it: no answer shows the deletion there, and a filtered list
    // without it may have left it out.
    void whatSettlesAKey_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("settles");
        enum Cell { Keeps, Settles, None };
        struct Row {
            const char* then;
            const char* label;
            Cell creation, update, deletion;
        };
        const QList<Row> rows{
            {"readSame", "la fiche elle-même lue", None, Settles, Keeps},
            {"readSameQueried", "la fiche elle-même lue avec une requête", None, Settles, Keeps},
            {"readSibling", "une autre fiche lue", Keeps, Keeps, Keeps},
            {"readList", "la liste entière lue", Settles, Settles, Settles},
            {"readFiltered", "une liste filtrée sans elle lue", Keeps, Keeps, Keeps},
            {"readOwnFiltered", "la liste filtrée de son type lue", None, Settles, Keeps},
            {"readCopy", "la liste de son type donnée par la copie", Keeps, Keeps, Keeps},
            {"readDeclared", "la liste filtrée qu'elle nomme lue", Settles, Settles, Settles},
            {"readViewing", "la liste lue sous Voir comme", Keeps, Keeps, Keeps},
            {"writeSame", "la fiche modifiée", None, Settles, None},
            {"writeSibling", "une autre fiche modifiée", Keeps, Keeps, Keeps},
            {"createSibling", "une autre fiche créée", Keeps, Keeps, Keeps},
        };
        for (const Row& row : rows) {
            const QList<std::tuple<const char*, QByteArray, Cell>> cells{
                {"création", "POST", row.creation},
                {"modification", "PATCH", row.update},
                {"suppression", "DELETE", row.deletion}};
            for (const auto& [kind, method, cell] : cells)
                if (cell != None)
                    QTest::addRow("%s / %s", kind, row.label)
                        << method << QString::fromLatin1(row.then) << (cell == Settles);
        }
    }
    void whatSettlesAKey() {
        QFETCH(QByteArray, method);
        QFETCH(QString, then);
        QFETCH(bool, settles);
        f.backend().setCollection(
            kEspaces, QJsonArray{QJsonObject{{"id", "e1"}, {"nom", "Jardin"}, {"type", "JARDIN"}},
                                 QJsonObject{{"id", "e2"}, {"nom", "Salle A"}, {"type", "SALLE"}}});
        const QString list = QString::fromLatin1(kEspaces);
        // The record an update or a deletion writes; a creation's is made by the backend.
        const QString record = list + u"/e2"_s;
        const QString sibling = list + u"/e1"_s;
        // An update or a deletion names the list of its record's type only where that is the row.
        const QStringList listedIn =
            method == "POST" || then == "readDeclared" ? QStringList{list + u"?type=SALLE"_s} : QStringList{};
        auto again = [&] {
            if (method == "POST")
                return apiClient().create(list, QJsonObject{{"nom", "Salle B"}, {"type", "SALLE"}}, listedIn);
            if (method == "PATCH")
                return apiClient().patch(record, QJsonObject{{"nom", "Salle A2"}}, {}, {}, listedIn);
            return apiClient().del(record, {}, listedIn);
        };
        const QueryParams salles{{u"type"_s, u"SALLE"_s}};
        if (then == "readCopy") // the device keeps its answer, the record in it
            await(apiClient().getCached(list, salles));
        lose("/event/espaces", method);
        QVERIFY(uncertainWrite(attempt(again())));

        if (then == "readSame")
            attempt(apiClient().get(record)); // refused once deleted
        if (then == "readSameQueried")
            attempt(apiClient().get(record, {{u"vue"_s, u"complete"_s}}));
        if (then == "readSibling")
            await(apiClient().get(sibling));
        if (then == "readList")
            await(apiClient().get(list));
        if (then == "readFiltered") // the list of another type
            QCOMPARE(await(apiClient().get(list, {{u"type"_s, u"JARDIN"_s}})).toArray().size(), 1);
        if (then == "readOwnFiltered") // holds the record, unless it was deleted
            await(apiClient().get(list, salles));
        if (then == "readCopy") { // the backend unreachable: the copy answers
            f.backend().failNext(503, list);
            QVERIFY(!await(apiClient().getCached(list, salles)).toArray().isEmpty());
        }
        if (then == "readDeclared")
            await(apiClient().get(list, {{u"type"_s, u"SALLE"_s}}));
        if (then == "readViewing") {
            const FakeBackend::Tokens viewed = f.backend().issueTokens(u"user-x"_s);
            await(ImpersonationNotifier::instance().start(viewed.access, u"Awa Koné"_s));
            await(apiClient().get(list));
            await(ImpersonationNotifier::instance().stop());
        }
        if (then == "writeSame")
            await(apiClient().patch(record, QJsonObject{{"nom", "Salle A3"}}));
        if (then == "writeSibling")
            await(apiClient().patch(sibling, QJsonObject{{"nom", "Grand jardin"}}));
        if (then == "createSibling")
            await(apiClient().post(list, QJsonObject{{"nom", "Salle C"}, {"type", "SALLE"}}));

        attempt(again()); // a deletion settled is answered 404: the record is gone
        // The first sending and the last: another write between them is another action's.
        const QList<FakeRequest> sent = f.backend().requestsTo(method == "POST" ? list : record, method);
        QVERIFY(sent.size() >= 2);
        QCOMPARE(sent.last().header("Idempotency-Key") != sent.first().header("Idempotency-Key"), settles);
        if (method == "POST")
            QCOMPARE(named(kEspaces, "nom", "Salle B"), settles ? 2 : 1);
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
        await(api.revoquer(u"b-old"_s, u"r1"_s));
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

    // Two writes of one promotion from this device: "active": false under
    // way (carried out, its answer slow and then lost), "active": true sent
    // meanwhile and answered, or its answer lost too. The user sets it off
    // again. The first write's key is another action's: the answered write
    // showed the resource's state, and the later choice, even made while the
    // first one waited, can never be followed by a retry of the first. Kept,
    // the backend would answer the first write again, change nothing, and
    // the promotion the user was told is off would stay on.
    void aWriteRetriedAfterAnotherOfTheSameResourceIsCarriedOut_data() {
        QTest::addColumn<bool>("laterLost");
        QTest::newRow("la seconde répondue") << false;
        QTest::newRow("la seconde perdue aussi") << true;
    }
    void aWriteRetriedAfterAnotherOfTheSameResourceIsCarriedOut() {
        QFETCH(bool, laterLost);
        const char* promo = "/host/promotions/p1";
        f.backend().setCollection(
            "/host/promotions",
            QJsonArray{QJsonObject{{"id", "p1"}, {"titre", "Happy hour"}, {"active", true}}});
        f.backend().inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                            .delayMs = 500,
                            .pathContains = promo,
                            .method = "PATCH",
                            .count = laterLost ? 2 : 1});
        QCoro::Task<QJsonValue> off =
            apiClient().patch(QString::fromLatin1(promo), QJsonObject{{"active", false}});
        QTRY_COMPARE(f.backend().count(promo, "PATCH"), 1);
        const std::exception_ptr on =
            attempt(apiClient().patch(QString::fromLatin1(promo), QJsonObject{{"active", true}}));
        QCOMPARE(uncertainWrite(on), laterLost);
        QVERIFY(laterLost || !on);
        QVERIFY(uncertainWrite(attempt(std::move(off))));
        QCOMPARE(f.backend().collection("/host/promotions")[0].toObject()["active"].toBool(), true);

        QVERIFY(!attempt(apiClient().patch(QString::fromLatin1(promo), QJsonObject{{"active", false}})));
        QCOMPARE(f.backend().collection("/host/promotions")[0].toObject()["active"].toBool(), false);
    }

    // An administrator views a user ("Voir comme") and creates a reservation
    // for that user; it waits on the device (offline, or its answer lost).
    // The view stops and the queue is replayed: the creation never goes out
    // under the administrator's own session.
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
        if (fault == "offline") {
            setOffline(true);
        } else {
            lose(kReservations, "POST");
            lose(kReservations, "POST"); // its replay at once too
        }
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

    // A reply "Merci" to a customer's dispute loses its answer (carried
    // out). The host opens the dispute again: its read, answered after the
    // loss, lists the reply, which ends its key. Later, the host sends
    // "Merci" again on purpose (a second message): a new key, so the
    // customer gets it, not the first reply's answer replayed.
    void aSecondReplySeenAfterTheFirstIsListedIsSent() {
        FakeDisputes disputes(f.backend());
        const QString id =
            disputes
                .add(QJsonObject{
                    {"status", "in_review"}, {"statusLabel", "En examen"}, {"messages", QJsonArray{}}})
                .value("id")
                .toVariant()
                .toString();
        lose("/messages", "POST");
        QVERIFY(uncertainWrite(attempt(reply(id))));
        // Shown to the host, read after the loss: the reply is there.
        QCOMPARE(await(dispute_api::lire(id)).value("messages").toArray().size(), 1);

        await(dispute_api::repondre(id, u"Merci"_s, {}));
        const QList<FakeRequest> sent =
            f.backend().requestsTo(u"/host/disputes/"_s + id + u"/messages"_s, "POST");
        QCOMPARE(sent.size(), 2);
        QVERIFY2(sent[1].header("Idempotency-Key") != sent[0].header("Idempotency-Key"),
                 "the second reply sent under the first one's key");
        QCOMPARE(f.backend().item(QLatin1String(FakeDisputes::kPath), id).value("messages").toArray().size(),
                 2);
    }

    // An invitation for "Awa" (cashier) loses its answer (carried out: Awa is
    // pending). The team list, read after the loss, shows her; the host
    // removes her (answered) and invites her again, the same: the team's
    // read ended the first invitation's key, so the second is a new one with
    // a code that lets her join (not the removed member's).
    void anInvitationMadeAgainAfterItsMemberWasRemovedGivesALiveCode() {
        EquipeApi api(apiClient());
        const EquipeApi::NouvelleInvitation awa{u"Awa"_s, EmployeeRole::caissier, {}, {}, {}};
        lose("/event/equipe/invitations", "POST");
        QVERIFY_THROWS_EXCEPTION(UncertainWrite, await(api.creerInvitation(awa)));
        const QList<EquipeMembre> team = await(api.lister()); // shown, read after the loss
        QCOMPARE(team.size(), 1);
        await(api.supprimer(team[0].id));

        const Invitation again = await(api.creerInvitation(awa));
        QCOMPARE(f.backend().requestsTo(u"/event/equipe/invitations"_s, "POST").size(), 2);
        bool live = false;
        for (const QJsonValue& v : f.backend().collection("/event/equipe"))
            live = live || (v.toObject().value("code").toString() == again.code &&
                            v.toObject().value("statut").toString() == u"PENDING"_s);
        QVERIFY2(live, qPrintable(u"the code shown, "_s + again.code + u", is the removed member's"_s));
    }

    // A promotion published from this device's form loses its answer
    // (carried out). The promotions screen's list ("?app=event"), read after
    // the loss, shows it; the host deletes it (answered) and publishes the
    // same again: that read ended the first publication's key, so the second
    // is a new promotion, not the first one's answer replayed.
    void aPromotionPublishedAgainAfterItsDeletionIsPublished() {
        FakePromotions promotions(f.backend());
        const QString path = QLatin1String(promotion::kPath);
        const QJsonObject salle{
            {"type", "espace"}, {"id", "e1"}, {"label", "Salle Émeraude"}, {"online", true}};
        const auto publish = [&] {
            _PromotionForm form({salle}, {u"Offre spéciale"_s});
            QTest::keyClicks(form.findChild<QLineEdit*>(u"reduction"_s), u"20"_s);
            await(form._submit());
            return form.errorText();
        };
        lose("/host/promotions", "POST");
        QCOMPARE(publish(), kUncertainWrite);
        QCOMPARE(f.backend().collection(path).size(), 1);
        const QJsonArray shown =
            await(apiClient().get(path, promotion::listQuery())).toObject().value("items").toArray();
        QCOMPARE(shown.size(), 1);
        await(apiClient().del(path + u"/"_s +
                              pathSegment(shown[0].toObject().value("id").toVariant().toString())));
        QCOMPARE(f.backend().collection(path).size(), 0);

        QCOMPARE(publish(), QString());
        QCOMPARE(f.backend().collection(path).size(), 1);
        const QList<FakeRequest> sent = f.backend().requestsTo(path, "POST");
        QCOMPARE(sent.size(), 2);
        QVERIFY2(sent[1].header("Idempotency-Key") != sent[0].header("Idempotency-Key"),
                 "the second publication sent under the first one's key");
    }
};

QTEST_MAIN(TstWriteKeyTrials)
#include "tst_write_key_trials.moc"
