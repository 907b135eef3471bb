#pragma once

#include "core/modules/feature_flags.h"
#include "core/permissions/employee_role.h"
#include "core/providers/async_value.h"
#include "features/main/main_destinations.h"
#include "features/main/main_tab.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// A tappable destination of a navigation bar: marked when it is the current
// one; the "Caisse" destination carries the badge count.
class DestinationButton : public QAbstractButton {
    Q_OBJECT
public:
    DestinationButton(std::optional<MainTab> tab, const QString& label, QWidget* parent = nullptr);
    std::optional<MainTab> tab() const { return m_tab; }
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current);
    int badge() const { return m_badge; }
    void setBadge(int count);

private:
    std::optional<MainTab> m_tab;
    bool m_current = false;
    int m_badge = 0;
};

// One destination of the narrow window's bottom bar: icon and label, in the
// accent colour when selected.
class NavItem : public DestinationButton {
    Q_OBJECT
public:
    NavItem(MainTab tab, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {72, 60}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// One row of the wide window's side bar: a destination, or an entry of the
// "Plus" hub (no destination: muted, never marked).
class SideItem : public DestinationButton {
    Q_OBJECT
public:
    SideItem(char32_t icon, const QString& label, std::optional<MainTab> tab, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {200, 42}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t m_icon;
};

// The shell of a signed-in user: the destinations of the role and module
// switches, a bottom bar below 900 pixels of width and a side bar from 900.
// It replays the offline queue when the network returns, refreshes lists when
// queued writes leave the queue, marks the till sessions connected and asks
// for the update check after its first frame. Its bars and pages are made when
// it is first polished (shown, or placed in a shown navigator).
class MainScreen : public QWidget {
    Q_OBJECT
public:
    explicit MainScreen(QWidget* parent = nullptr);
    ~MainScreen() override;

    static constexpr int kSideBarFrom = 900;
    static constexpr int kSideBarWidth = 224;

    bool isLoading() const;
    bool isWide() const { return m_wide; }
    const QList<MainTab>& destinations() const { return m_tabs; }
    // The selected position, clamped to the list.
    int selectedPosition() const;
    // The page of a destination of the current list (built now when it was not
    // yet), or null when the list has no such destination.
    QWidget* pageOf(MainTab tab);
    // The page of a destination when it has been built, else null. A page is
    // built when first shown and kept until the list or the theme changes.
    QWidget* builtPage(MainTab tab) const;
    // The page in view: the hub page on a wide window when one is chosen, else
    // the selected destination's page.
    QWidget* currentPage() const;
    QWidget* bottomBar() const { return m_bottom; }
    QWidget* sideBar() const { return m_side; }
    int badgeCount() const { return m_badge; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void start();
    void refresh();
    void rebuildPages();
    void rebuildBars();
    void rebuildSideHub();
    void applySelection();
    void applyLayout();
    void setBadge(int count);
    void afterFirstFrame();
    void choose(int position);

    Binding<AsyncValue<std::optional<EmployeeRole>>> m_role;
    Binding<AsyncValue<FeatureMap>> m_features;
    Binding<int> m_tab;
    Binding<std::optional<HubPage>> m_hub;
    int m_badge = 0;
    bool m_wide = false;
    bool m_dark = true;
    bool m_framed = false;
    bool m_started = false;

    QList<MainTab> m_tabs;
    std::map<MainTab, QWidget*> m_pages;
    std::optional<QList<MainTab>> m_builtTabs;
    QList<routes::hub::Section> m_hubSections;
    QPointer<QWidget> m_hubWidget;

    QStackedWidget* m_root;    // loading ring, shell
    QStackedWidget* m_content; // page stack, hub page
    QStackedWidget* m_pageStack;
    QWidget* m_side;
    QVBoxLayout* m_sideRows;
    QWidget* m_bottom;
    QList<NavItem*> m_navItems;
    QList<SideItem*> m_sideItems;
    QList<SideItem*> m_hubItems;
};
