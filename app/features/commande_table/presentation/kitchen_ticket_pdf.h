#pragma once

#include "ui/documents/document.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The 80 mm kitchen ticket of one order: what to cook, for whom and how it
// leaves the kitchen, without prices, set in the bundled Liberation Sans (the
// metric twin of Helvetica). One drawing serves the PDF and the print dialog.

// The ticket printed at `printedAt` (local time, shown as "dd/MM HH:mm").
Document kitchenTicketDocument(const QJsonObject& order, const QString& nom, const QDateTime& printedAt);

// The ticket's PDF bytes, printed now (the application's clock).
QCoro::Task<QByteArray> buildKitchenTicket(QJsonObject order, QString nom);

namespace kitchen_ticket {
// "LIVRAISON", "À EMPORTER", "TABLE <numero>" or "SUR PLACE".
QString modeLine(const QJsonObject& order);
} // namespace kitchen_ticket
