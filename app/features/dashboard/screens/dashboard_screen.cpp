/*
 * Shows one page of a stack, loading, error, empty or body, according to the state of
 * dashboardProvider. The constructor subscribes at once when the provider already exists;
 * otherwise the loading page is drawn first, and that paint, caught by an application-wide event
 * filter, queues follow(). From then on each provider state goes through apply(), which makes a
 * page when it is first needed and deletes the loading page once there is an outcome. The retry
 * buttons, the refresh shortcut and the creation of a first space lead to refresh(), which only
 * invalidates the provider; the result comes back through apply().
 */
#include "features/dashboard/screens/dashboard_screen.h"

#include "core/api/api_exception.h"
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "features/dashboard/screens/dashboard_body.h"
#include "features/dashboard/screens/dashboard_icons.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/shimmer_placeholder.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

QPushButton* outlinedButton(const QString& text, char32_t icon, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Style sheets match a dynamic property when the widget is polished, so it is set here, before
    // the button is shown.
    button->setProperty("variant", u"outlined"_s);
    button->setIcon(materialQIcon(icon, AppColors::gold(), 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A small square in the accent colour holding the monogram.
class Monogram : public QWidget {
public:
    explicit Monogram(QWidget* parent) : QWidget(parent) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is looked up at each paint, so a repaint picks up the palette then in force.
        p.setBrush(AppColors::of(this).gold);
        p.drawRoundedRect(QRectF(rect()), 7, 7);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::ExtraBold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, u"TE"_s);
    }
};

} // namespace

// --- DashboardErrorView -------------------------------------------------------------

DashboardErrorView::DashboardErrorView(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(u"dashboardError"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    // This stretch and the one at the end share the spare height, which centres the block
    // vertically.
    column->addStretch();
    column->addWidget(new IconLabel(dashboard_icons::wifiOff, 56, &AppColorsData::textMuted, this), 0,
                      Qt::AlignHCenter);
    m_title = textLabel(title, TextStyle::TitleSmall, this);
    m_title->setObjectName(u"errorTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    QLabel* line = textLabel(u"Vérifiez votre connexion et réessayez."_s, TextStyle::BodyMuted, this);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    m_retry = outlinedButton(u"Réessayer"_s, dashboard_icons::refresh, this);
    m_retry->setObjectName(u"retry"_s);
    // The click is passed on as the view's own signal; the view reloads nothing itself, and
    // whoever creates it must connect retry.
    connect(m_retry, &QPushButton::clicked, this, &DashboardErrorView::retry);
    column->addSpacing(8);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch();
}

QString DashboardErrorView::title() const {
    return m_title->text();
}

void DashboardErrorView::setTitle(const QString& title) {
    m_title->setText(title);
}

// --- DashboardLoadingView -----------------------------------------------------------

const QStringList& DashboardLoadingView::messages() {
    // Built once and kept for the life of the program, so the returned reference stays valid. The
    // list must not become empty: the constructor takes its first text and next() divides by its
    // size.
    static const QStringList texts{u"Connexion au serveur..."_s, u"Chargement de vos données..."_s,
                                   u"Presque prêt..."_s};
    return texts;
}

QString DashboardLoadingView::slowTitle() {
    return u"Le serveur met trop de temps à répondre.\nRender se réveille, veuillez réessayer."_s;
}

DashboardLoadingView::DashboardLoadingView(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_message(plainLabel(messages().first())) {
    setObjectName(u"dashboardLoading"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // skeleton() has to run before the timers start: it gives m_message its parent and creates
    // m_fade, and next() uses both.
    m_stack->addWidget(skeleton());

    Clock& clock = app_clock::clock();
    // Each message stays 3 seconds, so the three take 9 seconds before the first returns.
    m_cycle = clock.start(std::chrono::seconds(3), true, this, [this] { next(); });
    // The error is made when it shows: most loads end well before.
    m_slowTimer = clock.start(std::chrono::seconds(30), false, this, [this] {
        m_slow = true;
        // The slow error is a page of this view's own stack. The screen still counts as loading
        // and the request goes on, so an answer that arrives later replaces the whole view as
        // usual.
        auto* slowError = new DashboardErrorView(slowTitle());
        connect(slowError, &DashboardErrorView::retry, this, &DashboardLoadingView::retry);
        m_stack->addWidget(slowError);
        m_stack->setCurrentWidget(slowError);
    });
}

DashboardLoadingView::~DashboardLoadingView() = default;

QString DashboardLoadingView::message() const {
    return m_message->text();
}

QWidget* DashboardLoadingView::skeleton() {
    auto* page = new QWidget;
    page->setObjectName(u"skeleton"_s);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QProgressBar(page);
    // A range of 0 to 0 turns the bar into a busy indicator with no known progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    column->addWidget(bar);

    auto* content = new QWidget(page);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(20, 16, 20, 16);
    inner->setSpacing(14);
    auto* status = new QHBoxLayout;
    status->setSpacing(10);
    status->addWidget(new Monogram(content));
    // The message slides up from 30 % of its height below as it fades in.
    auto* slot = new QWidget(content);
    m_message->setParent(slot);
    m_message->setObjectName(u"loadingMessage"_s);
    setTextStyle(m_message, TextStyle::BodyMuted);
    // The text style is set before this line since the hint depends on the font. The 4 extra
    // pixels leave 2 above and 2 below the message at rest, and the fixed height keeps the rows
    // below still while it slides.
    slot->setFixedHeight(m_message->sizeHint().height() + 4);
    slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_message->move(0, 2);
    status->addWidget(slot, 1);
    // One fade for every change, restarted by each: a message that changes
    // again while it slides in starts over.
    auto* opacity = new QGraphicsOpacityEffect(m_message);
    // The first message is shown fully opaque; the fade runs only from the first call of next().
    opacity->setOpacity(1.0);
    m_message->setGraphicsEffect(opacity);
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(350);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this, opacity](const QVariant& v) {
        const double t = v.toDouble();
        opacity->setOpacity(t);
        // For a label 20 pixels high, y goes from 2 + 6 = 8 at the start through 5 halfway to 2 at
        // the end. The part that hangs below the slot meanwhile is clipped by it.
        m_message->move(0, 2 + int(m_message->height() * 0.3 * (1 - t)));
    });
    inner->addLayout(status);

    auto* header = new QHBoxLayout;
    auto* lines = new QVBoxLayout;
    lines->setSpacing(8);
    lines->addWidget(new ShimmerPlaceholder(180, 18, 6, content));
    lines->addWidget(new ShimmerPlaceholder(120, 12, 6, content));
    header->addLayout(lines);
    header->addStretch();
    header->addWidget(new ShimmerPlaceholder(40, 40, 20, content));
    inner->addLayout(header);
    for (int row = 0; row < 2; ++row) {
        auto* figures = new QHBoxLayout;
        figures->setSpacing(12);
        figures->addWidget(new ShimmerPlaceholder(0, 104, 16, content));
        figures->addWidget(new ShimmerPlaceholder(0, 104, 16, content));
        inner->addLayout(figures);
    }
    inner->addWidget(new ShimmerPlaceholder(160, 16, 6, content));
    for (int row = 0; row < 3; ++row)
        inner->addWidget(new ShimmerPlaceholder(0, 72, 14, content));
    inner->addStretch();
    // Placeholders only: on a short window their last rows are cut rather
    // than the window made taller.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column->addWidget(content, 1);
    return page;
}

void DashboardLoadingView::next() {
    // The index wraps around: 0, 1, 2, then 0 again.
    m_index = (m_index + 1) % int(messages().size());
    m_message->setText(messages().at(m_index));
    // No layout sizes the label, so without this a longer message would be cut at the former
    // width.
    m_message->adjustSize();
    // start() does nothing on a running animation. Stopping first makes the fade begin again at 0,
    // with the new text transparent.
    m_fade->stop();
    m_fade->start();
}

// --- DashboardEmptyView -------------------------------------------------------------

DashboardEmptyView::DashboardEmptyView(QWidget* parent) : QWidget(parent) {
    setObjectName(u"dashboardEmpty"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 32);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(dashboardAvatar(this));
    column->addLayout(top);
    column->addStretch();

    auto* icon = new TintedIcon(dashboard_icons::addBusiness, 44, &AppColorsData::gold, 88, 24, this);
    icon->setObjectName(u"emptyIcon"_s);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_greeting = textLabel({}, TextStyle::HeadlineSmall, this);
    m_greeting->setObjectName(u"greeting"_s);
    m_greeting->setAlignment(Qt::AlignCenter);
    column->addWidget(m_greeting);
    QLabel* text = textLabel(
        u"Vous n'avez pas encore d'espace événementiel.\nCréez votre premier espace pour commencer."_s,
        TextStyle::BodyMuted, this);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addSpacing(24);
    auto* create = new QPushButton(u"Créer mon premier espace"_s, this);
    create->setObjectName(u"creerEspace"_s);
    create->setIcon(materialQIcon(dashboard_icons::add, Qt::white, 20));
    create->setMinimumHeight(48);
    create->setMaximumWidth(420);
    // The button would lead nowhere where the form's route is not registered, so it is hidden
    // there.
    create->setVisible(routes::has(route::espaceForm));
    // The slot starts a coroutine and returns at once. The inner lambda captures nothing on
    // purpose to be kept: its object is gone after this statement while the coroutine waits for
    // the form, so a capture would dangle. refresh() is static and needs neither this view nor the
    // screen. A result that does not read as true, such as an invalid QVariant, reloads nothing.
    connect(create, &QPushButton::clicked, this, [] {
        []() -> QCoro::Task<> {
            const QVariant created = co_await routes::openForResult(route::espaceForm);
            if (created.toBool())
                DashboardScreen::refresh();
        }();
    });
    column->addWidget(create, 0, Qt::AlignHCenter);
    column->addStretch();
}

void DashboardEmptyView::setFirstName(const QString& firstName) {
    m_greeting->setText(u"Bienvenue, "_s + isolated(firstName) + u" !"_s);
}

QString DashboardEmptyView::greeting() const {
    return m_greeting->text();
}

// --- DashboardScreen ----------------------------------------------------------------

DashboardScreen::DashboardScreen(QWidget* parent) : QWidget(parent), m_stack(new QStackedWidget(this)) {
    setObjectName(u"DashboardScreen"_s);
    setWindowTitle(u"Accueil"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // The desktop's pull-to-refresh.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, &DashboardScreen::refresh);

    // A value already held shows at once. Otherwise the first frame shows the
    // loading state, as it would while the answers travel, and the reads start
    // once it is drawn: asking for them (and the failure or the cached copy
    // that may answer at once) would hold up the main screen's first frame.
    // The loading state is made when the screen is polished, in its window:
    // made before, its widgets would be matched against the style sheet again
    // when the screen moves there.
    if (providers().exists(dashboardProvider))
        follow();
    else
        // Paints reach the widget that paints, not the screen: watched from the application.
        qApp->installEventFilter(this);
}

// Subscribes once, however often it is called; a second subscription would run apply() twice for
// each change. The current state is applied at once, so a value already held has its page before
// the screen is first polished.
void DashboardScreen::follow() {
    if (m_following)
        return;
    m_following = true;
    providers().listen(dashboardProvider, this, [this](const AsyncValue<DashboardData>& v) { apply(v); },
                       {.fireImmediately = true});
}

// Polish comes before the first show. If follow() has already filled the stack, the loading page
// is not made at all.
bool DashboardScreen::event(QEvent* event) {
    if (event->type() == QEvent::Polish && !m_stack->currentWidget())
        apply(AsyncValue<DashboardData>::loading());
    return QWidget::event(event);
}

// As a filter on the application this sees the events of all its widgets, so the cheap type test
// comes first. The first paint of the screen or of a widget inside it removes the filter, and
// follow() is queued so that it runs from the event loop after that paint, not within it. The
// event itself is passed on.
bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget)) {
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &DashboardScreen::follow, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::refresh() {
    providers().invalidate(dashboardProvider);
}

// The type of an exception_ptr's content can only be learnt by rethrowing it. An ApiException with
// status 401 gives "Session expirée"; another status, another exception or a null pointer falls
// through to the general title, and nothing is thrown to the caller.
QString DashboardScreen::errorTitle(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException& refusal) {
        if (refusal.statusCode() == 401)
            return u"Session expirée"_s;
    } catch (...) {
    }
    return u"Erreur de chargement"_s;
}

// An empty stack counts as loading. Pages not made yet are null and cannot match, since `shown` is
// not null past the first test; what is left is the body.
QString DashboardScreen::state() const {
    QWidget* shown = m_stack->currentWidget();
    if (!shown || shown == m_loading)
        return u"loading"_s;
    if (shown && shown == m_error)
        return u"error"_s;
    if (shown && shown == m_empty)
        return u"empty"_s;
    return u"body"_s;
}

void DashboardScreen::apply(const AsyncValue<DashboardData>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        if (!m_loading) {
            m_loading = new DashboardLoadingView;
            m_stack->addWidget(m_loading);
            // Connected only where the page is made: connecting at each state would make one click
            // refresh several times.
            connect(m_loading, &DashboardLoadingView::retry, this, &DashboardScreen::refresh);
        }
        m_stack->setCurrentWidget(m_loading);
        // Returns instead of breaking, because dropLoading() below would delete the page just
        // shown.
        return;
    case AsyncDisplay::Error:
        if (!m_error) {
            m_error = new DashboardErrorView(u"Erreur de chargement"_s);
            m_stack->addWidget(m_error);
            connect(m_error, &DashboardErrorView::retry, this, &DashboardScreen::refresh);
        }
        // Set at every error, since the page is reused: a 401 after a network failure has to
        // change the title.
        m_error->setTitle(errorTitle(value.error()));
        m_stack->setCurrentWidget(m_error);
        break;
    case AsyncDisplay::Data:
        if (value.value().hasEspaces) {
            if (!m_body) {
                m_body = new DashboardBody;
                m_stack->addWidget(m_body);
            }
            // The data goes in before the page is brought to the front, so a reused body does not
            // appear with its former figures.
            m_body->setData(value.value());
            m_stack->setCurrentWidget(m_body);
        } else {
            if (!m_empty) {
                m_empty = new DashboardEmptyView;
                m_stack->addWidget(m_empty);
            }
            m_empty->setFirstName(value.value().firstName);
            m_stack->setCurrentWidget(m_empty);
        }
        break;
    }
    // Comes after the switch to the new page; removing the current page first would let the stack
    // pick another one to show.
    dropLoading();
}

void DashboardScreen::dropLoading() {
    if (!m_loading)
        return;
    m_stack->removeWidget(m_loading);
    delete m_loading; // its timers go with it
}

void DashboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The evening card's range is fixed when it is asked for. A dashboard loaded at 17:00 and
    // shown again at 18:30 would otherwise still lack the card.
    if (m_body)
        m_body->renewEveningRange();
}
