#include "ui/navigation/navigator.h"

#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <coroutine>
#include <functional>

// What an awaited route resolves with. The awaiting coroutine is resumed from
// the event loop, never from inside a navigator operation or a widget's
// destruction.
struct RouteResult {
    bool done = false;
    QVariant value;
    std::coroutine_handle<> waiter;

    void complete(const QVariant& result) {
        if (done)
            return;
        done = true;
        value = result;
        if (auto handle = std::exchange(waiter, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

namespace {

Navigator* g_instance = nullptr;

struct ResultAwaiter {
    std::shared_ptr<RouteResult> result;
    bool await_ready() const noexcept { return result->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { result->waiter = handle; }
    QVariant await_resume() const { return result->value; }
};

// A sheet whose content holds this dynamic property (a share of the
// navigator's height, above 0) is that high, else as high as it asks.
constexpr char kSheetHeightShare[] = "sheetHeightShare";

// The scrim of a modal overlay and the panel holding its content.
class OverlayLayer : public QWidget {
public:
    OverlayLayer(QWidget* content, bool sheet, bool dismissible, QWidget* parent)
        : QWidget(parent), m_panel(new QWidget(this)), m_content(content), m_sheet(sheet),
          m_dismissible(dismissible) {
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(m_panel);
        layout->setContentsMargins(sheet ? QMargins(0, 12, 0, 0) : QMargins(0, 0, 0, 0));
        layout->addWidget(content);
        // A sheet dragged to another height follows at once.
        if (sheet)
            content->installEventFilter(this);
    }

    std::function<void()> onDismiss;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
        // A sheet has its top corners rounded only.
        const QRectF r = m_panel->geometry();
        const qreal radius = m_sheet ? 20 : 16;
        p.setClipRect(r);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::of(this).card);
        p.drawRoundedRect(r.adjusted(0, 0, 0, m_sheet ? radius : 0), radius, radius);
    }
    void resizeEvent(QResizeEvent*) override { layoutPanel(); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_content && e->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == kSheetHeightShare)
            layoutPanel();
        return false;
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest)
            layoutPanel();
        return QWidget::event(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (!m_panel->geometry().contains(e->position().toPoint()))
            dismiss();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape)
            dismiss();
        else
            QWidget::keyPressEvent(e);
    }
    // Tab and Shift+Tab go round this overlay's own widgets: what it covers
    // (the page, an overlay beneath) is out of the keyboard's reach as it is
    // out of the pointer's.
    bool focusNextPrevChild(bool next) override {
        QWidget* from = QApplication::focusWidget();
        if (!from || !isAncestorOf(from))
            from = this;
        QWidget* w = from;
        do {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
            if (w != this && isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
                w->isVisibleTo(this) && w->isEnabled()) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        } while (w && w != from);
        return true;
    }

private:
    void layoutPanel() {
        const QSize hint = m_panel->sizeHint();
        if (m_sheet) {
            const int w = std::min(width(), 640);
            const double share = m_content ? m_content->property(kSheetHeightShare).toDouble() : 0;
            const int h = share > 0 ? int(std::lround(height() * std::min(share, 1.0)))
                                    : std::min(hint.height(), height() * 9 / 10);
            m_panel->setGeometry((width() - w) / 2, height() - h, w, h);
        } else {
            const QVariant margin = m_content ? m_content->property(Navigator::kDialogMargin) : QVariant();
            const int maxW =
                std::max(0, margin.isValid() ? width() - 2 * margin.toInt() : std::min(560, width() - 80));
            const int w = margin.isValid() ? maxW : std::clamp(hint.width(), std::min(280, maxW), maxW);
            // Wrapped text is as tall as the width it gets, not as its hint says.
            const int fit = m_panel->hasHeightForWidth() ? std::max(hint.height(), m_panel->heightForWidth(w))
                                                         : hint.height();
            const int h = std::min(fit, std::max(0, height() - 80));
            m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
        }
    }
    void dismiss() {
        if (m_dismissible && onDismiss)
            onDismiss();
    }

    QWidget* m_panel;
    QPointer<QWidget> m_content;
    bool m_sheet;
    bool m_dismissible;
};

} // namespace

struct Navigator::Route {
    Kind kind;
    QWidget* widget;        // the page or the overlay's content
    QPointer<QWidget> host; // what the navigator shows: the page's frame or the overlay layer
    std::shared_ptr<RouteResult> result = std::make_shared<RouteResult>();
    QMetaObject::Connection destroyed;
};

Navigator::Navigator(QWidget* parent) : QWidget(parent), m_stack(new QStackedWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    g_instance = this;
    // Keys stay with the overlay in front: focus sent beneath it (by code, or
    // by Tab from the window itself) goes back to it.
    m_focusGuard = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        QWidget* overlay = currentOverlay();
        const QWidget* front = overlay ? m_routes.back()->host.data() : nullptr;
        if (front && now && isAncestorOf(now) && now != front && !front->isAncestorOf(now))
            overlay->setFocus();
    });
}

Navigator::~Navigator() {
    // Before the routes go: the children's destruction moves the focus.
    disconnect(m_focusGuard);
    if (g_instance == this)
        g_instance = nullptr;
    for (auto& route : m_routes) {
        disconnect(route->destroyed);
        route->result->complete({});
    }
}

Navigator* Navigator::instance() {
    return g_instance;
}

QWidget* Navigator::currentPage() const {
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it)
        if ((*it)->kind == Kind::Page)
            return (*it)->widget;
    return nullptr;
}

bool Navigator::hasPageBelow() const {
    return std::count_if(m_routes.begin(), m_routes.end(),
                         [](const auto& r) { return r->kind == Kind::Page; }) > 1;
}

QWidget* Navigator::currentOverlay() const {
    if (m_routes.empty() || m_routes.back()->kind == Kind::Page)
        return nullptr;
    return m_routes.back()->widget;
}

std::shared_ptr<RouteResult> Navigator::addRoute(QWidget* widget, Kind kind, bool dismissible) {
    auto route = std::make_unique<Route>();
    route->kind = kind;
    route->widget = widget;
    const auto result = route->result;
    const bool known = std::any_of(m_routes.begin(), m_routes.end(),
                                   [widget](const auto& r) { return r->widget == widget; });
    if (!widget || known) {
        result->complete({});
        return result;
    }
    if (kind == Kind::Page) {
        auto* frame = new QWidget;
        frame->setAutoFillBackground(true);
        frame->setBackgroundRole(QPalette::Window);
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        // The frame joins the stack before the page joins the frame: each move
        // to another window matches every widget of the page against the style
        // sheet again, so the page moves once instead of twice.
        m_stack->addWidget(frame);
        layout->addWidget(widget);
        if (frame->isVisible())
            widget->show(); // as the frame's showing would have done, not an event later
        route->host = frame;
    } else {
        auto* layer = new OverlayLayer(widget, kind == Kind::Sheet, dismissible, this);
        layer->onDismiss = [this, layer] { dismiss(layer); };
        layer->setGeometry(rect());
        route->host = layer;
    }
    route->destroyed = connect(widget, &QObject::destroyed, this, &Navigator::onWidgetDestroyed);
    widget->show();
    m_routes.push_back(std::move(route));
    refresh();
    if (kind != Kind::Page)
        widget->setFocus();
    return result;
}

void Navigator::push(QWidget* page) {
    addRoute(page, Kind::Page, false);
}

QCoro::Task<QVariant> Navigator::pushForResult(QWidget* page) {
    // A named awaiter: GCC 12 destroys a temporary one twice.
    ResultAwaiter awaiter{addRoute(page, Kind::Page, false)};
    co_return co_await awaiter;
}

QCoro::Task<QVariant> Navigator::showBottomSheet(QWidget* content, bool dismissible) {
    // A named awaiter: GCC 12 destroys a temporary one twice.
    ResultAwaiter awaiter{addRoute(content, Kind::Sheet, dismissible)};
    co_return co_await awaiter;
}

QCoro::Task<QVariant> Navigator::showDialog(QWidget* content, bool dismissible) {
    // A named awaiter: GCC 12 destroys a temporary one twice.
    ResultAwaiter awaiter{addRoute(content, Kind::Dialog, dismissible)};
    co_return co_await awaiter;
}

bool Navigator::pop(const QVariant& result) {
    if (!canPop())
        return false;
    removeRoute(m_routes.size() - 1, result);
    refresh();
    return true;
}

std::ptrdiff_t Navigator::routeOf(const QWidget* widget) const {
    for (; widget; widget = widget->parentWidget())
        for (std::size_t i = 0; i < m_routes.size(); ++i)
            if (m_routes[i]->widget == widget)
                return static_cast<std::ptrdiff_t>(i);
    return -1;
}

bool Navigator::close(QWidget* widget, const QVariant& result) {
    const std::ptrdiff_t index = routeOf(widget);
    if (index <= 0)
        return false;
    const auto at = static_cast<std::size_t>(index);
    // Top first, as they would be popped.
    for (std::size_t i = m_routes.size(); i-- > at + 1;)
        removeRoute(i, {});
    removeRoute(at, result);
    refresh();
    return true;
}

void Navigator::replace(QWidget* page) {
    const std::size_t before = m_routes.size();
    addRoute(page, Kind::Page, false);
    if (before == 0 || m_routes.size() == before)
        return;
    removeRoute(before - 1, {});
    refresh();
}

void Navigator::replaceAll(QWidget* page) {
    const std::size_t before = m_routes.size();
    addRoute(page, Kind::Page, false);
    if (m_routes.size() == before)
        return;
    // Top first, as leaving pages would be popped.
    for (std::size_t i = before; i-- > 0;)
        removeRoute(i, {});
    refresh();
}

void Navigator::dismiss(QWidget* host) {
    for (std::size_t i = 0; i < m_routes.size(); ++i) {
        if (m_routes[i]->host == host) {
            removeRoute(i, {});
            refresh();
            return;
        }
    }
}

void Navigator::removeRoute(std::size_t index, const QVariant& result) {
    std::unique_ptr<Route> route = std::move(m_routes[index]);
    m_routes.erase(m_routes.begin() + static_cast<std::ptrdiff_t>(index));
    disconnect(route->destroyed);
    if (QWidget* host = route->host) {
        if (route->kind == Kind::Page)
            m_stack->removeWidget(host);
        host->hide();
        host->deleteLater();
    }
    route->result->complete(result);
}

// The widget is being destroyed: nothing may touch it, nor its frame, until the
// destruction has finished, so the frame is removed from the event loop.
void Navigator::onWidgetDestroyed(QObject* widget) {
    for (std::size_t i = 0; i < m_routes.size(); ++i) {
        if (m_routes[i]->widget == widget) {
            std::unique_ptr<Route> route = std::move(m_routes[i]);
            m_routes.erase(m_routes.begin() + static_cast<std::ptrdiff_t>(i));
            m_graveyard.push_back(route->host);
            route->result->complete({});
            QMetaObject::invokeMethod(this, &Navigator::sweep, Qt::QueuedConnection);
            return;
        }
    }
}

void Navigator::sweep() {
    for (const QPointer<QWidget>& host : std::exchange(m_graveyard, {})) {
        if (!host)
            continue;
        m_stack->removeWidget(host);
        delete host.data();
    }
    refresh();
}

// Shows the top page, and the overlays standing above it in their order.
void Navigator::refresh() {
    std::ptrdiff_t topPage = -1;
    for (std::size_t i = 0; i < m_routes.size(); ++i)
        if (m_routes[i]->kind == Kind::Page)
            topPage = static_cast<std::ptrdiff_t>(i);
    if (topPage >= 0)
        m_stack->setCurrentWidget(m_routes[static_cast<std::size_t>(topPage)]->host);
    for (std::size_t i = 0; i < m_routes.size(); ++i) {
        const Route& route = *m_routes[i];
        if (route.kind == Kind::Page && route.host) {
            // Only the page on top sets the window's minimum size: a taller page
            // beneath would keep a short screen's window from fitting, and keep
            // it grown once that page leaves.
            const auto policy =
                static_cast<std::ptrdiff_t>(i) == topPage ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            route.host->setSizePolicy(policy, policy);
        }
        if (route.kind == Kind::Page || !route.host)
            continue;
        const bool shown = static_cast<std::ptrdiff_t>(i) > topPage;
        route.host->setGeometry(rect());
        route.host->setVisible(shown);
        if (shown)
            route.host->raise();
    }
    // Keys (Escape above all) go to the overlay on top, also once a dialog
    // above it that held the focus has closed and sent it to the page below.
    if (QWidget* overlay = currentOverlay(); overlay && m_routes.back()->host) {
        const QWidget* focus = window()->focusWidget();
        if (!focus || !m_routes.back()->host->isAncestorOf(focus))
            overlay->setFocus();
    }
    QWidget* page = currentPage();
    if (page != m_shownPage) {
        m_shownPage = page;
        emit currentChanged(page);
    }
    emit stackChanged();
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const auto& route : m_routes)
        if (route->kind != Kind::Page && route->host)
            route->host->setGeometry(rect());
}
