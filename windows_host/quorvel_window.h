#pragma once

#include "app_library.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QAbstractNativeEventFilter;

// The program's one top-level window. It gets the application's root from the
// library, keeps it filling the window, and stays hidden until the root has
// painted once, so the first thing on screen is the application itself.
class QuorvelWindow : public QWidget {
    Q_OBJECT

public:
    explicit QuorvelWindow(AppProject project);
    ~QuorvelWindow() override;

    // Titles and places the window (origin and size in logical pixels, made to
    // fit the screen's available area) while it is hidden, then builds the root. False, with errorText(),
    // when the library or its root cannot be made; the window is then never shown.
    bool open(const QString& title, const QPoint& origin, const QSize& size);
    // `wanted` moved and shrunk as little as needed to lie within `available`.
    static QRect fitted(const QRect& wanted, const QRect& available);
    QString errorText() const { return m_library.errorText(); }
    QWidget* root() const { return m_root; }

    // When set, closing the window ends the event loop.
    void setQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }

signals:
    // Once, when the shown window has painted the root for the first time.
    void firstFrameShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool paintsInRoot(QObject* watched) const;
    void closeEvent(QCloseEvent* event) override;

private:
    void drawFirstFrame();

    AppProject m_project;
    AppLibrary m_library;
    QPointer<QWidget> m_root;
    bool m_quitWhenClosed = false;
    bool m_revealQueued = false;
    bool m_shownFrameSeen = false;
    std::unique_ptr<QAbstractNativeEventFilter> m_nativeFilter;
};
