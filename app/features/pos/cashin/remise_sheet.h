#pragma once

#include "features/pos/pos_models.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QList>
#include <array>
#include <optional>

class CaptionedField;
class PinPad;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What the discount sheet closed with.
struct RemiseChoice {
    enum class Kind { None, Remove, Apply };
    Kind kind = Kind::None;
    Remise remise;
};

// What the selling screen gives the discount sheet.
struct RemiseInputs {
    double base = 0; // the order's gross total
    std::optional<Serveur> serveur;
    QList<Serveur> serveurs;
    std::optional<Remise> remise; // the order's discount
    bool removable = false;       // offers "Supprimer"
};

// One discount on the current order: a quick percentage or a fixed amount, with
// a reason. Without a signed-in server on a device that has servers, a server's
// PIN unlocks it first.
class _RemiseSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit _RemiseSheet(RemiseInputs inputs, QWidget* parent = nullptr);

    static QCoro::Task<RemiseChoice> choose(RemiseInputs inputs);

    static constexpr std::array<double, 6> _pcts{5, 10, 15, 20, 25, 50};

    bool unlocked() const { return m_unlocked; }
    bool pourcentage() const { return m_pourcentage; }
    double taux() const { return m_taux; }
    MotifRemise motif() const { return m_motif; }
    // The preview's saving: what applying the sheet's choice takes off the order.
    double economie() const;
    PinPad* pinPad() const { return m_pin; }

    void choisirPourcentage(double taux);
    void passerEnMontant();
    void choisirMotif(MotifRemise motif);
    void _apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double montantSaisi() const;
    void redraw();

    RemiseInputs m_in;
    bool m_pourcentage = true;
    double m_taux = 10;
    MotifRemise m_motif = MotifRemise::fidelite;
    bool m_unlocked = false;

    QList<QPushButton*> m_pctChips;
    QList<QPushButton*> m_motifChips;
    QFrame* m_fixedBox;
    QLineEdit* m_montant;
    CaptionedField* m_montantField;
    QFrame* m_preview;
    QLabel* m_economie;
    QLabel* m_reste;
    QWidget* m_lock;
    PinPad* m_pin;
    QPushButton* m_appliquer;
};
