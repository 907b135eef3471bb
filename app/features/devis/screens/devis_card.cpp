/*
 * Paints a quote as a card of three stacked rows and tells the list how tall that card is. Both
 * size and paint build Metrics from a font, so the height reserved and the rows drawn agree as
 * long as the two fonts match. In each row the right-hand piece is measured first and the
 * left-hand text gets what remains, less a gap of 12.
 */
#include "features/devis/screens/devis_card.h"

#include "core/format/money_formatter.h"
#include "features/devis/devis_display.h"
#include "ui/kit/palette_style.h"
#include "ui/theme/app_fonts.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kPerson = 0xe7fd;

// The fonts are declared before the heights because members are initialised in declaration order
// and each height measures its font.
struct Metrics {
    QFont title, small, pill, amount;
    int titleHeight, smallHeight, pillHeight, amountHeight;

    static constexpr int kPadX = 16, kPadY = 14, kRowGap = 8, kBar = 3;

    explicit Metrics(const QFont& base)
        : title(RowCanvas::font(base, TextStyle::TitleMedium)),
          small(RowCanvas::font(base, TextStyle::BodySmall)), pill(RowCanvas::font(base, 11, QFont::Bold)),
          amount(RowCanvas::font(base, 15, QFont::Bold)), titleHeight(QFontMetrics(title).height()),
          smallHeight(QFontMetrics(small).height()), pillHeight(QFontMetrics(pill).height() + 6),
          amountHeight(QFontMetrics(amount).height()) {}

    int firstRow() const { return std::max(titleHeight, pillHeight); }
    // At least 16, which leaves room for the 14-pixel icon beside a smaller font.
    int secondRow() const { return std::max(16, smallHeight); }
    // With a title of 22, a pill of 20, small text of 16 and an amount of 20, this is 28 + 22 + 8
    // + 16 + 8 + 20 = 102.
    int height() const { return 2 * kPadY + firstRow() + kRowGap + secondRow() + kRowGap + amountHeight; }
};

} // namespace

DevisCard::DevisCard(Now now) : m_now(std::move(now)) {}

QSize DevisCard::size(const QFont& font) const {
    return {300, Metrics(font).height()};
}

void DevisCard::paint(RowCanvas& canvas, const Devis& devis) const {
    const Metrics m(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    // The clock is read at each paint, since the status shown depends on the time as well as on
    // the quote.
    const devis_display::Shown shown = devis_display::shownStatut(devis, m_now());
    const QColor colour = c.*shown.colour;

    const QRect card = canvas.rect();
    canvas.card(14);
    {
        // The status bar along the left edge, inside the rounded card.
        QPainter& p = canvas.painter();
        // Without the save and restore, the clip would stay in force for what is painted after the
        // bar.
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(card), 14, 14);
        p.setClipPath(clip);
        p.fillRect(QRect(card.left(), card.top(), Metrics::kBar, card.height()), colour);
        p.restore();
    }
    const QRect inner =
        card.adjusted(Metrics::kPadX + Metrics::kBar, Metrics::kPadY, -Metrics::kPadX, -Metrics::kPadY);

    // Title and status pill.
    const QRect first(inner.left(), inner.top(), inner.width(), m.firstRow());
    // Text plus 10 on either side, capped at a third of the row so the title keeps room. In a card
    // 300 wide the row is 300 - 19 - 16 = 265 and the cap 88: a label of 60 gives 80, one of 90 is
    // held to 88.
    const int pillWidth = std::min(RowCanvas::textWidth(m.pill, shown.label) + 20, first.width() / 3);
    // QRect::right() is left + width - 1, so the + 1 here and below puts the box flush with the
    // row's edge.
    const QRect pill(first.right() + 1 - pillWidth, first.top() + (first.height() - m.pillHeight) / 2,
                     pillWidth, m.pillHeight);
    canvas.panel(pill, 10, withAlpha(colour, 0.12), withAlpha(colour, 0.40));
    canvas.text("statut", pill.adjusted(10, 0, -10, 0), shown.label, m.pill, colour, Qt::AlignCenter);
    const QString title = devis.nomEvenement.isEmpty() ? u"Sans titre"_s : devis.nomEvenement;
    canvas.text("nomEvenement",
                QRect(first.left(), first.top(), pill.left() - 12 - first.left(), first.height()), title,
                m.title, c.textPrimary);

    // Client and reference.
    const QRect second(inner.left(), first.bottom() + 1 + Metrics::kRowGap, inner.width(), m.secondRow());
    const int refWidth = std::min(RowCanvas::textWidth(m.small, devis.reference), second.width() / 2);
    const QRect ref(second.right() + 1 - refWidth, second.top(), refWidth, second.height());
    canvas.text("reference", ref, devis.reference, m.small, c.textMuted, Qt::AlignRight | Qt::AlignVCenter);
    canvas.icon("", QRect(second.left(), second.top() + (second.height() - 14) / 2, 14, 14), kPerson, 14,
                c.textMuted);
    // 14 for the icon and 6 of gap.
    const int clientLeft = second.left() + 20;
    canvas.text("clientNom", QRect(clientLeft, second.top(), ref.left() - 12 - clientLeft, second.height()),
                devis.clientNom.isEmpty() ? u"—"_s : devis.clientNom, m.small, c.textPrimary);

    // Total and creation day.
    const QRect third(inner.left(), second.bottom() + 1 + Metrics::kRowGap, inner.width(), m.amountHeight);
    const QString day = QLocale(QLocale::French, QLocale::France).toString(devis.createdAt, u"dd/MM/yyyy"_s);
    // Not capped, unlike the pill and the reference: the day is short, and the amount takes the
    // rest.
    const int dayWidth = RowCanvas::textWidth(m.small, day);
    const QRect dayBox(third.right() + 1 - dayWidth, third.top(), dayWidth, third.height());
    canvas.text("date", dayBox, day, m.small, c.textMuted, Qt::AlignRight | Qt::AlignVCenter);
    canvas.text("montant",
                QRect(third.left(), third.top(), dayBox.left() - 12 - third.left(), third.height()),
                fcfa(devis.montantTotal()), m.amount, c.gold);
}
