#pragma once

#include "features/documents/document_data.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPushButton>
#include <QWidget>
#include <optional>

class BusyButton;
class Form;
class PageScaffold;
class QLineEdit;
class QPlainTextEdit;
class SignaturePad;
class Submitter;

// A photo box of the identity document: the add-photo pictogram over its word
// while empty, else the photo covering the box with a pencil badge.
class _PhotoBox : public QPushButton {
    Q_OBJECT
public:
    _PhotoBox(const QString& word, const QString& objectName, QWidget* parent = nullptr);

    const std::optional<QByteArray>& photo() const { return m_bytes; }
    void setPhoto(const QByteArray& bytes);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_word;
    std::optional<QByteArray> m_bytes;
    QImage m_image;
};

// A receipt or a discharge written on the spot, registered with the backend
// and offered as a PDF. Nothing of it is kept on the device.
//
// Object names for tests: "nom", "telephone", "numeroPiece", the photo boxes
// "recto" and "verso", "montant", the payment chips "mode", "objet", the
// template chips "modele", "texte", the date button "date", "lieu",
// "responsable", the pads "signatureClient" and "signatureOrganisation" with
// "effacerClient" and "effacerOrganisation", "generer" and the app bar's
// "genererAction"; a required field's message "<name>Erreur".
class DocumentFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit DocumentFormScreen(DocType type, QWidget* parent = nullptr);

    DocType type() const { return m_type; }
    QDateTime date() const { return m_date; }
    std::optional<QString> modePaiement() const { return m_mode; }
    std::optional<int> modele() const { return m_modele; }
    bool isBusy() const;

    // The number of the document generated now.
    QString _numero() const;
    QCoro::Task<bool> _generer();
    void _appliquerModele(int index);
    QCoro::Task<> _pickPiece(bool front);
    QCoro::Task<> _pickDate();
    void setDate(const QDateTime& date);

private:
    void chooseMode(const QString& mode);
    QCoro::Task<> generate(DocumentData data, document_model::Registration registration);

    DocType m_type;
    PageScaffold* m_page;
    Form* m_form;
    QLineEdit* m_nom;
    QLineEdit* m_telephone;
    QLineEdit* m_numeroPiece;
    QLineEdit* m_montant;
    QPlainTextEdit* m_objet;
    QPlainTextEdit* m_texte = nullptr;
    QLineEdit* m_lieu;
    QLineEdit* m_responsable;
    QPushButton* m_dateButton;
    _PhotoBox* m_recto;
    _PhotoBox* m_verso;
    SignaturePad* m_signatureClient;
    SignaturePad* m_signatureOrganisation;
    BusyButton* m_generate;
    BusyButton* m_generateAction;
    Submitter* m_submit;
    QList<QPushButton*> m_modeChips;
    QList<QPushButton*> m_modeleChips;
    QDateTime m_date;
    std::optional<QString> m_mode;
    std::optional<int> m_modele;
};
