/*
 * Runs the loop that scans table codes. The scanner sends its frames to the view and its codes to
 * _onDetect, which shows a refusal for two seconds or passes the token to openTable; that one
 * stops the camera, asks the server for the table, shows its screen and starts the camera again
 * afterwards. m_busy and m_lastCode hold back repeated codes. refresh redraws the icon, spinner
 * and message from the state, so it follows each change of m_busy or m_message.
 */
#include "features/commande_table/tables/menu_scan_screen.h"

#include "core/clock.h"
#include "core/providers/provider_container.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/tables/table_commandes_screen.h"
#include "features/commande_table/tables/table_icons.h"
#include "platform/scanner/code_scanner.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/screen_frame.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/camera_view.h"
#include "ui/widgets/progress_ring.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The camera picture with the aiming square in the accent colour.
class _MenuScanView : public CameraView {
public:
    void setCameraError(std::optional<QString> error) {
        m_error = std::move(error);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The picture goes first, as the error text and the square are drawn over it.
        paintPicture(p);
        // Seven tenths of the shorter side, 260 at most: a view of 300 by 600 gets 210, one of 800
        // by 600 would get 420 and is held to 260.
        const qreal side = std::min<qreal>(260, std::min(width(), height()) * 0.7);
        const QRectF frame((width() - side) / 2, (height() - side) / 2, side, side);
        if (m_error) {
            p.setPen(QColor(255, 255, 255, 200));
            p.drawText(frame.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, *m_error);
        }
        p.setPen(QPen(AppColors::of(this).gold, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, 16, 16);
    }

private:
    std::optional<QString> m_error;
};

namespace {

QToolButton* scanBarButton(const QString& name, const QString& tip, char32_t icon, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    // The button shows an icon alone, so the tip also serves as its name for screen readers.
    b->setAccessibleName(tip);
    b->setIcon(materialQIcon(icon, Qt::white, 24));
    b->setIconSize(QSize(24, 24));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

MenuScanScreen::MenuScanScreen(QWidget* parent)
    : QWidget(parent), m_scanner(platform::createScanner()), m_view(new _MenuScanView),
      m_spinner(new ProgressRing(28, 3, QColor(Qt::white))), m_messageLabel(plainLabel()) {
    setObjectName(u"MenuScanScreen"_s);
    const ScreenFrame frame(this, u"Scanner une table"_s);
    AppBar* bar = frame.bar();
    bar->setObjectName(u"barreScan"_s);
    // The camera's page stays black in both themes.
    followPalette(bar, [](const AppColorsData&) {
        return u"QFrame#barreScan { background: #000000; border: none; } QLabel { color: #ffffff; } "
               u"QToolButton { color: #ffffff; }"_s;
    });
    m_torch = scanBarButton(u"torche"_s, u"Lampe"_s, table_icons::flashOff, bar);
    connect(m_torch, &QToolButton::clicked, this, [this] { m_scanner->toggleTorch(); });
    bar->addAction(m_torch);
    QToolButton* cameraSwitch =
        scanBarButton(u"changerCamera"_s, u"Changer de caméra"_s, table_icons::cameraSwitch, bar);
    connect(cameraSwitch, &QToolButton::clicked, this, [this] { m_scanner->switchCamera(); });
    bar->addAction(cameraSwitch);
    frame.column()->addWidget(m_view, 1);

    // This layout lies on the camera view itself; its stretch pushes the spinner and the message
    // to the bottom of the picture.
    auto* over = new QVBoxLayout(m_view);
    over->setContentsMargins(24, 24, 24, 32);
    over->setSpacing(12);
    over->addStretch(1);
    m_spinner->setObjectName(u"chargement"_s);
    over->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_messageLabel->setObjectName(u"message"_s);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    over->addWidget(m_messageLabel);
    followPalette(m_messageLabel, [this](const AppColorsData& c) { return messageSheet(c); });

    // Connected before start(), so that a failure or a frame reported at once is not missed.
    connect(m_scanner.get(), &CodeScanner::detected, this, &MenuScanScreen::_onDetect);
    connect(m_scanner.get(), &CodeScanner::frame, m_view, &_MenuScanView::setPicture);
    connect(m_scanner.get(), &CodeScanner::torchChanged, this, [this] { refresh(); });
    connect(m_scanner.get(), &CodeScanner::startFailed, this, [this](const std::optional<QString>& message) {
        m_view->setCameraError(message.value_or(u"Caméra indisponible"_s));
    });
    m_scanner->start();
    refresh();
}

MenuScanScreen::~MenuScanScreen() {
    m_scanner->stop();
}

void MenuScanScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first show finds the flag down, the constructor having started the camera already; only
    // a stop made by hideEvent is undone here.
    if (m_stoppedWhileHidden) {
        m_stoppedWhileHidden = false;
        m_scanner->start();
    }
}

void MenuScanScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // While busy the camera is already stopped and the scan road starts it again.
    if (!m_busy && m_scanner->isRunning()) {
        m_stoppedWhileHidden = true;
        m_scanner->stop();
    }
}

void MenuScanScreen::_onDetect(const QStringList& codes) {
    if (m_busy || codes.isEmpty())
        return;
    const QString code = codes.first();
    // A code kept in view can be reported again and again; repeats are dropped until m_lastCode is
    // cleared, after the refusal's delay or at the end of openTable.
    if (m_lastCode == code)
        return;
    m_lastCode = code;
    const std::optional<QString> token = _extractToken(code);
    if (!token) {
        m_message = u"QR non reconnu. Utilisez un QR de table Tavik Event."_s;
        refresh();
        app_clock::singleShot(2000ms, this, [this] {
            m_message.reset();
            m_lastCode.reset();
            refresh();
        });
        return;
    }
    openTable(*token);
}

QCoro::Task<> MenuScanScreen::openTable(QString token) {
    // The screen may be deleted during either wait below, so self is tested before any member is
    // touched again.
    QPointer<MenuScanScreen> self(this);
    // Raised before the first wait, so that _onDetect drops codes that still arrive.
    m_busy = true;
    m_message.reset();
    // Stopped before refresh, which reads the torch's state from the scanner.
    m_scanner->stop();
    refresh();
    try {
        MenuApi api = providers().read(menuApiProvider);
        const QJsonObject answer = co_await api.scan(token);
        if (!self)
            co_return;
        if (Navigator* nav = Navigator::instance()) {
            auto* table = new TableCommandesScreen(token, answer);
            // The wait lasts until the table's screen gives its result; m_busy stays up and the
            // camera off meanwhile.
            co_await nav->pushForResult(table);
        }
        if (!self)
            co_return;
        // Both guards are lifted before the camera starts, so that its first code is accepted,
        // even that of the table just left.
        m_busy = false;
        m_lastCode.reset();
        m_scanner->start();
        refresh();
    } catch (...) {
        if (!self)
            co_return;
        m_busy = false;
        m_message = u"Table introuvable : "_s + commande::failureText(std::current_exception());
        // The failed code is released at once, so the same table can be tried again without
        // scanning another.
        m_lastCode.reset();
        m_scanner->start();
        refresh();
        app_clock::singleShot(3000ms, this, [this] {
            m_message.reset();
            refresh();
        });
    }
}

void MenuScanScreen::refresh() {
    const bool torch = m_scanner->torchOn();
    m_torch->setIcon(materialQIcon(torch ? table_icons::flashOn : table_icons::flashOff,
                                   torch ? AppColors::gold() : QColor(Qt::white), 24));
    m_spinner->setVisible(m_busy);
    m_messageLabel->setText(m_message.value_or(u"Placez le QR de la table dans le cadre"_s));
    // The label's background depends on m_message, not on the theme alone, so its style must be
    // built again here.
    refreshPalette(m_messageLabel);
}

// A message lies on the theme's error colour at 92 % opacity, the hint on black at 60 % (153 out
// of 255).
QString MenuScanScreen::messageSheet(const AppColorsData& c) const {
    return u"QLabel { color: #ffffff; border-radius: 10px; padding: 10px 14px; background: %1; }"_s.arg(
        m_message ? cssColor(withAlpha(c.error, 0.92)) : u"rgba(0,0,0,153)"_s);
}
