#pragma once

#include "features/finance/finance_models.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <functional>
#include <optional>

class BusyButton;
class CaptionedField;
class DropDown;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Submitter;

// What the entry sheet sends: the new transaction's fields as typed.
struct TransactionEntry {
    QString libelle;
    QString type = finance::kEntree;
    QString categorie = QStringLiteral("acompte");
    QString montant; // the amount as typed
    QString modePaiement = QStringLiteral("wave");
    QDateTime datePaiement;
    QString notes;

    // The creation request: the label and notes trimmed, the amount read as a
    // decimal number (FormatError when it does not read as one), the date in
    // UTC as ISO-8601; "notes" only when the notes are not empty.
    QJsonObject body() const;
};

// Records one income or expense; a write made without network is queued and
// sent later. Runs `afterSave` once the write is sent or queued.
//
// Object names for tests: "type_ENTREE", "type_SORTIE", "libelle", "montant",
// "categorie", "mode", "date", "notes", "enregistrer".
class _AddTransactionSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit _AddTransactionSheet(std::function<void()> afterSave, QWidget* parent = nullptr);

    // The categories offered for a type, in order; and the modes offered.
    static const QList<finance::Choice>& categoriesFor(const QString& type);
    static const QList<finance::Choice>& _modes();

    TransactionEntry entry() const;
    QString type() const { return m_type; }
    QString category() const { return m_category; }
    QDateTime paymentDate() const { return m_date; }
    bool isSaving() const;

    void _setType(const QString& type);
    // Sets the payment date to the local midnight of `day`.
    void _setDay(const QDate& day);
    QCoro::Task<> _pickDate();
    QCoro::Task<bool> _save();

    // The days the picker offers at `now`: 1 January 2020 to tomorrow.
    static std::pair<QDate, QDate> pickableDays(const QDateTime& now);

private:
    void fillCategories();
    void showDate();

    std::function<void()> m_afterSave;
    QString m_type = finance::kEntree;
    QString m_category = QStringLiteral("acompte");
    QDateTime m_date;
    QPushButton* m_typeButtons[2];
    QLineEdit* m_libelle;
    QLineEdit* m_montant;
    CaptionedField* m_libelleField;
    CaptionedField* m_montantField;
    DropDown* m_categorie;
    DropDown* m_mode;
    QPushButton* m_dateRow;
    QLabel* m_dateText;
    QPlainTextEdit* m_notes;
    BusyButton* m_enregistrer;
    Submitter* m_submit;
};
