#pragma once

#include "features/finance/finance_models.h"
#include "ui/list/list_view.h"

#include <QList>
#include <QString>

// One transaction of the month's list, painted: the type's arrow in a tinted
// square, the label over "<category> · <mode>", the signed amount and a
// chevron. What it draws carries the names "fleche", "libelle", "details" and
// "montant".
class _TransactionTile : public RowPainter<FinanceTransaction> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const FinanceTransaction& transaction) const override;

    // "+ 15 000 FCFA" for an income, "- 15 000 FCFA" for an expense.
    static QString signedAmount(const FinanceTransaction& transaction);
};

namespace finance_list {

inline const QString kToutes = QStringLiteral("TOUTES");
inline const QString kDateInconnue = QStringLiteral("Date inconnue");

// The day a transaction is listed under, "05 mars 2025"; "Date inconnue" without a readable date.
QString dayOf(const FinanceTransaction& transaction);

// The transactions the filter keeps ("TOUTES": all, else those whose type is
// exactly the filter), gathered by day: days in the order they first appear,
// each keeping the answer's order; transactions without a readable date last.
QList<FinanceTransaction> grouped(const QList<FinanceTransaction>& transactions, const QString& filter);

} // namespace finance_list
