/*
 * Turns a badge's type code and state into the labels, icons and colours the screens draw, and
 * supplies two shared pieces, a painted tag and a scroll area. Type lookups go through one static
 * table, so chip order, labels and tab colours come from the same rows. Those colours are pointers
 * to palette members, resolved against the palette the caller passes; the header colours are fixed
 * values instead.
 */
#include "features/reservations/screens/badge_look.h"

#include "features/reservations/badges_api.h"
#include "features/reservations/screens/icons.h"

#include <QJsonObject>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace badge_look {

const QList<Type>& types() {
    static const QList<Type> list{
        {u"STANDARD"_s, u"Standard"_s, &AppColorsData::textMuted},
        {u"VIP"_s, u"VIP"_s, &AppColorsData::gold},
        {u"PRESSE"_s, u"Presse"_s, &AppColorsData::info},
        {u"ORGANISATEUR"_s, u"Organisateur"_s, &AppColorsData::success},
    };
    return list;
}

namespace {

// The pointer stays valid because the table is a static constant list. Null means an unknown code,
// which the callers turn into a fallback.
const Type* find(const QString& code) {
    for (const Type& type : types())
        if (type.code == code)
            return &type;
    return nullptr;
}

} // namespace

QString typeLabel(const QString& code) {
    const Type* type = find(code);
    return type ? type->label : code;
}

QColor typeColour(const QString& code, const AppColorsData& colors) {
    const Type* type = find(code);
    return colors.*(type ? type->colour : &AppColorsData::textMuted);
}

QColor headerColour(const QString& code) {
    if (code == "VIP"_L1)
        return QColor::fromRgba(0xFFFF6600);
    if (code == "PRESSE"_L1)
        return QColor::fromRgba(0xFF3B82F6);
    if (code == "ORGANISATEUR"_L1)
        return QColor::fromRgba(0xFF8B5CF6);
    return QColor::fromRgba(0xFF888899);
}

// Revocation is tested before entry, so a badge scanned and then revoked shows as revoked. Only
// the unscanned state takes the type's colour, and only on its tile.
State state(const QJsonObject& badge, const AppColorsData& colors) {
    if (badges::isRevoked(badge))
        return {icons::block, colors.error, u"Révoqué"_s, icons::block, colors.error, true};
    if (badges::hasEntered(badge))
        return {icons::checkCircle, colors.success, u"Scanné"_s, icons::checkCircle, colors.success, false};
    return {icons::qrCode,    typeColour(badges::typeCode(badge), colors),
            u"Non scanné"_s,  icons::pending,
            colors.textMuted, false};
}

QColor tint(QColor colour, double opacity) {
    colour.setAlphaF(float(opacity));
    return colour;
}

void paintTag(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
              const QColor& colour, double fillOpacity, double borderOpacity) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(tint(colour, fillOpacity));
    painter.setPen(borderOpacity > 0 ? QPen(tint(colour, borderOpacity), 1) : Qt::NoPen);
    // Half the height caps the radius on low boxes: 12 high gives 6, 20 high gives 8. The
    // half-pixel inset below keeps the 1 px outline inside the box.
    const qreal radius = std::min<qreal>(8, box.height() / 2);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QScrollArea* scrollingBody(QWidget* host, QWidget* content) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(host);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll);
    scroll->setWidget(content);
    return scroll;
}

} // namespace badge_look
