/*
 * Describes the hub's entries in one fixed table and filters it on request. plusHubSections keeps
 * what the feature switches and the registered routes allow; install registers the hub screen and
 * gives routes::hub a source that runs the same filter and reduces its result. The table is built
 * again at each call, so a listing reflects the switches passed and the routes known at that
 * moment.
 */
#include "features/main/hub_screens.h"

#include "features/main/screens/plus_hub_screen.h"
#include "ui/navigation/route_names.h"

namespace hub_screens {

namespace {

// Material icons.
constexpr char32_t kSchool = 0xe80c;
constexpr char32_t kFilter = 0xef4f;
constexpr char32_t kDescription = 0xe873;
constexpr char32_t kAddShoppingCart = 0xe854;
constexpr char32_t kTicket = 0xe638;
constexpr char32_t kWallet = 0xe850;
constexpr char32_t kConstruction = 0xea3c;
constexpr char32_t kQrScanner = 0xf206;
constexpr char32_t kAssignment = 0xe85d;
constexpr char32_t kReceipt = 0xe8b0;
constexpr char32_t kGroup = 0xe7ef;
constexpr char32_t kPerson = 0xe7fd;

// Pairs an entry with its switch, which serves the filter only and is not passed on to the hub.
struct Row {
    HubItem item;
    const char* module; // the switch that shows it; null: always
};

HubItem item(char32_t icon, const char* title, const char* subtitle, QColor AppColorsData::*accent,
             const QString& route, routes::Args args = {}) {
    // Titles and subtitles hold accents, arrows and ellipses, so they must be decoded as UTF-8;
    // Latin-1 would garble them.
    return {icon, QString::fromUtf8(title), QString::fromUtf8(subtitle), accent, route, std::move(args)};
}

QList<std::pair<QString, QList<Row>>> table() {
    using C = AppColorsData;
    // Both documents open the same route; this argument is what tells "decharge" from "recu".
    const auto kind = [](const char* k) {
        return routes::Args{{QStringLiteral("kind"), QString::fromLatin1(k)}};
    };
    return {
        {QStringLiteral("Aide"),
         {{item(kSchool, "Académie", "Guide d'utilisation pas à pas", &C::gold, route::academie), nullptr}}},
        {QStringLiteral("Commercial"),
         {{item(kFilter, "Processus commerciaux", "Suivez vos prospects", &C::info, route::pipeline), "crm"},
          {item(kDescription, "Devis & contrats", "Créer, signer, convertir", &C::success, route::devisList),
           "devis"},
          {item(kAddShoppingCart, "Ventes additionnelles", "Traiteur, déco, animation…", &C::warning,
                route::optionsCatalogue),
           "ventesAdditionnelles"},
          {item(kTicket, "Billetterie", "Vendez vos tickets via un lien", &C::gold, route::billetterie),
           "billetterie"}}},
        {QStringLiteral("Gestion"),
         {{item(kWallet, "Finance", "Entrées, sorties, rapports", &C::success, route::tab::finance), nullptr},
          {item(kConstruction, "Terrain", "Installations & logistique", &C::warning, route::tab::terrain),
           nullptr},
          {item(kQrScanner, "Contrôle d'accès", "Scan des badges QR", &C::gold, route::tab::controle),
           "controleAcces"}}},
        {QStringLiteral("Documents"),
         {{item(kAssignment, "Décharge", "Formulaire → PDF signable", &C::info, route::documentForm,
                kind("decharge")),
           nullptr},
          {item(kReceipt, "Reçu", "Reçu manuel → PDF", &C::success, route::documentForm, kind("recu")),
           nullptr}}},
        {QStringLiteral("Compte"),
         {{item(kGroup, "Mon équipe", "Comptes & permissions", &C::info, route::team), nullptr},
          {item(kPerson, "Profil", "Compte, thème, déconnexion", &C::textMuted, route::profile), nullptr}}},
    };
}

} // namespace

QList<HubSection> plusHubSections(const std::optional<FeatureMap>& features) {
    QList<HubSection> sections;
    for (const auto& [title, rows] : table()) {
        HubSection section{title, {}};
        for (const Row& row : rows) {
            // A null module skips the switch test, so Finance passes whatever the switches say,
            // while Devis needs "devis" to be on. What an absent map means is left to featureOn.
            if (row.module && !feature_flags::featureOn(features, QLatin1String(row.module)))
                continue;
            // An entry whose switch is on is still dropped when its route is not registered, so
            // the hub does not list a page that cannot be opened.
            if (routes::has(row.item.route))
                section.items.append(row.item);
        }
        // With its four switches off, "Commercial" has no entry left and its title goes too.
        if (!section.items.isEmpty())
            sections.append(section);
    }
    return sections;
}

void install() {
    routes::add(route::tab::plus, [] { return new PlusHubScreen; });
    // The filter runs each time the source is called, not once here, so routes registered after
    // install are still found. Subtitle and accent are left out of this listing.
    routes::hub::setSource([](const std::optional<FeatureMap>& features) {
        QList<routes::hub::Section> listed;
        for (const HubSection& section : plusHubSections(features)) {
            routes::hub::Section s{section.title, {}};
            for (const HubItem& item : section.items)
                s.entries.append({item.icon, item.title, item.route, item.args});
            listed.append(s);
        }
        return listed;
    });
}

} // namespace hub_screens
