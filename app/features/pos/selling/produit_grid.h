#pragma once

#include "features/pos/pos_models.h"
#include "ui/list/list_view.h"

#include <functional>

namespace pos_selling {

// Stock set and 0 or less: the product cannot be sold from the grid.
bool enRupture(const Produit& produit);
// Stock set and between 1 and 9.
bool stockFaible(const Produit& produit);
QString categorieEmoji(CategorieProduit categorie);

} // namespace pos_selling

// One product tile of the selling grid: the category's emoji (or the out-of-stock
// veil), the quantity already in the order, the low-stock figure, name and price.
class _ProduitCard : public RowPainter<Produit> {
public:
    // `quantite` gives the quantity of a product id in the current order.
    explicit _ProduitCard(std::function<int(const QString&)> quantite) : m_quantite(std::move(quantite)) {}

    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const Produit& produit) const override;

private:
    std::function<int(const QString&)> m_quantite;
};

// The grid of products: as many columns as tiles of at most 150 pixels fit,
// 10 pixels apart, each tile 0.74 times as wide as it is tall.
class ProduitGrid : public RecordList<Produit> {
public:
    explicit ProduitGrid(std::function<int(const QString&)> quantite, QWidget* parent = nullptr);

    static constexpr int kMaxTile = 150;
    static constexpr int kGap = 10;
    static constexpr double kRatio = 0.74;

protected:
    QSize rowSize(const QFont& font) const override;
};
