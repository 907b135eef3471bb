/*
 * Paints one space as a two-band row. All vertical measures come from Metrics, worked out from a
 * font: size() turns them into the row's height, and paint() walks the same sums from top to
 * bottom, so a change to one band must be made in both. paint() lays out the header from its outer
 * edges inwards, tile and chevron first and texts between them, then the rule, then the figures
 * from left to right until the width runs out. It keeps no state between rows, so one painter can
 * serve a whole list.
 */
#include "features/espaces/screens/espace_card.h"

#include "core/format/money_formatter.h"
#include "features/espaces/espace_types.h"

#include <QFontMetrics>

namespace {

struct Metrics {
    QFont title, small, badge;
    int titleHeight, smallHeight, badgeHeight;
    int header, figures;

    static constexpr int kPadX = 16, kPadY = 14, kGap = 12, kTile = 48;

    // Members are initialised in the order they are declared, not in the order written here: the
    // fonts must stay declared before the heights measured from them, and the heights before
    // header and figures.
    explicit Metrics(const QFont& base)
        : title(RowCanvas::font(base, TextStyle::TitleMedium)),
          small(RowCanvas::font(base, TextStyle::BodySmall)), badge(RowCanvas::font(base, 11, QFont::Bold)),
          titleHeight(QFontMetrics(title).height()), smallHeight(QFontMetrics(small).height()),
          badgeHeight(QFontMetrics(badge).height() + 6),
          header(std::max(kTile, titleHeight + 2 + smallHeight + 6 + badgeHeight)),
          figures(std::max(16, smallHeight)) {}

    // With text heights of 20 (title), 16 (small) and 20 (badge), the header is max(48,
    // 20+2+16+6+20) = 64 and the row is 28+64+12+1+12+16 = 133.
    int height() const { return 2 * kPadY + header + kGap + 1 + kGap + figures; }
};

QColor tint(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

// Centred vertically in the row, with its left edge at x: a size of 48 in a row with top 14 and
// height 64 starts at 14 + 8 = 22.
QRect square(int x, const QRect& row, int size) {
    return {x, row.top() + (row.height() - size) / 2, size, size};
}

} // namespace

QSize EspaceCard::size(const QFont& font) const {
    return {320, Metrics(font).height()};
}

// The order matters: a space that is not a listing gets the internal badge whatever
// visibleSurTavik says.
EspaceCard::Badge EspaceCard::badge(const EspaceRecord& espace, const AppColorsData& colors) {
    if (!espace.isListing())
        return {QStringLiteral("Gestion interne"), colors.info, espace_icons::lock};
    if (espace.visibleSurTavik)
        return {QStringLiteral("En ligne sur Tavikplace"), colors.success, espace_icons::globe};
    return {QStringLiteral("Annonce hors ligne"), colors.warning, espace_icons::pause};
}

void EspaceCard::paint(RowCanvas& canvas, const EspaceRecord& espace) const {
    const Metrics m(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    const RowCanvas::State& state = canvas.state();

    const QRect card = canvas.rect();
    const QColor fill = state.pressed ? lerpColor(c.card, c.textPrimary, 0.06) : c.card;
    // Focus wins over hover, so a focused row keeps the full gold border under the pointer.
    const QColor border = state.focused ? c.gold : state.hovered ? tint(c.gold, 0x80) : c.border;
    canvas.panel(card, 16, fill, border);
    const QRect inner = card.adjusted(Metrics::kPadX, Metrics::kPadY, -Metrics::kPadX, -Metrics::kPadY);

    // Header band: type tile, name, type and commune, badge, chevron.
    const QRect header(inner.left(), inner.top(), inner.width(), m.header);
    const QRect tile = square(header.left(), header, Metrics::kTile);
    canvas.panel(tile, 12, tint(c.gold, 0x1F));
    canvas.icon("type", tile, espace_types::icon(espace.type), 24, c.gold);
    // QRect::right() is the last pixel inside, hence the + 1 wherever a true edge is needed; here
    // it sets the chevron flush with the header's end.
    const QRect chevron = square(header.right() + 1 - 20, header, 20);
    canvas.icon("", chevron, espace_icons::chevronRight, 20, c.textMuted);

    const int left = tile.right() + 1 + 12;
    const int right = chevron.left() - 8;
    const int top =
        header.top() + (header.height() - (m.titleHeight + 2 + m.smallHeight + 6 + m.badgeHeight)) / 2;
    canvas.text("nom", QRect(left, top, right - left, m.titleHeight),
                RowCanvas::oneLine(espace.nomRecu.value_or(QStringLiteral("—"))), m.title, c.textPrimary);
    const QString place = espace_types::shortLabel(espace.type) + QStringLiteral(" · ") + espace.commune;
    canvas.text("lieu", QRect(left, top + m.titleHeight + 2, right - left, m.smallHeight),
                RowCanvas::oneLine(place), m.small, c.textMuted);

    const Badge b = badge(espace, c);
    // The 28 added pixels are 6 of left padding, a 12 icon, a gap of 4 and 6 of right padding, the
    // same insets used for the label below. A long label is held to the text column.
    const int badgeWidth = std::min(RowCanvas::textWidth(m.badge, b.label) + 12 + 16, right - left);
    const QRect pill(left, top + m.titleHeight + 2 + m.smallHeight + 6, badgeWidth, m.badgeHeight);
    canvas.panel(pill, m.badgeHeight / 2.0, tint(b.colour, 0x1F));
    canvas.icon("", QRect(pill.left() + 6, pill.top(), 12, pill.height()), b.icon, 12, b.colour);
    canvas.text("badge", pill.adjusted(6 + 12 + 4, 0, -6, 0), b.label, m.badge, b.colour);

    // A line, then the figures band.
    const int lineY = header.bottom() + 1 + Metrics::kGap;
    canvas.panel(QRectF(inner.left(), lineY, inner.width(), 1), 0, c.border);
    const QRect figures(inner.left(), lineY + 1 + Metrics::kGap, inner.width(), m.figures);
    int x = figures.left();
    // Each call moves the shared x past what it drew, plus a gap of 16. A figure with no room
    // beyond its icon and gap (14 + 4) is dropped, and one that fits in part gets a narrower box,
    // so the order of the calls decides which figures survive in a narrow row.
    auto stat = [&](const char* name, char32_t icon, const QString& value) {
        if (x + 18 >= figures.right())
            return;
        canvas.icon("", square(x, figures, 14), icon, 14, c.textMuted);
        const QRect box(x + 18, figures.top(),
                        std::min(RowCanvas::textWidth(m.small, value), figures.right() - x - 18),
                        figures.height());
        x = canvas.text(name, box, value, m.small, c.textMuted).right() + 1 + 16;
    };
    stat("capacite", espace_icons::people, QStringLiteral("%1 pers.").arg(espace.capaciteMax));
    stat("reservations", espace_icons::eventAvailable, QStringLiteral("%1 rés.").arg(espace.reservations));
    if (const std::optional<double> prix = espace_record::lowestPrice(espace.tarifs))
        stat("prix", espace_icons::payments, QStringLiteral("à partir de ") + fcfa(*prix));
}
