/*
 * Passes products' image addresses to one picture store and reads back pixmaps fitted to a tile,
 * skipping products without an image.
 */
#include "features/pos/produit_photos.h"

void ProduitPhotos::load(const QList<Produit>& produits, QWidget* view) {
    for (const Produit& p : produits)
        if (p.hasImage())
            m_pictures.request(*p.imageUrl, view);
}

QPixmap ProduitPhotos::tile(const Produit& produit, const QSize& size) const {
    if (!produit.hasImage())
        return {};
    return m_pictures.filled(*produit.imageUrl, size);
}
