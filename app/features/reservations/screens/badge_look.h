#pragma once

#include "ui/theme/app_colors.h"

#include <QColor>
#include <QList>
#include <QString>

class QFont;
class QJsonObject;
class QPainter;
class QRectF;
class QScrollArea;
class QWidget;

// How guest badges look on screen: their types, the colours of types and
// states, and the painted pieces the badges tab and the badge sheet share.
namespace badge_look {

struct Type {
    QString code;
    QString label;
    QColor AppColorsData::*colour; // in the tab
};
// The known types, in the order of the type chips.
const QList<Type>& types();
// The label of a type code; a code outside the table is its own label.
QString typeLabel(const QString& code);
// The colour of a type in the tab; `textMuted` for a code outside the table.
QColor typeColour(const QString& code, const AppColorsData& colors);
// The colour of the badge sheet's header for a type code.
QColor headerColour(const QString& code);

// What a badge's leading square and status chip show.
struct State {
    char32_t tileIcon;
    QColor tileColour;
    QString text;
    char32_t chipIcon;
    QColor chipColour;
    bool revoked;
};
State state(const QJsonObject& badge, const AppColorsData& colors);

QColor tint(QColor colour, double opacity);

// A rounded tag: `text` in `colour` on `colour` at `fillOpacity`, outlined in
// it at `borderOpacity` (none at 0), in `font`, centred in `box`.
void paintTag(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
              const QColor& colour, double fillOpacity, double borderOpacity = 0);

// Fills `host` with a frameless area scrolling `content` vertically.
QScrollArea* scrollingBody(QWidget* host, QWidget* content);

} // namespace badge_look
