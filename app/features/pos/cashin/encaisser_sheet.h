#pragma once

#include "features/pos/pos_models.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <optional>

class BusyButton;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// What the selling screen gives the cash-in sheet, fixed for its life.
struct EncaisserInputs {
    QList<LignePanier> panier; // a copy of the order's cart, in cart order
    double totalBrut = 0;
    double totalNet = 0;
    std::optional<Remise> remise;
    std::optional<QString> serveurNom;
    QString caisseId;
    std::optional<QString> reservationId;
    std::optional<QString> clientNom;
    std::optional<QString> clientTel;
};

// The last step of a sale: what is cashed in, one payment mode or a split over
// several, and on confirmation the sale record handed back to the till screen.
// It stores nothing and calls no backend.
class _EncaisserSheet : public SheetScaffold {
    Q_OBJECT
public:
    using OnConfirmed = std::function<void(const Vente&)>;
    _EncaisserSheet(EncaisserInputs inputs, OnConfirmed onConfirmed, QWidget* parent = nullptr);

    // Shows the sheet without waiting for it.
    static void open(EncaisserInputs inputs, OnConfirmed onConfirmed);

    ModePaiement mode() const { return m_mode; }
    const std::optional<QList<PaiementLigne>>& mixtes() const { return m_mixtes; }
    void choisirMode(ModePaiement mode);
    void setMixtes(std::optional<QList<PaiementLigne>> lignes);
    QCoro::Task<> _showMixte();
    void _confirmer();

    // The sale of these inputs paid this way, recorded now.
    static Vente construireVente(const EncaisserInputs& in, ModePaiement mode,
                                 const std::optional<QList<PaiementLigne>>& mixtes);
    // "TKT_<ms>_" and four digits from 0 to 8, drawn from the system's secure source.
    static QString codeTicket(qint64 ms);

private:
    void redraw();

    EncaisserInputs m_in;
    OnConfirmed m_onConfirmed;
    ModePaiement m_mode = ModePaiement::especes;
    std::optional<QList<PaiementLigne>> m_mixtes;
    bool m_busy = false;

    QWidget* m_modes;
    QList<QPushButton*> m_modeTiles;
    QFrame* m_mixteBox;
    QVBoxLayout* m_mixteLines;
    BusyButton* m_confirmer;
};
