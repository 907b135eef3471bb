#pragma once

#include "ui/documents/document.h"
#include "ui/documents/document_export.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

class QWidget;

// The rental contract and the invoice of one reservation record, as A4
// documents set in the bundled Noto Sans. Building one reads the record's
// keys strictly: a key holding another kind of value than expected (a
// "client" that is not an object, an amount that is not a number) fails it
// with FormatError; a missing font file fails it with DocumentException.
// Content taller than the page continues on a second page.
class ReservationPdfGenerator {
public:
    static Document contrat(const QJsonObject& resa, const QString& ownerName,
                            const std::optional<QByteArray>& signatureBytes = std::nullopt);
    static Document facture(const QJsonObject& resa);

    // The same documents as PDF bytes.
    static QCoro::Task<QByteArray> generateContrat(QJsonObject resa, QString ownerName,
                                                   std::optional<QByteArray> signatureBytes = std::nullopt);
    static QCoro::Task<QByteArray> generateFacture(QJsonObject resa);

    // Opens the export sheet of one document over the current page and
    // returns at once: the document is made by `generator` while the sheet
    // shows, then offered to save, print or send as a WhatsApp text (the facts
    // of `resa`). `context` is the page it is opened from.
    static void showExportSheet(QWidget* context, DocumentExport::Generator generator, const QString& title,
                                const QString& fileName, const QJsonObject& resa);
};

namespace reservation_pdf_generator {

// "dd MMM yyyy · HH:mm" and "dd MMM yyyy" in French, in local time; "—" for
// an empty text or one that is not an ISO-8601 date.
QString _fmtDatetime(const QString& iso);
QString _fmtDateShort(const QString& iso);

// "<prefix>_<reference in lower case>.pdf", "resa" standing in for a missing
// reference ("contrat", "facture", "contrat_signe", "devis"); fingerprinted
// when a sign had to be replaced or dropped (readableFileName).
QString fileName(const QString& prefix, const QJsonObject& resa);

} // namespace reservation_pdf_generator
