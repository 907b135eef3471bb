#pragma once

#include "features/finance/finance_models.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_colors.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class BusyButton;
class QLabel;
class Submitter;

// A label in a fixed column and its value beside it, both at the top so that
// long notes wrap beside their label.
class _DetailRow : public QWidget {
    Q_OBJECT
public:
    _DetailRow(const QString& label, const QString& value, QColor AppColorsData::*color = nullptr,
               QWidget* parent = nullptr);
    QString label() const;
    QString value() const;

private:
    QLabel* m_label;
    QLabel* m_value;
};

// One transaction in full, and its deletion after a confirmation. Once the
// backend has deleted it, the sheet closes (when still open) and `afterDelete`
// runs (also when the sheet was closed meanwhile).
//
// Object names for tests: "montant", "libelle", the rows "ligne_Type",
// "ligne_Catégorie", "ligne_Mode", "ligne_Date", "ligne_Notes", "supprimer";
// the confirmation "confirmationSuppression" with "annuler" and "confirmer".
class _TransactionDetailSheet : public SheetScaffold {
    Q_OBJECT
public:
    _TransactionDetailSheet(FinanceTransaction transaction, std::function<void()> afterDelete,
                            QWidget* parent = nullptr);

    const FinanceTransaction& transaction() const { return m_transaction; }
    bool isDeleting() const;
    // The rows shown, "label: value", in order.
    QStringList rows() const;

    // "dd MMMM yyyy · HH:mm" in local time; "—" without a date.
    static QString dateText(const FinanceTransaction& transaction);

    QCoro::Task<bool> _delete();

private:
    QCoro::Task<bool> confirmAndDelete();

    FinanceTransaction m_transaction;
    std::function<void()> m_afterDelete;
    BusyButton* m_supprimer;
    Submitter* m_submit;
};
