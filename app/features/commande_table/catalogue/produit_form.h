#pragma once

#include "features/commande_table/catalogue/menu_produit.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class BusyButton;
class CaptionedField;
class ImageUploadService;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;
class RemotePictures;
class ToggleSwitch;

namespace menu_catalogue {

// The form of one menu product, in a bottom sheet: photos, name, description,
// category, price, availability, sale or rental terms and option groups. The
// save action stores the payload; the form closes itself once it succeeds and
// otherwise stays open with what was typed.
class _ProduitForm : public SheetScaffold {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<>(QJsonObject payload)>;

    _ProduitForm(std::optional<QJsonObject> produit, Save onSave, QWidget* parent = nullptr);
    ~_ProduitForm() override;

    // Asks for the source, then picks and uploads one photo (up to 2).
    QCoro::Task<> _ajouterPhoto();
    // Builds the payload, runs the save action and closes the sheet.
    QCoro::Task<> _save();
    // The option groups in their stored form.
    QJsonArray _optionsPayload() const;

    const QStringList& images() const { return _images; }
    const QString& categorie() const { return _cat; }
    const QString& typeArticle() const { return _typeArticle; }
    bool isUploading() const { return m_uploading; }
    bool isSaving() const { return m_saving; }
    const EditedGroups& options() const { return _options; }

private:
    // The payload the save action receives; throws FormatError for a price too
    // long to be read.
    QJsonObject payload() const;
    bool canSave() const;
    // Shows each refusal under its field (amounts, option groups and choices);
    // true when every field reads.
    bool fieldsRead();
    void refresh();
    void renderPhotos();
    void chooseCategorie(const QString& key);
    void chooseType(const QString& type);
    QWidget* _optionsEditor();
    QWidget* _groupCard(const std::shared_ptr<EditedGroup>& group);
    void addGroupCard(const std::shared_ptr<EditedGroup>& group);

    std::optional<QJsonObject> m_produit;
    Save m_onSave;
    std::shared_ptr<ImageUploadService> m_upload;
    bool m_hasCamera = false;
    std::shared_ptr<RemotePictures> m_pictures;

    QLineEdit* _nomCtrl;
    QPlainTextEdit* _descCtrl;
    QLineEdit* _prixCtrl;
    CaptionedField* m_prixField;
    QLineEdit* _cautionCtrl;
    CaptionedField* m_cautionField;
    QLineEdit* _stockCtrl;
    CaptionedField* m_stockField = nullptr;
    QString _cat;
    bool _dispo = true;
    QStringList _images;
    QString _typeArticle;
    EditedGroups _options;
    bool m_uploading = false;
    bool m_saving = false;

    QHBoxLayout* m_photoRow;
    QList<QPushButton*> m_chips;
    ToggleSwitch* m_dispoSwitch;
    QPushButton* m_vente;
    QPushButton* m_location;
    QWidget* m_rental;
    QVBoxLayout* m_groupCards = nullptr;
    BusyButton* m_saveButton;
};

} // namespace menu_catalogue
