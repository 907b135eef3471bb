#pragma once

#include "core/models/equipe_membre.h"
#include "core/models/invitation.h"

#include <QString>
#include <optional>

// Sending a team member's invitation code through WhatsApp, and the display
// records the team screen builds from the backend's members.
namespace team_invite {

// The digits for WhatsApp's link: non-digits removed, a leading "00" dropped
// once, "225" put in front unless the digits start with it or are more than
// ten; none when no digit is left.
std::optional<QString> _waNumber(const std::optional<QString>& telephone);

// The invitation's WhatsApp message (bold and italic in WhatsApp's marks).
QString message(const Invitation& invitation);
// The snack once the invitation went again, and the title of the sheet changing a member's role.
QString renvoyee(const Invitation& invitation);
QString titreRole(const EquipeMembre& membre);
// The title of the question asked before the member named `nom` is removed.
QString titreRetrait(const QString& nom);

enum class Sent { whatsApp, clipboard };
// Copies the code to the clipboard, then opens WhatsApp's click-to-chat link
// with the message. When nothing can open the link, the message goes to the
// clipboard instead (the caller shows it): Sent::clipboard.
Sent _envoyerWhatsApp(const Invitation& invitation);

// The rows of the team screen, made from a member on the spot and never stored.
Employee _toEmployee(const EquipeMembre& membre);
Invitation _toInvitation(const EquipeMembre& membre);

} // namespace team_invite
