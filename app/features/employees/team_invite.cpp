/*
 * Turns an invitation into a WhatsApp message and sends it, and builds the records and texts shown
 * around it. _envoyerWhatsApp takes its text from message and its number from _waNumber, then
 * falls back to sharing the text when no link opens. Nothing is kept between calls, but the two
 * converters at the end read the clock, so their times differ from call to call.
 */
#include "features/employees/team_invite.h"

#include "core/format/bidi_text.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"

#include <QDateTime>
#include <QStringList>

namespace team_invite {

std::optional<QString> _waNumber(const std::optional<QString>& telephone) {
    if (!telephone)
        return std::nullopt;
    QString digits;
    for (const QChar c : *telephone) {
        // Compared with '0' to '9' because QChar::isDigit would also accept the digits of other
        // scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.isEmpty())
        return std::nullopt;
    if (digits.startsWith(QLatin1String("00")))
        digits.remove(0, 2);
    // Runs after the "00" is gone, so that prefix does not count towards the length: "00 33
    // 612345678" is now "33612345678", eleven digits, and stays as it is. "07 00 00 00 00" has ten
    // and becomes "2250700000000".
    if (digits.startsWith(QLatin1String("225")) || digits.size() > 10)
        return digits;
    return QStringLiteral("225") + digits;
}

QString renvoyee(const Invitation& invitation) {
    return QStringLiteral("Message renvoyé à ") + isolated(invitation.nom);
}

QString titreRole(const EquipeMembre& membre) {
    return QStringLiteral("Modifier le rôle de ") + isolated(membre.nom);
}

QString titreRetrait(const QString& nom) {
    return QStringLiteral("Retirer ") + isolated(nom) + QStringLiteral(" ?");
}

QString message(const Invitation& invitation) {
    const QString label = employee_role::label(invitation.role);
    return QStringList{
        QStringLiteral("Bonjour ") + isolated(invitation.nom) + QLatin1Char(','),
        QString(),
        QStringLiteral("Vous êtes invité(e) comme *") + label + QStringLiteral("* sur *Tavik Event*."),
        QString(),
        QStringLiteral("📱 Téléchargez l'app, ouvrez « Rejoindre une équipe » et entrez le code :"),
        QLatin1Char('*') + invitation.code + QLatin1Char('*'),
        QString(),
        QStringLiteral("_Tavik Event_")}
        .join(QLatin1Char('\n'));
}

Sent _envoyerWhatsApp(const Invitation& invitation) {
    const QString text = message(invitation);
    // Has to come before shareText: copying the code after it would replace the message the
    // fallback leaves on the clipboard.
    platform::clipboard().setText(invitation.code);
    // A missing number does not stop the sending: the link is still tried, and openBuiltUrl alone
    // decides between the two results.
    const QUrl link = whatsAppUrl(text, _waNumber(invitation.telephone).value_or(QString()));
    if (platform::urlLauncher().openBuiltUrl(link))
        return Sent::whatsApp;
    platform::share().shareText(text);
    return Sent::clipboard;
}

Employee _toEmployee(const EquipeMembre& membre) {
    Employee employee;
    employee.id = membre.id;
    employee.nom = membre.nom;
    employee.role = membre.role;
    employee.email = QString();
    employee.actif = membre.actif;
    // The time of this call, not the day the member joined.
    employee.createdAt = QDateTime::currentDateTime();
    employee.invitationCode = membre.code;
    return employee;
}

Invitation _toInvitation(const EquipeMembre& membre) {
    Invitation invitation;
    invitation.code = membre.code;
    invitation.nom = membre.nom;
    invitation.role = membre.role;
    invitation.telephone = membre.telephone;
    invitation.createdAt = QDateTime::currentDateTime();
    // Thirty days (2,592,000 seconds) from this call, not a date read from the member, so
    // converting the same member again later moves it.
    invitation.expiresAt = invitation.createdAt.addSecs(30 * 24 * 3600);
    invitation.used = false;
    return invitation;
}

} // namespace team_invite
