#include "features/reservations/reservation_export.h"

#include "core/format/money_formatter.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/reservation_record.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"

#include <algorithm>

namespace reservation_export {

QString whatsAppMessage(const QJsonObject& resa, const QString& title) {
    using namespace reservation_record;
    const MoneyFormatter money = moneyFormatter(QStringLiteral("FCFA"));
    const double total = amount(resa, QStringLiteral("montantTotal"));
    const double solde = std::max(0.0, total - amount(resa, QStringLiteral("acompteVerse")));
    const QStringList lines{
        QStringLiteral("Bonjour ") + text(client(resa), QStringLiteral("nom"), QString()) + QLatin1Char(','),
        QStringLiteral("Veuillez trouver ci-joint votre ") + title.toLower() +
            QStringLiteral(" Tavik Event."),
        QString(),
        QStringLiteral("Référence : ") + text(resa, QStringLiteral("reference")),
        QStringLiteral("Événement : ") + text(resa, QStringLiteral("nomEvenement")),
        QStringLiteral("Date : ") +
            reservation_pdf_generator::_fmtDateShort(text(resa, QStringLiteral("dateDebut"), QString())),
        QStringLiteral("Montant total : ") + money.format(total),
        QStringLiteral("Solde restant : ") + money.format(solde),
        QString(),
        QStringLiteral("Pour toute question, n'hésitez pas à nous contacter."),
    };
    return lines.join(QLatin1Char('\n'));
}

bool sendWhatsApp(const QJsonObject& resa, const QString& title) {
    return platform::urlLauncher().openBuiltUrl(whatsAppUrl(whatsAppMessage(resa, title)));
}

} // namespace reservation_export
