#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

class QStackedWidget;
struct RouteResult;

// The application's one navigator: a stack of routes, each a page (a widget
// filling the navigator) or a modal overlay above the page beneath it (a bottom
// sheet or a dialog). The navigator owns what it shows and deletes a route's
// widget when the route leaves the stack. A page's window title is its title.
//
//   Navigator::instance()->push(new ReservationDetailScreen(id));
//   const QVariant saved = co_await Navigator::instance()->pushForResult(new EspaceFormScreen);
//   const QVariant choice = co_await Navigator::instance()->showBottomSheet(picker);
//   Navigator::instance()->pop(true);  // closes the top route, sheet or page
//   Navigator::instance()->close(this, true);  // closes this page, and whatever stands above it
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The process-wide handle: the navigator built last and still alive, or null.
    static Navigator* instance();

    void push(QWidget* page);
    // Resolves with the result given to pop when this page leaves, or with an
    // empty value when it leaves another way (replaced, removed, deleted).
    QCoro::Task<QVariant> pushForResult(QWidget* page);
    // Closes the top route with a result. Refused (false) when it is the only route.
    bool pop(const QVariant& result = {});
    // Closes the route that shows `widget` (a page, an overlay's content, or a
    // widget inside one) with a result, after the routes above it, which close
    // without one: a page that closes itself never closes a picker opened over
    // it instead. Refused (false) when `widget` is on no route or on the first one.
    bool close(QWidget* widget, const QVariant& result = {});
    // Whether `widget` is on a route (also beneath others).
    bool contains(const QWidget* widget) const { return routeOf(widget) >= 0; }
    // The top route gives way to the page.
    void replace(QWidget* page);
    // The page becomes the only route.
    void replaceAll(QWidget* page);

    // A dialog whose content holds this dynamic property (pixels) is as wide as
    // the navigator less that margin on each side, instead of at most 560.
    static constexpr char kDialogMargin[] = "dialogMargin";

    // Modal overlays above the current page; resolved by pop(result), or with an
    // empty value when dismissed (a click beside it or Escape, when dismissible).
    QCoro::Task<QVariant> showBottomSheet(QWidget* content, bool dismissible = true);
    QCoro::Task<QVariant> showDialog(QWidget* content, bool dismissible = true);

    bool canPop() const { return m_routes.size() > 1; }
    // Whether a page lies beneath the top page (overlays not counted): the way
    // back a page's bar offers.
    bool hasPageBelow() const;
    int depth() const { return static_cast<int>(m_routes.size()); }
    // The top page (overlays excluded), and the content of the top overlay above it.
    QWidget* currentPage() const;
    QWidget* currentOverlay() const;

signals:
    void currentChanged(QWidget* page);
    // Any change of the routes, also one that leaves the same page on top.
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Kind { Page, Sheet, Dialog };
    struct Route;

    std::shared_ptr<RouteResult> addRoute(QWidget* widget, Kind kind, bool dismissible);
    void removeRoute(std::size_t index, const QVariant& result);
    std::ptrdiff_t routeOf(const QWidget* widget) const;
    void dismiss(QWidget* host);
    void onWidgetDestroyed(QObject* widget);
    void sweep();
    void refresh();

    QStackedWidget* m_stack;
    std::vector<std::unique_ptr<Route>> m_routes;
    std::vector<QPointer<QWidget>> m_graveyard;
    QPointer<QWidget> m_shownPage;
    QMetaObject::Connection m_focusGuard;
};

// The global navigator handle; null while no navigator exists.
inline Navigator* navigatorKey() {
    return Navigator::instance();
}
