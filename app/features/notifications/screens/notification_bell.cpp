/*
 * Shows a bell button with a count that follows the unread notifications provider. The listener
 * stores each new count and asks for a repaint, and paintEvent draws the badge from that stored
 * value; a click opens the notifications route.
 */
#include "features/notifications/screens/notification_bell.h"

#include "core/notifications/notification_model.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"

#include <QPainter>

using namespace Qt::StringLiterals;

NotificationBell::NotificationBell(QWidget* parent) : QToolButton(parent) {
    setObjectName(u"notificationBell"_s);
    setToolTip(u"Notifications"_s);
    setAccessibleName(u"Notifications"_s);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [] { routes::open(route::notifications); });
    // Firing at once gives the badge its count from the start, without waiting for a change. The
    // count is also the accessible description, emptied at zero as the badge is then not drawn.
    providers().listen(notifsNonLuesProvider, this,
                       [this](int count) {
                           m_count = count;
                           setAccessibleDescription(count > 0 ? QString::number(count) : QString());
                           update();
                       },
                       {.fireImmediately = true});
}

QSize NotificationBell::sizeHint() const {
    return {44, 44};
}

void NotificationBell::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event); // hover and press backgrounds from the style sheet
    const AppColorsData c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF icon(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
    p.setFont(materialIconFont(24));
    p.setPen(c.textPrimary);
    p.drawText(icon, Qt::AlignCenter, materialIcon(0xe7f4));
    if (m_count <= 0)
        return;
    QFont font = this->font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    const QString label = QString::number(m_count);
    // At least as wide as it is high, so a single digit sits in a circle.
    const qreal w = std::max<qreal>(16, QFontMetricsF(font).horizontalAdvance(label) + 8);
    // Wide counts shift left to stay inside the button: at 44 pixels, a 16 pixel badge starts at
    // 24, but a 24 pixel one at 19.
    const QRectF pill(std::min(icon.center().x() + 2, width() - w - 1), icon.top() - 4, w, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c.error);
    p.drawRoundedRect(pill, 8, 8);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, label);
}
