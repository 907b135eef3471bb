/*
 * Keeps the catalogue of add-on services: its categories, its JSON form and its storage in the
 * device preferences. categorieOptionInfos is the single table behind labels, icons and stored
 * names, searched by name in byName and by value in infoOf. loadOptions and the notifier both read
 * through decodeOptions, so they agree on what an absent key means.
 */
#include "features/devis/option_additionnelle.h"

#include "core/device_data/local_time_ids.h"
#include "core/json/json_fields.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The match is exact and case-sensitive: "traiteur" is found, "Traiteur" gives nullopt, which
// categorieOptionFrom turns into autre.
std::optional<CategorieOption> byName(const QString& name) {
    for (const CategorieOptionInfo& info : categorieOptionInfos())
        if (info.name == name)
            return info.categorie;
    return std::nullopt;
}

using json::field;

// Only "id" and "nom" are required; anything unreadable in the other keys
// reads as its default.
const json::Table<OptionAdditionnelle> kOption{
    "OptionAdditionnelle",
    {
        TAVIK_FIELDS(OptionAdditionnelle, id, nom),
        json::enumField(u"categorie"_s, &OptionAdditionnelle::categorie,
                        {&byName, &option_model::categorieOptionName, CategorieOption::autre})
            .lenient(),
        field(u"prixClient"_s, &OptionAdditionnelle::prixClient).orDefault(0.0).lenient(),
        field(u"cout"_s, &OptionAdditionnelle::cout).orDefault(0.0).lenient(),
    }};

// Only an absent key brings the built-in options. A stored "[]" is a text, so an emptied catalogue
// stays empty.
QList<OptionAdditionnelle> decodeOptions(const std::optional<QString>& text) {
    return text ? json::parseList<OptionAdditionnelle>(*text, "OptionAdditionnelle")
                : option_model::optionsParDefaut();
}

} // namespace

QList<CategorieOptionInfo> categorieOptionInfos() {
    // Stored options carry these names, so renaming one makes older entries read as autre. The
    // autre row must stay last, since infoOf falls back on the last row.
    return {
        {CategorieOption::traiteur, u"traiteur"_s, u"Traiteur"_s, u"restaurant"_s},
        {CategorieOption::decoration, u"decoration"_s, u"Décoration"_s, u"celebration"_s},
        {CategorieOption::animation, u"animation"_s, u"Animation"_s, u"music_note"_s},
        {CategorieOption::securite, u"securite"_s, u"Sécurité"_s, u"security"_s},
        {CategorieOption::photographe, u"photographe"_s, u"Photo / Vidéo"_s, u"photo_camera"_s},
        {CategorieOption::mobilier, u"mobilier"_s, u"Mobilier"_s, u"chair"_s},
        {CategorieOption::autre, u"autre"_s, u"Autre"_s, u"add_box"_s},
    };
}

namespace {
CategorieOptionInfo infoOf(CategorieOption categorie) {
    const auto infos = categorieOptionInfos();
    const auto it = std::find_if(infos.cbegin(), infos.cend(),
                                 [&](const CategorieOptionInfo& i) { return i.categorie == categorie; });
    return it == infos.cend() ? infos.last() : *it;
}
} // namespace

QString categorieOptionLabel(CategorieOption categorie) {
    return infoOf(categorie).label;
}

QString categorieOptionIcon(CategorieOption categorie) {
    return infoOf(categorie).icon;
}

OptionAdditionnelle OptionAdditionnelle::nouvelle(CategorieOption categorie, QString nom, double cout,
                                                  double prixClient) {
    // The braces follow the field order, prixClient before cout, while the parameters come the
    // other way round; both are double, so the compiler would not notice a swap.
    return {QString::number(local_time_ids::nextMicroseconds()), std::move(nom), categorie, prixClient, cout};
}

OptionAdditionnelle OptionAdditionnelle::copyWith(CategorieOption categorie, QString nom, double cout,
                                                  double prixClient) const {
    // Keeping the id lets enregistrer replace the stored option instead of appending a second one.
    return {id, std::move(nom), categorie, prixClient, cout};
}

TAVIK_JSON_IO(OptionAdditionnelle, kOption)

namespace option_model {

CategorieOption categorieOptionFrom(const QString& name) {
    return byName(name).value_or(CategorieOption::autre);
}

QString categorieOptionName(CategorieOption categorie) {
    return infoOf(categorie).name;
}

QList<OptionAdditionnelle> optionsParDefaut() {
    // Price comes before cost: o1 is sold at 500000 and costs 350000, which leaves 150000.
    return {
        {u"o1"_s, u"Buffet 3 services"_s, CategorieOption::traiteur, 500000, 350000},
        {u"o2"_s, u"Décoration florale complète"_s, CategorieOption::decoration, 250000, 150000},
        {u"o3"_s, u"DJ + sono (6h)"_s, CategorieOption::animation, 200000, 120000},
        {u"o4"_s, u"Agents de sécurité (x4)"_s, CategorieOption::securite, 120000, 80000},
    };
}

QList<OptionAdditionnelle> loadOptions() {
    return decodeOptions(platform::preferences().getString(kStorageKey));
}

void saveOptions(const QList<OptionAdditionnelle>& options) {
    // Overwrites the whole stored text, so the list passed must be complete.
    platform::preferences().setString(kStorageKey, json::compact(json::writeList(options)));
}

} // namespace option_model

QList<OptionAdditionnelle> OptionsNotifier::decodeStored(const std::optional<QString>& text) const {
    return decodeOptions(text);
}

QCoro::Task<> OptionsNotifier::enregistrer(OptionAdditionnelle option) {
    // Named: GCC 12 destroys a temporary that spans a co_await twice.
    Change change = [option](QList<OptionAdditionnelle> list) {
        // replaced gives nothing when no option has this id, and the option then goes at the end.
        // With nothing stored yet, a new option makes a list of five, after the four built-in
        // ones.
        return replaced(list, option).value_or(list + QList<OptionAdditionnelle>{option});
    };
    co_await apply(std::move(change));
}

const AsyncNotifierProvider<OptionsNotifier> optionsProvider;
