/*
 * Shows the monogram, title and progress ring, then gives way to the main page or the sign-in
 * page. The first show event starts `checkSession`, which waits a moment and asks `sessionStands`.
 * That in turn reads the token under a time limit and looks at the "stay connected" preference.
 * The page is replaced only if it is still the current one.
 */
#include "features/splash/splash_screen.h"

#include "core/api/token_storage.h"
#include "core/navigation/navigator.h"
#include "core/session/session_routes.h"
#include "core/theme/app_colors.h"
#include "features/auth/login_screen.h"
#include "features/splash/progress_ring.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace {

// Carries the token read to whoever still waits for it.
class TokenRead : public QObject {
    Q_OBJECT
public:
    std::optional<QString> token;
    bool finished = false;
signals:
    void done();
};

// Holds its own share of `read`, so a store that answers after the time limit still writes into a
// live object.
QCoro::Task<> readInto(std::shared_ptr<TokenRead> read) {
    try {
        read->token = co_await TokenStorage::getAccess();
    } catch (...) {
        // An unreadable store counts as no token.
    }
    read->finished = true;
    emit read->done();
}

// The stored access token, or none when the read fails or takes longer than `limit`.
QCoro::Task<std::optional<QString>> readAccessToken(std::chrono::milliseconds limit) {
    auto read = std::make_shared<TokenRead>();
    readInto(read);
    // `finished` is tested first because the read may complete without suspending. `done` would
    // then have fired before anyone listened, and the wait would run to its limit and lose the
    // token.
    if (!read->finished && !(co_await qCoro(read.get(), &TokenRead::done, limit)))
        co_return std::nullopt;
    co_return read->token;
}

// Whether a stored token still opens the session; a start without "stay
// connected" ends it, keeping the device-held lists for that account.
QCoro::Task<bool> sessionStands() {
    const std::optional<QString> token = co_await readAccessToken(SplashScreen::kTokenReadLimit);
    if (!token || token->isEmpty())
        co_return false;
    try {
        // Only a stored `false` ends the session. A preference that was never set compares unequal
        // and leaves the user signed in.
        if (platform::preferences().getBool(QStringLiteral("stay_connected")) == std::optional<bool>(false)) {
            co_await TokenStorage::clear(session::ClearMode::HoldDeviceLists);
            co_return false;
        }
    } catch (...) {
        // A failing read or clearing leaves the session standing.
    }
    co_return true;
}

} // namespace

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SplashScreen"));
    setWindowTitle(QStringLiteral("Tavik Event"));
    // Read once: the style sheets below keep the colours of this moment.
    const AppColorsData colors = AppColors::of(this);
    auto* column = new QVBoxLayout(this);
    column->addStretch();

    auto* tile = new QLabel(QStringLiteral("TE"), this);
    tile->setObjectName(QStringLiteral("splashMonogram"));
    tile->setFixedSize(80, 80);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 24px; color: white; font-size: 28pt;"
                                       " font-weight: 800;")
                            .arg(colors.gold.name()));
    column->addWidget(tile, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    auto* title = new QLabel(QStringLiteral("Tavik Event"), this);
    title->setObjectName(QStringLiteral("splashTitle"));
    title->setStyleSheet(
        QStringLiteral("font-size: 22pt; font-weight: 800; color: %1;").arg(colors.textPrimary.name()));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    column->addWidget(new ProgressRing(24, 2.5, colors.gold, this), 0, Qt::AlignHCenter);
    column->addStretch();
}

void SplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, and a second check must not start.
    if (m_started)
        return;
    m_started = true;
    checkSession();
}

QCoro::Task<> SplashScreen::checkSession() {
    QPointer<SplashScreen> self(this);
    co_await QCoro::sleepFor(kDelay);
    if (!self)
        co_return;
    const bool signedIn = co_await sessionStands();
    Navigator* navigator = navigatorKey();
    // During the waits the page may have been destroyed or another page opened, which this must
    // not replace.
    if (!self || !navigator || navigator->currentPage() != self)
        co_return;
    navigator->replace(signedIn ? session_routes::create(session_routes::Page::Main) : new LoginScreen);
}

#include "splash_screen.moc"
