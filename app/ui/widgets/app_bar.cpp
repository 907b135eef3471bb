/*
 * Lays out the page's top bar and decides when its leading button shows and what it does. Until
 * setLeading() is called, the button's visibility is recomputed from the Navigator on each show
 * and each stack change. After that call the page owns the button and the navigator no longer
 * affects whether it shows.
 */
#include "ui/widgets/app_bar.h"

#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {
constexpr char32_t kArrowBack = 0xe5c4;
}

AppBar::AppBar(const QString& title, QWidget* parent)
    : QFrame(parent), m_leading(new QToolButton(this)), m_title(plainLabel(title, this)),
      m_actions(new QHBoxLayout) {
    setProperty("appBar", true);
    setFixedHeight(56);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    m_leading->setAutoRaise(true);
    m_leading->setFixedSize(40, 40);
    m_leading->setFont(materialIconFont(24));
    m_leading->setText(materialIcon(kArrowBack));
    m_leading->setAccessibleName(QStringLiteral("Retour"));
    // Hidden until the first show event or setLeading(), since the constructor does not consult
    // the navigator.
    m_leading->hide();
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_actions->setSpacing(4);
    layout->addWidget(m_leading);
    layout->addSpacing(8);
    layout->addWidget(m_title, 1);
    layout->addLayout(m_actions);
    // The action is looked up at click time, so setLeading() needs no reconnection. An empty
    // action falls back to popping the page.
    connect(m_leading, &QToolButton::clicked, this, [this] {
        if (m_leadingAction)
            m_leadingAction();
        else if (Navigator* nav = Navigator::instance())
            nav->pop();
    });
}

QString AppBar::title() const {
    return m_title->text();
}
void AppBar::setTitle(const QString& title) {
    m_title->setText(title);
}

void AppBar::setLeading(char32_t icon, std::function<void()> action) {
    // Set for good: from here on updateBackArrow() returns early and cannot hide the custom
    // button.
    m_customLeading = true;
    m_leadingAction = std::move(action);
    m_leading->setText(materialIcon(icon));
    m_leading->show();
}

void AppBar::addAction(QWidget* action) {
    m_actions->addWidget(action);
}

void AppBar::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    updateBackArrow();
    // A replace shows the new page before the old one leaves the stack: follow
    // the stack, so a page left alone shows no way back.
    if (Navigator* nav = Navigator::instance(); nav && !m_followsNavigator) {
        // Shows can repeat, so the flag keeps the connection single. Without a navigator it stays
        // false and the next show tries again.
        m_followsNavigator = true;
        connect(nav, &Navigator::stackChanged, this, &AppBar::updateBackArrow);
    }
}

void AppBar::updateBackArrow() {
    if (m_customLeading)
        return;
    Navigator* nav = Navigator::instance();
    // A sheet or a dialog over the page is no way back.
    m_leading->setVisible(nav && nav->hasPageBelow());
}
