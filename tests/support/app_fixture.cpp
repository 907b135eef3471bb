#include "support/app_fixture.h"

#include "core/api/api_client.h"
#include "core/clock.h"
#include "core/device_data/device_data_events.h"
#include "core/permissions/employee_role.h"
#include "core/providers/provider_container.h"
#include "core/session/session_events.h"
#include "core/session/session_generation.h"
#include "features/dashboard/update_service.h"
#include "features/notifications/booking_alert.h"
#include "features/pos/pos_session.h"
#include "platform/local_notifications.h"
#include "platform/preference_store.h"
#include "platform/push_messaging.h"
#include "ui/navigation/floating_layer.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

namespace testenv {

void resetProcessState() {
    if (Navigator::instance())
        qFatal("a navigator outlived its test: close it before the next one starts");
    // What holds one session's data in memory forgets it (the replay gate moves on,
    // the impersonated name goes).
    emit SessionEvents::instance().sessionCleared();
    PosSessions::instance().resetForNewProcess();
    ProviderContainer::resetGlobal();
    routes::reset();
    floating_layer::setFactory({});
    ApiClient::setOnSessionExpired({});
    ApiClient::setMaxAnswerBytes(ApiClient::kDefaultMaxAnswerBytes);
    DeviceDataEvents::instance().takeUnshown();
    AppColors::setGlobalDark(true);
    // The system clock, no alert showing, and the desktop's own push, local
    // notifications and haptics (none of which works).
    app_clock::setClock(nullptr);
    BookingAlert::reset();
    UpdateService::reset();
    platform::setPushMessaging(nullptr);
    platform::setLocalNotifications(nullptr);
    platform::setHaptics(nullptr);
    if (AppTheme::appliedColors())
        AppTheme::apply(AppTheme::dark());
}

void addStandInPage(const QString& route, const QString& objectName) {
    routes::add(route, [objectName] {
        auto* page = new QWidget;
        page->setObjectName(objectName);
        return page;
    });
}

AppFixture::~AppFixture() {
    if (m_backend || m_nav)
        stop();
}

void AppFixture::start(const Options& options) {
    m_options = options;
    env = installMemoryPlatform();
    resetProcessState();
    if (options.manualRetries)
        providers().setRetryTimer([](std::chrono::milliseconds, std::function<void()>) {});
    m_backend = std::make_unique<FakeOrganizationBackend>();
    if (!backend().isListening())
        qFatal("the fake backend does not listen");
    backend().setRequireAuth(options.requireAuth);
    if (options.signedIn)
        signIn(options.role);
}

void AppFixture::stop() {
    m_nav.reset();
    // Pages awaited by the closed screens resolve now, and their widgets go.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs the test left going (a till sync, a replay) end here as at a sign-out,
    // before the next test's store and backend could take their writes.
    { const session::BoundaryScope ended(session::Boundary::SignOut); }
    m_backend.reset();
    resetProcessState();
}

Navigator* AppFixture::nav() const {
    if (!m_nav) {
        m_nav = std::make_unique<Navigator>();
        m_nav->resize(m_options.window);
    }
    return m_nav.get();
}

void AppFixture::closeWindow() {
    m_nav.reset();
}

bool AppFixture::show() {
    nav()->show();
    return QTest::qWaitForWindowExposed(nav(), testenv::waitTimeout());
}

void AppFixture::pushAboveBlank(QWidget* screen) {
    if (nav()->depth() == 0)
        nav()->push(new QWidget);
    nav()->push(screen);
    nav()->show();
}

void AppFixture::replaceAll(QWidget* screen) {
    nav()->replaceAll(screen);
    nav()->show();
}

void AppFixture::signIn(const QString& role) {
    backend().signIn();
    if (!role.isEmpty())
        env.preferences->setString(QLatin1String(employee_model::kCurrentRoleKey), role);
}

void AppFixture::restartProviders() {
    ProviderContainer::resetGlobal();
    if (m_options.manualRetries)
        providers().setRetryTimer([](std::chrono::milliseconds, std::function<void()>) {});
}

} // namespace testenv
