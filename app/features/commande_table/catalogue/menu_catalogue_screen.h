#pragma once

#include "core/providers/provider_container.h"
#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class AsyncStateView;
class QMenu;
class RemotePictures;

namespace menu_catalogue {

// One product of the list: its photo (or its category's emoji), name,
// category, availability, price and the "more" menu (the painted part "menu").
class _ProduitTile : public RowPainter<QJsonObject> {
public:
    explicit _ProduitTile(std::shared_ptr<RemotePictures> pictures) : m_pictures(std::move(pictures)) {}
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const QJsonObject& produit) const override;

private:
    std::shared_ptr<RemotePictures> m_pictures;
};

} // namespace menu_catalogue

// The digital menu of one space: its products as the backend lists them,
// added and edited in the product form, deleted after a confirmation.
class MenuCatalogueScreen : public QWidget {
    Q_OBJECT
public:
    MenuCatalogueScreen(QString espaceId, QString nom, QWidget* parent = nullptr);

    // Opens the product form for `produit`, or for a new product; ends when the sheet closes.
    QCoro::Task<> _showForm(std::optional<QJsonObject> produit);
    // Asks, then deletes the product; ends when done or refused.
    QCoro::Task<> _confirmDelete(QJsonObject produit);
    // The "more" menu of the product at `row`.
    QMenu* openMenu(int row);
    // Loads the list again (F5, the refresh action, "Réessayer").
    void reload() const;

    RecordList<QJsonObject>* list() const { return m_list; }
    AsyncStateView* states() const { return m_states; }

private:
    void show(const AsyncValue<QList<QJsonObject>>& value);

    QString m_espaceId;
    QString m_nom;
    RecordList<QJsonObject>* m_list;
    AsyncStateView* m_states;
    Binding<AsyncValue<QList<QJsonObject>>> m_produits;
};
