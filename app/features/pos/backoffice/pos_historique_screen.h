#pragma once

#include "core/providers/async_value.h"
#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "features/pos/backoffice/historique_data.h"
#include "features/pos/pos_models.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AsyncStateView;
class InlineError;
class PaintedBox;
class PinPad;
class QLabel;
class QPushButton;

// One painted row of the day's list: a sale's first line, the parts of its
// split payment, its motif line or one of its sale lines. The sale stays in
// the day's list, which the list keeps.
struct HistoriqueRow {
    enum class Kind { Entete, Paiement, Motif, Ligne };
    const Vente* vente = nullptr;
    Kind kind = Kind::Entete;
    int ligne = -1;    // for Ligne
    bool last = false; // the sale's last row
};

class HistoriqueRowPainter : public RowPainter<HistoriqueRow> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const HistoriqueRow& row) const override;
};

// The rows of the day's sales, each followed by the parts of its payment (when
// split and valid), its motif (when cancelled with one) and its lines.
QList<HistoriqueRow> historiqueRows(const historique::Journee& journee);

// The products named in a snack, each cut short (one name typed without a
// space would otherwise run the message out of its bar) and isolated.
QString _nomsProduits(const QStringList& noms);

// The day's sales under the category chips ("Tous" first); a sale is listed
// when one of its lines has the chosen category, with all its lines.
class _VentesListFiltered : public QWidget {
    Q_OBJECT
public:
    _VentesListFiltered(Caisse caisse, QWidget* parent = nullptr);

    // Today's sales, newest first.
    void setVentes(const historique::Journee& journee);
    void _chip(std::optional<CategorieProduit> categorie);
    void _annulerVente(const Vente& vente);

    std::optional<CategorieProduit> categorie() const { return m_categorie; }
    RecordList<HistoriqueRow>* list() const { return m_list; }

private:
    // The rows of the chosen category; none for "Tous".
    RecordListModel<HistoriqueRow>::Filter rowFilter() const;
    void showRowsOrEmpty();
    void refreshChips();

    Caisse m_caisse;
    std::optional<CategorieProduit> m_categorie;
    QList<QPushButton*> m_chips;
    QList<Vente> m_ventes; // what the rows point into
    RecordList<HistoriqueRow>* m_list;
    QLabel* m_vide;
};

// The cancellation of one sale: a motif, then the PIN of any stored server
// (none asked when no server is stored), then the confirmation.
class _AnnulationSheet : public SheetScaffold {
    Q_OBJECT
public:
    // `onDone` runs once the sheet closed after the write, told what it did
    // (the sale cancelled, cancelled already from another page, or gone).
    _AnnulationSheet(Vente vente, QList<Serveur> serveurs, QString caisseId,
                     std::function<void(historique::Annulation)> onDone, QWidget* parent = nullptr);

    void choisirMotif(MotifAnnulation motif);
    void _appendPin(const QString& digit);
    void _backspacePin();
    void _confirmer();

    MotifAnnulation motif() const { return m_motif; }
    bool unlocked() const { return m_unlocked; }
    bool busy() const { return m_busy; }
    PinPad* pad() const { return m_pad; }

    // The store's write, replaceable in tests (a failing store).
    using Writer = std::function<historique::Annulation(const QString& caisseId, const QString& venteId,
                                                        MotifAnnulation)>;
    static Writer& writer();

private:
    void refresh();

    Vente m_vente;
    QList<Serveur> m_serveurs;
    QString m_caisseId;
    std::function<void(historique::Annulation)> m_onDone;
    MotifAnnulation m_motif = MotifAnnulation::erreurCaisse;
    bool m_unlocked;
    bool m_busy = false;
    QList<QPushButton*> m_motifs;
    QWidget* m_lockArea;
    PinPad* m_pad;
    QPushButton* m_confirm;
    InlineError* m_failure;
};

// The sales one till recorded today, with the day's figures, a category
// filter and the cancellation of a sale.
class PosHistoriqueScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosHistoriqueScreen(Caisse caisse, QWidget* parent = nullptr);

    void refresh();
    AsyncStateView* states() const { return m_states; }
    _VentesListFiltered* ventesList() const { return m_liste; }
    const historique::Journee& journee() const { return m_journee; }

private:
    void show(const AsyncValue<QList<Vente>>& value);

    Caisse m_caisse;
    AsyncStateView* m_states;
    PaintedBox* m_carte;
    _VentesListFiltered* m_liste;
    historique::Journee m_journee;
    Binding<AsyncValue<QList<Vente>>> m_binding;
};
