#pragma once

#include "platform/image_picker.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <memory>

class DropDown;
class Form;
class PageScaffold;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class Submitter;

// "Nouvel espace de gestion": creates a space that stays inside the
// application (canal "app"), with up to five photos sent as data URLs. Closes
// with true once the backend has it; closed any other way, with no result.
class EspaceFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit EspaceFormScreen(QWidget* parent = nullptr);
    ~EspaceFormScreen() override;

    bool isBusy() const;
    QString errorText() const;
    const QList<PickedImage>& photos() const { return m_photos; }

    // The creation body from the form (throws FormatError for a number that cannot be read).
    QJsonObject body() const;

    QCoro::Task<bool> _submit();
    QCoro::Task<> _showPhotoSourceSheet();
    QCoro::Task<> _pickPhotos(ImageSource source);
    void _removePhoto(int index);

private:
    void _photoSection();

    PageScaffold* m_page;
    Form* m_form;
    Submitter* m_submit;
    QLineEdit* m_nom;
    DropDown* m_type;
    QLineEdit* m_commune;
    QLineEdit* m_quartier;
    QLineEdit* m_adresse;
    QLineEdit* m_capacite;
    QLineEdit* m_superficie;
    QLineEdit* m_caution;
    QLineEdit* m_acompte;
    QPlainTextEdit* m_description;
    QLabel* m_photosTitle;
    QWidget* m_strip;
    QHBoxLayout* m_stripRow;
    QList<PickedImage> m_photos;
    std::unique_ptr<ImagePicker> m_picker;
    bool m_picking = false;
};
