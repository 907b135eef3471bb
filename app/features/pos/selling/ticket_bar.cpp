/*
 * Builds the bar's widgets once, then lets setTickets bring the tabs in line with the list of
 * orders it is given. Clicks change nothing here: they go out through the callbacks in m_actions,
 * and the bar shows their effect at the next setTickets. Orders are known by position alone, so a
 * tab's place in m_tabs, its place in the row and the index handed to the callbacks must stay
 * equal. The menu is a sheet awaited by a coroutine, which turns the name the sheet closes with
 * into a rename or close call.
 */
#include "features/pos/selling/ticket_bar.h"
#include "features/pos/pos_icons.h"

#include "features/pos/selling/selling_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kArrowDown = 0xe5c5;

// The colour is passed as a pointer to a theme member, not as a colour value. The row's text takes
// the same "menuRow" property as its button, so a style rule can match either.
QPushButton* menuRow(const QString& objectName, char32_t icon, const QString& text, bool danger,
                     QWidget* parent) {
    const pos_selling::IconRow row = pos_selling::iconRow(
        objectName, icon, 22, danger ? &AppColorsData::error : &AppColorsData::textPrimary, text,
        {12, 0, 12, 0}, 14, parent);
    row.button->setProperty("menuRow", danger ? u"danger"_s : u"plain"_s);
    row.button->setMinimumHeight(48);
    row.text->setProperty("menuRow", danger ? u"danger"_s : u"plain"_s);
    return row.button;
}

} // namespace

_TicketBar::_TicketBar(Actions actions, QWidget* parent) : QFrame(parent), m_actions(std::move(actions)) {
    setObjectName(u"_TicketBar"_s);
    setFixedHeight(46);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(8);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"ticketsScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip fills the viewport when the tabs are few, and scrolls once their minimum widths
    // exceed it.
    m_scroll->setWidgetResizable(true);
    auto* strip = new QWidget(m_scroll);
    strip->setObjectName(u"ticketsStrip"_s);
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(10, 6, 10, 6);
    m_row->setSpacing(8);
    // Takes the spare width, which keeps the tabs packed to the left; it must stay the last item
    // of the row.
    m_row->addStretch();
    m_scroll->setWidget(strip);
    layout->addWidget(m_scroll, 1);

    auto* add = new QToolButton(this);
    add->setObjectName(u"ajouterTicket"_s);
    add->setFixedSize(34, 32);
    add->setFont(materialIconFont(20));
    add->setText(materialIcon(pos_icons::add));
    add->setAccessibleName(u"Nouvelle commande"_s);
    add->setCursor(Qt::PointingHandCursor);
    // An action may be left empty: calling an empty std::function would throw, hence the test here
    // and before the other actions.
    connect(add, &QToolButton::clicked, this, [this] {
        if (m_actions.addTicket)
            m_actions.addTicket();
    });
    layout->addWidget(add);
}

void _TicketBar::setTickets(const QList<PosTicket>& tickets, int current) {
    // Tabs are kept and relabelled; only a change of count adds or removes one.
    while (m_tabs.size() < tickets.size()) {
        const int index = int(m_tabs.size());
        QPushButton* tab = new pos_selling::RowButton(m_scroll->widget());
        tab->setObjectName(u"ticketTab"_s);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setMinimumHeight(32);
        auto* line = new QHBoxLayout(tab);
        line->setContentsMargins(12, 0, 10, 0);
        // The button has no text of its own, so its minimum size has to come from the labels laid
        // out inside it.
        line->setSizeConstraint(QLayout::SetMinimumSize);
        line->setSpacing(6);
        QLabel* label = plainLabel({}, tab);
        label->setObjectName(u"label"_s);
        // Lets a click on the label reach the button beneath; the badge and the arrow need the
        // same.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(label);
        QLabel* badge = plainLabel({}, tab);
        badge->setObjectName(u"badge"_s);
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumWidth(18);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(badge);
        auto* arrow = new QLabel(tab);
        arrow->setObjectName(u"fleche"_s);
        arrow->setTextFormat(Qt::PlainText);
        arrow->setFont(materialIconFont(16));
        arrow->setText(materialIcon(kArrowDown));
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(arrow);
        // The index is fixed at creation, while m_current is read at click time. With m_current at
        // 1, tab 1 opens its menu and tab 2 calls switchTicket(2).
        connect(tab, &QPushButton::clicked, this, [this, index] {
            if (index == m_current)
                openMenu(index);
            else if (m_actions.switchTicket)
                m_actions.switchTicket(index);
        });
        // Goes in before the trailing stretch, at the same place as in m_tabs.
        m_row->insertWidget(index, tab);
        m_tabs.append(tab);
    }
    // Removing from the end keeps the captured indexes right: going from 3 orders to 2 deletes tab
    // 2, whichever order was closed, and the loop below relabels tabs 0 and 1.
    while (m_tabs.size() > tickets.size())
        delete m_tabs.takeLast();
    m_current = current;
    m_count = int(tickets.size());
    for (int i = 0; i < tickets.size(); ++i) {
        QPushButton* tab = m_tabs[i];
        const bool isCurrent = i == current;
        const int articles = tickets[i].panier.articles();
        tab->findChild<QLabel*>(u"label"_s)->setText(tickets[i].label);
        auto* badge = tab->findChild<QLabel*>(u"badge"_s);
        badge->setText(QString::number(articles));
        pos_selling::setShown(badge, articles > 0);
        pos_selling::setShown(tab->findChild<QLabel*>(u"fleche"_s), isCurrent);
        setStyleProperty(tab, "ticketTab", isCurrent ? u"current"_s : u"other"_s);
        for (QLabel* l : tab->findChildren<QLabel*>())
            setStyleProperty(l, "ticketTab", isCurrent ? u"current"_s : u"other"_s);
    }
    // An index outside the tabs, as with an empty list, scrolls nothing.
    if (current >= 0 && current < m_tabs.size())
        m_scroll->ensureWidgetVisible(m_tabs[current], 10, 0);
}

void _TicketBar::openMenu(int index) {
    auto* sheet = new SheetScaffold(QString());
    sheet->setObjectName(u"ticketMenu"_s);
    QPushButton* renommer = menuRow(u"renommer"_s, pos_icons::edit, u"Renommer"_s, false, sheet);
    sheet->column()->addWidget(renommer);
    connect(renommer, &QPushButton::clicked, sheet, [sheet] { sheet->close(u"renommer"_s); });
    if (m_count >= 2) {
        QPushButton* fermer = menuRow(u"fermer"_s, pos_icons::close, u"Fermer cette commande"_s, true, sheet);
        sheet->column()->addWidget(fermer);
        connect(fermer, &QPushButton::clicked, sheet, [sheet] { sheet->close(u"fermer"_s); });
    }
    // The lambda captures nothing and takes parameters instead: they live in the coroutine's
    // frame, whereas captures would die with the lambda at the end of this statement, while the
    // sheet is still open.
    [](QPointer<_TicketBar> self, SheetScaffold* sheet, int index) -> QCoro::Task<> {
        const QVariant choice = co_await sheet->openAsSheet();
        // The bar may have been destroyed while the sheet was open.
        if (!self)
            co_return;
        // The strings must match those the rows close the sheet with; any other result does
        // nothing.
        if (choice.toString() == u"renommer"_s && self->m_actions.renameTicket)
            self->m_actions.renameTicket(index);
        else if (choice.toString() == u"fermer"_s && self->m_actions.closeTicket)
            self->m_actions.closeTicket(index);
    }(this, sheet, index);
}
