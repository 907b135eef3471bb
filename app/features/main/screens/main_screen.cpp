/*
 * Draws the signed-in shell: a side bar on wide windows or a bottom bar on narrow ones, around a
 * stack of pages. Providers drive it: role and module switches lead to refresh(), which recomputes
 * the destinations, drops outdated pages and rebuilds the bars; the selected position leads to
 * applySelection(), and a chosen hub page to applyLayout(). Clicks only write to the providers,
 * and the screen changes when their values come back. Nothing is bound before the Polish event,
 * which runs start() once. Pages are built on first showing and kept until the theme or the
 * destinations change.
 */
#include "features/main/screens/main_screen.h"

#include "core/modules/features_providers.h"
#include "core/offline/connectivity_providers.h"
#include "core/offline/offline_queue.h"
#include "core/permissions/current_role.h"
#include "features/pos/pos_session.h"
#include "features/pos/pos_sync_service.h"
#include "ui/banners/offline_banner.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/banners/waiting_view_writes.h"
#include "ui/kit/palette_style.h"
#include "ui/navigation/floating_layer.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/progress_ring.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QColor mixed(const QColor& c, double opacity) {
    return withAlpha(c, opacity);
}

// A small pill with the count, white on the error colour.
void paintBadge(QPainter& p, const QRectF& area, int count, const QColor& color) {
    const QString text = QString::number(count);
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    // Only the left, top and height of the area count; callers pass a width of 0. The pill is
    // never narrower than it is high: at height 16, a 6 px digit gives a circle of 16, and an 18
    // px number gives a pill of 26.
    const qreal w = std::max(area.height(), QFontMetricsF(font).horizontalAdvance(text) + 8);
    const QRectF pill(area.left(), area.top(), w, area.height());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, text);
}

// The application icon for the side bar header: the asset when present, else
// the monogram on the accent colour.
QPixmap headerIcon(int size, int radius, const QColor& accent) {
    // Twice the pixels at a ratio of 2 keeps the icon sharp on dense screens: size 30 makes a 60
    // by 60 pixmap, while the drawing below still counts in units of 0 to 30.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    // Set before either drawing, so the asset and the monogram both get the rounded corners.
    p.setClipPath(clip);
    const QImage asset(QDir(AppFonts::assetsDir()).filePath(QStringLiteral("icon/app_icon.png")));
    if (!asset.isNull()) {
        p.drawImage(QRectF(0, 0, size, size), asset);
        return pixmap;
    }
    p.fillRect(QRectF(0, 0, size, size), accent);
    QFont font = p.font();
    // Two fifths of the side, in whole pixels: 12 for an icon of 30.
    font.setPixelSize(size * 2 / 5);
    font.setWeight(QFont::ExtraBold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("TE"));
    return pixmap;
}

// A bar on the surface colour with a thin border on one side.
class SurfaceBar : public QWidget {
public:
    SurfaceBar(Qt::Edge edge, QWidget* parent) : QWidget(parent), m_edge(edge) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorsData c = AppColors::of(this);
        QPainter p(this);
        p.fillRect(rect(), c.surface);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its line, so half a pixel of width drawn at 0.25 from the edge
        // covers 0 to 0.5 and stays inside the widget. An edge other than the top one is drawn on
        // the right.
        p.setPen(QPen(c.border, 0.5));
        if (m_edge == Qt::TopEdge)
            p.drawLine(QPointF(0, 0.25), QPointF(width(), 0.25));
        else
            p.drawLine(QPointF(width() - 0.25, 0), QPointF(width() - 0.25, height()));
    }

private:
    Qt::Edge m_edge;
};

// The page a destination shows: its route's, else its title over an empty body.
QWidget* createPage(MainTab tab) {
    const MainTabInfo& info = main_screen::infoOf(tab);
    // A null result means the route gave no page, and the placeholder below takes its place, so
    // pageOf always has a widget to add to the stack.
    if (QWidget* page = routes::create(info.route))
        return page;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("placeholderPage"));
    page->setWindowTitle(info.label);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppBar(info.label, page));
    layout->addStretch(1);
    return page;
}

} // namespace

// --- Navigation buttons ---------------------------------------------------------

DestinationButton::DestinationButton(std::optional<MainTab> tab, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_tab(tab) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
}

// Stores the state and asks for a repaint; the subclasses read it back in paintEvent. The same
// goes for the badge.
void DestinationButton::setCurrent(bool current) {
    m_current = current;
    update();
}

void DestinationButton::setBadge(int count) {
    m_badge = count;
    update();
}

NavItem::NavItem(MainTab tab, QWidget* parent)
    : DestinationButton(tab, main_screen::infoOf(tab).label, parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(60);
}

// The 60 px height is shared out by hand: the icon takes 7 to 35 and the label 37 to 55, so a
// change of one figure calls for the others. Reading *tab() is sound because the constructor of
// NavItem requires a destination.
void NavItem::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    const QColor color = isCurrent() ? c.gold : c.textMuted;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF iconRect(width() / 2.0 - 14, 7, 28, 28);
    p.setFont(materialIconFont(23));
    p.setPen(color);
    p.drawText(iconRect, Qt::AlignCenter, materialIcon(main_screen::infoOf(*tab()).icon));
    QFont font = this->font();
    font.setPixelSize(11);
    font.setBold(isCurrent());
    p.setFont(font);
    p.drawText(QRectF(2, 37, width() - 4, 18), Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 4));
    // The badge starts 8 px inside the icon's right edge and 2 px above its top, overlapping its
    // corner. A count of zero draws none.
    if (badge() >= 1)
        paintBadge(p, QRectF(iconRect.right() - 8, iconRect.top() - 2, 0, 16), badge(), c.error);
}

// Serves both the destinations and the hub entries; a hub entry has no tab, which is why the icon
// is passed in rather than looked up with infoOf.
SideItem::SideItem(char32_t icon, const QString& label, std::optional<MainTab> tab, QWidget* parent)
    : DestinationButton(tab, label, parent), m_icon(icon) {
    setFixedHeight(42);
}

void SideItem::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(rect()).adjusted(10, 2, -10, -2);
    const bool current = isCurrent();
    if (current) {
        p.setPen(Qt::NoPen);
        p.setBrush(mixed(c.gold, 0.12));
        p.drawRoundedRect(row, 10, 10);
    }
    p.setFont(materialIconFont(20));
    p.setPen(current ? c.gold : c.textMuted);
    p.drawText(QRectF(row.left() + 10, row.top(), 24, row.height()), Qt::AlignCenter, materialIcon(m_icon));
    QFont font = this->font();
    font.setPixelSize(13);
    font.setBold(current);
    p.setFont(font);
    p.setPen(current ? c.textPrimary : c.textMuted);
    const qreal textLeft = row.left() + 44;
    // Room is taken from the label only when there is a count. In an item 240 px wide the row runs
    // from 10 to 230 and the text starts at 54, leaving 168 px, or 134 with a badge; a longer
    // label is elided.
    const qreal badgeWidth = badge() > 0 ? 34 : 0;
    const QRectF textRect(textLeft, row.top(), row.right() - textLeft - badgeWidth - 8, row.height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(textRect.width())));
    if (badge() > 0)
        paintBadge(p, QRectF(row.right() - badgeWidth, row.center().y() - 9, 0, 18), badge(), c.error);
}

// --- MainScreen ----------------------------------------------------------------

MainScreen::MainScreen(QWidget* parent)
    : QWidget(parent), m_root(new QStackedWidget(this)), m_content(new QStackedWidget(this)),
      m_pageStack(new QStackedWidget(this)), m_side(new SurfaceBar(Qt::RightEdge, this)),
      m_bottom(new SurfaceBar(Qt::TopEdge, this)) {
    setObjectName(QStringLiteral("MainScreen"));
    setWindowTitle(QStringLiteral(TAVIK_APP_TITLE));
    // The theme the pages will be built under; rebuildPages and changeEvent compare it with the
    // current one to notice a switch.
    m_dark = AppColors::globalDark();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_root);

    auto* loading = new QWidget(m_root);
    loading->setObjectName(QStringLiteral("mainLoading"));
    loading->setAttribute(Qt::WA_StyledBackground);
    followPalette(loading, [](const AppColorsData& c) {
        return QStringLiteral("QWidget#mainLoading { background: %1; }").arg(cssColor(c.background));
    });
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(24, 2.5, AppColors::of(this).gold, loading), 0,
                             Qt::AlignCenter);
    // The loading view must be added first and the shell second: refresh() picks them by index, 0
    // and 1.
    m_root->addWidget(loading);

    auto* shell = new QWidget(m_root);
    auto* row = new QHBoxLayout(shell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_side->setParent(shell);
    m_side->setObjectName(QStringLiteral("sideNav"));
    m_side->setFixedWidth(kSideBarWidth);
    floating_layer::setNavigation(m_side);
    auto* sideColumn = new QVBoxLayout(m_side);
    sideColumn->setContentsMargins(0, 14, 0, 8);
    sideColumn->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 12, 6);
    header->setSpacing(10);
    auto* icon = new QLabel(m_side);
    icon->setPixmap(headerIcon(30, 8, AppColors::of(this).gold));
    icon->setFixedSize(30, 30);
    auto* title = new QLabel(QStringLiteral(TAVIK_APP_TITLE), m_side);
    title->setObjectName(QStringLiteral("sideTitle"));
    title->setMinimumWidth(0);
    // Ignoring the text's own width lets a long title be cut instead of forcing the fixed-width
    // bar wider.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    followPalette(title, [](const AppColorsData& c) {
        return QStringLiteral("color: %1; font-size: 16px; font-weight: 800;").arg(cssColor(c.textPrimary));
    });
    header->addWidget(icon);
    header->addWidget(title, 1);
    sideColumn->addLayout(header);
    auto* scroll = new QScrollArea(m_side);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(scroll);
    // This one layout holds the destination rows first, then the hub's titles and entries, then a
    // stretch. rebuildSideHub relies on that order.
    m_sideRows = new QVBoxLayout(rows);
    m_sideRows->setContentsMargins(0, 0, 0, 0);
    m_sideRows->setSpacing(2);
    scroll->setWidget(rows);
    sideColumn->addWidget(scroll, 1);
    row->addWidget(m_side);

    auto* right = new QWidget(shell);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new OfflineBanner(right));
    column->addWidget(new PendingSyncBar(right));
    column->addWidget(new WaitingViewWritesBar(right));
    m_content->setParent(right);
    // The destination pages sit in a stack of their own, nested as one page of m_content. A hub
    // page is added beside that stack, so showing it leaves the selected destination page as it
    // was.
    m_content->addWidget(m_pageStack);
    column->addWidget(m_content, 1);
    m_bottom->setParent(right);
    m_bottom->setObjectName(QStringLiteral("bottomNav"));
    auto* bottomRow = new QHBoxLayout(m_bottom);
    bottomRow->setContentsMargins(4, 0, 4, 0);
    bottomRow->setSpacing(0);
    column->addWidget(m_bottom);
    row->addWidget(right, 1);
    m_root->addWidget(shell);

    // A main screen opens for a new session (a sign-in, the start or end of an
    // impersonation): a hub page chosen before belongs to another account.
    providers().read(webHubScreenProvider.notifier())->clear();
}

// The bars, the pages and the values they follow are made once the screen is
// polished, in its window: made before (in a screen without a parent yet), each
// of their widgets would be matched against the style sheet again as the
// screen moves into its window.
void MainScreen::start() {
    // A widget can be polished more than once; a second pass would bind and listen to everything
    // twice.
    if (m_started)
        return;
    m_started = true;
    ProviderContainer& c = providers();
    // Role and switches decide which destinations exist, so either one redoes the whole shell. A
    // new position, bound below, only moves the selection.
    m_role.bind(this, currentRoleProvider, [this] { refresh(); });
    m_features.bind(this, featuresProvider, [this] { refresh(); });
    m_tab.bind(this, mainTabProvider, [this] { applySelection(); });
    m_hub.bind(this, webHubScreenProvider, [this](const std::optional<HubPage>& hub) {
        // The old hub page goes before the new one is made, even when the same entry is chosen
        // again. The steps below count on m_hubWidget reading as null after the delete when no new
        // page follows, since nothing here resets it.
        if (m_hubWidget)
            delete m_hubWidget;
        if (hub)
            m_hubWidget = routes::create(hub->route, hub->args);
        // The route may give no page; applyLayout then falls back to the destination pages.
        if (m_hubWidget)
            m_content->addWidget(m_hubWidget);
        applyLayout();
    });
    // The network coming back replays the queue, without waiting for it.
    c.listen(connectivityProvider, this,
             [](const std::optional<AsyncValue<bool>>& previous, const AsyncValue<bool>& next) {
                 // Only a settled change from true to false replays, true standing for offline.
                 // The first value has no previous one to compare with, and a reload in progress
                 // is passed over, so neither starts a replay.
                 if (previous && previous->hasValue() && next.hasValue() && !next.isLoading() &&
                     previous->value() && !next.value())
                     offline_queue::replayInBackground();
             });
    // Queued writes that left the queue changed the lists they belong to.
    c.listen(pendingCountProvider, this, [](const std::optional<int>& previous, int next) {
        // Going from 3 to 2 refreshes, going from 2 to 3 does not. Without a previous count the
        // comparison is with 0, so a first count never refreshes.
        if (next < previous.value_or(0))
            routes::hooks::refreshAfterSync();
    });
    // The till sales not yet sent: no badge while the count loads or when it fails.
    c.listen(ventesNonSyncProvider, this,
             [this](const AsyncValue<int>& count) {
                 // The immediate first call may come before there are buttons to mark; setBadge
                 // keeps the number, and rebuildBars hands it to the buttons once they exist.
                 setBadge(count.hasValue() && !count.hasError() && !count.isLoading() ? count.value() : 0);
             },
             {.fireImmediately = true});
    // A main screen opens as a session starts (the application's start included):
    // the till's waiting sales go now, not once a till is opened.
    pos_sync::lancer();
    // Fills the shell from the values as they stand now, after the listeners are in place. If the
    // role is still loading this shows the ring, and the role's binding calls refresh() again
    // later.
    refresh();
}

MainScreen::~MainScreen() = default;

bool MainScreen::event(QEvent* event) {
    // Started before the base class handles the event, so the bars and the first page exist by the
    // time polishing goes on.
    if (event->type() == QEvent::Polish)
        start();
    return QWidget::event(event);
}

// Only the role holds the screen back. Switches still loading count as on, and the list is redone
// when they arrive.
bool MainScreen::isLoading() const {
    return m_role.value().display() == AsyncDisplay::Loading;
}

int MainScreen::selectedPosition() const {
    if (m_tabs.isEmpty())
        return -1;
    // The stored position is left alone and only its reading is limited: position 4 in a list of
    // two selects 1, and selects 4 again if the list grows back to five. An empty list gives -1,
    // which callers must test before indexing.
    return std::clamp(m_tab.value(), 0, int(m_tabs.size()) - 1);
}

// Builds the page on the first request and returns the same one afterwards. A destination outside
// the current list gives null, so no page is made that rebuildPages would have dropped.
QWidget* MainScreen::pageOf(MainTab tab) {
    if (!m_tabs.contains(tab))
        return nullptr;
    if (QWidget* page = builtPage(tab))
        return page;
    QWidget* page = createPage(tab);
    // The stack becomes the page's parent and owns it; m_pages only remembers where it is.
    m_pageStack->addWidget(page);
    m_pages[tab] = page;
    return page;
}

QWidget* MainScreen::builtPage(MainTab tab) const {
    // Uses find rather than the index operator, which would insert a null page for a destination
    // merely asked about.
    const auto it = m_pages.find(tab);
    return it != m_pages.end() ? it->second : nullptr;
}

QWidget* MainScreen::currentPage() const {
    // Testing the pointer as well keeps a missing hub page from matching an empty stack. On narrow
    // windows the hub page may exist without being current, and the destination's page is the
    // answer.
    if (m_content->currentWidget() == m_hubWidget && m_hubWidget)
        return m_hubWidget;
    return m_pageStack->currentWidget();
}

// The order matters: the new list comes first, then outdated pages go, then the bars are rebuilt,
// and only then is the selection applied, because it indexes both the list and the new buttons.
void MainScreen::refresh() {
    // While the role loads, the tabs, pages and bars already made stay untouched behind the ring.
    if (isLoading()) {
        m_root->setCurrentIndex(0);
        return;
    }
    // A role that failed to load shows the owner's destinations; switches not
    // loaded (or failed) count as on.
    const AsyncValue<std::optional<EmployeeRole>> loaded = m_role.value();
    const std::optional<EmployeeRole> role = loaded.hasValue() ? loaded.value() : std::nullopt;
    m_tabs = main_screen::_destinationsPour(role, feature_flags::loaded(m_features.value()));
    m_root->setCurrentIndex(1);
    rebuildPages();
    // The hub page belongs to the "Plus" destination: a role without it never shows one.
    if (m_hub.value() && !m_tabs.contains(MainTab::plus))
        providers().read(webHubScreenProvider.notifier())->clear();
    rebuildBars();
    applySelection();
    applyLayout();
}

// Pages are built when first shown (applySelection): a page may hold a long
// list, and building them all at sign-in would hold up the first frame. A new
// theme drops them all; a new list drops those of destinations it no longer has.
void MainScreen::rebuildPages() {
    const bool themeChanged = m_dark != AppColors::globalDark();
    // Ends here when neither the list nor the theme has changed, which is the usual case when a
    // provider reports again. The order of the list counts too, though a mere reordering drops no
    // page.
    if (m_builtTabs == m_tabs && !themeChanged)
        return;
    m_builtTabs = m_tabs;
    m_dark = AppColors::globalDark();
    // Deleting a page also takes it out of the stack that owns it. The erase returns the next
    // entry, so the loop steps forward by itself only when it keeps a page. What was dropped is
    // rebuilt by applySelection when shown.
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (themeChanged || !m_tabs.contains(it->first)) {
            delete it->second;
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
}

void MainScreen::rebuildBars() {
    // Bottom bar: one item per destination.
    QList<MainTab> shown;
    // Reads the list back from the buttons themselves, so it cannot drift from what the bar really
    // shows.
    for (NavItem* item : std::as_const(m_navItems))
        shown.append(*item->tab());
    if (shown != m_tabs) {
        qDeleteAll(m_navItems);
        m_navItems.clear();
        for (int i = 0; i < m_tabs.size(); ++i) {
            auto* item = new NavItem(m_tabs[i], m_bottom);
            // The captured position stays right because any change of the list, order included,
            // replaces all the buttons. Unlike choose(), this leaves a chosen hub page in place,
            // out of sight while the window is narrow.
            connect(item, &NavItem::clicked, this,
                    [i] { providers().read(mainTabProvider.notifier())->set(i); });
            m_bottom->layout()->addWidget(item);
            m_navItems.append(item);
        }
        // Side bar: one row per destination but "Plus".
        qDeleteAll(m_sideItems);
        m_sideItems.clear();
        for (int i = 0; i < m_tabs.size(); ++i) {
            // The hub's own entries are listed further down the bar in its stead. Positions still
            // count it: i is the place in m_tabs, not the row number.
            if (m_tabs[i] == MainTab::plus)
                continue;
            const MainTabInfo& info = main_screen::infoOf(m_tabs[i]);
            auto* item = new SideItem(info.icon, info.label, m_tabs[i], m_side);
            connect(item, &SideItem::clicked, this, [this, i] { choose(i); });
            // Inserting at the number of rows made so far puts destinations ahead of any hub rows
            // still in the layout.
            m_sideRows->insertWidget(m_sideItems.size(), item);
            m_sideItems.append(item);
        }
    }
    // Must follow the destination rows, since their number tells where the hub part of the layout
    // begins.
    rebuildSideHub();
    // New buttons start without a count, so the last known one is given to them again.
    setBadge(m_badge);
}

void MainScreen::rebuildSideHub() {
    const QList<routes::hub::Section> sections =
        m_tabs.contains(MainTab::plus) ? routes::hub::sections(feature_flags::loaded(m_features.value()))
                                       : QList<routes::hub::Section>();
    // Rebuilt only when the titles change, so rows keep their state otherwise.
    QStringList before, after;
    // Section and entry titles are compared in order as one flat list. An entry that changes only
    // its icon, route or arguments under the same title keeps its old row, together with the entry
    // captured when that row was made.
    for (const auto& s : std::as_const(m_hubSections)) {
        before << s.title;
        for (const auto& e : s.entries)
            before << e.title;
    }
    for (const auto& s : sections) {
        after << s.title;
        for (const auto& e : s.entries)
            after << e.title;
    }
    m_hubSections = sections;
    // The second test covers the first run without a hub: both lists are empty and equal, but the
    // closing stretch is still missing. With four destination rows and a count of 4 the code goes
    // on and adds it; next time the count is 5 and it stops here.
    if (before == after && m_sideRows->count() > m_sideItems.size())
        return;
    while (m_sideRows->count() > m_sideItems.size()) {
        QLayoutItem* item = m_sideRows->takeAt(m_sideItems.size());
        // takeAt hands over the layout item but not its widget, so both are deleted. The stretch
        // has no widget, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    m_hubItems.clear();
    for (const auto& section : sections) {
        auto* title = new QLabel(section.title.toUpper(), m_side);
        title->setObjectName(QStringLiteral("sideSectionTitle"));
        title->setContentsMargins(20, 14, 12, 4);
        followPalette(title, [](const AppColorsData& c) {
            return QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 0.6px;")
                .arg(cssColor(c.textMuted));
        });
        m_sideRows->addWidget(title);
        for (const auto& entry : section.entries) {
            auto* item = new SideItem(entry.icon, entry.title, std::nullopt, m_side);
            item->setObjectName(QStringLiteral("sideHubItem"));
            // The entry is captured by copy, as the list it comes from is local to this call.
            connect(item, &SideItem::clicked, this,
                    [entry] { providers().read(webHubScreenProvider.notifier())->show(entry); });
            m_sideRows->addWidget(item);
            m_hubItems.append(item);
        }
    }
    // Takes up the spare height so the rows stay together at the top.
    m_sideRows->addStretch(1);
}

void MainScreen::choose(int position) {
    // Clearing matters even when the position does not change: with a hub page open over caisse,
    // choosing caisse again must bring its page back.
    providers().read(webHubScreenProvider.notifier())->clear();
    providers().read(mainTabProvider.notifier())->set(position);
}

void MainScreen::applySelection() {
    const int selected = selectedPosition();
    // This is where pages get built, one at a time, through pageOf. It happens under an open hub
    // page too, so the destination is ready when that page closes.
    if (selected >= 0)
        m_pageStack->setCurrentWidget(pageOf(m_tabs[selected]));
    for (int i = 0; i < m_navItems.size(); ++i)
        m_navItems[i]->setCurrent(i == selected);
    const bool hubShown = m_wide && m_hubWidget;
    // Side rows are matched by destination, not by position as above, because "Plus" has no row
    // and the two numberings can differ. With "Plus" selected, or a hub page on show, no
    // destination row is highlighted.
    for (SideItem* item : std::as_const(m_sideItems))
        item->setCurrent(!hubShown && selected >= 0 && item->tab() == m_tabs.value(selected));
}

void MainScreen::applyLayout() {
    // Set before anything else, since applySelection at the end reads it to decide whether a hub
    // page is on show.
    m_wide = width() >= kSideBarFrom;
    m_side->setVisible(m_wide);
    m_bottom->setVisible(!m_wide);
    // A hub page shows only beside the side bar. Narrowing the window hides it without deleting
    // it, so widening the window brings it back with its state.
    if (m_wide && m_hubWidget)
        m_content->setCurrentWidget(m_hubWidget);
    else
        m_content->setCurrentWidget(m_pageStack);
    applySelection();
}

void MainScreen::setBadge(int count) {
    // Kept even when there are no buttons yet. Only the caisse buttons carry the count; the others
    // are set to 0, which draws nothing.
    m_badge = std::max(count, 0);
    for (NavItem* item : std::as_const(m_navItems))
        item->setBadge(item->tab() == MainTab::caisse ? m_badge : 0);
    for (SideItem* item : std::as_const(m_sideItems))
        item->setBadge(item->tab() == MainTab::caisse ? m_badge : 0);
}

void MainScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Acts only when the width crosses the threshold, so dragging a window's edge does not redo
    // the layout at each step.
    if ((width() >= kSideBarFrom) != m_wide)
        applyLayout();
}

void MainScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Settles the choice of bar with the width the screen really has on being shown, whether or
    // not a resize crossed the threshold before.
    applyLayout();
    if (m_framed)
        return;
    m_framed = true;
    // A zero delay lets the event loop go on before this work starts. With the screen as context,
    // the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, &MainScreen::afterFirstFrame);
}

void MainScreen::afterFirstFrame() {
    // A screen hidden again by the time the timer fires does neither of the steps below.
    if (!isVisible())
        return;
    if (!PosSessions::instance().connecte())
        PosSessions::instance().marquerConnecte();
    routes::hooks::runUpdateCheckOnce(this);
}

void MainScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A change of theme builds every page afresh.
    // Pages are replaced later: the application may be walking its widgets now.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) &&
        m_dark != AppColors::globalDark() && m_builtTabs)
        QMetaObject::invokeMethod(this, &MainScreen::refresh, Qt::QueuedConnection);
}
