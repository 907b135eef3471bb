#pragma once

#include "core/providers/async_value.h"
#include "core/providers/provider_container.h"
#include "core/services/image_upload_service.h"
#include "features/pos/pos_models.h"
#include "features/pos/produit_photos.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AsyncStateView;
class BusyButton;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class ProgressRing;

class ProduitTilePainter : public RowPainter<Produit> {
public:
    explicit ProduitTilePainter(std::shared_ptr<const ProduitPhotos> photos) : m_photos(std::move(photos)) {}
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const Produit& produit) const override;

private:
    std::shared_ptr<const ProduitPhotos> m_photos;
};

// The form of one product, new or edited, in a bottom sheet. It stays open
// until the backend has taken the save, so a refused save keeps what was typed.
class _ProduitForm : public SheetScaffold {
    Q_OBJECT
public:
    // The fields that no longer read as they did when the form opened (all of them for a new
    // product): an edit sends only those, so that what other devices changed meanwhile stays.
    enum class Champ { Nom = 1, Categorie = 2, Prix = 4, Stock = 8, Photo = 16 };
    Q_DECLARE_FLAGS(Champs, Champ)
    // Sends the product; throws on failure.
    using Save = std::function<QCoro::Task<>(Produit produit, Champs changes)>;
    _ProduitForm(std::optional<Produit> produit, Save save, QWidget* parent = nullptr);

    void _choisirPhoto();
    void _save();
    void choisirCategorie(CategorieProduit categorie);

    QLineEdit* _nomCtrl;
    QLineEdit* _prixCtrl;
    QLineEdit* _stockCtrl;
    CategorieProduit _cat = CategorieProduit::autre;
    std::optional<QString> photo() const { return m_photo; }
    bool uploading() const { return m_uploading; }
    bool canSave() const;
    bool stockTyped() const;
    Champs changes() const;

private:
    QCoro::Task<> choisirPhoto();
    QCoro::Task<> send(Produit produit, Champs changes);
    void refresh();
    void showPhoto();

    std::optional<Produit> m_produit;
    QString m_nomShown;   // the name field as the form opened
    QString m_stockShown; // the stock field as the form opened
    Save m_save;
    std::optional<QString> m_photo;
    bool m_uploading = false;
    bool m_saving = false;
    std::shared_ptr<ImageUploadService> m_upload = std::make_shared<ImageUploadService>();
    QToolButton* m_photoButton;
    ProgressRing* m_ring;
    QPushButton* m_retirer;
    QList<QPushButton*> m_chips;
    BusyButton* m_valider;
    QImage m_photoImage;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(_ProduitForm::Champs)

// The products of one till on the backend: listed, created, edited with a
// photo, restocked, deleted and imported from a space's menu.
class PosCatalogueScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosCatalogueScreen(Caisse caisse, QWidget* parent = nullptr);

    void _showForm(std::optional<Produit> produit);
    // The form on the product as the backend holds it now, not as listed. Other
    // devices' sales go on while it is open: its stock is sent only when typed.
    QCoro::Task<> _modifier(QString produitId);
    void _showReappro(const Produit& produit);
    // Whether a restock of the product confirmed on this device has not ended yet.
    static bool _reapproEnCours(const QString& produitId);
    void _supprimer(const Produit& produit);
    void _importFromMenu();
    // The product menu of the tile at `row`: "Modifier", "Réapprovisionner", "Supprimer".
    QMenu* openMenu(int row);

    // The till's first import of the device's products, refused by the backend: its reason and
    // what it carried, with "Réessayer l'import" and "Abandonner" (after a confirmation).
    void _reprendreImport();
    void _abandonnerImport();
    QString importRefuseShown() const;

    AsyncStateView* states() const { return m_states; }
    RecordList<Produit>* list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const AsyncValue<QList<Produit>>& value);
    void loadPhotos(const QList<Produit>& produits);
    void reload() const;
    void placeFab();
    QCoro::Task<> reappro(Produit produit);
    QCoro::Task<> importer();
    QCoro::Task<> doImport(QJsonObject espace);
    void showImportRefuse();
    QCoro::Task<> reprendreImport();
    QCoro::Task<> abandonnerImport();

    Caisse m_caisse;
    AsyncStateView* m_states;
    RecordList<Produit>* m_list;
    QPushButton* m_fab;
    QWidget* m_importRefuse;
    QLabel* m_importTexte;
    BusyButton* m_reprendre;
    QPushButton* m_abandonner;
    std::shared_ptr<ProduitPhotos> m_photos = std::make_shared<ProduitPhotos>();
    Binding<AsyncValue<QList<Produit>>> m_binding;
};
