/*
 * Lays a page out as an app bar above a scrolling column, and recomputes the column's side margins
 * whenever the page is resized. The scroll area sits either in the page's layout or inside an
 * AsyncStateView; the column is the same in both cases, so callers fill it alike.
 */
#include "ui/kit/page_scaffold.h"

#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/plain_text.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/responsive_body.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

int PageScaffold::Padding::sideFor(int width) const {
    // A zero content width hands the choice to responsiveHPad; Padding::fixed passes 1 to stay out
    // of this branch.
    if (contentWidth == 0)
        return static_cast<int>(responsiveHPad(width));
    // With narrowForm, a page 1000 wide gets (1000 - 440) / 2 = 280 on each side, while one
    // exactly 720 wide still gets 24.
    return width > wideFrom ? (width - contentWidth) / 2 : side;
}

// Members are initialised in declaration order, so m_scroll must stay declared before m_body, and
// m_body before m_column, which are built on one another.
PageScaffold::PageScaffold(QWidget* page, const QString& title, Options options)
    : QObject(page), m_page(page), m_padding(options.padding), m_appBar(new AppBar(title, page)),
      m_scroll(new QScrollArea), m_body(new QWidget(m_scroll)), m_column(new QVBoxLayout(m_body)) {
    page->setWindowTitle(title);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_body);
    m_column->setSpacing(options.spacing);
    if (options.states) {
        m_states = new AsyncStateView(m_scroll, page);
        layout->addWidget(m_states, 1);
    } else {
        m_scroll->setParent(page);
        layout->addWidget(m_scroll, 1);
    }
    page->installEventFilter(this);
    // The filter sees only later resizes, so the first margins are set here.
    pad();
}

bool PageScaffold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_page && event->type() == QEvent::Resize)
        pad();
    return false;
}

void PageScaffold::pad() {
    const int side = m_padding.sideFor(m_page->width());
    m_column->setContentsMargins(side, m_padding.top, side, m_padding.bottom);
}

void PageScaffold::addSection(const QString& title) {
    m_column->addSpacing(8);
    m_column->addWidget(textLabel(title, TextStyle::SectionTitle, m_body));
}

void PageScaffold::addRow(QWidget* first, QWidget* second) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(first, 1, Qt::AlignTop);
    row->addWidget(second, 1, Qt::AlignTop);
    m_column->addLayout(row);
}

BusyButton* PageScaffold::addBusyAction(const QString& text, const QString& objectName) {
    auto* action = new BusyButton(text);
    action->setObjectName(objectName);
    action->setProperty("variant", QStringLiteral("text"));
    action->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_appBar->addAction(action);
    return action;
}
