#pragma once

#include <QList>
#include <QString>

// The fixed lists that the spaces' screens share.
namespace espace_types {

struct Choice {
    QString key;
    QString label;
};

// The nine space types as the creation forms offer them, in order.
const QList<Choice>& formTypes();
// The short label of a type on cards and headers ("Mariage"); the raw value
// when the type is not one of the nine.
QString shortLabel(const QString& type);
// The Material icon of a type on cards; a generic building for any other value.
char32_t icon(const QString& type);

// The rate types, in the order the forms offer them.
const QList<Choice>& tarifTypes();
// The label of a rate type; the raw key when it is not one of the five.
QString tarifLabel(const QString& type);

} // namespace espace_types

// The Material icons of the spaces' screens, by name.
namespace espace_icons {
inline constexpr char32_t add = 0xe145;
inline constexpr char32_t addBusiness = 0xe729;
inline constexpr char32_t addPhoto = 0xe439;
inline constexpr char32_t block = 0xe14b;
inline constexpr char32_t brokenImage = 0xe3ad;
inline constexpr char32_t camera = 0xe3af;
inline constexpr char32_t chevronLeft = 0xe5cb;
inline constexpr char32_t chevronRight = 0xe5cc;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t domain = 0xe7ee;
inline constexpr char32_t eventAvailable = 0xe614;
inline constexpr char32_t globe = 0xe80b;
inline constexpr char32_t inventory = 0xe179;
inline constexpr char32_t lock = 0xe897;
inline constexpr char32_t pause = 0xe034;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t people = 0xe7fb;
inline constexpr char32_t photoLibrary = 0xe413;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t travelExplore = 0xe2db;
inline constexpr char32_t wifiOff = 0xe648;
} // namespace espace_icons
