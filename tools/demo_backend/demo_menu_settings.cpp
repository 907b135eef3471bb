/*
 * Makes up the figures, reviews, settings and promo codes behind the demo's menu screens and hands
 * them to the fake backend. demoMenuAnalytics depends only on its arguments and fixed tables: an
 * hourly profile is scaled to the period, the hourly counts add up to the number of orders, and
 * revenue, average basket and best sellers follow from that number. seedMenuSettings stores its
 * results for each period through one FakeMenuSettings object, which also takes the reviews and
 * configurations, while the promo codes go straight into a backend collection. Reviews and
 * configurations are given to esp-1 only.
 */
#include "demo_menu_settings.h"

#include "support/fake_backend.h"
#include "support/fake_menu_settings.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>

namespace {

// The order is the ranking: demoMenuAnalytics derives both quantity and unit price from the
// position, so moving a name changes its figures.
const QStringList kBestSellers{"Garba",    "Poulet braisé", "Alloco poisson",  "Attiéké poisson",
                               "Kedjenou", "Bissap",        "Jus de gingembre"};

} // namespace

QJsonObject demoMenuAnalytics(int days, int scale) {
    // Orders through the day: a lunch and a dinner rush, equal at their peak.
    const int base[24] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 2, 3, 6, 9, 7, 3, 2, 2, 3, 5, 7, 9, 6, 3, 1};
    QJsonArray heures;
    int nb = 0;
    for (int h = 0; h < 24; ++h) {
        // Multiplying before dividing keeps the loss under one order per hour: 30 days at scale 1
        // give a peak of 9 * 30 / 7 = 38, where 30 / 7 first would give 36. The profile adds up to
        // 74, so 7 days at scale 3 make nb 222.
        const int count = base[h] * days * scale / 7;
        heures.append(QJsonObject{{"nb", count}});
        nb += count;
    }
    // Each mode's revenue is a sum of orders, whole FCFA; the period's is the
    // sum of the modes', so the rows add up to the total shown above them.
    const double panier = 4750.5;
    // The last mode takes what the two divisions leave, so the counts add up to nb: 222 splits
    // into 111, 74 and 37.
    const int parMode[3] = {nb / 2, nb / 3, nb - nb / 2 - nb / 3};
    const char* modes[3] = {"SUR_PLACE", "A_EMPORTER", "LIVRAISON"};
    QJsonArray rows;
    double ca = 0;
    for (int i = 0; i < 3; ++i) {
        // Rounding each mode before summing matters: for 222 orders the rows are 527306, 351537
        // and 175769, and ca is 1054612, one more than 222 * 4750.5.
        const double modeCa = std::round(parMode[i] * panier);
        rows.append(QJsonObject{{"mode", modes[i]}, {"nb", parMode[i]}, {"ca", modeCa}});
        ca += modeCa;
    }
    QJsonArray best;
    for (int i = 0; i < kBestSellers.size(); ++i) {
        // Quantities fall with the rank, 75, 38 and 25 for nb 222, and the + 1 keeps at least one
        // sale even without orders. The unit price below cycles through 1500, 2000, 2500 and 3000.
        const int qte = (nb / 3) / (i + 1) + 1;
        best.append(
            QJsonObject{{"nom", kBestSellers[i]}, {"qte", qte}, {"ca", qte * (1500 + 500 * (i % 4))}});
    }
    // The average is taken from the rounded revenue, so it can differ slightly from panier;
    // without orders it is 0 instead of a division by zero.
    return {{"caTotal", ca},   {"nbCommandes", nb}, {"panierMoyen", nb > 0 ? ca / nb : 0.0},
            {"parMode", rows}, {"heures", heures},  {"bestSellers", best}};
}

namespace {

QJsonObject avis() {
    const QStringList noms{"Awa K.", "Koffi", "", "Mariam T.", "Yao", "Fatou"};
    const QStringList textes{"Garba bien servi, livraison rapide !",
                             "",
                             "Très bon accueil, le poulet braisé était parfait. Je reviendrai avec toute la "
                             "famille pour le week-end.",
                             "Un peu d'attente à midi.",
                             "Excellent.",
                             "Le bissap est trop bon"};
    QJsonArray list;
    for (int i = 0; i < 12; ++i) {
        // Names and texts both have six entries, so reviews 6 to 11 repeat 0 to 5 with the same
        // notes, on earlier days.
        QJsonObject a{{"avisNote", 5 - i % 3},
                      {"avisAt", QDateTime::currentDateTime().addDays(-i).toString(Qt::ISODate)}};
        // An empty text or name leaves the key out instead of sending an empty string: review 1
        // has no avisTexte, review 2 no clientNom.
        if (!textes[i % textes.size()].isEmpty())
            a["avisTexte"] = textes[i % textes.size()];
        if (!noms[i % noms.size()].isEmpty())
            a["clientNom"] = noms[i % noms.size()];
        list.append(a);
    }
    return {{"moyenne", 4.3}, {"nombre", 12}, {"avis", list}};
}

} // namespace

void seedMenuSettings(FakeBackend& backend) {
    // Constructed once, with the backend of the first call; a later call with another backend
    // would reuse this same object.
    static FakeMenuSettings settings(backend); // lives as long as the demo
    for (const int days : {7, 30, 90}) {
        settings.setAnalytics("esp-1", days, demoMenuAnalytics(days, 3));
        // The last week of esp-2 has no orders and carries nbCommandes alone, so readers meet an
        // answer without the other keys.
        settings.setAnalytics("esp-2", days,
                              days == 7 ? QJsonObject{{"nbCommandes", 0}} : demoMenuAnalytics(days, 1));
    }
    settings.setAvis("esp-1", avis());
    settings.setConfig(
        "retrait", "esp-1",
        {{"espaceId", "esp-1"},
         {"surPlaceActive", true},
         {"emporterActive", true},
         {"livraisonActive", true},
         {"fraisLivraison", 1000},
         {"zones", QJsonArray{QJsonObject{{"nom", "Cocody"}, {"frais", 1000}},
                              QJsonObject{{"nom", "Yopougon"}, {"frais", 1500}}}},
         {"whatsapps", QJsonArray{QJsonObject{{"nom", "Cuisine"}, {"tel", "07 07 07 07 07"}}}}});
    settings.setConfig("fidelite", "esp-1",
                       {{"espaceId", "esp-1"},
                        {"active", true},
                        {"seuil", 10},
                        {"recompensePct", 100},
                        {"parrainageActive", true},
                        {"parrainageBonusPct", 10}});
    settings.setConfig("vitrine", "esp-1",
                       {{"espaceId", "esp-1"}, {"videoUrl", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"}});
    // The codes differ on purpose in their limits: promo-1 has no usageMax key, promo-2 is at 3
    // uses of 50, and promo-3 has reached 100 of 100 and is inactive.
    backend.setCollection(FakeMenuSettings::kPromos, {QJsonObject{{"id", "promo-1"},
                                                                  {"code", "BIENVENUE"},
                                                                  {"type", "POURCENT"},
                                                                  {"valeur", 10},
                                                                  {"minCommande", 0},
                                                                  {"usageCount", 14},
                                                                  {"actif", true}},
                                                      QJsonObject{{"id", "promo-2"},
                                                                  {"code", "FETE2000"},
                                                                  {"type", "MONTANT"},
                                                                  {"valeur", 2000},
                                                                  {"minCommande", 10000},
                                                                  {"usageMax", 50},
                                                                  {"usageCount", 3},
                                                                  {"actif", true}},
                                                      QJsonObject{{"id", "promo-3"},
                                                                  {"code", "RAMADAN15"},
                                                                  {"type", "POURCENT"},
                                                                  {"valeur", 15},
                                                                  {"minCommande", 5000},
                                                                  {"usageMax", 100},
                                                                  {"usageCount", 100},
                                                                  {"actif", false}}});
}
