/*
 * Paints a reservation as a card of three rows and provides the page shown when there are none.
 * Metrics derives the row heights from the fonts; size() and paint() both build it, so the height
 * asked for matches what is drawn. In each row paint() places the right-hand piece first (pill,
 * total, chevron) and gives the texts the width that remains. One colour, chosen by colour(),
 * marks the type tile, the pill and the sync icon.
 */
#include "features/reservations/screens/reservation_card.h"

#include "core/format/money_formatter.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/screens/icons.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/empty_view.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The card's boxes, from the fonts of its texts.
struct Metrics {
    // The order of these declarations matters: members are initialised in it, and the text heights
    // are measured from the fonts, then the row heights from the text heights.
    QFont title, small, pill, amount;
    int titleHeight, smallHeight, pillHeight;
    int header, facts, place; // the heights of the three rows

    static constexpr int kPadX = 16, kPadY = 14, kRowGap = 10, kTile = 44;

    // Each row is as tall as its tallest piece. With a title of 20 and a small text of 16, the
    // names need 38, so the tile's 44 sets the header; with 28 and 20 they need 50 and the card
    // grows. The floors of 14 and 18 keep room for the fact icons and the chevron.
    explicit Metrics(const QFont& base)
        : title(RowCanvas::font(base, TextStyle::TitleMedium)),
          small(RowCanvas::font(base, TextStyle::BodySmall)), pill(RowCanvas::font(base, 11, QFont::Bold)),
          amount(RowCanvas::font(base, 14, QFont::ExtraBold)), titleHeight(QFontMetrics(title).height()),
          smallHeight(QFontMetrics(small).height()), pillHeight(QFontMetrics(pill).height() + 6),
          header(std::max({kTile, titleHeight + 2 + smallHeight, pillHeight})),
          facts(std::max({14, smallHeight, QFontMetrics(amount).height()})),
          place(std::max(18, smallHeight)) {}

    // For rows of 44, 18 and 18: 28 + 44 + 10 + 18 + 10 + 18 = 128.
    int height() const { return 2 * kPadY + header + kRowGap + facts + kRowGap + place; }
};

// Alpha runs from 0 to 255, so 40 is about 16 %. It replaces any alpha the colour had.
QColor tint(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

// A square of `size` centred vertically in `row`, starting at `x`.
QRect square(int x, const QRect& row, int size) {
    // In a row 44 high, a size of 14 starts 15 below the top. The floors in Metrics keep each row
    // at least as tall as the squares placed in it, so the offset is not negative.
    return {x, row.top() + (row.height() - size) / 2, size, size};
}

} // namespace

QSize ReservationCard::size(const QFont& font) const {
    return {320, Metrics(font).height()};
}

QColor ReservationCard::colour(const ReservationRecord& record, const AppColorsData& colors) {
    using namespace reservation_record;
    // Pending wins over the status. Otherwise the style holds a pointer to a palette member, read
    // from the palette passed in.
    return record.pending ? colors.gold : colors.*statutStyle(record.statut).colour;
}

void ReservationCard::paint(RowCanvas& canvas, const ReservationRecord& record) const {
    using namespace reservation_record;
    const Metrics m(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    const RowCanvas::State& state = canvas.state();
    const bool pending = record.pending;
    const QColor colour = ReservationCard::colour(record, c);

    const QRect card = canvas.rect();
    const QColor fill = state.pressed ? lerpColor(c.card, c.textPrimary, 0.06) : c.card;
    // Focus wins over hover: a card with both keeps the solid gold border. Hover alone gives gold
    // at about half opacity.
    const QColor border = state.focused ? c.gold : state.hovered ? tint(c.gold, 0x80) : c.border;
    canvas.panel(card, 16, fill, border);
    const QRect inner = card.adjusted(Metrics::kPadX, Metrics::kPadY, -Metrics::kPadX, -Metrics::kPadY);

    // Header: type tile, event over client, status pill.
    const QRect header(inner.left(), inner.top(), inner.width(), m.header);
    const QRect tile = square(header.left(), header, Metrics::kTile);
    canvas.panel(tile, 12, tint(colour, 40));
    canvas.icon("type", tile, typeIcon(record.typeEvenement), 22, colour);

    const QString pillText = pending ? QStringLiteral("À synchroniser") : statutStyle(record.statut).label;
    // A status outside the table is the backend's own text: it gets at most a third of the row.
    const int pillWidth = std::min(RowCanvas::textWidth(m.pill, pillText) + 20, header.width() / 3);
    // QRect::right() is the last pixel inside, hence the + 1. In a header from 16 to 303, a pill
    // of 80 starts at 224 and ends at 303.
    const QRect pill(header.right() + 1 - pillWidth, header.top(), pillWidth, m.pillHeight);
    canvas.panel(pill, 10, tint(colour, 38));
    // The 10 cut from each side is the 20 added to the width above. In a header of 288, a text of
    // 120 asks for 140, is held to 96 and keeps 76 to be drawn in.
    canvas.text("pill", pill.adjusted(10, 0, -10, 0), pillText, m.pill, colour, Qt::AlignCenter);
    // The names stop 12 before whatever stands to their right. With the pill at 224 that is 212;
    // for a pending record the sync icon starts at 206, so they stop at 194.
    int namesRight = pill.left() - 12;
    if (pending) {
        const QRect sync(pill.left() - 4 - 14, pill.top() + (pill.height() - 14) / 2, 14, 14);
        canvas.icon("sync", sync, icons::sync, 14, colour);
        namesRight = sync.left() - 12;
    }
    const int namesLeft = tile.right() + 1 + 12;
    // Centres the two lines as one block, with 2 between them: 38 in a header of 44 starts 3 down.
    const int namesTop = header.top() + (header.height() - (m.titleHeight + 2 + m.smallHeight)) / 2;
    canvas.text("nomEvenement", QRect(namesLeft, namesTop, namesRight - namesLeft, m.titleHeight),
                record.nomEvenement, m.title, c.textPrimary);
    canvas.text("clientNom",
                QRect(namesLeft, namesTop + m.titleHeight + 2, namesRight - namesLeft, m.smallHeight),
                record.clientNom, m.small, c.textMuted);

    // Facts: start day, guests, badges, then the total at the right.
    const QRect facts(inner.left(), header.bottom() + 1 + Metrics::kRowGap, inner.width(), m.facts);
    const QString total = fcfa(record.montantTotal);
    // Measured before the facts, which share what is left. The cap of half the row keeps a long
    // total from pushing them all out.
    const int totalWidth = std::min(RowCanvas::textWidth(m.amount, total), facts.width() / 2);
    const QRect totalBox(facts.right() + 1 - totalWidth, facts.top(), totalWidth, facts.height());
    canvas.text("montant", totalBox, total, m.amount, c.gold, Qt::AlignRight | Qt::AlignVCenter);
    int x = facts.left();
    const int factsEnd = totalBox.left() - 14;
    // Draws one fact at x and moves x past it, so the order of the calls is both the order on
    // screen and the priority for room. The 18 is the icon's 14 and a gap of 4. When no width is
    // left for a text the fact is skipped whole, and as x then stays put, so are those after it.
    auto fact = [&](const char* name, char32_t icon, const QString& value) {
        if (x + 18 >= factsEnd)
            return;
        canvas.icon("", square(x, facts, 14), icon, 14, c.textMuted);
        const QRect box(x + 18, facts.top(),
                        std::min(RowCanvas::textWidth(m.small, value), factsEnd - x - 18), facts.height());
        // The next fact starts 14 after the rectangle that text() returns: if that ends at pixel
        // 93, x becomes 108.
        x = canvas.text(name, box, value, m.small, c.textMuted).right() + 1 + 14;
    };
    if (const auto& debut = record.dateDebut)
        fact("date", icons::calendarToday, formatDay(*debut));
    // Shown for 0 guests too, unlike the badges, which need a count above zero, and the date,
    // which needs a start.
    fact("invites", icons::people, QStringLiteral("%1 inv.").arg(record.nbInvites));
    if (const int count = record.badges; count > 0)
        fact("badges", icons::qrCode, QStringLiteral("%1 badges").arg(count));

    // Space.
    const QRect place(inner.left(), facts.bottom() + 1 + Metrics::kRowGap, inner.width(), m.place);
    canvas.icon("", square(place.left(), place, 14), icons::domain, 14, c.textMuted);
    const QRect chevron = square(place.right() + 1 - 18, place, 18);
    canvas.icon("", chevron, icons::chevronRight, 18, c.textMuted);
    const int spaceLeft = place.left() + 14 + 6;
    // The name fills the space between the icon and the chevron, 6 away from each. In a row from
    // 16 to 303 the chevron starts at 286, so the name gets 244 from 36.
    canvas.text("espaceNom", QRect(spaceLeft, place.top(), chevron.left() - 6 - spaceLeft, place.height()),
                record.espaceNom, m.small, c.textMuted);
}

ReservationsEmptyState::ReservationsEmptyState(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 24);
    // The stretch of 1 gives the spare height to the message.
    layout->addWidget(
        new EmptyView(icons::event, QStringLiteral("Aucune réservation"),
                      QStringLiteral("Créez votre première réservation pour commencer à gérer vos "
                                     "événements."),
                      this),
        1);
    auto* button = new QPushButton(materialQIcon(icons::add, Qt::white, 18),
                                   QStringLiteral("Nouvelle réservation"), this);
    button->setObjectName(QStringLiteral("nouvelleReservation"));
    layout->addWidget(button);
    layout->addStretch();
    connect(button, &QPushButton::clicked, this, &ReservationsEmptyState::create);
}
