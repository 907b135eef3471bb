#pragma once

#include <QWidget>
#include <functional>

class Navigator;
class QLabel;

namespace app_root {

// Prepares the process and builds the application's root: installs the
// session-expired handler, starts loading the till sessions, starts push
// messaging and replays the offline queue (none of them waited for), then
// returns the root with the splash screen as its first page.
QWidget* start();

// Run when a renewal is refused: the till sessions are emptied and the sign-in
// page becomes the only page (when the navigator exists).
void installSessionExpiredHandler();

// The layer laid over every page (the till's floating bubble); none until set.
using LayerFactory = std::function<QWidget*()>;
void setFloatingLayerFactory(LayerFactory factory);

} // namespace app_root

// The frame around every page: the impersonation banner and the offline banner
// above it while they apply, the page alone otherwise.
class ImpersonationWrap : public QWidget {
    Q_OBJECT
public:
    explicit ImpersonationWrap(QWidget* child, QWidget* parent = nullptr);

    QWidget* impersonationBanner() const { return m_impersonation; }
    QWidget* offlineBanner() const { return m_offline; }

private:
    void refresh();
    void quitImpersonation();

    QWidget* m_band;
    QWidget* m_impersonation;
    QLabel* m_impersonationText;
    QWidget* m_offline;
    bool m_isOffline = false;
};

// The application's root: the navigator (first page: the splash screen) with
// the floating layer above it, inside the banners' frame, in the chosen theme.
class TavikEventApp : public QWidget {
    Q_OBJECT
public:
    explicit TavikEventApp(QWidget* parent = nullptr);

    Navigator* navigator() const { return m_navigator; }
    ImpersonationWrap* wrap() const { return m_wrap; }

private:
    Navigator* m_navigator;
    ImpersonationWrap* m_wrap;
};
