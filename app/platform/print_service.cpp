/*
 * Runs a document's drawing function against a print device: the preview dialog's printer on the
 * desktop, or a PDF writer in memory that records each job.
 */
#include "platform/print_service.h"

#include <QApplication>
#include <QBuffer>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

bool DialogPrintService::print(const QString& jobName, const QPageLayout& proposed, const Draw& draw) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageLayout(proposed);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Imprimer / Aperçu PDF"));
    // The preview and the printer get the same drawing; a failure ends the
    // preview and is handed to the caller once the dialog has gone.
    QString failure;
    // The dialog may ask for the drawing several times, for the preview and again for the paper,
    // so draw must be repeatable. Exceptions are caught here because they must not pass through
    // Qt's signal and event code.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        try {
            draw(*target);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            dialog.reject();
        }
    });
    const bool printed = dialog.exec() == QDialog::Accepted;
    if (!failure.isEmpty())
        throw PrintException(failure.toStdString());
    return printed;
}

bool RecordingPrintService::print(const QString& jobName, const QPageLayout& proposed, const Draw& draw) {
    // A set failure wins over cancel, and neither path runs draw or records a job.
    if (!failure.isEmpty())
        throw PrintException(failure.toStdString());
    if (cancel)
        return false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer's destructor completes the PDF, so this scope must close before the buffer is
        // read. If draw throws, no job is added.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(proposed);
        draw(writer);
    }
    jobs.append({jobName, proposed, buffer.data()});
    return true;
}
