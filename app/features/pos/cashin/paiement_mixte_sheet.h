#pragma once

#include "features/pos/pos_models.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QList>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Splits the amount of one sale over several payment modes. Only a split whose
// sum matches the amount within half a franc is accepted; no change is given.
class _PaiementMixteSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit _PaiementMixteSheet(double total, QWidget* parent = nullptr);

    // The validated split, or none when the sheet was closed another way.
    static QCoro::Task<std::optional<QList<PaiementLigne>>> saisir(double total);

    double _saisi() const;
    double _reste() const { return m_total - _saisi(); }
    bool _valid() const;
    // One line per mode holding more than 0, in mode order.
    QList<PaiementLigne> lignes() const;
    QLineEdit* champ(ModePaiement mode) const { return m_champs.value(int(mode)); }
    void _valider();

private:
    void redraw();

    double m_total;
    QList<QLineEdit*> m_champs; // in mode order
    QLabel* m_saisi;
    QLabel* m_reste;
    QPushButton* m_valider;
};
