#pragma once

#include "features/commande_table/reglages/reglages_widgets.h"

#include <QCoroTask>
#include <QString>

class CaptionedField;
class QLabel;
class QLineEdit;

// A space's loyalty card (every Nth order rewarded) and referral scheme:
// loaded when the page opens, edited on the page only, and written back whole
// by "Enregistrer".
class MenuFideliteScreen : public ReglagesPage {
    Q_OBJECT
public:
    explicit MenuFideliteScreen(QString espaceId, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<bool> _save();

    _ModeSwitch* fideliteSwitch() const { return m_active; }
    _ModeSwitch* parrainageSwitch() const { return m_parrainage; }
    QWidget* fideliteBlock() const { return m_fideliteBlock; }
    QWidget* parrainageBlock() const { return m_parrainageBlock; }
    QLineEdit* seuilField() const { return m_seuil; }
    reglages::ChoiceChips* recompenseChips() const { return m_recompense; }
    reglages::ChoiceChips* bonusChips() const { return m_bonus; }
    QLabel* resume() const { return m_resume; }

private:
    void showBlocks();
    void showResume();

    _ModeSwitch* m_active;
    _ModeSwitch* m_parrainage;
    QWidget* m_fideliteBlock;
    QWidget* m_parrainageBlock;
    QLineEdit* m_seuil;
    CaptionedField* m_seuilField;
    reglages::ChoiceChips* m_recompense;
    reglages::ChoiceChips* m_bonus;
    QLabel* m_resume;
};
