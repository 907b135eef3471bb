#include "features/pos/produit_photos.h"

#include "core/services/network_image.h"

#include <QCoroTask>
#include <QUrl>

void ProduitPhotos::load(const QList<Produit>& produits, QWidget* view) {
    for (const Produit& p : produits) {
        if (!p.hasImage() || m_entries.contains(*p.imageUrl))
            continue;
        m_entries.insert(*p.imageUrl, {}); // asked once
        [](ProduitPhotos* self, QPointer<QWidget> view, QString address) -> QCoro::Task<> {
            const QImage image = co_await network_image::load(QUrl(address));
            // The photos live as long as their view: gone with it, nothing to fill.
            if (!view || image.isNull())
                co_return;
            self->m_entries[address] = {image, {}};
            view->update();
        }(this, view, *p.imageUrl);
    }
}

QPixmap ProduitPhotos::tile(const Produit& produit, const QSize& size) const {
    if (!produit.hasImage())
        return {};
    const auto it = m_entries.constFind(*produit.imageUrl);
    if (it == m_entries.constEnd() || it->image.isNull() || size.isEmpty())
        return {};
    if (it->scaled.size() != size) {
        const QImage filled =
            it->image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QPoint corner((filled.width() - size.width()) / 2, (filled.height() - size.height()) / 2);
        it->scaled = QPixmap::fromImage(filled.copy(QRect(corner, size)));
    }
    return it->scaled;
}
