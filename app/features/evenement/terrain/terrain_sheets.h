#pragma once

#include "features/evenement/terrain/field_records.h"
#include "platform/image_picker.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CodeScanner;
class QAbstractButton;
class QLabel;
class CaptionedField;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The camera's picture, cropped to cover the view, or the scanner's error in
// 60 % white when the camera cannot start.
class CameraPicture : public QWidget {
public:
    explicit CameraPicture(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    void setError(const std::optional<QString>& message);
    // The text shown in place of the camera, empty while it runs.
    QString errorText() const { return m_error.value_or(QString()); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_picture;
    std::optional<QString> m_error;
};

// The photo box of the incident sheet: a camera and "Ajouter une photo
// (optionnel)", or the picture with a small cross ("effacerPhoto").
class _PhotoArea : public QAbstractButton {
    Q_OBJECT
public:
    explicit _PhotoArea(QWidget* parent = nullptr);
    void setPhoto(const QImage& photo);
    void setBusy(bool busy);
    bool hasPhoto() const { return !m_photo.isNull(); }
    QToolButton* clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QImage m_photo;
    bool m_busy = false;
    QToolButton* m_clear;
    QWidget* m_ring;
};

// Reports a field incident. Object names: chips "type_<name>", "description",
// "photo", "equipement", "cout", "enregistrer".
class _IncidentSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit _IncidentSheet(std::function<void(IncidentItem)> onSave, QWidget* parent = nullptr);

    TypeIncident type() const { return m_type; }
    bool cameraBusy() const { return m_busy; }
    const std::optional<PickedImage>& photo() const { return m_photo; }

    QCoro::Task<> _pickPhoto();
    void _submit();

private:
    void select(TypeIncident type);
    void updateSave();

    std::function<void(IncidentItem)> m_onSave;
    TypeIncident m_type = TypeIncident::autre;
    bool m_busy = false;
    std::optional<PickedImage> m_photo;
    QList<QAbstractButton*> m_chips;
    QPlainTextEdit* m_description;
    _PhotoArea* m_photoArea;
    QLineEdit* m_equipement;
    QLineEdit* m_cout;
    QAbstractButton* m_save;
};

// Records an equipment exit. Object names: "equipement", "scanner",
// "quantite", "notes", "enregistrer".
class _SortieSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit _SortieSheet(std::function<void(SortieMateriel)> onSave, QWidget* parent = nullptr);

    QCoro::Task<> _scanEquipement();
    void _submit();

private:
    void updateSave();

    std::function<void(SortieMateriel)> m_onSave;
    QLineEdit* m_equipement;
    QLineEdit* m_quantite;
    CaptionedField* m_quantiteField;
    QLineEdit* m_notes;
    QAbstractButton* m_save;
};

// A small dialog that closes with the first code its camera reads, or with
// nothing from its close button ("fermer").
class _MiniScanDialog : public QFrame {
    Q_OBJECT
public:
    explicit _MiniScanDialog(QWidget* parent = nullptr);
    ~_MiniScanDialog() override;
    CameraPicture* view() const { return m_view; }
    // Shown as a dialog; the code read, or none.
    static QCoro::Task<std::optional<QString>> scan();

private:
    void _onDetect(const QStringList& codes);

    std::unique_ptr<CodeScanner> m_scanner;
    CameraPicture* m_view;
    bool m_taken = false;
};
