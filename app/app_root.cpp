#include "app_root.h"

#include "app_wiring.h"
#include "core/format/bidi_text.h"
#include "ui/kit/plain_text.h"

#include "core/api/api_client.h"
#include "core/device_data/device_check.h"
#include "core/device_data/device_data_events.h"
#include "core/offline/connectivity_providers.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_events.h"
#include "core/session/session_generation.h"
#include "features/crm/crm_routes.h"
#include "features/devis/devis_routes.h"
#include "features/notifications/push_service.h"
#include "features/pos/pos_session.h"
#include "features/pos/pos_stored_lists.h"
#include "features/splash/screens/splash_screen.h"
#include "ui/navigation/floating_layer.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_mode_notifier.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QStackedLayout>
#include <QTranslator>
#include <QVBoxLayout>
#include <utility>

namespace {

constexpr char32_t kEye = 0xe8f4;
constexpr char32_t kCloudOff = 0xe2c1;

QWidget* banner(const QColor& color, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(color.name()));
    return bar;
}

} // namespace

namespace app_root {

void installSessionExpiredHandler() {
    // The tills' open orders stay stored for the account (read again when the session was cleared).
    ApiClient::setOnSessionExpired([] { routes::replaceAll(route::login); });
    // A refused impersonated session gives the administrator's back: the
    // application starts again from its main screen, as after "Quitter".
    static const bool once = [] {
        QObject::connect(&ImpersonationNotifier::instance(), &ImpersonationNotifier::endedByRefusal,
                         [] { routes::replaceAll(route::main); });
        // Starting or leaving "Voir comme" starts the application again in the
        // new session: nothing read for the other user stays in memory (the new
        // main screen would otherwise take over the old one's values).
        QObject::connect(&ImpersonationNotifier::instance(), &ImpersonationNotifier::sessionSwitched,
                         [] { providers().resetSession(); });
        // A sign-out ends at the sign-in page whichever page asked and whatever
        // the network: no page of the ended session stays open to record anything.
        QObject::connect(&session::GenerationEvents::instance(), &session::GenerationEvents::moved,
                         [](quint64, session::Boundary boundary) {
                             if (boundary == session::Boundary::SignOut)
                                 routes::replaceAll(route::login);
                         });
        return true;
    }();
    Q_UNUSED(once);
}

void installToolkitTranslations() {
    static QTranslator* translator = nullptr;
    if (translator)
        return;
    auto* loaded = new QTranslator(qApp);
    if (!loaded->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded; // not installed: the toolkit's texts stay in English
        return;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
}

QList<stored_lists::Kind> storedLists() {
    return pending_queue::storedLists() + pos_models::storedLists() + devis_routes::storedLists() +
           crm_routes::storedLists();
}

QWidget* start() {
    installSessionExpiredHandler();
    // Nothing of one account's values held in memory crosses to the next session.
    QObject::connect(&SessionEvents::instance(), &SessionEvents::sessionCleared,
                     [] { providers().resetSession(); });
    auto* root = new TavikEventApp;
    // The splash screen needs no route until it hands over, and no device
    // store nor network: every feature's routes (with the floating layer they
    // add), the push service, the till sessions and the replay of queued writes
    // wait until the first frame is on screen.
    root->afterFirstFrame([root] {
        // No dialog opens before the first frame: its translations need not delay it.
        installToolkitTranslations();
        app_wiring::install();
        root->addFloatingLayer();
        PushService::init(providers());
        PosSessions::instance().load();
        offline_queue::replayInBackground();
    });
    return root;
}

} // namespace app_root

ImpersonationWrap::ImpersonationWrap(QWidget* child, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("_ImpersonationWrap"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_band = new QWidget(this);
    auto* bandColumn = new QVBoxLayout(m_band);
    bandColumn->setContentsMargins(0, 0, 0, 0);
    bandColumn->setSpacing(0);

    m_impersonation = banner(QColor(0xC0, 0x39, 0x2B), m_band);
    m_impersonation->setObjectName(QStringLiteral("impersonationBanner"));
    auto* row = new QHBoxLayout(m_impersonation);
    row->setContentsMargins(12, 4, 8, 4);
    row->addWidget(new IconLabel(kEye, 18, QColor(Qt::white), m_impersonation));
    m_impersonationText = plainLabel({}, m_impersonation); // the name comes from the backend
    m_impersonationText->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    row->addWidget(m_impersonationText, 1);
    auto* quit = new QPushButton(QStringLiteral("Quitter"), m_impersonation);
    quit->setObjectName(QStringLiteral("quitterImpersonation"));
    quit->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: white; font-weight: bold;"
                       " border: 1px solid white; border-radius: 8px; padding: 4px 12px; }"));
    connect(quit, &QPushButton::clicked, this, &ImpersonationWrap::quitImpersonation);
    row->addWidget(quit);
    bandColumn->addWidget(m_impersonation);

    m_offline = banner(QColor(0xB4, 0x53, 0x09), m_band);
    m_offline->setObjectName(QStringLiteral("offlineBanner"));
    auto* offlineRow = new QHBoxLayout(m_offline);
    offlineRow->setContentsMargins(12, 4, 12, 4);
    offlineRow->addStretch();
    offlineRow->addWidget(new IconLabel(kCloudOff, 16, QColor(Qt::white), m_offline));
    auto* offlineText = new QLabel(
        QStringLiteral("Mode hors-ligne — vos changements seront synchronisés au retour du réseau"),
        m_offline);
    offlineText->setStyleSheet(QStringLiteral("color: white;"));
    offlineText->setAlignment(Qt::AlignCenter);
    offlineRow->addWidget(offlineText);
    offlineRow->addStretch();
    bandColumn->addWidget(m_offline);

    column->addWidget(m_band);
    column->addWidget(child, 1);

    connect(&ImpersonationNotifier::instance(), &ImpersonationNotifier::changed, this,
            &ImpersonationWrap::refresh);
    refresh();
}

void ImpersonationWrap::followConnectivity() {
    if (!m_isOffline.isBound())
        m_isOffline.bind(this, isOfflineProvider, [this] { refresh(); });
}

void ImpersonationWrap::refresh() {
    const std::optional<QString>& name = ImpersonationNotifier::instance().name();
    m_impersonationText->setText(bannerText(name.value_or(QString())));
    m_impersonation->setVisible(name.has_value());
    m_offline->setVisible(m_isOffline.value());
    m_band->setVisible(name.has_value() || m_isOffline.value());
}

QString ImpersonationWrap::bannerText(const QString& name) {
    // The name ends the line: isolated, its marks cannot turn the words before it.
    return QStringLiteral("Vous voyez comme ") + isolated(name);
}

void ImpersonationWrap::quitImpersonation() {
    [](QPointer<ImpersonationWrap>) -> QCoro::Task<> {
        try {
            co_await ImpersonationNotifier::instance().stop();
        } catch (const std::exception&) {
            co_return;
        }
        routes::replaceAll(route::main);
    }(this);
}

TavikEventApp::TavikEventApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TavikEventApp"));
    setWindowTitle(QStringLiteral("Tavik Event"));
    // The toolkit's controls format as in English (United States); their texts
    // come from Qt's French translations, and every text of the application is French.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Dark, from the palette alone, until the first frame is on screen; then the style
    // sheet and the stored choice follow. Each change is applied over 200 ms.
    auto* theme = new ThemeModeNotifier(this, ThemeModeNotifier::Start::WhenAsked);

    auto* stackHost = new QWidget;
    auto* stack = new QStackedLayout(stackHost);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_navigator = new Navigator(stackHost);
    stack->addWidget(m_navigator);
    m_wrap = new ImpersonationWrap(stackHost, this);
    addFloatingLayer();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_wrap);
    m_navigator->push(new SplashScreen);

    // What the device data lost is told before the first screen reads or writes it.
    connect(&DeviceDataEvents::instance(), &DeviceDataEvents::reported, this,
            &TavikEventApp::showDeviceDataLoss);
    afterFirstFrame([this, theme] {
        device_data::checkAtStart(app_root::storedLists());
        showDeviceDataLoss();
        theme->completeStart();
        m_wrap->followConnectivity();
        // An impersonation left running by the previous run shows its banner again.
        ImpersonationNotifier::instance().restore();
        AppFonts::load();
    });
    // Paints reach the widget that paints, not the root: watched from the application.
    qApp->installEventFilter(this);
}

void TavikEventApp::addFloatingLayer() {
    const floating_layer::Factory& factory = floating_layer::factory();
    if (m_floatingLayerAdded || !factory)
        return;
    m_floatingLayerAdded = true;
    // A small child above the pages that places itself: the pages take
    // every input outside it.
    if (QWidget* layer = factory()) {
        QWidget* stackHost = m_navigator->parentWidget();
        layer->setParent(stackHost);
        layer->raise();
    }
}

void TavikEventApp::afterFirstFrame(std::function<void()> work) {
    if (m_firstFrameShown)
        work();
    else
        m_afterFirstFrame.push_back(std::move(work));
}

// A paint while hidden (drawn off screen) is not on screen yet.
bool TavikEventApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &TavikEventApp::firstFrameShown, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TavikEventApp::showDeviceDataLoss() {
    if (!m_firstFrameShown)
        return; // shown with the first frame
    if (const std::optional<QString> message = DeviceDataEvents::instance().takeUnshown())
        showSnackBar(*message, SnackKind::Warning, kDeviceDataMessageDuration, this);
}

void TavikEventApp::firstFrameShown() {
    m_firstFrameShown = true;
    for (const auto& work : std::exchange(m_afterFirstFrame, {}))
        work();
}
