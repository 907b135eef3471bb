#pragma once

#include "features/pos/pos_models.h"
#include "ui/widgets/remote_pictures.h"

#include <QPixmap>
#include <QWidget>

// The products' pictures for painted tiles, read once each from their addresses
// (http or https only, size-capped, see network_image). Until a picture has
// arrived, or when it cannot be read, the tile shows its category's emoji.
class ProduitPhotos {
public:
    // Starts reading the pictures of `produits` not asked for yet; `view` is
    // repainted as each arrives.
    void load(const QList<Produit>& produits, QWidget* view);
    // The product's picture cropped to fill `size`, scaled once per size; null
    // when there is none (yet).
    QPixmap tile(const Produit& produit, const QSize& size) const;

private:
    RemotePictures m_pictures;
};
