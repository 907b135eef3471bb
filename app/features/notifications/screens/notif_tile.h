#pragma once

#include "core/notifications/app_notification.h"
#include "ui/list/list_view.h"

#include <QColor>
#include <QDateTime>

struct AppColorsData;

namespace notif_tile {

// The icon and the palette colour of a notification's type.
char32_t iconOf(NotifType type);
QColor colorOf(NotifType type, const AppColorsData& colors);

// How long ago `createdAt` was, as a row says it: "À l'instant", "Il y a 5 min",
// "Il y a 3 h", "Il y a 2 j", then the date ("dd/MM/yyyy"). A time in the
// future (a clock set back) is "À l'instant".
QString _relatif(const QDateTime& createdAt, const QDateTime& now);

} // namespace notif_tile

// One notification's row: the type's icon in a tinted square, the title (bold
// with a dot while unread), the message and how long ago; tinted with the
// type's colour while unread, on the card colour once read.
class NotifTilePainter : public RowPainter<AppNotification> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const AppNotification& n) const override;
};
