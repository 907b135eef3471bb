#pragma once

#include "features/reservations/reservation_fiche.h"
#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>
#include <functional>

class BusyButton;
class CaptionedField;
class DropDown;
class EmptyView;
class QLabel;
class QLineEdit;
class QStackedWidget;
class Submitter;

// One payment of the history, painted: a downward arrow, the label over the
// mode and the date, the amount. What it draws carries the names "libelle",
// "details" and "montant".
class TransactionRow : public RowPainter<Paiement> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const Paiement& paiement) const override;

    // "<mode> · <date>": the mode's label (else its code, else "—") and the
    // payment's date (else its creation) as "dd MMM · HH:mm" in local time.
    static QString details(const Paiement& paiement);
};

// The "Paiements" tab: records a payment received for the reservation in the
// backend's ledger, then loads the reservation again; lists its payments.
//
// Object names for tests: "libelle", "montant", "modePaiement", "enregistrer",
// the list "historique", the empty view "aucunPaiement".
class _PaiementsTab : public QWidget {
    Q_OBJECT
public:
    explicit _PaiementsTab(std::function<void()> refresh, QWidget* parent = nullptr);

    void setRecord(const QJsonObject& record);
    // The payments listed, in the record's order.
    QList<Paiement> transactions() const;
    RecordList<Paiement>* list() const { return m_list; }
    bool isBusy() const;

    QCoro::Task<bool> _addPaiement();

private:
    void _settleListed();

    std::function<void()> m_refresh;
    QJsonObject m_record;
    Submitter* m_submit;
    QLineEdit* m_libelle;
    QLineEdit* m_montant;
    CaptionedField* m_libelleField = nullptr;
    CaptionedField* m_montantField = nullptr;
    DropDown* m_mode;
    BusyButton* m_enregistrer;
    QLabel* m_historique;
    QStackedWidget* m_body;
    EmptyView* m_empty;
    RecordList<Paiement>* m_list;
};
