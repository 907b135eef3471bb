#pragma once

#include "ui/documents/document_export.h"

#include <QFrame>
#include <QJsonObject>
#include <QString>

class ActionTile;
class QLabel;
class QStackedWidget;

// The bottom sheet that makes one document once and offers it: saved where
// the user chooses, printed through the print dialog, and for a reservation
// document its key facts sent as a WhatsApp text. Opened by
// ReservationPdfGenerator::showExportSheet and BadgePdfGenerator::showExportSheet.
//
// Object names for tests: "generation" (busy), "echec" (failed, with the
// label "erreur"), "actions" (ready) holding the tiles "partager",
// "imprimer", "whatsapp" (when offered) and the label "note" (when given).
class _ResaExportSheet : public QFrame {
    Q_OBJECT
public:
    // What differs between the documents offered; the defaults are a reservation document's.
    struct Texts {
        QString shareSubtitle = QStringLiteral("Email, Drive, Telegram…");
        QString printLabel = QStringLiteral("Imprimer / Aperçu PDF");
        QString printSubtitle = QStringLiteral("Imprimante locale ou PDF");
        // Offers the reservation's facts as a WhatsApp text.
        bool whatsApp = true;
        // Shown under the tiles when not empty.
        QString note;
        QString printJob = QStringLiteral("Document");
    };

    _ResaExportSheet(DocumentExport::Generator generator, const QString& title, const QString& fileName,
                     const QJsonObject& resa, QWidget* parent = nullptr);
    _ResaExportSheet(DocumentExport::Generator generator, const QString& title, const QString& fileName,
                     const QJsonObject& resa, const Texts& texts, QWidget* parent = nullptr);

    // Shows the sheet above the current page and returns at once; nothing
    // (the sheet dropped) when no navigator runs.
    static void open(_ResaExportSheet* sheet);

    DocumentExport* document() const { return m_export; }
    QString title() const { return m_titleText; }

    // Each closes the sheet first, then sends the document out.
    void _share();
    void _print();
    void _whatsApp();

private:
    // Closes this sheet's route; the sheet itself goes once the event loop runs.
    void closeSheet();

    DocumentExport* m_export;
    QString m_titleText;
    QJsonObject m_resa;
    Texts m_texts;
    QStackedWidget* m_states;
    QLabel* m_error;
};
