#pragma once

#include "features/documents/document_data.h"
#include "ui/documents/document.h"

#include <QByteArray>
#include <QCoroTask>

class QWidget;

// The receipt or discharge as an A4 document in the bundled Noto Sans: the
// header band, the number and date, the body text, the person's details, the
// identity photos, the place and date, both signature blocks and, for a
// registered document, the verification box with the QR code of its address;
// the footer at the bottom of the page. A body too long for the page
// continues on the next. A missing font file fails it with DocumentException.
class TavikDocumentPdf {
public:
    static Document document(const DocumentData& data);
    static QCoro::Task<QByteArray> generate(DocumentData data);

    // The text above the rule: the given text, or the kind's own wording.
    static QString bodyText(const DocumentData& data);
    // "Reçu" / "Décharge" in lower case, "_", the number, ".pdf" (kept to safe characters).
    static QString fileName(const DocumentData& data);

    // Opens the export sheet over the current page and returns at once: the
    // PDF is made while it shows, then saved or printed. A document the
    // backend did not register says so in the sheet.
    static void showExportSheet(QWidget* context, const DocumentData& data);

    static inline const QString kNonEnregistre =
        QStringLiteral("Document non enregistré auprès du serveur : il n'a ni code ni QR de vérification.");
};
