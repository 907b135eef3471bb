#include "features/splash/screens/splash_screen.h"

#include "core/api/token_storage.h"
#include "features/splash/splash_outlines.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/signal_wait.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_colors.h"
#include "ui/widgets/progress_ring.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPainter>
#include <QPointer>
#include <QtMath>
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
    if (!read->finished && !(co_await platform::signalledWithin(read.get(), &TokenRead::done, limit)))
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

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent), m_ring(new ProgressRing(24, 2.5, QColor(), this)) {
    setObjectName(QStringLiteral("SplashScreen"));
    setWindowTitle(QStringLiteral("Tavik Event"));
    // Every paint fills the whole area: what lies beneath need not be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Tile, title and ring, centred as one column; drawn from the palette at each
// paint so that they follow the theme. The texts are glyph outlines made at
// build time: the first frame needs no font, so the system's font set-up
// waits until it is on screen.
namespace {
constexpr int kTile = 80;
constexpr int kTitleGap = 20;
constexpr int kRingGap = 24;
constexpr qreal kMonogramPoints = 28;
constexpr qreal kTitlePoints = 22;
} // namespace

qreal SplashScreen::pixels(qreal points) const {
    return pointsToPixels(points, logicalDpiY());
}

int SplashScreen::titleHeight() const {
    return qCeil(splash_outlines::kTitle.height(pixels(kTitlePoints)));
}

QRect SplashScreen::tileRect() const {
    const int column = kTile + kTitleGap + titleHeight() + kRingGap + m_ring->height();
    return QRect((width() - kTile) / 2, (height() - column) / 2, kTile, kTile);
}

void SplashScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect tile = tileRect();
    m_ring->move((width() - m_ring->width()) / 2, tile.bottom() + 1 + kTitleGap + titleHeight() + kRingGap);
}

void SplashScreen::paintEvent(QPaintEvent*) {
    const AppColorsData colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), colors.background);
    const QRect tile = tileRect();
    p.setPen(Qt::NoPen);
    p.setBrush(colors.gold);
    p.drawRoundedRect(tile, 24, 24);
    p.setPen(Qt::white);
    drawTextOutline(p, tile, splash_outlines::kMonogram, pixels(kMonogramPoints));
    p.setPen(colors.textPrimary);
    drawTextOutline(p, QRect(0, tile.bottom() + 1 + kTitleGap, width(), titleHeight()),
                    splash_outlines::kTitle, pixels(kTitlePoints));
}

void SplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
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
    if (!self || !navigator || navigator->currentPage() != self)
        co_return;
    routes::replace(signedIn ? route::main : route::login);
}

#include "splash_screen.moc"
