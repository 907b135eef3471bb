/*
 * Fills the fake platform administration with one connected set of data: users, the organisations
 * they belong to, their activity, and the figures, settings, landing texts and access requests
 * around them. seedAdmin() writes straight into the state it gets from FakeAdmin and registers all
 * but one of the users as accounts of the backend. A single local list of users feeds the user
 * list, the member rows and the activity, and the later steps pick from it by position.
 * Organisations are joined to their details and to the activity by id.
 */
#include "demo_admin.h"

#include "support/fake_admin.h"
#include "support/fake_backend.h"

namespace {

// The organisation's name ends up at memberships[0].organization.name; with an empty org the
// memberships key is left out altogether, as for u-serge.
QJsonObject demoUser(const QString& id, const QString& first, const QString& last, const QString& email,
                     const QString& phone, bool active, const QString& org, bool admin = false) {
    QJsonObject user{{"id", id},       {"firstName", first}, {"lastName", last},        {"email", email},
                     {"phone", phone}, {"isActive", active}, {"isPlatformAdmin", admin}};
    if (!org.isEmpty())
        user.insert("memberships", QJsonArray{QJsonObject{{"organization", QJsonObject{{"name", org}}}}});
    return user;
}

// Reshapes a demoUser() object into a member row: isActive moves up beside the role, while the
// identity fields sit under user. The phone is not carried over, and an empty lastLogin leaves
// lastLoginAt out instead of storing an empty string.
QJsonObject demoMember(const QJsonObject& user, const QString& role, const QString& lastLogin) {
    QJsonObject u{{"id", user.value("id")},
                  {"firstName", user.value("firstName")},
                  {"lastName", user.value("lastName")},
                  {"email", user.value("email")}};
    if (!lastLogin.isEmpty())
        u.insert("lastLoginAt", lastLogin);
    return QJsonObject{{"role", role}, {"isActive", user.value("isActive")}, {"user", u}};
}

} // namespace

void seedAdmin(FakeBackend& backend, FakeAdmin& admin) {
    FakeAdmin::State& s = admin.state();
    // Fixed figures, not sums of the lists below: 128 organisations are announced and four are
    // seeded. The commission does agree with the commissionRate setting, 5 % of 48,750,000 being
    // 2,437,500.
    s.overview =
        QJsonObject{{"totals", QJsonObject{{"organizations", 128}, {"users", 2417}, {"activeMembers", 1893}}},
                    {"last30Days", QJsonObject{{"newOrganizations", 9}, {"newUsers", 214}}},
                    {"finances", QJsonObject{{"totalRevenue", 48750000}, {"commissionEarned", 2437500}}}};
    // Values are strings whatever the type says: "0" for a bool, "5" for a number. The maintenance
    // entry has no group.
    s.settings = QJsonArray{
        QJsonObject{{"key", "acomptesPaused"},
                    {"label", "Suspendre les acomptes en ligne"},
                    {"type", "bool"},
                    {"value", "0"},
                    {"group", "Paiements"}},
        QJsonObject{{"key", "commissionRate"},
                    {"label", "Commission (%)"},
                    {"type", "number"},
                    {"value", "5"},
                    {"group", "Paiements"}},
        QJsonObject{{"key", "minPayout"},
                    {"label", "Retrait minimum (FCFA)"},
                    {"type", "number"},
                    {"value", "10000"},
                    {"group", "Retraits"}},
        QJsonObject{{"key", "maintenance"}, {"label", "Mode maintenance"}, {"type", "bool"}, {"value", "0"}},
    };

    // The order matters: the details take users[0] to users[4] by position and the activity cycles
    // through the same five. Add a new user at the end, or those indexes shift to other people.
    const QList<QJsonObject> users{
        demoUser("u-aya", "Aya", "Kouassi", "aya@akwaba.ci", "07 07 12 34 56", true, "Salle Akwaba"),
        demoUser("u-ibra", "Ibrahim", "Ouattara", "ibra@akwaba.ci", "05 44 10 20 30", true, "Salle Akwaba"),
        demoUser("u-mariam", "Mariam", "Bamba", "mariam@lagune.ci", "01 02 03 04 05", true, "Rooftop Lagune"),
        demoUser("u-koffi", "Koffi", "N'Guessan", "koffi@lagune.ci", "", false, "Rooftop Lagune"),
        demoUser("u-fatou", "Fatou", "Diallo", "fatou@maquis-obv.ci", "07 88 99 00 11", true, "Maquis OBV"),
        demoUser("u-serge", "Serge", "Yao", "admin@tavik.ci", "", true, "", true),
    };
    for (const QJsonObject& user : users) {
        s.users.append(user);
        // The address of u-serge already gets an account in seedAccounts(), under the id u-admin.
        // The inactive u-koffi is registered here like the others.
        if (user.value("id") != "u-serge")
            backend.addAccount({user.value("email").toString(), "demo1234", true,
                                QJsonObject{{"id", user.value("id")},
                                            {"email", user.value("email")},
                                            {"firstName", user.value("firstName")},
                                            {"lastName", user.value("lastName")}}});
    }
    // The member and booking counts are written by hand and match the details further down (two
    // members and 148 bookings for org-akwaba), so change both sides together. The rows are
    // uneven: one owner's name is a single space, org-obv has no apartments or residences, and
    // org-sans-nom has no name, city or owner.
    s.organizations = QJsonArray{
        QJsonObject{{"id", "org-akwaba"},
                    {"name", "Salle Akwaba"},
                    {"city", "Abidjan"},
                    {"owner", QJsonObject{{"name", "Aya Kouassi"}, {"email", "aya@akwaba.ci"}}},
                    {"members", 2},
                    {"bookings", 148},
                    {"apartments", 0},
                    {"residences", 0}},
        QJsonObject{{"id", "org-lagune"},
                    {"name", "Rooftop Lagune"},
                    {"city", "Assinie"},
                    {"owner", QJsonObject{{"name", " "}, {"email", "mariam@lagune.ci"}}},
                    {"members", 2},
                    {"bookings", 63},
                    {"apartments", 4},
                    {"residences", 1}},
        QJsonObject{{"id", "org-obv"},
                    {"name", "Maquis OBV"},
                    {"city", "Yopougon"},
                    {"owner", QJsonObject{{"name", "Fatou Diallo"}, {"email", "fatou@maquis-obv.ci"}}},
                    {"members", 1},
                    {"bookings", 12}},
        QJsonObject{{"id", "org-sans-nom"}, {"members", 0}, {"bookings", 0}},
    };
    // Keyed by the ids of the list above, but the fields are named differently: bookingsCount and
    // memberships here, bookings and members there.
    s.details.insert(
        "org-akwaba",
        QJsonObject{{"name", "Salle Akwaba"},
                    {"city", "Abidjan"},
                    {"type", "Salle"},
                    {"createdAt", "2025-03-14T10:20:00.000Z"},
                    {"bookingsCount", 148},
                    {"apartmentsCount", 0},
                    {"memberships", QJsonArray{demoMember(users[0], "OWNER", "2026-12-14T18:02:00Z"),
                                               demoMember(users[1], "MANAGER", "")}}});
    s.details.insert(
        "org-lagune",
        QJsonObject{{"name", "Rooftop Lagune"},
                    {"city", "Assinie"},
                    {"type", "Rooftop"},
                    {"createdAt", "2025-09-02"},
                    {"bookingsCount", 63},
                    {"apartmentsCount", 4},
                    {"memberships", QJsonArray{demoMember(users[2], "OWNER", "2026-12-10T08:00:00Z"),
                                               demoMember(users[3], "STAFF", "")}}});
    // createdAt takes three forms across these details: a full UTC timestamp, a bare date, and
    // here words that parse as no date.
    s.details.insert(
        "org-obv",
        QJsonObject{{"name", "Maquis OBV"},
                    {"city", "Yopougon"},
                    {"type", "Maquis"},
                    {"createdAt", "pas une date"},
                    {"bookingsCount", 12},
                    {"memberships", QJsonArray{demoMember(users[4], "OWNER", "2026-12-01T12:30:00Z")}}});
    s.details.insert("org-sans-nom", QJsonObject{{"bookingsCount", 0}});

    // Actions and types are read with the same index, so LOGIN goes with Session and CREATE with
    // Reservation; both arrays need six entries in matching order.
    const char* actions[] = {"LOGIN", "CREATE", "UPDATE", "DELETE", "ADMIN_IMPERSONATE", "EXPORT"};
    const char* types[] = {"Session", "Reservation", "Espace", "Produit", "User", "Rapport"};
    const char* orgs[] = {"org-akwaba", "org-lagune", "org-obv"};
    // Six entries share a day, going back from the 15th to the 6th. Keep the count at 90 or below:
    // at i = 90 the day would be 15 - 15 = 0.
    for (int i = 0; i < 60; ++i) {
        // i % 5 leaves out the last user, u-serge. Users and organisations cycle separately, so
        // entry 1 pairs u-ibra, a member of org-akwaba, with org-lagune.
        const QJsonObject& user = users[i % 5];
        // For i = 13, day 15 - 2 = 13 and hour 8 + 3 = 11 give 2026-12-13T11:15:00.000Z. The array
        // is not sorted newest first: entry 1, at 09:15, is later than entry 0, at 08:15 the same
        // day.
        s.activity.append(QJsonObject{{"action", actions[i % 6]},
                                      {"entityType", types[i % 6]},
                                      {"orgId", orgs[i % 3]},
                                      {"createdAt", QStringLiteral("2026-12-%1T%2:15:00.000Z")
                                                        .arg(15 - i / 6, 2, 10, QLatin1Char('0'))
                                                        .arg(8 + i % 10, 2, 10, QLatin1Char('0'))},
                                      {"user", QJsonObject{{"firstName", user.value("firstName")},
                                                           {"lastName", user.value("lastName")},
                                                           {"email", user.value("email")}}}});
    }

    // The value is empty, filled or null depending on the entry, while def is filled in all four.
    s.landing = QJsonArray{
        QJsonObject{{"key", "heroTitle"},
                    {"label", "Titre principal"},
                    {"group", "En-tête"},
                    {"value", ""},
                    {"def", "Gérez vos événements de A à Z"},
                    {"multiline", false}},
        QJsonObject{{"key", "heroSubtitle"},
                    {"label", "Sous-titre"},
                    {"group", "En-tête"},
                    {"value", "Réservations, caisse et finance dans une seule application."},
                    {"def", "Tout votre établissement dans votre poche"},
                    {"multiline", true}},
        QJsonObject{{"key", "ctaLabel"},
                    {"label", "Bouton de téléchargement"},
                    {"group", "Téléchargement"},
                    {"value", QJsonValue::Null},
                    {"def", "Télécharger pour Windows"},
                    {"multiline", false}},
        QJsonObject{{"key", "footer"},
                    {"label", "Pied de page"},
                    {"group", "Pied de page"},
                    {"value", ""},
                    {"def", "© Tavik — Abidjan"},
                    {"multiline", true}},
    };

    s.betaEnabled = true;
    // One request for each of the statuses new, contacted, added and rejected. The other fields
    // vary: message is null in b2 and absent in b4, the phone is empty in b3, and b4 has a null
    // name and a bare date.
    s.betaItems = QJsonArray{
        QJsonObject{{"id", "b1"},
                    {"name", "Adjoua Konan"},
                    {"email", "adjoua@gmail.com"},
                    {"phone", "07 58 12 34 90"},
                    {"message", "Je gère deux salles à Cocody."},
                    {"status", "new"},
                    {"createdAt", "2026-12-14T16:45:00.000Z"}},
        QJsonObject{{"id", "b2"},
                    {"name", "Moussa Koné"},
                    {"email", "moussa.kone@yahoo.fr"},
                    {"phone", "+225 01 23 45 67 89"},
                    {"message", QJsonValue::Null},
                    {"status", "contacted"},
                    {"createdAt", "2026-12-12T09:10:00.000Z"}},
        QJsonObject{{"id", "b3"},
                    {"name", "Awa Traoré"},
                    {"email", "awa.traore@outlook.com"},
                    {"phone", ""},
                    {"message", "Maquis à Marcory, 20 tables."},
                    {"status", "added"},
                    {"createdAt", "2026-12-01T11:00:00.000Z"}},
        QJsonObject{{"id", "b4"},
                    {"name", QJsonValue::Null},
                    {"email", "contact@villa-bassam.ci"},
                    {"phone", "27 21 30 40 50"},
                    {"status", "rejected"},
                    {"createdAt", "2026-11-20"}},
    };
}
