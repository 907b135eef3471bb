/*
 * Opens URLs through QDesktopServices and passes back its answer.
 */
#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>

bool DesktopUrlLauncher::launch(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
