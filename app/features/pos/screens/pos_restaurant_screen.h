#pragma once

#include "core/providers/provider.h"
#include "features/pos/pos_models.h"
#include "features/pos/screens/pos_tile_list.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class PageScaffold;
class PaintedBox;
class QLabel;
class QPushButton;

// The restaurant's tables as stored on the device (twelve free ones until the first change).
extern const FutureProvider<QList<TableResto>> tablesProvider;

// `_TableCard`: "T<n>" and a dot in the status colour ("numero"), the status
// label ("statut") and, with an order, its total in "F" ("total") and the
// article count ("articles"), on a tint of the status colour.
class TableCardPainter : public RowPainter<TableResto> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const TableResto& table) const override;

    // The cells' width, from the list's: three a row.
    const QWidget* list = nullptr;
};

// An order line: "<q>× <nom>" ("nom"), its amount in "F" ("montant") and its
// status badge ("statut"), which opens the menu of the line statuses.
class CmdLignePainter : public RowPainter<CmdLigne> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const CmdLigne& ligne) const override;
};

// A product chip: the category's emoji and the product's nom ("nom").
class ProduitChipPainter : public RowPainter<Produit> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const Produit& produit) const override;
};

// One table's order: its status, its lines and their statuses, the till
// "default"'s products to add, "Envoyer en cuisine" and "Libérer la table".
// It shows its own copy of the table and hands every change to `onChange`.
class _TableSheet : public SheetScaffold {
    Q_OBJECT
public:
    using Change = std::function<void(const TableResto&)>;
    _TableSheet(TableResto table, Change onChange, QWidget* parent = nullptr);

    const TableResto& table() const { return _table; }
    PosTileList<CmdLigne>* lignes() const { return m_lignes; }
    PosTileList<Produit>* produits() const { return m_produits; }
    PaintedBox* statuts() const { return m_statuts; }

    void _setStatut(StatutTable statut);
    void _ajouterLigne(const QString& nom, double prix);
    void _updateStatutLigne(int index, StatutCmdLigne statut);
    void _envoyerCuisine();
    void _libererTable();

private:
    QCoro::Task<> chargerProduits();
    void changer(TableResto table);
    void afficher();
    void menuStatut(int row);

    TableResto _table;
    Change m_onChange;
    PaintedBox* m_entete;
    PaintedBox* m_statuts;
    QWidget* m_commande;
    PosTileList<CmdLigne>* m_lignes;
    PosTileList<Produit>* m_produits;
    QPushButton* m_liberer;
};

// The restaurant's tables: counts by status, a card per table that opens its
// order, the QR sheet and a new table.
class PosRestaurantScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosRestaurantScreen(QWidget* parent = nullptr);

    PosTileList<TableResto>* grille() const { return m_grille; }
    PaintedBox* pills() const { return m_pills; }
    QList<TableResto> tables() const { return m_tables; }

    void ajouterTable();
    _TableSheet* _openTable(int row);

private:
    void follow(const AsyncValue<QList<TableResto>>& value);

    PageScaffold* m_page;
    PaintedBox* m_pills;
    PosTileList<TableResto>* m_grille;
    QList<TableResto> m_tables;
    bool m_loaded = false;
    Binding<AsyncValue<QList<TableResto>>> m_binding;
};
