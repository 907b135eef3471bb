#pragma once

#include <QString>
#include <functional>

class AppBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The frame of a screen that lays its own body out: the window title, a
// column without margins or spacing, and the app bar with the title at its
// top. The screen adds its actions to bar() and its body to column().
//
//   const ScreenFrame frame(this, u"Bilan"_s);
//   frame.addRefresh([this] { refresh(); });
//   frame.column()->addWidget(body, 1);
class ScreenFrame {
public:
    enum class RefreshKey { None, F5 };

    ScreenFrame(QWidget* screen, const QString& title);

    QVBoxLayout* column() const { return m_column; }
    AppBar* bar() const { return m_bar; }

    // The bar's "Actualiser" icon ("actualiser"), which runs `refresh`; with
    // F5, the key runs it too (a desktop has no pull-to-refresh).
    QToolButton* addRefresh(const std::function<void()>& refresh, RefreshKey key = RefreshKey::None) const;
    // The same in the bar of a screen laid out otherwise (a PageScaffold's).
    static QToolButton* addRefresh(AppBar* bar, QWidget* screen, const std::function<void()>& refresh,
                                   RefreshKey key = RefreshKey::None);

private:
    QWidget* m_screen;
    QVBoxLayout* m_column;
    AppBar* m_bar;
};
