#pragma once

#include "features/pos/pos_models.h"
#include "features/pos/produit_photos.h"
#include "ui/list/list_view.h"

#include <functional>
#include <memory>

class QPushButton;

namespace pos_selling {

// Stock set and 0 or less: the product cannot be sold from the grid.
bool enRupture(const Produit& produit);
// Stock set and between 1 and 9.
bool stockFaible(const Produit& produit);
QString categorieEmoji(CategorieProduit categorie);
// The category's emoji as RowCanvas::pictureOf draws it in `font` for a screen of density
// `ratio`: in the application's font at 34 pixels on a screen of density 1 or 2, the
// picture drawn at build time, so that no emoji bitmap is read.
QPixmap categoriePicture(CategorieProduit categorie, const QFont& font, const QColor& color, qreal ratio);
// A category chip's face: the category's emoji, as the tiles draw it, and `label`.
// The emoji is a picture: shaping a colour emoji as text decodes its bitmap each time.
void setCategorieChip(QPushButton* chip, CategorieProduit categorie, const QString& label);

} // namespace pos_selling

// One product tile of the selling grid: the product's photo or its category's
// emoji (and the out-of-stock veil), the quantity already in the order, the
// low-stock figure, name and price.
class _ProduitCard : public RowPainter<Produit> {
public:
    // `quantite` gives the quantity of a product id in the current order.
    _ProduitCard(std::function<int(const QString&)> quantite, std::shared_ptr<const ProduitPhotos> photos)
        : m_quantite(std::move(quantite)), m_photos(std::move(photos)) {}

    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const Produit& produit) const override;

private:
    std::function<int(const QString&)> m_quantite;
    std::shared_ptr<const ProduitPhotos> m_photos;
};

// The grid of products: as many columns as tiles of at most 150 pixels fit,
// 10 pixels apart, each tile 0.74 times as wide as it is tall.
class ProduitGrid : public RecordList<Produit> {
public:
    explicit ProduitGrid(std::function<int(const QString&)> quantite, QWidget* parent = nullptr);

    // Shows `produits` and starts reading the pictures they name.
    void setProduits(const QList<Produit>& produits);

    static constexpr int kMaxTile = 150;
    static constexpr int kGap = 10;
    static constexpr double kRatio = 0.74;

protected:
    QSize rowSize(const QFont& font) const override;

private:
    ProduitGrid(std::shared_ptr<ProduitPhotos> photos, std::function<int(const QString&)> quantite,
                QWidget* parent);
    std::shared_ptr<ProduitPhotos> m_photos;
};
