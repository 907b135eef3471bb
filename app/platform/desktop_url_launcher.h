#pragma once

#include "platform/url_launcher.h"

// Hands URLs to the desktop (QDesktopServices).
class DesktopUrlLauncher : public UrlLauncher {
protected:
    bool launch(const QUrl& url) override;
};
