/*
 * Serves the space types and rate types from tables built on first use and returned by const
 * reference afterwards. A lookup with an unknown key falls back to the raw text, or to the generic
 * building icon, so another value from the backend still shows something. The card labels and the
 * form labels are two separate tables over the same nine keys, so a new type needs an entry in
 * both.
 */
#include "features/espaces/espace_types.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace espace_types {

namespace {

struct TypeInfo {
    QString shortLabel;
    char32_t icon;
};

// A hash keeps no useful order, so this table serves lookups only; the order shown in the forms is
// that of formTypes().
const QHash<QString, TypeInfo>& typeInfos() {
    static const QHash<QString, TypeInfo> infos{
        {u"salle_mariage"_s, {u"Mariage"_s, 0xea65}}, // celebration
        {u"rooftop"_s, {u"Rooftop"_s, 0xf201}},       // roofing
        {u"villa"_s, {u"Villa"_s, 0xe586}},           // villa
        {u"jardin"_s, {u"Jardin"_s, 0xea63}},         // park
        {u"corporate"_s, {u"Corporate"_s, 0xe0af}},   // business
        {u"club"_s, {u"Club"_s, 0xea62}},             // nightlife
        {u"conference"_s, {u"Conférence"_s, 0xeb4f}}, // meeting room
        {u"culturel"_s, {u"Culturel"_s, 0xea36}},     // museum
        {u"maquis"_s, {u"Maquis"_s, 0xe56c}},         // restaurant
    };
    return infos;
}

} // namespace

const QList<Choice>& formTypes() {
    static const QList<Choice> types{
        {u"salle_mariage"_s, u"Salle de mariage"_s},
        {u"rooftop"_s, u"Rooftop"_s},
        {u"villa"_s, u"Villa"_s},
        {u"jardin"_s, u"Jardin / Parc"_s},
        {u"corporate"_s, u"Espace corporate"_s},
        {u"club"_s, u"Club / Discothèque"_s},
        {u"conference"_s, u"Salle de conférence"_s},
        {u"culturel"_s, u"Espace culturel"_s},
        {u"maquis"_s, u"Maquis / Restaurant"_s},
    };
    return types;
}

QString shortLabel(const QString& type) {
    const auto it = typeInfos().constFind(type);
    // Both calls return the same static hash, which is what makes comparing these two iterators
    // valid.
    return it == typeInfos().constEnd() ? type : it->shortLabel;
}

char32_t icon(const QString& type) {
    const auto it = typeInfos().constFind(type);
    return it == typeInfos().constEnd() ? espace_icons::domain : it->icon;
}

const QList<Choice>& tarifTypes() {
    static const QList<Choice> types{{u"soiree"_s, u"Soirée"_s},
                                     {u"journee"_s, u"Journée"_s},
                                     {u"weekend"_s, u"Week-end"_s},
                                     {u"heure"_s, u"À l'heure"_s},
                                     {u"forfait"_s, u"Forfait"_s}};
    return types;
}

QString tarifLabel(const QString& type) {
    for (const Choice& c : tarifTypes())
        if (c.key == type)
            return c.label;
    return type;
}

} // namespace espace_types
