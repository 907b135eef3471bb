/*
 * Reads product records leniently and turns their option groups into editable objects and back.
 * The readers go through value(), so a missing key, a null or a wrong type gives a fallback and
 * not an error. loadOptions builds shared groups from the stored array, newGroup and newChoice
 * supply blank ones, and optionsPayload writes the edited result as JSON.
 */
#include "features/commande_table/catalogue/menu_produit.h"

#include "core/json/json_text.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace menu_catalogue {

const QList<MenuCategorie> menuCategories{
    {u"entree"_s, u"🥗"_s, u"Entrée"_s},   {u"plat"_s, u"\U0001F37D\uFE0F"_s, u"Plat"_s},
    {u"grillade"_s, u"🍢"_s, u"Grillade"_s},  {u"accompagnement"_s, u"🍚"_s, u"Accompagnement"_s},
    {u"boisson"_s, u"🥤"_s, u"Boisson"_s}, {u"dessert"_s, u"🍰"_s, u"Dessert"_s},
    {u"autre"_s, u"📦"_s, u"Autre"_s},
};

// Compares keys exactly, case included. The pointer leads into the constant table above, so the
// caller must not delete it.
const MenuCategorie* categorieOf(const QString& key) {
    for (const MenuCategorie& c : menuCategories)
        if (c.key == key)
            return &c;
    return nullptr;
}

namespace {

bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// A value in text form, empty when absent.
QString textForm(const QJsonValue& value) {
    return absent(value) ? QString() : json_text::plain(value);
}

// Above this, a double no longer holds every whole number: 2^53 + 1 is already rounded to a
// neighbour.
constexpr double kExactLimit = 9007199254740992.0; // 2^53

} // namespace

QString produitText(const QJsonObject& produit, const QString& key) {
    return textForm(produit.value(key));
}

QString produitCategorie(const QJsonObject& produit) {
    const QJsonValue value = produit.value("categorie"_L1);
    // Only absent or null falls back; an empty text stays empty and then matches no category.
    return absent(value) ? u"autre"_s : textForm(value);
}

QStringList produitImages(const QJsonObject& produit) {
    QStringList images;
    for (const QJsonValue& image : produit.value("images"_L1).toArray())
        if (image.isString())
            images.append(image.toString());
    return images;
}

bool produitDisponible(const QJsonObject& produit) {
    const QJsonValue value = produit.value("disponible"_L1);
    // Only a JSON false makes a product unavailable; 0 or the text "false" leave it available.
    return !(value.isBool() && !value.toBool());
}

std::optional<QString> produitId(const QJsonObject& produit) {
    const QJsonValue value = produit.value("id"_L1);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> wholeOf(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    // Truncates towards zero: 1500.9 gives 1500 and -2.7 gives -2. The range check must come
    // before the cast, since converting an out-of-range double to an integer is undefined.
    const double whole = std::trunc(value.toDouble());
    if (!std::isfinite(whole) || std::abs(whole) > kExactLimit)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<qint64> wholeOf(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // " 1500 " gives 1500, while "12.5" and "12 000" give none. The value becomes a double before
    // abs, because the lowest qint64 has no positive counterpart.
    if (!ok || std::abs(double(value)) > kExactLimit)
        return std::nullopt;
    return value;
}

std::shared_ptr<EditedChoice> newChoice() {
    return std::make_shared<EditedChoice>();
}

std::shared_ptr<EditedGroup> newGroup() {
    auto group = std::make_shared<EditedGroup>();
    group->choix.append(newChoice());
    return group;
}

EditedGroups loadOptions(const QJsonValue& stored) {
    EditedGroups groups;
    for (const QJsonValue& item : stored.toArray()) {
        const QJsonObject g = item.toObject();
        auto group = std::make_shared<EditedGroup>();
        group->nom = textForm(g.value("nom"_L1));
        group->type = g.value("type"_L1).toString() == "multi"_L1 ? u"multi"_s : u"single"_s;
        // Keeps only whether "min" is above 0: a stored 2 becomes true, and optionsPayload writes
        // true as 1.
        group->obligatoire = wholeOf(g.value("min"_L1)).value_or(0) > 0;
        for (const QJsonValue& c : g.value("choix"_L1).toArray()) {
            const QJsonObject choice = c.toObject();
            // A missing price becomes 0, but a stored one is kept as it is, even a null or a text.
            group->choix.append(std::make_shared<EditedChoice>(EditedChoice{
                textForm(choice.value("nom"_L1)), choice.contains("prix"_L1) ? choice.value("prix"_L1) : 0}));
        }
        groups.append(group);
    }
    return groups;
}

QJsonArray optionsPayload(const EditedGroups& groups) {
    QJsonArray payload;
    for (const std::shared_ptr<EditedGroup>& group : groups) {
        const QString nom = group->nom.trimmed();
        QJsonArray choix;
        for (const std::shared_ptr<EditedChoice>& choice : group->choix) {
            const QString choiceNom = choice->nom.trimmed();
            if (!choiceNom.isEmpty())
                choix.append(QJsonObject{{u"nom"_s, choiceNom}, {u"prix"_s, choice->prix}});
        }
        // Tested after the blank choices are dropped, so a named group whose choices are all blank
        // is left out too.
        if (nom.isEmpty() || choix.isEmpty())
            continue;
        const bool multi = group->type == "multi"_L1;
        // "max" counts the choices kept: a "multi" group with "Riz", " " and "Frites" is sent with
        // two choices and a max of 2.
        payload.append(QJsonObject{{u"nom"_s, nom},
                                   {u"type"_s, multi ? u"multi"_s : u"single"_s},
                                   {u"min"_s, group->obligatoire ? 1 : 0},
                                   {u"max"_s, multi ? choix.size() : 1},
                                   {u"choix"_s, choix}});
    }
    return payload;
}

} // namespace menu_catalogue
