#pragma once

#include "core/providers/provider_container.h"
#include "features/devis/devis.h"
#include "features/devis/screens/devis_card.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AsyncStateView;
class QPushButton;

// The quotes of the device, newest first, filtered by status; a card opens the
// quote's detail, "Nouveau devis" the quote form.
//
// Object names for tests: the chips "chip" (property "statut": the status
// name, none for "Tous"), the list "devis", the floating button "nouveauDevis",
// the empty state's button "creerDevis", the failure "erreur".
class DevisListScreen : public QWidget {
    Q_OBJECT
public:
    explicit DevisListScreen(QWidget* parent = nullptr);

    std::optional<DevisStatut> filtre() const { return m_filtre; }
    DevisList* list() const { return m_list; }
    AsyncStateView* states() const { return m_states; }
    // The quotes shown now, in order.
    QList<Devis> shown() const;

    void _select(std::optional<DevisStatut> statut);
    QCoro::Task<> _openForm();

private:
    void _show(const AsyncValue<QList<Devis>>& value);

    DevisList* m_list;
    AsyncStateView* m_states;
    QPushButton* m_fab;
    QList<QPushButton*> m_chips;
    std::optional<DevisStatut> m_filtre;
    Binding<AsyncValue<QList<Devis>>> m_devis;
};
