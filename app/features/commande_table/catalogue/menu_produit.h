#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// A menu product as the backend lists it (a JSON map), how the catalogue reads
// it, and its option groups while they are edited.
namespace menu_catalogue {

struct MenuCategorie {
    QString key;
    QString emoji;
    QString label;
};

// The categories in the order of the form's chips.
extern const QList<MenuCategorie> menuCategories;
// The category of `key`, or null when the table has none.
const MenuCategorie* categorieOf(const QString& key);

// What the catalogue reads of a record, with the value it takes when the key
// is absent or null.
// The value of `key` in text form (a number by its digits); empty when absent or null.
QString produitText(const QJsonObject& produit, const QString& key);
QString produitCategorie(const QJsonObject& produit); // "autre"
QStringList produitImages(const QJsonObject& produit);
bool produitDisponible(const QJsonObject& produit); // true unless false
// The record's "id" when it is a text, else none.
std::optional<QString> produitId(const QJsonObject& produit);

// A JSON number's whole part; none when it is no number or does not fit the
// whole numbers a JSON number holds exactly (beyond ±2^53).
std::optional<qint64> wholeOf(const QJsonValue& value);
// Typed digits as a whole number (surrounding spaces ignored); none when empty,
// unreadable or too long to be held exactly.
std::optional<qint64> wholeOf(const QString& text);

// ---- option groups being edited

struct EditedChoice {
    QString nom;
    QJsonValue prix = 0; // as stored until its field is edited, then the whole FCFA typed
};

// A group as the editor holds it: "obligatoire" stands for the stored "min"
// and is never sent as such.
struct EditedGroup {
    QString nom;
    QString type = QStringLiteral("single");
    bool obligatoire = false;
    // Each choice is its own record, so a row keeps its own choice whatever is removed around it.
    QList<std::shared_ptr<EditedChoice>> choix;
};
using EditedGroups = QList<std::shared_ptr<EditedGroup>>;

// {"nom": "", "type": "single", "obligatoire": false, "choix": [one new choice]}.
std::shared_ptr<EditedGroup> newGroup();
std::shared_ptr<EditedChoice> newChoice();
// The groups of a record's "options" (none when it is no list).
EditedGroups loadOptions(const QJsonValue& stored);
// The groups in their stored form: trimmed names, blank choices left out,
// groups without a name or a choice left out, "min" and "max" from the rules.
QJsonArray optionsPayload(const EditedGroups& groups);

} // namespace menu_catalogue
