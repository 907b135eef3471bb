#pragma once

#include "core/providers/provider_container.h"
#include "features/evenement/depense_event.h"
#include "features/evenement/screens/event_tab.h"
#include "ui/kit/sheet_scaffold.h"

#include <optional>

class Form;
class QLineEdit;
class QPushButton;

// The "Rentabilité" tab: net profit and margin, revenue (the reservation and
// the linked till sales) and the expenses entered by hand. Object names:
// "resume" with "benefice" and "marge", "revenus", "reservationSalle",
// "chargementPos", "ventesPos", "depenses", "ajouterDepense", "aucuneDepense",
// rows "depense_<id>" with "retirer".
class RentabiliteTab : public EventTab {
    Q_OBJECT
public:
    explicit RentabiliteTab(const QString& reservationId = {}, const QJsonObject& record = {},
                            QWidget* parent = nullptr);

    // The linked till sales once loaded.
    std::optional<double> ventesPos() const { return m_ventesPos; }
    rentabilite_tab::Figures figures() const;

    void _showAddDepense();
    void _retirer(const QString& id);
    void _loadPOS();

protected:
    void follow() override;
    void recordChanged() override { redraw(); }

private:
    void _show(const AsyncValue<QList<DepenseEvent>>& value);
    void redraw();

    Binding<AsyncValue<QList<DepenseEvent>>> m_binding;
    std::optional<double> m_ventesPos;
    bool m_posStarted = false;
};

// The add-expense sheet. Object names: chips "categorie_<label>", "libelle",
// "montant", "enregistrer".
class _AddDepenseSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit _AddDepenseSheet(QString reservationId, QWidget* parent = nullptr);
    QCoro::Task<> _enregistrer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_reservationId;
    QLineEdit* m_label;
    // The label is still the chip's text as the chip put it: a click in it selects it whole.
    bool m_labelFromChip = false;
    QLineEdit* m_montant;
    Form* m_form;
    QList<QAbstractButton*> m_chips;
};
