#pragma once

#include <QJsonObject>
#include <QString>

// What the reservation documents' export sheet sends besides the file: the
// document's key facts as a WhatsApp text, the user picking the chat.
namespace reservation_export {

// "Bonjour <client>,", the document named by its title in lower case, then
// the reference, event, start date, total and remaining balance (never below 0).
QString whatsAppMessage(const QJsonObject& resa, const QString& title);

// Opens WhatsApp's click-to-chat link with that text. False when nothing can
// open it (the sheet then says "WhatsApp non disponible sur cet appareil").
bool sendWhatsApp(const QJsonObject& resa, const QString& title);

inline const QString kWhatsAppUnavailable = QStringLiteral("WhatsApp non disponible sur cet appareil");

} // namespace reservation_export
