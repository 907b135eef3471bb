/*
 * Sends each update of a table to a fake backend that carries it out but drops the answer, repeats
 * the same call, and reads from the Idempotency-Key headers whether the repeat was a replay or a
 * new action. The table, `updates()`, ties a route and its call to screen reads; test rows hold
 * just indexes into it. For each row `init` seeds the fakes, then `serve` puts a counting handler
 * on the route under test. One test puts a read between the loss and the retry, the other a second
 * write, answered or cut off by a kill.
 */
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/models/equipe_api.h"
#include "core/modules/organization_api.h"
#include "core/providers/provider.h"
#include "features/admin/admin_api.h"
#include "features/commande_table/menu_api.h"
#include "features/evenement/billetterie/billetterie_api.h"
#include "features/finance/finance_api.h"
#include "features/payout/payout_api.h"
#include "features/pos/pos_storage.h"
#include "features/profile/account_api.h"
#include "features/reservations/badges_api.h"
#include "features/reservations/online/booking_links_api.h"
#include "features/reservations/reservation_detail.h"
#include "support/api_fixture.h"
#include "support/device_store.h"
#include "support/fake_account.h"
#include "support/fake_admin.h"
#include "support/fake_billetterie.h"
#include "support/fake_booking_links.h"
#include "support/fake_espaces.h"
#include "support/fake_finance.h"
#include "support/fake_menu.h"
#include "support/fake_menu_settings.h"
#include "support/fake_menu_tables.h"
#include "support/fake_organization.h"
#include "support/fake_payout.h"
#include "support/fake_promotions.h"
#include "support/fake_reservations.h"

#include <QJsonArray>
#include <QTest>
#include <functional>

using testenv::await;
using testenv::failureOf;

// Every update (PATCH, PUT, DELETE) the application sends × the reads its
// screens make of what that update changed. An update whose answer was lost
// keeps its key; a read answered after the loss that shows the record settles
// it (the user has seen the backend's state: the same update again is a new
// action, carried out), a read that does not show it keeps it (the retry is
// the same action, replayed, never carried out twice).
//
// Every update route has a screen read that shows it.

namespace {

using Step = std::function<QCoro::Task<>()>;

// `path` and `query` are taken by value because a coroutine keeps its parameters in its own frame:
// references could dangle while the request waits, as it does when the backend holds the read.
QCoro::Task<> readAt(QString path, QueryParams query) {
    co_await apiClient().get(path, query);
}
// A screen's read: `path` with `query`, as the screen sends it.
Step get(const QString& path, const QueryParams& query = {}) {
    // Nothing is sent until the Step is called. It captures copies, as it is stored in the table
    // long after the arguments of `get` are gone.
    return [path, query] { return readAt(path, query); };
}

// Goes through `getCached` instead of `get`, for the reservation sheets of the table. The path is
// a copy for the same reason as in `readAt`.
QCoro::Task<> cachedAt(QString path) {
    co_await apiClient().getCached(path);
}
Step cached(const QString& path) {
    return [path] { return cachedAt(path); };
}

// A method other than PUT or PATCH goes out as a deletion and its `body` is dropped, so `method`
// must be one of the three that the table uses.
QCoro::Task<> writeAt(QByteArray method, QString path, QJsonObject body) {
    if (method == "PUT")
        co_await apiClient().put(path, body);
    else if (method == "PATCH")
        co_await apiClient().patch(path, body);
    else
        co_await apiClient().del(path);
}
// The screen's own write, sent through the client as the screen sends it.
Step raw(const QByteArray& method, const QString& path, const QJsonObject& body = {}) {
    return [method, path, body] { return writeAt(method, path, body); };
}

// Runs an API class's call and drops its result.
template <typename Api, typename Call> Step through(Call call) {
    // The lambda's captures live in the Step, not in the coroutine's frame, so the Step has to
    // stay alive while its task runs. The tests see to it by keeping their `Update` and `Read`
    // copies as locals until they return.
    return [call]() -> QCoro::Task<> {
        // Held in the coroutine's frame: `call` takes it by reference and may suspend, so it must
        // last until the awaited task has ended.
        Api api(apiClient());
        co_await call(api);
    };
}

// The till screen's price change of a product of the default till.
QCoro::Task<> setPosPrice() {
    // A free function, so it needs no `through`. The till id it passes is the one p1 is seeded
    // under, and the one `posCaisse` asks for.
    co_await pos_models::updateProduitBackend(QStringLiteral("p1"), QJsonObject{{"prix", 1500}}, {}, {},
                                              pos_models::kCaisseDefautId);
}

// The table uses e1 and e2. The product, order and table that the updates change (p1, c1, t1) are
// seeded in e1, so a read for e2 never holds them.
QueryParams espace(const QString& id) {
    return {{QStringLiteral("espaceId"), id}};
}

// `path` repeats the route of `run` without its query, since `run` is opaque and the backend has
// to be told which request to hold. `name` ends the test row's name, so it should differ between
// the reads of one update.
struct Read {
    const char* name;
    Step run;
    QString path; // what the backend holds while the read is started before the loss
    // Whether it shows the update's outcome: the record as it stands, or a
    // deleted record gone from the list the user deleted it from. A filtered
    // list the deletion does not name cannot tell gone from filtered out: the
    // key stays, and nothing offers that deletion again.
    bool shows;
};

// `read`, after a deletion it does not name: gone from it says nothing.
Read filteredAfterDeletion(Read read) {
    // Works on a copy: the same `Read` stays marked as showing the record for the PATCH of that
    // record, where its presence in the list does tell.
    read.shows = false;
    return read;
}

// `method` and `path` must be exactly what `call` sends: the handler, the lost answers and the
// counting of requests all go by them. `reads` can't be empty, as its first read is also run
// started before the loss; that row tells most when the read shows the record.
struct Update {
    QByteArray method;
    QString path;
    Step call;
    QList<Read> reads;
};

// Builds the whole table afresh on each call. The data functions and the test bodies call it
// separately and meet by index, so its content and order must not depend on anything that changes
// between calls.
QList<Update> updates() {
    using Livraison = MenuApi::Livraison;
    const QString links = QStringLiteral("/event/booking-links");
    const QString produits = QStringLiteral("/event/menu/produits");
    const QString commandes = QStringLiteral("/event/menu/commandes");
    const QString tables = QStringLiteral("/event/menu/tables");
    const QString promos = QStringLiteral("/event/menu/promos");
    const QString payouts = QStringLiteral("/event/wallet/admin/payouts");
    const QString pos = QStringLiteral("/event/pos/produits");
    // Both tills are read at the same path and differ by the query alone, so a till's list can be
    // told from the other's just by its `caisseId`.
    const QueryParams caisse{{QStringLiteral("caisseId"), pos_models::kCaisseDefautId}};
    const QueryParams autreCaisse{{QStringLiteral("caisseId"), QStringLiteral("c2")}};
    const QueryParams event{{QStringLiteral("app"), QStringLiteral("event")}};

    // Shared by the PATCH and the DELETE of p1. After the PATCH, reading the products of e1
    // settles the key; the same path asked for e2 must not, so matching on the path without its
    // query would fail the E2 rows.
    const Read produitsE1{"les produits de son espace", get(produits, espace("e1")), produits, true};
    const Read produitsE2{"les produits d'un autre espace", get(produits, espace("e2")), produits, false};
    const Read commandesE1{"les commandes de son espace", get(commandes, espace("e1")), commandes, true};
    const Read commandesE2{"les commandes d'un autre espace", get(commandes, espace("e2")), commandes, false};
    const Read tablesE1{"les tables de son espace", get(tables, espace("e1")), tables, true};
    const Read tablesE2{"les tables d'un autre espace", get(tables, espace("e2")), tables, false};
    // This list has no filter, so a promo missing from it is really gone: it serves the PATCH and
    // the DELETE of pm1 alike, without `filteredAfterDeletion`.
    const Read promosRead{"les promos", get(promos), promos, true};
    // The same request as `produitsE1`, yet marked as not showing: it is paired with the promo
    // routes, and a list of products says nothing of a promo.
    const Read autreCollection{"les produits, une autre collection", get(produits, espace("e1")), produits,
                               false};
    // Its path is a prefix of the occupation, deposit and payout routes below it, but the list of
    // links holds none of those records. A key settled on the prefix alone would fail these rows.
    const Read linksAbove{"la liste des liens, au-dessus", get(links), links, false};
    const Read equipe{"l'équipe", get(QStringLiteral("/event/equipe")), QStringLiteral("/event/equipe"),
                      true};
    const Read payoutsRead{"les retraits", get(payouts), payouts, true};
    // Another path above the changed record: `/event/wallet` begins the route of payout w1, and
    // still the read must leave the key as it is.
    const Read wallet{"le portefeuille", get(QStringLiteral("/event/wallet")),
                      QStringLiteral("/event/wallet"), false};
    // Serves three updates: the settings, and the PATCH and DELETE of request b1. All three are
    // shown by the one answer.
    const Read beta{"l'accès bêta", get(QStringLiteral("/admin/beta-access")),
                    QStringLiteral("/admin/beta-access"), true};
    // Sent with the query `app=event`, which the deletion of hp1 does not name. The PATCH
    // therefore uses this read as it stands, and the DELETE uses it through
    // `filteredAfterDeletion`.
    const Read hostPromos{"les promotions", get(QStringLiteral("/host/promotions"), event),
                          QStringLiteral("/host/promotions"), true};
    // Marked as showing p1 after its deletion too, though the list is filtered: that deletion is
    // called with this same till's id, so a product missing from this till's list is known to be
    // gone.
    const Read posCaisse{"les produits de la caisse", get(pos, caisse), pos, true};
    const Read posAutre{"les produits d'une autre caisse", get(pos, autreCaisse), pos, false};

    // Gives the own and the other space's read of one kind of settings. For "fidelite" both go to
    // `/event/menu/fidelite-config`, with e1 and then e2 in the query.
    const auto config = [](const char* kind) {
        const QString path = QStringLiteral("/event/menu/") + QLatin1String(kind) + QStringLiteral("-config");
        return QList<Read>{{"la configuration de son espace", get(path, espace("e1")), path, true},
                           {"la configuration d'un autre espace", get(path, espace("e2")), path, false}};
    };
    // Builds one action on order c1: "payer" gives a PATCH of `/event/menu/commandes/c1/payer`. It
    // captures the locals of `updates()` by reference, so it can be used within this function but
    // not stored in the table.
    const auto commande = [&](const char* action, Step call) {
        return Update{"PATCH",
                      commandes + QStringLiteral("/c1/") + QLatin1String(action),
                      std::move(call),
                      {commandesE1, commandesE2}};
    };

    // A row's place decides which other record it is paired with in `pairsOfUpdates`, the next one
    // down the table. A new route that writes a record already written by another route also needs
    // that record in `kRecordsOfSeveralRoutes`, or the two will be taken for strangers.
    return {
        {"PATCH",
         "/event/reservations/r1/statut",
         through<ReservationDetailApi>([](ReservationDetailApi& api) {
             return api.changerStatut(QStringLiteral("r1"), QStringLiteral("CONFIRME"));
         }),
         {{"sa fiche", cached("/event/reservations/r1"), "/event/reservations/r1", true},
          {"la liste des réservations", get("/event/reservations"), "/event/reservations", true},
          {"une autre réservation", cached("/event/reservations/r2"), "/event/reservations/r2", false}}},
        {"PATCH",
         "/event/qr/badge/b1/revoquer",
         through<BadgesApi>(
             [](BadgesApi& api) { return api.revoquer(QStringLiteral("b1"), QStringLiteral("r1")); }),
         {{"les badges de sa réservation", get("/event/qr/badges/r1"), "/event/qr/badges/r1", true},
          {"les badges d'une autre réservation", get("/event/qr/badges/r2"), "/event/qr/badges/r2", false}}},
        {"PATCH",
         links + "/l1/disable",
         through<BookingLinksApi>([](BookingLinksApi& api) { return api.disable(QStringLiteral("l1")); }),
         {{"la liste des liens", get(links), links, true},
          {"les occupations", get(links + "/occupations"), links + "/occupations", false}}},
        {"PATCH",
         links + "/espace-config",
         through<BookingLinksApi>(
             [](BookingLinksApi& api) { return api.setDepositRequired(QStringLiteral("e1"), true); }),
         {{"la règle de son espace", get(links + "/espace-config", espace("e1")), links + "/espace-config",
           true},
          {"la règle d'un autre espace", get(links + "/espace-config", espace("e2")),
           links + "/espace-config", false}}},
        {"PATCH",
         links + "/occupations/o1/delete",
         through<BookingLinksApi>(
             [](BookingLinksApi& api) { return api.deleteOccupation(QStringLiteral("o1")); }),
         {{"les occupations", get(links + "/occupations"), links + "/occupations", true}, linksAbove}},
        {"PATCH",
         links + "/deposits/d1/confirmer",
         through<BookingLinksApi>([](BookingLinksApi& api) {
             // The action given here has to match the last part of the row's path, as the row
             // counts requests to that path.
             return api.depositAction(QStringLiteral("d1"), QStringLiteral("confirmer"));
         }),
         {{"les acomptes", get(links + "/deposits"), links + "/deposits", true}, linksAbove}},
        {"PATCH",
         links + "/admin/reversements/d1/mark-paid",
         through<PayoutApi>([](PayoutApi& api) -> QCoro::Task<> { co_await api.adminMarkPaid("d1"); }),
         {{"les reversements", get(links + "/admin/reversements"), links + "/admin/reversements", true},
          linksAbove}},
        {"PATCH",
         "/billetterie/events/ev1/active",
         through<BilletterieApi>([](BilletterieApi& api) -> QCoro::Task<> {
             // Awaited inside a lambda declared as `QCoro::Task<>`, so whatever the call returns
             // is dropped here and the table can keep calls of different result types as one Step
             // type.
             co_await api.setActive(QStringLiteral("ev1"), false);
         }),
         {{"les événements", get("/billetterie/events"), "/billetterie/events", true},
          {"sa fiche", get("/billetterie/events/ev1"), "/billetterie/events/ev1", true},
          {"un autre événement", get("/billetterie/events/ev2"), "/billetterie/events/ev2", false}}},
        {"PATCH",
         produits + "/p1",
         through<MenuApi>([](MenuApi& api) -> QCoro::Task<> {
             co_await api.updateProduit(QStringLiteral("p1"), QJsonObject{{"disponible", false}});
         }),
         {produitsE1, produitsE2}},
        {"DELETE",
         produits + "/p1",
         through<MenuApi>(
             [](MenuApi& api) -> QCoro::Task<> { co_await api.deleteProduit(QStringLiteral("p1")); }),
         {filteredAfterDeletion(produitsE1), produitsE2}},
        commande("statut", through<MenuApi>([](MenuApi& api) -> QCoro::Task<> {
                     co_await api.setCommandeStatut(QStringLiteral("c1"), QStringLiteral("PRETE"));
                 })),
        commande("payer", through<MenuApi>([](MenuApi& api) -> QCoro::Task<> {
                     co_await api.payerCommande(QStringLiteral("c1"));
                 })),
        commande("livraison", through<MenuApi>([](MenuApi& api) -> QCoro::Task<> {
                     co_await api.setLivraison(QStringLiteral("c1"), QStringLiteral("EN_LIVRAISON"),
                                               Livraison{});
                 })),
        commande("location", through<MenuApi>([](MenuApi& api) -> QCoro::Task<> {
                     co_await api.setLocation(QStringLiteral("c1"), QStringLiteral("RENDU"));
                 })),
        {"DELETE",
         tables + "/t1",
         through<MenuApi>(
             [](MenuApi& api) -> QCoro::Task<> { co_await api.deleteTable(QStringLiteral("t1")); }),
         {filteredAfterDeletion(tablesE1), tablesE2}},
        {"PATCH",
         tables + "/t1/cloturer",
         through<MenuApi>(
             [](MenuApi& api) -> QCoro::Task<> { co_await api.cloturerTable(QStringLiteral("t1")); }),
         {tablesE1,
          {"le scan de la table",
           through<MenuApi>([](MenuApi& api) -> QCoro::Task<> { co_await api.scan(QStringLiteral("tok1")); }),
           "/event/menu/scan/tok1", true},
          tablesE2}},
        {"PATCH",
         promos + "/pm1",
         through<MenuApi>(
             [](MenuApi& api) -> QCoro::Task<> { co_await api.togglePromo(QStringLiteral("pm1"), false); }),
         {promosRead, autreCollection}},
        {"DELETE",
         promos + "/pm1",
         through<MenuApi>(
             [](MenuApi& api) -> QCoro::Task<> { co_await api.deletePromo(QStringLiteral("pm1")); }),
         {promosRead, autreCollection}},
        {"PUT", "/event/menu/fidelite-config", through<MenuApi>([](MenuApi& api) -> QCoro::Task<> {
             // The path names no space: e1 appears only in what the call is given. The two reads
             // share this path as well, so just their `espaceId` separates the one that settles
             // from the one that does not.
             co_await api.setFideliteConfig({.espaceId = QStringLiteral("e1"), .active = true, .seuil = 10});
         }),
         config("fidelite")},
        {"PUT", "/event/menu/retrait-config", through<MenuApi>([](MenuApi& api) -> QCoro::Task<> {
             co_await api.setRetraitConfig({.espaceId = QStringLiteral("e1"), .surPlaceActive = true});
         }),
         config("retrait")},
        {"PUT", "/event/menu/vitrine-config", through<MenuApi>([](MenuApi& api) -> QCoro::Task<> {
             co_await api.setVitrineConfig(QStringLiteral("e1"), QStringLiteral("https://v.ci/1.mp4"));
         }),
         config("vitrine")},
        {"PUT",
         "/users/me/profile",
         through<AccountApi>([](AccountApi& api) {
             // The read that shows the profile is at `/auth/me`, which has nothing in common with
             // the route written. Likeness of paths can't link the two.
             return api.updateProfile(QJsonObject{{"firstName", "Aya"}});
         }),
         {{"le compte", get("/auth/me"), "/auth/me", true}}},
        {"DELETE",
         "/event/finance/transactions/t1",
         through<FinanceApi>([](FinanceApi& api) { return api.supprimer(QStringLiteral("t1")); }),
         {{"les opérations de son mois", through<FinanceApi>([](FinanceApi& api) -> QCoro::Task<> {
               // The deletion names t1 and no month, and this read covers one month. Although t1
               // is seeded in June 2025, its absence from June's list could also mean that it
               // belongs elsewhere, so the key is kept.
               co_await api.transactions({2025, 6});
           }),
           "/event/finance/transactions", false},
          {"les opérations d'un autre mois", through<FinanceApi>([](FinanceApi& api) -> QCoro::Task<> {
               // July holds t2 and never held t1, so this list says nothing of the deletion.
               co_await api.transactions({2025, 7});
           }),
           "/event/finance/transactions", false}}},
        {"PUT",
         "/organization/payout",
         through<PayoutApi>([](PayoutApi& api) -> QCoro::Task<> {
             co_await api.save(QStringLiteral("orange"), QStringLiteral("Awa"), QStringLiteral("0700000000"));
         }),
         {{"le compte de réception", get("/organization/payout"), "/organization/payout", true}}},
        {"PUT",
         "/organization/features",
         through<FeaturesApi>([](FeaturesApi& api) -> QCoro::Task<> {
             co_await api.setFeature(QStringLiteral("menu"), true);
         }),
         {{"les modules", get("/organization/features"), "/organization/features", true}}},
        {"PUT",
         "/organization/sectors",
         through<SectorsApi>(
             [](SectorsApi& api) -> QCoro::Task<> { co_await api.set({QStringLiteral("restauration")}); }),
         {{"les secteurs", get("/organization/sectors"), "/organization/sectors", true}}},
        {"PUT",
         "/organization/branding",
         raw("PUT", "/organization/branding", {{"logoUrl", "https://img.ci/logo.png"}}),
         {{"l'image de l'organisation", get("/organization/branding"), "/organization/branding", true}}},
        {"PATCH",
         payouts + "/w1/paid",
         through<WalletApi>([](WalletApi& api) -> QCoro::Task<> {
             // Paid and failed are two routes of the one payout w1, so `pairsOfUpdates` sets them
             // against each other as writes of the same record.
             co_await api.adminMarkPaid(QStringLiteral("w1"), QStringLiteral("REF-1"));
         }),
         {payoutsRead, wallet}},
        {"PATCH",
         payouts + "/w1/failed",
         through<WalletApi>([](WalletApi& api) -> QCoro::Task<> {
             co_await api.adminMarkFailed(QStringLiteral("w1"), QStringLiteral("Numéro invalide"));
         }),
         {payoutsRead, wallet}},
        {"DELETE",
         "/event/equipe/m1",
         through<EquipeApi>(
             [](EquipeApi& api) -> QCoro::Task<> { co_await api.supprimer(QStringLiteral("m1")); }),
         {equipe}},
        {"PATCH",
         "/event/equipe/m1",
         through<EquipeApi>([](EquipeApi& api) -> QCoro::Task<> {
             co_await api.modifierRole(QStringLiteral("m1"), EmployeeRole::caissier);
         }),
         {equipe}},
        {"PATCH",
         "/admin/users/u1/active",
         through<AdminApi>(
             [](AdminApi& api) -> QCoro::Task<> { co_await api.setActive(QStringLiteral("u1"), false); }),
         {{"la recherche qui le trouve", get("/admin/users", {{"q", "awa"}}), "/admin/users", true},
          {"une recherche qui ne le trouve pas", get("/admin/users", {{"q", "moussa"}}), "/admin/users",
           false},
          {"le détail d'une organisation où il est membre",
           through<AdminApi>(
               [](AdminApi& api) -> QCoro::Task<> { co_await api.organisation(QStringLiteral("o1")); }),
           "/admin/organizations/o1", true},
          {"le détail d'une organisation sans lui", through<AdminApi>([](AdminApi& api) -> QCoro::Task<> {
               // The member seeded in o2 is u2. The detail of o1 nests u1 among its memberships,
               // which makes it a read that shows the user although its path names an
               // organisation.
               co_await api.organisation(QStringLiteral("o2"));
           }),
           "/admin/organizations/o2", false}}},
        {"PATCH",
         "/admin/settings/cle",
         through<AdminApi>([](AdminApi& api) -> QCoro::Task<> {
             // "cle" is both the last part of the route and the `key` of the seeded setting, whose
             // value is "a" before this writes "b".
             co_await api.setSetting(QStringLiteral("cle"), QStringLiteral("b"));
         }),
         {{"les réglages", get("/admin/settings"), "/admin/settings", true},
          {"la page d'accueil", get("/admin/landing"), "/admin/landing", false}}},
        {"PATCH",
         "/admin/beta-access/settings",
         through<AdminApi>([](AdminApi& api) -> QCoro::Task<> { co_await api.setBetaSettings(true); }),
         {beta}},
        {"PATCH",
         "/admin/beta-access/b1",
         through<AdminApi>([](AdminApi& api) -> QCoro::Task<> {
             co_await api.setBetaStatus(QStringLiteral("b1"), QStringLiteral("approved"));
         }),
         {beta}},
        {"DELETE",
         "/admin/beta-access/b1",
         through<AdminApi>(
             [](AdminApi& api) -> QCoro::Task<> { co_await api.deleteBetaRequest(QStringLiteral("b1")); }),
         {beta}},
        {"PUT",
         "/admin/landing",
         through<AdminApi>([](AdminApi& api) -> QCoro::Task<> {
             co_await api.saveLanding({{QStringLiteral("titre"), QStringLiteral("Bienvenue")}});
         }),
         {{"la page d'accueil", get("/admin/landing"), "/admin/landing", true}}},
        {"PATCH",
         "/host/promotions/hp1",
         raw("PATCH", "/host/promotions/hp1", {{"actif", false}}),
         {hostPromos}},
        {"DELETE",
         "/host/promotions/hp1",
         raw("DELETE", "/host/promotions/hp1"),
         {filteredAfterDeletion(hostPromos)}},
        {"PATCH", pos + "/p1", setPosPrice, {posCaisse, posAutre}},
        {"DELETE",
         pos + "/p1",
         [] { return pos_models::deleteProduitBackend("p1", pos_models::kCaisseDefautId); },
         {posCaisse, posAutre}},
        {"PUT",
         "/event/espaces/e1",
         raw("PUT", "/event/espaces/e1", {{"visibleSurTavik", true}}),
         {{"les espaces", get("/event/espaces"), "/event/espaces", true},
          {"sa fiche", get("/event/espaces/e1"), "/event/espaces/e1", true},
          {"un autre espace", get("/event/espaces/e2"), "/event/espaces/e2", false}}},
    };
}

// The record a deletion of `path` removes: its collection and its id.
QPair<QString, QString> recordOf(const QString& path) {
    // For `/event/menu/produits/p1` this gives `/event/menu/produits` and `p1`. It holds for
    // deletions because their paths end with the record's id; an action route such as
    // `.../t1/cloturer` would yield the action as the id.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {path.left(slash), path.mid(slash + 1)};
}

// `items` but the record `id`.
QJsonArray without(const QJsonArray& items, const QString& id) {
    // Returns a new list in the same order, and an unchanged copy when no record has that id.
    QJsonArray kept;
    // The id is compared as text, through QVariant, so a numeric id matches as well. An item with
    // no id reads as an empty string and is kept for any id that isn't empty.
    for (const QJsonValue& item : items)
        if (item.toObject().value(QLatin1String("id")).toVariant().toString() != id)
            kept.append(item);
    return kept;
}

// The records written through more than one route of the table, by hand: a
// write of any of their routes changes the record the others change.
const QStringList kRecordsOfSeveralRoutes = {
    QStringLiteral("/event/menu/commandes/c1"),       QStringLiteral("/event/menu/tables/t1"),
    QStringLiteral("/event/menu/produits/p1"),        QStringLiteral("/event/menu/promos/pm1"),
    QStringLiteral("/event/wallet/admin/payouts/w1"), QStringLiteral("/event/equipe/m1"),
    QStringLiteral("/admin/beta-access/b1"),          QStringLiteral("/host/promotions/hp1"),
    QStringLiteral("/event/pos/produits/p1")};

// The record of the table's route `path`: one of the above, or its own.
QString tableRecordOf(const QString& path) {
    // `/event/menu/commandes/c1/statut` begins with the record `.../c1` and a slash, so it belongs
    // to c1. The slash matters: without it a record `.../c10` would be taken for c1.
    for (const QString& record : kRecordsOfSeveralRoutes)
        if (path == record || path.startsWith(record + QLatin1Char('/')))
            return record;
    // A route not in the list stands for its own record. `/admin/beta-access/settings` is thus a
    // different record from `/admin/beta-access/b1`, though one read shows both.
    return path;
}

} // namespace

// Qt Test runs all rows on one instance of this class, so whatever a row changes in these members
// has to be rebuilt by `init` or dropped by `cleanup`. The fakes are made on the fixture's backend
// and must go before it, which the order of declaration also gives at destruction.
class TstUpdateRouteReads : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    // Refers to the fixture's pointer, not to the backend behind it, so it stays right when the
    // fixture puts a new backend there for the next row.
    std::unique_ptr<FakeBackend>& backend = api.backend;
    std::unique_ptr<FakeAccounts> accounts;
    std::unique_ptr<FakeAdmin> admin;
    std::unique_ptr<FakeBilletterie> billetterie;
    std::unique_ptr<FakeBookingLinks> bookingLinks;
    std::unique_ptr<FakeEspaces> espaces;
    std::unique_ptr<FakeFinance> finance;
    std::unique_ptr<FakeMenu> menu;
    std::unique_ptr<FakeMenuSettings> menuSettings;
    std::unique_ptr<FakeOrganization> organization;
    std::unique_ptr<FakePayout> payout;
    std::unique_ptr<FakePromotions> promotions;
    std::unique_ptr<FakeReservations> reservations;
    // Counts the runs of the handlers set by `serve`, not the requests: a request answered by
    // replay leaves it as it is. With two updates served, both add to it, which is why the test
    // with another write compares keys and not this count.
    int carriedOut = 0;

    // The backend's books: each update's record, and another of its collection.
    void seed() {
        // The fakes come first because part of the seeding below goes through them.
        accounts = std::make_unique<FakeAccounts>(*backend);
        admin = std::make_unique<FakeAdmin>(*backend);
        billetterie = std::make_unique<FakeBilletterie>(*backend);
        bookingLinks = std::make_unique<FakeBookingLinks>(*backend);
        espaces = std::make_unique<FakeEspaces>(*backend);
        finance = std::make_unique<FakeFinance>(*backend);
        menu = std::make_unique<FakeMenu>(*backend);
        menuSettings = std::make_unique<FakeMenuSettings>(*backend);
        fake_menu_tables::install(*backend);
        organization = std::make_unique<FakeOrganization>(*backend);
        payout = std::make_unique<FakePayout>(*backend);
        promotions = std::make_unique<FakePromotions>(*backend);
        reservations = std::make_unique<FakeReservations>(*backend);

        // Makes a pair of records with ids such as r1 and r2. The first is the one the table
        // updates, the second its neighbour in the collection, there for the reads that must not
        // settle. The id is inserted last and would replace one given in the object.
        const auto two = [](const QString& key, const QJsonObject& first, const QJsonObject& second) {
            QJsonObject a = first;
            QJsonObject b = second;
            a.insert(QStringLiteral("id"), key + u'1');
            b.insert(QStringLiteral("id"), key + u'2');
            return QJsonArray{a, b};
        };
        backend->setCollection("/event/reservations",
                               two("r", {{"statut", "OPTION"}}, {{"statut", "OPTION"}}));
        // Badges are read by reservation: b1 under r1 and b2 under r2, so the read for r2 answers
        // without the badge being revoked.
        backend->setCollection("/event/qr/badges",
                               two("b", {{"reservationId", "r1"}}, {{"reservationId", "r2"}}));
        backend->setCollection("/event/espaces", two("e", {{"nom", "Salle A"}}, {{"nom", "Salle B"}}));
        backend->setCollection("/event/booking-links", two("l", {{"espaceId", "e1"}, {"status", "ACTIVE"}},
                                                           {{"espaceId", "e2"}, {"status", "ACTIVE"}}));
        // Both start at false, so the row's update to true is a real change for e1 and none for
        // e2.
        bookingLinks->setDepositRequired("e1", false);
        bookingLinks->setDepositRequired("e2", false);
        backend->setCollection("/event/booking-links/occupations",
                               two("o", {{"espaceId", "e1"}}, {{"espaceId", "e2"}}));
        backend->setCollection("/event/booking-links/deposits",
                               two("d", {{"statut", "HELD"}, {"montant", 50000}}, {{"statut", "HELD"}}));
        payout->ownerNom() = QStringLiteral("Awa Koné");
        payout->account() = {{"payoutMethod", "wave"}, {"payoutNumber", "0101010101"}};
        backend->setCollection(FakePayout::kPayouts,
                               two("w", {{"statut", "PENDING"}}, {{"statut", "PENDING"}}));
        billetterie->add({{"id", "ev1"}, {"titre", "Gala"}, {"actif", true}});
        billetterie->add({{"id", "ev2"}, {"titre", "Concert"}, {"actif", true}});
        backend->setCollection("/event/menu/produits", two("p", {{"espaceId", "e1"}, {"nom", "Attiéké"}},
                                                           {{"espaceId", "e2"}, {"nom", "Alloco"}}));
        backend->setCollection(FakeMenu::kOrders, two("c", {{"espaceId", "e1"}, {"statut", "EN_ATTENTE"}},
                                                      {{"espaceId", "e2"}, {"statut", "EN_ATTENTE"}}));
        // The code "tok1" is what the table's scan read asks for, so that read shows t1. The ids
        // are given by hand because the routes name them.
        fake_menu_tables::addTable(*backend, "e1", 1, "tok1", {{"id", "t1"}});
        fake_menu_tables::addTable(*backend, "e2", 1, "tok2", {{"id", "t2"}});
        backend->setCollection(FakeMenuSettings::kPromos, two("pm", {{"code", "A10"}}, {{"code", "B20"}}));
        // Three kinds for two spaces make six settings, so the read of the other space also finds
        // a record and is a true answer, not a missing one.
        for (const char* kind : {"fidelite", "retrait", "vitrine"})
            for (const char* id : {"e1", "e2"})
                menuSettings->setConfig(kind, id, {{"espaceId", id}});
        // The dates place t1 in June and t2 in July 2025, the two months that the reads of the
        // finance row ask for.
        finance->add("ENTREE", 100000, "2025-06-10T10:00:00", {{"id", "t1"}});
        finance->add("ENTREE", 20000, "2025-07-10T10:00:00", {{"id", "t2"}});
        organization->features = {{"menu", false}};
        organization->sectors = {QStringLiteral("evenementiel")};
        accounts->branding = {{"logoUrl", "https://img.ci/ancien.png"}};
        backend->setCollection("/event/equipe", two("m", {{"nom", "Koffi"}, {"role", "serveur"}},
                                                    {{"nom", "Ali"}, {"role", "serveur"}}));
        // The names feed the two searches of the table: "awa" occurs in u1's record, "moussa" in
        // neither.
        admin->state().users = two("u", {{"firstName", "Awa"}, {"email", "awa@ex.ci"}},
                                   {{"firstName", "Yao"}, {"email", "yao@ex.ci"}});
        // One active member per organisation, nested under `memberships` and `user`: the user's id
        // is found two levels down, not at the top of the detail.
        const auto organisation = [](const char* id, const char* member) {
            return QJsonObject{{"id", id},
                               {"memberships", QJsonArray{QJsonObject{{"user", QJsonObject{{"id", member}}},
                                                                      {"isActive", true}}}}};
        };
        admin->state().details = {{"o1", organisation("o1", "u1")}, {"o2", organisation("o2", "u2")}};
        admin->state().settings = {QJsonObject{{"key", "cle"}, {"value", "a"}},
                                   QJsonObject{{"key", "autre"}, {"value", "a"}}};
        admin->state().landing = {QJsonObject{{"key", "titre"}, {"value", "Tavik"}}};
        admin->state().betaItems = two("b", {{"status", "new"}}, {{"status", "new"}});
        backend->setCollection(FakePromotions::kItems,
                               two("hp", {{"titre", "Promo A"}}, {{"titre", "Promo B"}}));
        backend->setCollection(FakePromotions::kTargets, {});
        backend->setCollection(FakePromotions::kTitles, {});
        // The same ids as the menu's products, in another collection. The records stay apart
        // because `tableRecordOf` compares whole paths, not ids.
        backend->setCollection("/event/pos/produits",
                               two("p", {{"caisseId", pos_models::kCaisseDefautId}, {"nom", "Flag"}},
                                   {{"caisseId", "c2"}, {"nom", "Youki"}}));
    }

    // The update is now carried out by counting it: a deletion takes its
    // record out of the books, as the backend's would.
    void serve(const Update& update) {
        // The handler captures a copy of `update`, as it runs after this call has returned. For
        // PUT and PATCH it changes no record: later reads still answer the seeded values, so a
        // read settles a key by the record it covers and not by a changed value.
        backend->route(update.method, update.path, [this, update](const FakeRequest&) {
            ++carriedOut;
            if (update.method == "DELETE") {
                const auto [collection, id] = recordOf(update.path);
                // Not all deleted records are in the backend's collections, and a path it doesn't
                // hold is left alone here.
                if (backend->collectionPaths().contains(collection))
                    backend->setCollection(collection, without(backend->collection(collection), id));
                // The beta requests are kept in the fake admin's state, so the deletion has to be
                // made there for the list to answer without b1.
                if (collection == QLatin1String("/admin/beta-access"))
                    admin->state().betaItems = without(admin->state().betaItems, id);
            }
            return FakeResponse::json(QJsonObject{{"id", QString::number(carriedOut)}});
        });
    }

    // Each update × every other update of its record, and one of another
    // record; `row` adds the row of (update, other).
    static void pairsOfUpdates(const std::function<void(const QString&, int, int)>& row) {
        // Pairs updates by index and leaves the columns to `row`. The "statut" update of order c1,
        // for instance, is paired with "payer", "livraison" and "location", then with the deletion
        // of table t1, the next row of another record: four pairs.
        const QList<Update> all = updates();
        for (int u = 0; u < all.size(); ++u) {
            const auto pair = [&](int b) {
                row(QString::fromLatin1(all[u].method) + u' ' + all[u].path + QStringLiteral(" × ") +
                        QString::fromLatin1(all[b].method) + u' ' + all[b].path,
                    u, b);
            };
            // Updates with the same path are passed over even when their methods differ, so the
            // PATCH and the DELETE of p1 make no pair. This also keeps the two paths of a pair
            // distinct, which the counting of requests by path relies on.
            for (int b = 0; b < all.size(); ++b)
                if (all[b].path != all[u].path && tableRecordOf(all[b].path) == tableRecordOf(all[u].path))
                    pair(b);
            // Starts just after `u` and wraps round the end of the table, so the last rows find a
            // partner too. It stops at `u`, adding nothing, if no other record exists.
            for (int b = (u + 1) % all.size(); b != u; b = (b + 1) % all.size())
                if (tableRecordOf(all[b].path) != tableRecordOf(all[u].path)) {
                    pair(b);
                    break;
                }
        }
    }
    // What comes between the lost update and its retry: another write
    // answered, or on its way when the program is killed (it lands), the
    // program started again on what the device held; its keys stored by a
    // version that kept no order between them.
    enum Between { Answered, Killed, KilledUnordered };
private slots:
    // The order counts: the backend must be started before the sign-in, and `seed` must have made
    // the accounts before the admin rights are given below. If the start fails, Qt Test skips the
    // test function for this row.
    void init() {
        QVERIFY(api.start());
        backend->setRequireAuth(true);
        const FakeBackend::Tokens tokens = backend->signIn();
        seed();
        // The table's `/admin` rows are sent by this same signed-in user, so the rights are set
        // both on the account and in the set of admins, under the subject of its token.
        accounts->meIsPlatformAdmin = true;
        accounts->platformAdmins.insert(backend->subjectOf(tokens.access));
        // Left from the previous row, the count would make the checks for 1 and 2 fail.
        carriedOut = 0;
    }
    void cleanup() {
        // The fakes go in the reverse order of their making and before `api.stop()`, as each was
        // built on the fixture's backend. The global container is reset last, so that nothing the
        // providers hold reaches the next row.
        reservations.reset();
        promotions.reset();
        payout.reset();
        organization.reset();
        menuSettings.reset();
        menu.reset();
        finance.reset();
        espaces.reset();
        bookingLinks.reset();
        billetterie.reset();
        admin.reset();
        accounts.reset();
        api.stop();
        ProviderContainer::resetGlobal();
    }

    void retryAfterARead_data() {
        QTest::addColumn<int>("update");
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("startedBefore");
        const QList<Update> all = updates();
        for (int u = 0; u < all.size(); ++u) {
            const QString route =
                QString::fromLatin1(all[u].method) + u' ' + all[u].path + QStringLiteral(" × ");
            // One row per read. An update with three reads, such as the reservation's status,
            // gives four rows with the one added below.
            for (int r = 0; r < all[u].reads.size(); ++r)
                QTest::newRow((route + QString::fromUtf8(all[u].reads[r].name)).toUtf8().constData())
                    << u << r << false;
            // The first read once more, now sent before the update. Even a read that shows the
            // record must then leave the key, since its answer may describe the state before the
            // update.
            QTest::newRow(
                (route + QString::fromUtf8(all[u].reads[0].name) + QStringLiteral(", lue avant la perte"))
                    .toUtf8()
                    .constData())
                << u << 0 << true;
        }
    }
    // Schedule: the update lands, its answer is lost (Qt's own resend too);
    // the screen's read is answered; the user makes the same update again.
    // A read that shows the record: a new key, carried out again. One that
    // does not, or that was under way before the loss: the first key,
    // replayed.
    void retryAfterARead() {
        QFETCH(int, update);
        QFETCH(int, read);
        QFETCH(bool, startedBefore);
        // Copied out of a temporary table that is gone at the end of this line. The copy also
        // keeps the Step alive while its tasks run.
        const Update u = updates().at(update);
        const Read r = u.reads.at(read);
        // Two conditions must hold for a new key: the read covers the record, and it was sent
        // after the loss. The final checks test both outcomes against this one value.
        const bool settles = r.shows && !startedBefore;
        serve(u);

        std::optional<QCoro::Task<>> early;
        // The hold is set before the read is run, since a QCoro task starts at once. Waiting until
        // the backend holds it makes sure the read left before the update; otherwise the two could
        // arrive in either order.
        if (startedBefore) {
            backend->holdNext(r.path, "GET");
            early.emplace(r.run());
            QTRY_COMPARE(backend->heldCount(), 1);
        }
        // Two answers are dropped, that of the first send and that of the automatic resend; with
        // one, the resend would be answered and nothing would be lost.
        backend->closeUnansweredNext(u.path, 2);
        const std::exception_ptr lost = failureOf(u.call());
        QVERIFY(uncertainWrite(lost));
        // Two requests have arrived and the handler ran once: the resend carried the same key and
        // was replayed.
        QCOMPARE(carriedOut, 1);

        if (early) {
            // Released after the loss: the answer comes late, but to a question asked before the
            // update, so it must not settle the key.
            backend->releaseHeld();
            await(std::move(*early));
        } else {
            // A failed read would settle nothing, and the rows that expect the key to stay would
            // pass for the wrong reason. The failure therefore ends the row here.
            const std::exception_ptr readFailure = failureOf(r.run());
            QVERIFY2(!readFailure, qPrintable(readFailure ? userMessage(readFailure) : QString()));
        }

        failureOf(u.call()); // a deletion carried out again finds nothing
        const QList<FakeRequest> sent = backend->requestsTo(u.path, u.method);
        // The first send, its resend and the user's retry. The indexes used below rest on this
        // count.
        QCOMPARE(sent.size(), 3);
        // Without this check, requests that carry no key at all would pass as having equal ones.
        QVERIFY(!sent[0].header("Idempotency-Key").isEmpty());
        QCOMPARE(sent[1].header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
        // Compares two truth values, so it fails both when a settled key is used again and when an
        // unsettled one is replaced.
        QCOMPARE(sent[2].header("Idempotency-Key") != sent[0].header("Idempotency-Key"), settles);
        QCOMPARE(carriedOut, settles ? 2 : 1);
    }

    void retryAfterAnotherWrite_data() {
        QTest::addColumn<int>("update");
        QTest::addColumn<int>("between");
        QTest::addColumn<int>("then");
        // Each pair gives three rows, one for each value of `Between`; the four pairs of the
        // "statut" update thus make twelve.
        pairsOfUpdates([](const QString& name, int u, int b) {
            QTest::newRow(qPrintable(name)) << u << b << int(Answered);
            QTest::newRow(qPrintable(name + QStringLiteral(" (tué en route)"))) << u << b << int(Killed);
            QTest::newRow(qPrintable(name + QStringLiteral(" (tué en route, clés sans ordre)")))
                << u << b << int(KilledUnordered);
        });
    }
    // Schedule: the update lands, its answer is lost (Qt's own resend too);
    // another write comes between; the user makes the same update again. A
    // write of the same record (another field or action of it), made after
    // it: the record stands as that one left it, so the update is a new
    // action, carried out under a new key, also when the device learns it
    // only from the keys it finds at the next start. Another record's: the
    // first key, replayed; so are keys stored without their order.
    void retryAfterAnotherWrite() {
        QFETCH(int, update);
        QFETCH(int, between);
        QFETCH(int, then);
        const QList<Update> all = updates();
        const Update u = all.at(update);
        const Update b = all.at(between);
        const bool sameRecord = tableRecordOf(u.path) == tableRecordOf(b.path);
        // Both routes need the counting handler: the update between must be carried out as well.
        serve(u);
        serve(b);

        // Both dropped answers are used up by the send and resend of `u`, before `b` goes out, so
        // `b` meets no loss from here.
        backend->closeUnansweredNext(u.path, 2);
        QVERIFY(uncertainWrite(failureOf(u.call())));
        if (then == Answered) {
            // Answered (a caller may still find the answer short of what it shows).
            QVERIFY(!uncertainWrite(failureOf(b.call())));
            // One request means that `b` was answered at the first try, so its place after the
            // lost update isn't in doubt.
            QCOMPARE(backend->requestsTo(b.path, b.method).size(), 1);
        } else {
            // The backend carries `b` out, holds the answer, then loses it on release. That gives
            // a moment when the write has landed but the device knows nothing of it.
            backend->inject(
                {.kind = FakeBackend::Fault::Kind::HoldThenLose, .pathContains = b.path, .method = b.method});
            QCoro::Task<> onItsWay = b.call();
            // The store may be taken only once the request has arrived: earlier, the kill would
            // fall before `b` was sent.
            QTRY_COMPARE(backend->requestsTo(b.path, b.method).size(), 1);
            // Taken before the release: whatever the running program does on the lost answer comes
            // after the moment of the kill and must not count.
            std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
            backend->releaseHeld();
            // The old program's task is run to its end and its outcome dropped. It has to finish
            // before the store is swapped, or its last writes could land in the store of the next
            // start.
            failureOf(std::move(onItsWay));
            // With the order gone, the device holds two keys and can't tell which write came
            // later. It then keeps the first key, even for two writes of the same record.
            if (then == KilledUnordered)
                testenv::withoutKeyOrders(*disk);
            platform::setPreferences(std::move(disk));
        }

        failureOf(u.call()); // a deletion carried out again finds nothing
        const QList<FakeRequest> sent = backend->requestsTo(u.path, u.method);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[1].header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
        // "statut" followed by "payer" on c1 gives a new key when "payer" was answered, or killed
        // with the order stored; the same pair without the order gives the first key. Followed by
        // the deletion of t1, "statut" keeps its key in all three cases.
        QCOMPARE(sent[2].header("Idempotency-Key") != sent[0].header("Idempotency-Key"),
                 sameRecord && then != KilledUnordered);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a .cpp; it has to
// come after the class.
QTEST_MAIN(TstUpdateRouteReads)
#include "tst_update_route_reads.moc"
