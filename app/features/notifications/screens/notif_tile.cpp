/*
 * Turns a notification into a list row: its icon, its colour, its age in words and the painting of
 * all three with the title and message. NotifTilePainter::size works out the row's height from the
 * same fonts, padding and gaps that paint then steps through, so a change to one must be made in
 * the other. The colour of the type drives the icon and, while unread, also the background, the
 * border and the dot.
 */
#include "features/notifications/screens/notif_tile.h"

#include "core/clock.h"
#include "ui/kit/palette_style.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPad = 12;
constexpr int kIconBox = 38;

QFont titleFont(const QFont& base, bool unread) {
    return RowCanvas::font(base, 14, unread ? QFont::ExtraBold : QFont::DemiBold);
}
QFont messageFont(const QFont& base) {
    return RowCanvas::font(base, 12, QFont::Normal);
}
QFont timeFont(const QFont& base) {
    return RowCanvas::font(base, 11, QFont::Normal);
}

} // namespace

namespace notif_tile {

char32_t iconOf(NotifType type) {
    // There is no default case, so compilers that check enum switches can point out a new type
    // here. The system type leaves the switch for the fallback icon.
    switch (type) {
    case NotifType::reservation:
        return 0xe614; // event available
    case NotifType::devis:
        return 0xe873; // description
    case NotifType::pos:
        return 0xf17e; // point of sale
    case NotifType::prospect:
        return 0xef4f; // funnel
    case NotifType::lien:
        return 0xe178; // add link
    case NotifType::litige:
        return 0xe90e; // gavel
    case NotifType::systeme:
        break;
    }
    return 0xe88e; // info
}

QColor colorOf(NotifType type, const AppColorsData& c) {
    switch (type) {
    case NotifType::reservation:
        return c.info;
    case NotifType::devis:
        return c.success;
    case NotifType::pos:
    case NotifType::lien:
        return c.gold;
    case NotifType::prospect:
        return c.warning;
    case NotifType::litige:
        return c.error;
    case NotifType::systeme:
        break;
    }
    return c.textMuted;
}

QString _relatif(const QDateTime& createdAt, const QDateTime& now) {
    // Each division drops the remainder: 59 s is still "À l'instant", 119 s is 1 min, 90 min is 1
    // h and 6 days 23 hours is 6 j. A future time gives a count of zero or less and so meets the
    // first test.
    const qint64 seconds = createdAt.secsTo(now);
    const qint64 minutes = seconds / 60;
    if (minutes < 1)
        return u"À l'instant"_s;
    if (minutes < 60)
        return u"Il y a "_s + QString::number(minutes) + u" min"_s;
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return u"Il y a "_s + QString::number(hours) + u" h"_s;
    const qint64 days = hours / 24;
    if (days < 7)
        return u"Il y a "_s + QString::number(days) + u" j"_s;
    return QLocale(QLocale::French, QLocale::France).toString(createdAt.date(), u"dd/MM/yyyy"_s);
}

} // namespace notif_tile

QSize NotifTilePainter::size(const QFont& font) const {
    // Measured with the unread weight whatever the state, so that reading a notification does not
    // change the row's height.
    const int title = QFontMetrics(titleFont(font, true)).height();
    const int message = QFontMetrics(messageFont(font)).height();
    const int time = QFontMetrics(timeFont(font)).height();
    // Only the height is worked out. With text lines of 19, 16 and 15 pixels the column takes 56,
    // more than the icon's 38, and the row is 80 high.
    return {0, std::max(kIconBox, title + 3 + message + 3 + time) + 2 * kPad};
}

void NotifTilePainter::paint(RowCanvas& canvas, const AppNotification& n) const {
    const AppColorsData& c = canvas.colors();
    const QColor color = notif_tile::colorOf(n.type, c);
    const QRect box = canvas.rect();
    if (n.lu)
        canvas.panel(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 12, c.card, c.border);
    else
        canvas.panel(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 12, withAlpha(color, 0.06),
                     withAlpha(color, 0.30));

    const QRect iconBox(box.left() + kPad, box.top() + kPad, kIconBox, kIconBox);
    canvas.panel(iconBox, 10, withAlpha(color, 0.12));
    canvas.icon("icon", iconBox, notif_tile::iconOf(n.type), 19, color);

    const QFont base = canvas.view().font();
    // QRect::right() is the last pixel inside the box, hence the + 1 before the gap of 12: in a
    // row starting at 0 the text starts at 62.
    const int left = iconBox.right() + 1 + 12;
    const int width = box.right() - kPad - left;
    int y = box.top() + kPad;

    const QFont title = titleFont(base, !n.lu);
    const int titleHeight = QFontMetrics(title).height();
    // Room for the dot (8) and the gap before it (6), so a title that fills its line does not push
    // the dot out of the row.
    const int dotRoom = n.lu ? 0 : 14;
    const QRect drawn = canvas.text("titre", QRect(left, y, width - dotRoom, titleHeight),
                                    RowCanvas::oneLine(n.titre), title, c.textPrimary);
    if (!n.lu) {
        // The dot follows the title as drawn, not the space it was given; with nothing drawn it
        // falls back to the left edge of the text.
        const int dotX = (drawn.isEmpty() ? left : drawn.right() + 1) + 6;
        canvas.panel(QRectF(dotX, y + (titleHeight - 8) / 2.0, 8, 8), 4, color);
    }
    y += titleHeight + 3;
    const QFont message = messageFont(base);
    const int messageHeight = QFontMetrics(message).height();
    canvas.text("message", QRect(left, y, width, messageHeight), RowCanvas::oneLine(n.message), message,
                c.textMuted);
    y += messageHeight + 3;
    const QFont time = timeFont(base);
    // The age is worked out at each paint, so it moves on when the row is next repainted.
    canvas.text("temps", QRect(left, y, width, QFontMetrics(time).height()),
                notif_tile::_relatif(n.createdAt, app_clock::now()), time, c.textMuted);
}
