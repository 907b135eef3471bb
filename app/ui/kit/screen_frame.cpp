/*
 * Gives a screen a column with the app bar as its first row, so what is added later lies below.
 * Both addRefresh forms end in the static one, which ties button and key to one callback.
 */
#include "ui/kit/screen_frame.h"

#include "ui/kit/inputs.h"
#include "ui/widgets/app_bar.h"

#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr char32_t kRefresh = 0xe5d5;
} // namespace

// The layout and the bar belong to `screen`, so the frame itself can be a short-lived local.
ScreenFrame::ScreenFrame(QWidget* screen, const QString& title)
    : m_screen(screen), m_column(new QVBoxLayout(screen)), m_bar(new AppBar(title, screen)) {
    screen->setWindowTitle(title);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_bar);
}

QToolButton* ScreenFrame::addRefresh(const std::function<void()>& refresh, RefreshKey key) const {
    return addRefresh(m_bar, m_screen, refresh, key);
}

QToolButton* ScreenFrame::addRefresh(AppBar* bar, QWidget* screen, const std::function<void()>& refresh,
                                     RefreshKey key) {
    QToolButton* button = iconToolButton(kRefresh, u"Actualiser"_s, u"actualiser"_s, bar);
    // With `screen` as context, the callback no longer runs once the screen is destroyed.
    QObject::connect(button, &QToolButton::clicked, screen, refresh);
    bar->addAction(button);
    if (key == RefreshKey::F5)
        QObject::connect(new QShortcut(QKeySequence::Refresh, screen), &QShortcut::activated, screen,
                         refresh);
    return button;
}
