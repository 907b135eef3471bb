#pragma once

#include "core/device_data/stored_lists.h"
#include "core/providers/provider_container.h"

#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

class Navigator;
class QLabel;

namespace app_root {

// Prepares the process and builds the application's root: installs the
// session-expired handler and starts push messaging, then returns the root
// with the splash screen as its first page. Once the root's first frame is on
// screen, the till sessions are loaded and the offline queue is replayed
// (neither waited for).
QWidget* start();

// Run when a renewal is refused: the till sessions are emptied and the sign-in
// page becomes the only page (when the navigator exists). Also installs what
// follows a switch of "Voir comme": the session's values are forgotten.
void installSessionExpiredHandler();

// The toolkit's own dialogs (save, print, colour, message boxes) in French,
// from Qt's translations when they are installed.
void installToolkitTranslations();

// Every list kept on the device, with the reader of its entries: checked when
// the root's first frame is on screen, before any screen reads them.
QList<stored_lists::Kind> storedLists();

} // namespace app_root

// The frame around every page: the impersonation banner and the offline banner
// above it while they apply, the page alone otherwise.
class ImpersonationWrap : public QWidget {
    Q_OBJECT
public:
    explicit ImpersonationWrap(QWidget* child, QWidget* parent = nullptr);

    // Starts following the network state (the offline banner); until then the
    // device counts as online.
    void followConnectivity();

    QWidget* impersonationBanner() const { return m_impersonation; }
    QWidget* offlineBanner() const { return m_offline; }

    // The banner's text while viewing as the user `name`.
    static QString bannerText(const QString& name);

private:
    void refresh();
    void quitImpersonation();

    QWidget* m_band;
    QWidget* m_impersonation;
    QLabel* m_impersonationText;
    QWidget* m_offline;
    Binding<bool> m_isOffline; // online until followConnectivity()
};

// The application's root: the navigator (first page: the splash screen) with
// the floating layer above it, inside the banners' frame, in the chosen theme.
// What the first frame does not show (the stored theme, the network state, the
// fonts beyond the text faces) is set up once that frame is on screen; first of
// all, the device store is opened and its lists checked, and what could not be
// read is told in a snack bar.
class TavikEventApp : public QWidget {
    Q_OBJECT
public:
    explicit TavikEventApp(QWidget* parent = nullptr);

    Navigator* navigator() const { return m_navigator; }
    ImpersonationWrap* wrap() const { return m_wrap; }

    // Runs `work` just after the first frame is on screen (at once if it already is).
    void afterFirstFrame(std::function<void()> work);
    // Puts the floating layer (floating_layer::setFactory) above the
    // pages, once a factory is set; done when the root is made if one is.
    void addFloatingLayer();

    static constexpr std::chrono::milliseconds kDeviceDataMessageDuration{12000};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void firstFrameShown();
    void showDeviceDataLoss();

    Navigator* m_navigator;
    ImpersonationWrap* m_wrap;
    std::vector<std::function<void()>> m_afterFirstFrame;
    bool m_firstFrameShown = false;
    bool m_floatingLayerAdded = false;
};
