#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/session/impersonation_notifier.h"
#include "features/commande_table/menu_api.h"
#include "features/devis/devis_fixture.h"
#include "features/promotions/promotion.h"
#include "features/reservations/online/booking_links_api.h"
#include "support/api_fixture.h"
#include "support/fake_booking_links.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

std::exception_ptr attempt(QCoro::Task<QJsonValue> task) {
    try {
        testenv::await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

// One setting of one record, changed twice in a row from this device while
// the network loses answers, then set back to what the user first chose.
class TstEditsLostInTurn : public QObject {
    Q_OBJECT

    DevisFixture f;

    // The stored value of `field` of the record at `path` ("<collection>/<id>").
    QJsonValue stored(const QString& path, const QString& field) {
        const qsizetype cut = path.lastIndexOf(u'/');
        return f.backend().item(path.left(cut), path.mid(cut + 1)).value(field);
    }

private slots:
    void init() {
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 5), QTime(9, 0))));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    // A value A is written, its answer lost (the backend carried it out); the
    // user writes B, its answer lost too (carried out: the backend now holds
    // B); then the user writes A again (after a restart, or not). The device
    // saw neither outcome, so the last write goes under A's first key: the
    // backend replays A's first answer and changes nothing.
    //
    // Found: the backend keeps B, the user's last choice A is never applied,
    // and the write is answered as done (no "Enregistrement incertain").
    void theLastOfTwoLostEditsIsApplied_data() {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("before");
        QTest::addColumn<QJsonValue>("a");
        QTest::addColumn<QJsonValue>("b");
        QTest::addColumn<bool>("restart");
        struct Row {
            const char* name;
            QString collection;
            QString path;
            QByteArray method;
            QString field;
            QJsonValue before, a, b;
        };
        const QList<Row> rows{
            {"promotion suspendue, réactivée, suspendue", u"/host/promotions"_s, u"/host/promotions/p1"_s,
             "PATCH", u"active"_s, true, false, true},
            {"membre : rôle", u"/event/equipe"_s, u"/event/equipe/m1"_s, "PATCH", u"role"_s, u"STAFF"_s,
             u"MANAGER"_s, u"STAFF"_s},
            {"promo du menu : actif", u"/menu/promos"_s, u"/menu/promos/p1"_s, "PATCH", u"actif"_s, true,
             false, true},
            {"produit du menu : prix", u"/menu/produits"_s, u"/menu/produits/p1"_s, "PATCH", u"prix"_s, 1500,
             2000, 1500},
        };
        for (const Row& r : rows)
            for (const bool restart : {false, true})
                QTest::newRow(qPrintable(QString::fromUtf8(r.name) + (restart ? u" / redémarrage"_s : u""_s)))
                    << r.collection << r.path << r.method << r.field << r.before << r.a << r.b << restart;
    }
    void theLastOfTwoLostEditsIsApplied() {
        QFETCH(QString, collection);
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        QFETCH(QString, field);
        QFETCH(QJsonValue, before);
        QFETCH(QJsonValue, a);
        QFETCH(QJsonValue, b);
        QFETCH(bool, restart);
        const QString id = path.mid(path.lastIndexOf(u'/') + 1);
        f.backend().setCollection(collection, QJsonArray{QJsonObject{{"id", id}, {field, before}}});
        const auto write = [&](const QJsonValue& value) {
            return method == "PUT" ? apiClient().put(path, QJsonObject{{field, value}})
                                   : apiClient().patch(path, QJsonObject{{field, value}});
        };

        f.backend().loseAnswerNext(path);
        QVERIFY(uncertainWrite(attempt(write(a))));
        QCOMPARE(stored(path, field), a);
        if (restart)
            f.restartProviders();
        f.backend().loseAnswerNext(path);
        QVERIFY(uncertainWrite(attempt(write(b))));
        QCOMPARE(stored(path, field), b);
        if (restart)
            f.restartProviders();

        const std::exception_ptr last = attempt(write(a));
        const QList<FakeRequest> sent = f.backend().requestsTo(path, method);
        QCOMPARE(sent.size(), 3);
        const bool replayed = sent[2].header("Idempotency-Key") == sent[0].header("Idempotency-Key");
        QVERIFY2(stored(path, field) == a || uncertainWrite(last),
                 qPrintable(
                     u"the user set %1, then %2, then %1: the backend holds %3, the last write %4 (%5)"_s.arg(
                         QJsonDocument(QJsonArray{a}).toJson(QJsonDocument::Compact),
                         QJsonDocument(QJsonArray{b}).toJson(QJsonDocument::Compact),
                         QJsonDocument(QJsonArray{stored(path, field)}).toJson(QJsonDocument::Compact),
                         last ? u"failed"_s : u"was answered as done"_s,
                         replayed ? u"sent under the first write's key"_s : u"a key of its own"_s)));
    }

    // An administrator views a user ("Voir comme") and adds a space "Salle B";
    // its answer is lost (the backend created it). The view is stopped and
    // started again on the same user, who adds "Salle B" again with nothing
    // read meanwhile: the same action in the same account, its outcome never
    // seen, so it goes under the first key and one space is made.
    void aCreationRetriedInTheSameViewAgainIsMadeOnce() {
        const FakeBackend::Tokens viewed = f.backend().issueTokens(u"user-x"_s);
        testenv::await(ImpersonationNotifier::instance().start(viewed.access, u"Awa Koné"_s));
        const QJsonObject salle{{"nom", "Salle B"}, {"capacite", 80}};
        f.backend().loseAnswerNext(u"/event/espaces"_s);
        QVERIFY(uncertainWrite(attempt(apiClient().post(u"/event/espaces"_s, salle))));
        testenv::await(ImpersonationNotifier::instance().stop());
        const FakeBackend::Tokens again = f.backend().issueTokens(u"user-x"_s);
        testenv::await(ImpersonationNotifier::instance().start(again.access, u"Awa Koné"_s));
        QVERIFY(!attempt(apiClient().post(u"/event/espaces"_s, salle)));
        testenv::await(ImpersonationNotifier::instance().stop());
        int made = 0;
        for (const QJsonValue& v : f.backend().collection(u"/event/espaces"_s))
            made += v.toObject().value("nom").toString() == u"Salle B"_s;
        QCOMPARE(made, 1);
    }
    // A promotion suspended from the promotions screen, its answer lost (the
    // backend suspended it). Another device sets it back on. The screen reads
    // its list as it always does ("/host/promotions?app=event"): the user sees
    // it on again and suspends it. That list shows the promotion's state, so
    // the new tap is a new action: the backend ends with it suspended.
    //
    // Found: the list's read, a query on it, is not taken for a read of the
    // promotion; the tap goes under the first key, the backend replays the
    // first answer and keeps it on; the screen says "Promotion suspendue.".
    void aPromotionSuspendedAgainAfterItsListShowedItOnIsSuspended() {
        const QString path = u"/host/promotions/p1"_s;
        const auto setActive = [&](bool active) {
            f.backend().setCollection(
                QLatin1String(promotion::kPath),
                QJsonArray{QJsonObject{{"id", "p1"}, {"titre", "Happy hour"}, {"active", active}}});
        };
        const auto active = [&] {
            return f.backend().item(QLatin1String(promotion::kPath), u"p1"_s).value("active");
        };
        setActive(true);
        f.backend().loseAnswerNext(path);
        QVERIFY(uncertainWrite(attempt(apiClient().patch(path, QJsonObject{{"active", false}}))));
        QCOMPARE(active(), QJsonValue(false));
        setActive(true); // another device
        const QJsonArray listed =
            testenv::await(apiClient().get(QLatin1String(promotion::kPath), promotion::listQuery()))
                .toArray();
        QCOMPARE(listed.first().toObject().value("active"), QJsonValue(true));

        const std::exception_ptr again = attempt(apiClient().patch(path, QJsonObject{{"active", false}}));
        const QList<FakeRequest> sent = f.backend().requestsTo(path, "PATCH");
        QVERIFY2(
            active() == QJsonValue(false) || uncertainWrite(again),
            qPrintable(u"suspended after reading it on: the backend holds active %1, the tap %2 (%3)"_s.arg(
                active().toBool() ? u"true"_s : u"false"_s, again ? u"failed"_s : u"was answered as done"_s,
                sent.first().header("Idempotency-Key") == sent.last().header("Idempotency-Key")
                    ? u"sent under the first key"_s
                    : u"a key of its own"_s)));
    }
    // A space's standing deposit rule ("acompteObligatoire") switched on from
    // this device, its answer lost (the backend took it). Then, as the row
    // says: switched off here, its answer lost too; or switched off from
    // another device and read here as the screen reads it
    // ("?espaceId=e1"). The user switches it on: the backend ends with it on.
    //
    // Found: the last switch goes under the first one's key, the backend
    // replays its first answer and keeps the rule off; the switch is told done.
    void aDepositRuleSwitchedOnAgainIsOn_data() {
        QTest::addColumn<bool>("otherDevice");
        QTest::newRow("coupé ici, réponse perdue") << false;
        QTest::newRow("coupé ailleurs, relu ici") << true;
    }
    void aDepositRuleSwitchedOnAgainIsOn() {
        QFETCH(bool, otherDevice);
        FakeBookingLinks links(f.backend());
        links.setDepositRequired(u"e1"_s, false);
        BookingLinksApi api(apiClient());
        const auto required = [&] {
            return f.backend()
                .item(QLatin1String(FakeBookingLinks::kConfigs), u"e1"_s)
                .value("acompteObligatoire")
                .toBool();
        };
        f.backend().loseAnswerNext(QLatin1String(FakeBookingLinks::kConfigs));
        QVERIFY(uncertainWrite(testenv::failureOf(api.setDepositRequired(u"e1"_s, true))));
        QVERIFY(required());
        if (otherDevice) {
            links.setDepositRequired(u"e1"_s, false);
            QVERIFY(!testenv::await(api.depositRequired(u"e1"_s)));
        } else {
            f.backend().loseAnswerNext(QLatin1String(FakeBookingLinks::kConfigs));
            QVERIFY(uncertainWrite(testenv::failureOf(api.setDepositRequired(u"e1"_s, false))));
            QVERIFY(!required());
        }
        const std::exception_ptr last = testenv::failureOf(api.setDepositRequired(u"e1"_s, true));
        QVERIFY2(required() || uncertainWrite(last),
                 qPrintable(u"switched on last: the backend holds it %1, the switch %2"_s.arg(
                     required() ? u"on"_s : u"off"_s, last ? u"failed"_s : u"was answered as done"_s)));
    }
    // A promotion deleted, its answer lost (the backend deleted it); the user
    // deletes it again after what the row says. The backend answers the
    // first deletion's key again: "supprimée", never a 404 told as a failure.
    void aDeletionRetriedAfterItsLostAnswerIsToldDone_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("rien") << u"none"_s;
        QTest::newRow("redémarrage") << u"restart"_s;
        QTest::newRow("renouvellement") << u"renewal"_s;
        QTest::newRow("Voir comme ouvert puis fermé") << u"view"_s;
        QTest::newRow("liste relue par sa requête, lecture échouée") << u"listFailed"_s;
    }
    void aDeletionRetriedAfterItsLostAnswerIsToldDone() {
        QFETCH(QString, change);
        const QString path = u"/host/promotions/p1"_s;
        f.backend().setCollection(
            QLatin1String(promotion::kPath),
            QJsonArray{QJsonObject{{"id", "p1"}, {"titre", "Happy hour"}, {"active", true}}});
        f.backend().loseAnswerNext(path);
        QVERIFY(uncertainWrite(attempt(apiClient().del(path))));
        QVERIFY(f.backend().collection(QLatin1String(promotion::kPath)).isEmpty());
        if (change == u"restart"_s)
            f.restartProviders();
        if (change == u"renewal"_s)
            f.backend().expireAccessTokens();
        if (change == u"view"_s) {
            const FakeBackend::Tokens viewed = f.backend().issueTokens(u"user-x"_s);
            testenv::await(ImpersonationNotifier::instance().start(viewed.access, u"Awa Koné"_s));
            testenv::await(ImpersonationNotifier::instance().stop());
        }
        if (change == u"listFailed"_s) {
            f.backend().failNext(503, QLatin1String(promotion::kPath));
            QVERIFY(attempt(apiClient().get(QLatin1String(promotion::kPath), promotion::listQuery())));
        }
        const std::exception_ptr again = attempt(apiClient().del(path));
        QVERIFY2(!again,
                 qPrintable(u"deleted by the first tap, the retry says \"%1\""_s.arg(userMessage(again))));
    }
    // An order set "ANNULEE" from the orders screen, its answer lost (the
    // backend cancelled it). The cashier's device sets it back to
    // "EN_PREPARATION"; this device reads the space's orders as its screen
    // does ("?espaceId=e1") and sees it in preparation; the user cancels it
    // again. The backend ends with it cancelled.
    //
    // Found: the list's read is not taken for a read of the order's status;
    // the new tap goes under the first key, the backend replays its first
    // answer and keeps the order in preparation (the kitchen makes it); the
    // tap is answered as done.
    void anOrderCancelledAgainAfterItsListShowedItBackIsCancelled() {
        const QString orders = u"/event/menu/commandes"_s;
        f.backend().setCollection(
            orders, QJsonArray{QJsonObject{{"id", "c1"}, {"espaceId", "e1"}, {"statut", "EN_ATTENTE"}}});
        const auto setStatut = [&](const QString& statut) {
            QJsonObject order = f.backend().item(orders, u"c1"_s);
            order.insert(u"statut"_s, statut);
            f.backend().setCollection(orders, QJsonArray{order});
        };
        f.backend().route("PATCH", orders + u"/:id/statut"_s, [&](const FakeRequest& r) {
            setStatut(r.jsonObject().value("statut").toString());
            return FakeResponse::json(f.backend().item(orders, r.params.value("id")));
        });
        const auto statut = [&] { return f.backend().item(orders, u"c1"_s).value("statut").toString(); };
        MenuApi api(apiClient());
        f.backend().loseAnswerNext(u"/statut"_s);
        QVERIFY(uncertainWrite(attempt(api.setCommandeStatut(u"c1"_s, u"ANNULEE"_s))));
        QCOMPARE(statut(), u"ANNULEE"_s);
        setStatut(u"EN_PREPARATION"_s); // the cashier's device
        const QList<QJsonObject> listed =
            testenv::await(api.commandes(MenuApi::CommandesFilter{.espaceId = u"e1"_s}));
        QCOMPARE(listed.value(0).value("statut").toString(), u"EN_PREPARATION"_s);

        const std::exception_ptr again = attempt(api.setCommandeStatut(u"c1"_s, u"ANNULEE"_s));
        QVERIFY2(
            statut() == u"ANNULEE"_s || uncertainWrite(again),
            qPrintable(u"cancelled after reading it in preparation: the backend holds %1, the tap %2"_s.arg(
                statut(), again ? u"failed"_s : u"was answered as done"_s)));
    }
    // A menu product's price set to 2 000 from the catalogue, its answer lost
    // (the backend took it); another device sets 2 500; the catalogue reads
    // the space's products as it does ("?espaceId=e1") and shows 2 500; the
    // user sets 2 000 again. Found: the new edit goes under the first key,
    // the backend keeps 2 500, the edit is answered as done.
    void aMenuPriceSetAgainAfterTheCatalogueShowedAnotherIsApplied() {
        const QString produits = u"/event/menu/produits"_s;
        const auto setPrix = [&](int prix) {
            f.backend().setCollection(
                produits, QJsonArray{QJsonObject{
                              {"id", "p1"}, {"espaceId", "e1"}, {"nom", "Attiéké"}, {"prix", prix}}});
        };
        const auto prix = [&] { return f.backend().item(produits, u"p1"_s).value("prix").toInt(); };
        setPrix(1500);
        MenuApi api(apiClient());
        f.backend().loseAnswerNext(produits + u"/p1"_s);
        QVERIFY(uncertainWrite(testenv::failureOf(api.updateProduit(u"p1"_s, QJsonObject{{"prix", 2000}}))));
        QCOMPARE(prix(), 2000);
        setPrix(2500); // another device
        QCOMPARE(testenv::await(api.produits(u"e1"_s)).value(0).value("prix").toInt(), 2500);

        const std::exception_ptr again =
            testenv::failureOf(api.updateProduit(u"p1"_s, QJsonObject{{"prix", 2000}}));
        QVERIFY2(
            prix() == 2000 || uncertainWrite(again),
            qPrintable(u"2000 set after reading 2500: the backend holds %1, the edit %2"_s.arg(prix()).arg(
                again ? u"failed"_s : u"was answered as done"_s)));
    }
};

QTEST_MAIN(TstEditsLostInTurn)
#include "tst_edits_lost_in_turn.moc"
