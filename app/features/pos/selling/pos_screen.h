#pragma once

#include "core/providers/provider.h"
#include "features/pos/pos_session.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppBar;
class ProduitGrid;
class OneLineLabel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class _PanierBar;
class _PanierPanel;
class _TicketBar;
struct PanierInputs;

// The products of one till (device copy when the backend does not answer).
extern const FutureProviderFamily<QList<Produit>, QString> produitsCaisseProvider;

// The selling screen of one till: its products, searched and filtered by category,
// picked into the cart of one of the till's open orders. The orders live in the
// process-wide PosSessions; the screen opens its till's session when it starts
// and closes it when it goes. Wide (900 pixels and more) the cart panel stands on
// the right; narrow, the cart bar shows under the products while the cart has lines.
class PosScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosScreen(Caisse caisse, std::optional<Serveur> serveur = std::nullopt,
                       QWidget* parent = nullptr);
    ~PosScreen() override;

    // What the cash-in and discount controls run (a later flow installs them);
    // without one they say the flow is not available yet.
    using Flow = std::function<void(PosScreen& screen)>;
    static void setEncaisserFlow(Flow flow);
    static void setRemiseFlow(Flow flow);

    const Caisse& caisse() const { return m_caisse; }
    const std::optional<Serveur>& serveur() const { return m_serveur; }
    // The till's products as last loaded: the freshest stock the till holds.
    const QList<Produit>& produits() const { return m_all; }
    PosSession& session() const { return *m_session; }
    PosTicket& _t() const;
    int _ticketIdx() const { return m_session->idx; }
    double _totalBrut() const;
    double _montantRemise() const;
    double _totalNet() const;
    int _nbArticles() const;
    QString searchQuery() const { return m_query; }
    std::optional<CategorieProduit> categorie() const { return m_categorie; }
    bool offline() const { return m_offline; }
    // The stock changes not written as the screen says them; empty when hidden.
    QString stockNonMisAJourShown() const;
    // The refused import as the till says it; empty while hidden.
    QString importRefuseShown() const;
    // The prices the open orders took from the catalogue read again, as the screen says them
    // ("Prix mis à jour : Bière 500 → 600 FCFA"); empty when hidden.
    QString prixMisAJourShown() const;
    bool wide() const { return m_wide; }
    ProduitGrid* grid() const { return m_grid; }
    // The products shown now, in list order.
    QList<Produit> shownProduits() const;

    void _addProduit(const Produit& produit);
    void _updateQte(const QString& produitId, int delta);
    void _clearPanier();
    void _addTicket();
    void _switchTicket(int index);
    QCoro::Task<> _promptRenameTicket(int index);
    void _closeTicket(int index);
    QCoro::Task<> _showReservationSelector();
    QCoro::Task<> _showClientSelector();
    void _showRemiseDialog();
    void _showEncaisser();
    void _checkConnectivity();
    static void _synchroniserVentes();
    // The title line of the waiter serving.
    static QString _serveurTitle(const QString& nom);
    void setSearchQuery(const QString& text);
    void selectCategorie(CategorieProduit categorie);
    void effacerFiltres();

    // Applies a change of the screen's state: redraws, then tells the store (which saves).
    void refresh(const std::function<void()>& change = {});

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* buildTitle();
    QWidget* buildCategories();
    void redraw();
    void showRouteActions();
    void applyFilter();
    // The empty states, made the first time they show.
    QWidget* noMatchPage();
    QWidget* noProductPage();
    void showProduits();
    void relabelCategories();
    void setOffline(bool offline);
    // Says the stock changes of the till not written, as stored now; empty: hidden.
    void showStockNonMisAJour();
    // Says, once, that the backend refused for good the till's first import of its device products.
    void showImportRefuse();
    // The catalogue read again: the lines of the open orders take their product as it is now,
    // and a price that changed is said.
    void prendreNouveauxPrix();
    void reloadProduits() const;
    void layOut();
    PanierInputs panierInputs();
    void openCatalogue();

    Caisse m_caisse;
    std::optional<Serveur> m_serveur;
    std::shared_ptr<PosSession> m_session;
    QString m_query;
    std::optional<CategorieProduit> m_categorie;
    bool m_offline = false;
    bool m_wide = true;
    bool m_firstShow = true;
    QMetaObject::Connection m_connectivity;

    Binding<AsyncValue<QList<Produit>>> m_produits;
    Binding<AsyncValue<QString>> m_secteur;
    QList<Produit> m_all;

    AppBar* m_bar;
    QLabel* m_titleCaisse;
    QLabel* m_titleServeur;
    QLabel* m_titleResa;
    QToolButton* m_historique;
    QToolButton* m_catalogue;
    _TicketBar* m_tickets;
    QWidget* m_offlineStrip;
    QVariantAnimation* m_offlineAnim;
    QWidget* m_stockStrip;
    QLabel* m_stockText;
    QStringList m_refusesDits; // the refusals this screen has said
    QWidget* m_importStrip;
    QLabel* m_importText;
    QWidget* m_prixStrip;
    QLabel* m_prixText;
    // The price changes the open note says, until it is closed: product, price before, price now.
    struct PrixDit {
        QString id;
        QString nom;
        double avant;
        double maintenant;
    };
    QList<PrixDit> m_prixDits;
    QLineEdit* m_search;
    QList<QPushButton*> m_chips;
    QStackedWidget* m_body;
    QWidget* m_loading;
    QLabel* m_error;
    QWidget* m_produitsPage;
    QWidget* m_lowStock;
    OneLineLabel* m_lowStockText;
    ProduitGrid* m_grid;
    QWidget* m_noMatch = nullptr;
    QWidget* m_noProduct = nullptr;
    QPushButton* m_addProducts = nullptr;
    _PanierPanel* m_panel;
    _PanierBar* m_panierBar;
};
