/*
 * Tries the WhatsApp link first; when the launcher reports failure, hands the text to the share
 * service, tells the user in an Info snack and returns false.
 */
#include "ui/widgets/whatsapp_share.h"

#include "platform/platform.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"
#include "ui/widgets/snack_bar.h"

using namespace Qt::StringLiterals;

bool sendByWhatsApp(const QString& text, const QString& copied, const QString& phone) {
    if (platform::urlLauncher().openBuiltUrl(whatsAppUrl(text, phone)))
        return true;
    platform::share().shareText(text);
    showSnackBar(
        u"WhatsApp non disponible sur cet appareil : %1 est copié dans le presse-papiers"_s.arg(copied),
        SnackKind::Info);
    return false;
}
