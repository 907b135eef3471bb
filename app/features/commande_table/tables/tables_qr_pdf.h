#pragma once

#include "ui/documents/document.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The A4 sheet of every table's QR code: a header on each page, then one
// block per table, three across, flowing onto further pages.
namespace tables_qr_pdf {

// The line under the sheet's heading: "<space> · Tavik Event", the space's
// name isolated.
QString placeLine(const QString& espaceNom);
Document build(const QList<QJsonObject>& tables, const QString& espaceNom);

} // namespace tables_qr_pdf
