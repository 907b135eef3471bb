#pragma once

#include "ui/documents/document_export.h"

#include <QFrame>
#include <QJsonObject>
#include <QString>

class ActionTile;
class QLabel;
class QStackedWidget;

// The bottom sheet that makes one reservation document (a contract, an
// invoice, a quote) once and offers it: saved where the user chooses, printed
// through the print dialog, or its key facts sent as a WhatsApp text. Opened
// by ReservationPdfGenerator::showExportSheet.
//
// Object names for tests: "generation" (busy), "echec" (failed, with the
// label "erreur"), "actions" (ready) holding the tiles "partager",
// "imprimer" and "whatsapp".
class _ResaExportSheet : public QFrame {
    Q_OBJECT
public:
    _ResaExportSheet(DocumentExport::Generator generator, const QString& title, const QString& fileName,
                     const QJsonObject& resa, QWidget* parent = nullptr);

    DocumentExport* document() const { return m_export; }
    QString title() const { return m_titleText; }

    // Each closes the sheet first, then sends the document out.
    void _share();
    void _print();
    void _whatsApp();

private:
    void _show(DocumentExport::State state);
    // Closes this sheet's route; the sheet itself goes once the event loop runs.
    void closeSheet();

    DocumentExport* m_export;
    QString m_titleText;
    QJsonObject m_resa;
    QStackedWidget* m_states;
    QLabel* m_error;
};
