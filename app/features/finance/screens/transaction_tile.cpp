/*
 * Paints a transaction as a row and puts the list's records in display order. size and paint both
 * take their measures from TileMetrics, so the height asked for and the height drawn agree as long
 * as both start from the same font. grouped filters the records and brings those of one day
 * together; dayOf gives the label of a record's day, and its one-entry cache pays off because of
 * that grouping.
 */
#include "features/finance/screens/transaction_tile.h"

#include "core/format/money_formatter.h"
#include "features/finance/screens/finance_icons.h"

#include <QFontMetrics>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The fonts are declared before the heights because members are initialised in declaration order
// and the heights are measured from the fonts.
struct TileMetrics {
    QFont title, small, amount;
    int titleHeight, smallHeight;
    static constexpr int kPadX = 14, kPadY = 12, kSquare = 40, kChevron = 16;

    explicit TileMetrics(const QFont& base)
        : title(RowCanvas::font(base, 14, QFont::DemiBold)),
          small(RowCanvas::font(base, TextStyle::BodySmall)), amount(RowCanvas::font(base, 14, QFont::Bold)),
          titleHeight(QFontMetrics(title).height()), smallHeight(QFontMetrics(small).height()) {}
    // The square sets the height until the texts outgrow it: lines of 17 and 14 make 34, under 40,
    // so 24 + 40 = 64; lines of 24 and 20 make 47, so 71.
    int height() const { return 2 * kPadY + std::max(kSquare, titleHeight + 3 + smallHeight); }
};

} // namespace

QSize _TransactionTile::size(const QFont& font) const {
    return {300, TileMetrics(font).height()};
}

QString _TransactionTile::signedAmount(const FinanceTransaction& t) {
    // The sign comes from the type alone; montant is formatted as it stands.
    return (t.isIncome() ? u"+ "_s : u"- "_s) + moneyFormatter(u"FCFA"_s).format(t.montant);
}

void _TransactionTile::paint(RowCanvas& canvas, const FinanceTransaction& t) const {
    const TileMetrics m(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    const QColor tone = t.isIncome() ? c.success : c.error;
    const QRect card = canvas.rect();
    const bool lit = canvas.state().hovered || canvas.state().focused;
    canvas.panel(card, 12, canvas.state().pressed ? c.surface : c.card, lit ? c.gold : c.border);
    const QRect inner =
        card.adjusted(TileMetrics::kPadX, TileMetrics::kPadY, -TileMetrics::kPadX, -TileMetrics::kPadY);

    const QRect square(inner.left(), inner.center().y() - TileMetrics::kSquare / 2, TileMetrics::kSquare,
                       TileMetrics::kSquare);
    QColor tint = tone;
    tint.setAlphaF(0.10f);
    canvas.panel(square, 10, tint);
    canvas.icon("fleche", square, t.isIncome() ? finance_icons::arrowDownward : finance_icons::arrowUpward,
                20, tone);

    // QRect::right() is the last pixel inside, hence the + 1: in a card at 0 and 300 wide, inner
    // runs from 14 to 285 and the chevron from 270 to 285.
    const QRect chevron(inner.right() + 1 - TileMetrics::kChevron, inner.top(), TileMetrics::kChevron,
                        inner.height());
    canvas.icon("chevron", chevron, finance_icons::chevronRight, 16, c.textMuted);
    // The amount keeps its room (up to half the row); the texts beside it are cut.
    const QString amount = signedAmount(t);
    const int amountWidth = std::min(RowCanvas::textWidth(m.amount, amount), inner.width() / 2);
    const QRect amountBox(chevron.left() - 6 - amountWidth, inner.top(), amountWidth, inner.height());
    canvas.text("montant", amountBox, amount, m.amount, tone, Qt::AlignRight | Qt::AlignVCenter);

    const int left = square.right() + 13;
    // In that same card, an amount 100 wide starts at 270 - 6 - 100 = 164, and the texts get 164 -
    // 12 - 66 = 86. A very narrow card would make this negative, hence the floor of 0.
    const int width = std::max(0, amountBox.left() - 12 - left);
    const int top = inner.center().y() - (m.titleHeight + 3 + m.smallHeight) / 2;
    canvas.text("libelle", QRect(left, top, width, m.titleHeight), t.libelle.value_or(finance::kNone),
                m.title, c.textPrimary);
    canvas.text("details", QRect(left, top + m.titleHeight + 3, width, m.smallHeight),
                finance::categorieLabel(t.categorie) + u" · "_s + finance::modeLabel(t.modePaiement), m.small,
                c.textMuted);
}

namespace finance_list {

QString dayOf(const FinanceTransaction& t) {
    if (!t.quand)
        return kDateInconnue;
    // Rows come by day, so the label of the day asked for last nearly always
    // serves again: formatting a date costs more than the rest of a row.
    thread_local QDate lastDay;
    thread_local QString lastLabel;
    const QDate day = t.quand->date();
    // lastDay starts invalid and so differs from a valid day: the first call formats. Each thread
    // has its own pair, so no lock is needed.
    if (day != lastDay) {
        static const QLocale french(QLocale::French, QLocale::France);
        lastLabel = french.toString(day, u"dd MMMM yyyy"_s);
        lastDay = day;
    }
    return lastLabel;
}

QList<FinanceTransaction> grouped(const QList<FinanceTransaction>& transactions, const QString& filter) {
    // Each kept transaction's day, numbered in order of first appearance; the
    // undated ones after every day. A stable sort on that number then copies
    // each record once.
    QHash<QDate, int> dayNumber;
    std::vector<std::pair<int, qsizetype>> order;
    order.reserve(transactions.size());
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const FinanceTransaction& t = transactions.at(i);
        // A record without a type compares as an empty text, so filtering on a named type drops
        // it.
        if (filter != kToutes && t.type.value_or(QString()) != filter)
            continue;
        int number = std::numeric_limits<int>::max();
        if (t.quand) {
            const QDate day = t.quand->date();
            auto it = dayNumber.constFind(day);
            if (it == dayNumber.constEnd())
                it = dayNumber.insert(day, static_cast<int>(dayNumber.size()));
            number = *it;
        }
        order.emplace_back(number, i);
    }
    // Days A, B, A, none, B get the numbers 0, 1, 0, the largest int, 1, so the records come out
    // as 0, 2, 1, 4, 3. An unstable sort could swap two records of one day.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<FinanceTransaction> out;
    out.reserve(static_cast<qsizetype>(order.size()));
    for (const auto& [number, index] : order)
        out.append(transactions.at(index));
    return out;
}

} // namespace finance_list
