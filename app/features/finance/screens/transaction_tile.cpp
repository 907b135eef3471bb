#include "features/finance/screens/transaction_tile.h"

#include "core/format/money_formatter.h"
#include "features/finance/screens/finance_icons.h"

#include <QFontMetrics>
#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

struct TileMetrics {
    QFont title, small, amount;
    int titleHeight, smallHeight;
    static constexpr int kPadX = 14, kPadY = 12, kSquare = 40, kChevron = 16;

    explicit TileMetrics(const QFont& base)
        : title(RowCanvas::font(base, 14, QFont::DemiBold)),
          small(RowCanvas::font(base, TextStyle::BodySmall)), amount(RowCanvas::font(base, 14, QFont::Bold)),
          titleHeight(QFontMetrics(title).height()), smallHeight(QFontMetrics(small).height()) {}
    int height() const { return 2 * kPadY + std::max(kSquare, titleHeight + 3 + smallHeight); }
};

} // namespace

QSize _TransactionTile::size(const QFont& font) const {
    return {300, TileMetrics(font).height()};
}

QString _TransactionTile::signedAmount(const FinanceTransaction& t) {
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

    const QRect chevron(inner.right() + 1 - TileMetrics::kChevron, inner.top(), TileMetrics::kChevron,
                        inner.height());
    canvas.icon("chevron", chevron, finance_icons::chevronRight, 16, c.textMuted);
    // The amount keeps its room (up to half the row); the texts beside it are cut.
    const QString amount = signedAmount(t);
    const int amountWidth = std::min(RowCanvas::textWidth(m.amount, amount), inner.width() / 2);
    const QRect amountBox(chevron.left() - 6 - amountWidth, inner.top(), amountWidth, inner.height());
    canvas.text("montant", amountBox, amount, m.amount, tone, Qt::AlignRight | Qt::AlignVCenter);

    const int left = square.right() + 13;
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
    return QLocale(QLocale::French, QLocale::France).toString(t.quand->date(), u"dd MMMM yyyy"_s);
}

QList<FinanceTransaction> grouped(const QList<FinanceTransaction>& transactions, const QString& filter) {
    QList<QList<FinanceTransaction>> days;
    QHash<QString, qsizetype> dayIndex;
    QList<FinanceTransaction> undated;
    for (const FinanceTransaction& t : transactions) {
        if (filter != kToutes && t.type.value_or(QString()) != filter)
            continue;
        if (!t.quand) {
            undated.append(t);
            continue;
        }
        const QString day = dayOf(t);
        auto it = dayIndex.constFind(day);
        if (it == dayIndex.constEnd()) {
            it = dayIndex.insert(day, days.size());
            days.append(QList<FinanceTransaction>());
        }
        days[*it].append(t);
    }
    QList<FinanceTransaction> out;
    out.reserve(transactions.size());
    for (const QList<FinanceTransaction>& day : std::as_const(days))
        out.append(day);
    out.append(undated);
    return out;
}

} // namespace finance_list
