#pragma once

#include "core/services/image_upload_service.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QFrame>
#include <QImage>
#include <QJsonObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class ToneButton;
class DeliveryProgress;

// The delivery block of an unpaid delivery order: the four steps, the next
// ones offered, the preparation time, the courier's details and the two
// tracking links (which go to the clipboard, a desktop having no share sheet).
// A success writes the answer's "statutLivraison" into the card's order and
// runs the card's change action (even when the block is gone by then).
class LivraisonControls : public QFrame {
    Q_OBJECT
public:
    using Changed = std::function<void()>;
    LivraisonControls(std::shared_ptr<QJsonObject> order, Changed changed, QWidget* parent = nullptr);

    QString _statut() const;
    std::optional<QString> _livreurToken() const;
    std::optional<QString> _suiviToken() const;
    QCoro::Task<> _preparer();
    QCoro::Task<> _enRoute();
    // `livreur`: the courier sheet's details ("nom", "tel", "photo", "plaque", "moto").
    QCoro::Task<> _set(QString statut, QVariantMap livreur = {}, std::optional<int> tempsPreparationMin = {});
    // "livreur": the courier's link; any other kind: the customer's.
    void _partager(const QString& kind);
    bool isBusy() const { return m_busy; }
    // How many steps the progress line shows done.
    int doneSteps() const;

private:
    void render();

    std::shared_ptr<QJsonObject> m_order;
    Changed m_changed;
    bool m_busy = false;
    DeliveryProgress* m_progress;
    QLabel* m_titre;
    ToneButton* m_preparer;
    ToneButton* m_enRoute;
    ToneButton* m_livree;
    ToneButton* m_suivi;
    ToneButton* m_lienLivreur;
    QProgressBar* m_busyBar;
};

// The courier's details, all optional; closes with them, with an empty map
// ("Passer (sans infos)"), or with nothing when dismissed.
class LivreurSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit LivreurSheet(QWidget* parent = nullptr);

    QCoro::Task<> _addPhoto();
    std::optional<QString> photo() const { return m_photo; }
    // The uploaded photo has been read back and fills the circle.
    bool showsPhoto() const { return !m_photoImage.isNull(); }
    bool isUploading() const { return m_uploading; }
    // The four texts trimmed (none when empty) and the photo's address.
    QVariantMap details() const;

private:
    void renderPhoto();
    void showPhoto(const QString& address);

    QToolButton* m_photoButton;
    QLineEdit* m_nom;
    QLineEdit* m_tel;
    QLineEdit* m_moto;
    QLineEdit* m_plaque;
    std::optional<QString> m_photo;
    QImage m_photoImage;
    bool m_uploading = false;
    bool m_hasCamera = true;
    std::unique_ptr<ImageUploadService> m_upload;
};

namespace menu_commandes_screen {
// What stands before the first "/api/" of the backend address (at position 1
// or more), else the whole address: the public site's origin.
QString _publicOrigin();
QString publicOrigin(const QString& baseUrl);
} // namespace menu_commandes_screen
