#include "quorvel_window.h"

#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#ifdef Q_OS_WIN
#include "win32_host.h"

namespace {

// Keeps the title bar in step with the system's light or dark setting.
class SystemThemeFilter : public QAbstractNativeEventFilter {
public:
    explicit SystemThemeFilter(HWND window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        const auto* msg = static_cast<const MSG*>(message);
        if (type == "windows_generic_MSG" && msg->hwnd == m_window &&
            msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
            win32::ApplySystemTheme(m_window);
        return false;
    }

private:
    HWND m_window;
};

} // namespace
#endif

QuorvelWindow::QuorvelWindow(AppProject project) : m_project(std::move(project)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QuorvelWindow::~QuorvelWindow() {
    if (m_nativeFilter)
        QCoreApplication::instance()->removeNativeEventFilter(m_nativeFilter.get());
    // The root's code lives in the library: it goes first.
    delete m_root;
}

QRect QuorvelWindow::fitted(const QRect& wanted, const QRect& available) {
    if (available.isEmpty())
        return wanted;
    QRect rect(wanted.topLeft(), wanted.size().boundedTo(available.size()));
    rect.moveLeft(std::clamp(rect.left(), available.left(), available.right() + 1 - rect.width()));
    rect.moveTop(std::clamp(rect.top(), available.top(), available.bottom() + 1 - rect.height()));
    return rect;
}

bool QuorvelWindow::open(const QString& title, const QPoint& wantedOrigin, const QSize& wantedSize) {
    setWindowTitle(title);
    // A small laptop's screen (1024 x 600, less the task bar) would leave the
    // window's right and bottom edges, and their buttons, out of reach.
    const QScreen* screen = QGuiApplication::screenAt(wantedOrigin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect placed =
        fitted(QRect(wantedOrigin, wantedSize), screen ? screen->availableGeometry() : QRect());
    setGeometry(placed);
#ifdef Q_OS_WIN
    // The native window exists from here on, still hidden.
    const auto handle = reinterpret_cast<HWND>(winId());
    win32::PlaceWindow(handle, {placed.x(), placed.y()}, {placed.width(), placed.height()});
    win32::ApplyProgramIcon(handle);
    win32::ApplySystemTheme(handle);
    m_nativeFilter = std::make_unique<SystemThemeFilter>(handle);
    QCoreApplication::instance()->installNativeEventFilter(m_nativeFilter.get());
#endif
    m_root = m_library.createRoot(m_project);
    if (!m_root)
        return false;
    layout()->addWidget(m_root);
    setFocusProxy(m_root);
    // Opaque children can cover the root entirely, and Qt then paints only
    // them: any paint inside the root counts as its frame.
    QCoreApplication::instance()->installEventFilter(this);
    QMetaObject::invokeMethod(this, &QuorvelWindow::drawFirstFrame, Qt::QueuedConnection);
    return true;
}

// A hidden window is never painted, so the root's first frame is drawn off
// screen; the window is shown once that frame exists. Every part of the root
// paints all of its area, but the pixels are never used: a one-pixel target
// keeps the frame from costing a full-size image to clear and fill.
void QuorvelWindow::drawFirstFrame() {
    if (!m_root || isVisible())
        return;
    ensurePolished();
    layout()->activate();
    QImage frame(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    m_root->render(&painter);
}

bool QuorvelWindow::paintsInRoot(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == m_root || m_root->isAncestorOf(widget));
}

bool QuorvelWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && m_root && paintsInRoot(watched)) {
        if (!isVisible() && !m_revealQueued) {
            m_revealQueued = true;
            QMetaObject::invokeMethod(this, &QWidget::show, Qt::QueuedConnection);
        } else if (isVisible() && !m_shownFrameSeen) {
            m_shownFrameSeen = true;
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &QuorvelWindow::firstFrameShown, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuorvelWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && m_quitWhenClosed)
        QCoreApplication::quit();
}
