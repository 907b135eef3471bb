/*
 * Builds and paints the dashboard page, from the header and its menus down to the upcoming
 * reservations. The constructor lays everything out in one scrolling column and then listens to
 * the module switches and the till count, while the dashboard's own figures are pushed in through
 * setData(). The header is in no layout: it floats over the scroll area and is moved by
 * placeHeader(). Colours are mostly kept as pointers to palette members and looked up at paint
 * time. The KPI cards and the shortcuts are reached by index, so the order in which they are built
 * matters.
 */
#include "features/dashboard/screens/dashboard_body.h"

#include "core/api/api_client.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/json/json_fields.h"
#include "core/json/json_text.h"
#include "core/modules/features_providers.h"
#include "features/dashboard/screens/dashboard_cards.h"
#include "features/dashboard/screens/dashboard_icons.h"
#include "features/dashboard/screens/dashboard_paint.h"
#include "features/notifications/screens/notification_bell.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/responsive_body.h"
#include "ui/widgets/snack_bar.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;
using namespace dashboard_icons;

namespace {

// Shared by the scrolled column and by placeHeader(), so that the floating header keeps the width
// of the content beneath it.
constexpr int kMaxWidth = 1040;

// A fixed locale, so day and month names stay French like the rest of the texts, whatever language
// the device is set to.
QLocale french() {
    return QLocale(QLocale::French, QLocale::France);
}

// A shortcut: label, module switch (empty: always), colour, icon and page.
struct Shortcut {
    QString label;
    QString module;
    // A pointer to a palette member, not a colour: the button resolves it against the current
    // palette each time it paints.
    PaletteField color;
    char32_t icon;
    QString route;
};

// The order here is the order on screen. "Caisse" has to stay first, because the listener of the
// till count puts its badge on m_quick.first(). A module may serve several rows, as "reservations"
// does.
const QList<Shortcut>& shortcutTable() {
    static const QList<Shortcut> table{
        {u"Caisse"_s, u"caisse"_s, &AppColorsData::gold, pointOfSale, route::tab::caisse},
        {u"Menu & commandes"_s, u"commandeTable"_s, &AppColorsData::info, restaurantMenu, route::menuHub},
        {u"Réservations"_s, u"reservations"_s, &AppColorsData::gold, dashboard_icons::event,
         route::tab::reservations},
        {u"Lien de réservation"_s, u"reservations"_s, &AppColorsData::info, dashboard_icons::link,
         route::bookingLinks},
        {u"Devis & contrats"_s, u"devis"_s, &AppColorsData::success, description, route::devisList},
        {u"Billetterie"_s, u"billetterie"_s, &AppColorsData::gold, confirmationNumber, route::billetterie},
        {u"Contrôle d'accès"_s, u"controleAcces"_s, &AppColorsData::info, qrCodeScanner,
         route::tab::controle},
        {u"Bilan du jour"_s, QString(), &AppColorsData::success, insights, route::bilan},
        {u"Calendrier partagé"_s, u"reservations"_s, &AppColorsData::info, calendarMonth,
         route::reservationsCalendar},
    };
    return table;
}

// A space's "nom", "Espace" when it has none.
QString spaceName(const QJsonObject& espace) {
    // Only a text counts as a name: a missing, null or numeric "nom" gives "Espace", while an
    // empty text is kept as it is.
    const QJsonValue nom = espace.value(u"nom"_s);
    return nom.isString() ? nom.toString() : u"Espace"_s;
}

// The reservation's "nom" of an object field, or `fallback`.
QString nameIn(const QJsonObject& reservation, const QString& key, const QString& fallback) {
    // toObject() gives an empty object when the field is missing, null or a plain id, so those
    // cases end in the fallback without a test of their own.
    const QJsonValue name = reservation.value(key).toObject().value(u"nom"_s);
    return name.isString() ? name.toString() : fallback;
}

// The title of the upcoming reservations with its count.
class SectionHeader : public QWidget {
public:
    explicit SectionHeader(QWidget* parent) : QWidget(parent) {
        setObjectName(u"sectionHeader"_s);
        setFixedHeight(32);
    }
    void setCount(int count) {
        m_count = count;
        update();
    }
    int count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorsData c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont title = font();
        title.setPixelSize(16);
        title.setWeight(QFont::Bold);
        p.setFont(title);
        p.setPen(c.textPrimary);
        const QString text = u"Prochaines réservations"_s;
        // The measured title decides where the pill goes: a title 180 pixels wide puts it at x =
        // 190. The two spare pixels of the text box keep rounding from clipping the last letter.
        const qreal width = QFontMetricsF(title).horizontalAdvance(text);
        p.drawText(QRectF(0, 0, width + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        // With nothing to count the title stands alone, which is also what sectionCount() reports
        // with an empty text.
        if (m_count <= 0)
            return;
        QFont small = font();
        small.setPixelSize(11);
        small.setWeight(QFont::Bold);
        dashboard_paint::pill(p, width + 10, height() / 2.0, QString::number(m_count), small, c.gold,
                              Qt::white);
    }

private:
    int m_count = 0;
};

// A space of the "Choisir l'espace" sheet.
class SpaceRow : public QAbstractButton {
public:
    SpaceRow(const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(u"espaceRow"_s);
        setText(name);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(52);
    }

protected:
    // QAbstractButton has no look of its own, so the highlight, the icon, the name and the chevron
    // are all painted here.
    void paintEvent(QPaintEvent*) override {
        const AppColorsData c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(c.gold, 0.08));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        p.setFont(materialIconFont(22));
        p.setPen(c.gold);
        p.drawText(QRectF(8, 0, 28, height()), Qt::AlignCenter, materialIcon(storefront));
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(c.textPrimary);
        // The name starts at 48, after the icon, and gives up 36 pixels on the right. In a row 300
        // wide it has 216 pixels and ends at 264, just before the chevron's box at 268.
        p.drawText(QRectF(48, 0, width() - 84, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   dashboard_paint::elided(text(), f, width() - 84));
        p.setFont(materialIconFont(20));
        p.setPen(c.textMuted);
        p.drawText(QRectF(width() - 32, 0, 24, height()), Qt::AlignCenter, materialIcon(chevronRight));
    }
};

} // namespace

// --- small widgets ------------------------------------------------------------------

TintedIcon::TintedIcon(char32_t icon, int iconSize, PaletteField color, int box, qreal radius,
                       QWidget* parent)
    : QWidget(parent), m_icon(icon), m_iconSize(iconSize), m_color(color), m_radius(radius) {
    setFixedSize(box, box);
}

// The palette is read at each paint, so a change of theme needs a repaint and no new setup of the
// icon.
void TintedIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    dashboard_paint::tintedIcon(p, QRectF(rect()), m_icon, m_iconSize, AppColors::of(this).*m_color,
                                m_radius);
}

namespace {

class Avatar : public QToolButton {
public:
    explicit Avatar(QWidget* parent) : QToolButton(parent) {
        setObjectName(u"avatar"_s);
        setFixedSize(40, 40);
        setToolTip(u"Profil"_s);
        setAccessibleName(u"Profil"_s);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QToolButton::clicked, this, [] { routes::open(route::profile); });
    }

protected:
    // The base class is not called, so no tool button frame appears. The 3 pixel inset leaves room
    // for the 2 pixel ring, half of which falls outside the ellipse's outline.
    void paintEvent(QPaintEvent*) override {
        const AppColorsData c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        p.setPen(QPen(c.gold, 2));
        p.setBrush(c.surface);
        p.drawEllipse(ring);
        p.setFont(materialIconFont(24));
        p.setPen(c.gold);
        p.drawText(ring, Qt::AlignCenter, materialIcon(account));
    }
};

} // namespace

// Whether the avatar shows is decided once, here: the profile page must be registered before the
// header is built, or the button stays hidden.
QToolButton* dashboardAvatar(QWidget* parent) {
    auto* avatar = new Avatar(parent);
    avatar->setVisible(routes::has(route::profile));
    return avatar;
}

// --- DashboardHeader ----------------------------------------------------------------

DashboardHeader::DashboardHeader(QWidget* parent)
    : QWidget(parent), m_greeting(textLabel({}, TextStyle::TitleLarge)),
      m_date(textLabel({}, TextStyle::BodyMuted)), m_qr(new QToolButton), m_bell(new NotificationBell) {
    setObjectName(u"dashboardHeader"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 10);
    row->setSpacing(4);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_greeting->setObjectName(u"greeting"_s);
    m_greeting->setWordWrap(false);
    m_greeting->setMinimumWidth(0);
    // With an ignored width the greeting takes the room left by the buttons instead of asking for
    // its text's width. A long name therefore cannot push the icons out, and cutting the text does
    // not change the layout.
    m_greeting->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_date->setObjectName(u"today"_s);
    titles->addWidget(m_greeting);
    titles->addWidget(m_date);
    row->addLayout(titles, 1);

    m_qr->setParent(this);
    m_qr->setObjectName(u"qrMenu"_s);
    m_qr->setToolTip(u"Scanner un QR"_s);
    m_qr->setAccessibleName(u"Scanner un QR"_s);
    m_qr->setFont(materialIconFont(24));
    m_qr->setText(materialIcon(qrCodeScanner));
    m_qr->setPopupMode(QToolButton::InstantPopup);
    m_qr->setProperty("iconMenu", true); // the icon says it opens a menu
    auto* menu = new QMenu(m_qr);
    // Pages that are not registered are left out of the menu, and the button itself hides when
    // none is left. This is tested only once, so the routes must be installed before the header
    // exists.
    const std::pair<QString, QString> entries[] = {{u"Commandes (table)"_s, route::tab::commande},
                                                   {u"Contrôle d'accès (badges)"_s, route::tab::controle}};
    for (const auto& [label, page] : entries) {
        if (!routes::has(page))
            continue;
        QAction* action = menu->addAction(label);
        // The route is copied into the handler, because the entries array is gone by the time the
        // user picks an action.
        connect(action, &QAction::triggered, this, [page = page] { routes::open(page); });
    }
    m_qr->setMenu(menu);
    m_qr->setVisible(!menu->actions().isEmpty());
    row->addWidget(m_qr, 0, Qt::AlignVCenter);
    m_bell->setParent(this);
    row->addWidget(m_bell, 0, Qt::AlignVCenter);
    row->addWidget(dashboardAvatar(this), 0, Qt::AlignVCenter);
    // Gives the header a date before the first data arrives; setData() then sets it again from the
    // app's clock.
    setToday(QDate::currentDate());
}

// The full greeting is kept apart from the label, so that it can serve as the tooltip and be cut
// afresh for another width.
void DashboardHeader::setFirstName(const QString& firstName) {
    m_greetingText = u"Bonjour, "_s + isolated(firstName) + u" 👋"_s;
    m_greeting->setToolTip(m_greetingText);
    fitGreeting();
}

// Returns the whole greeting, even while the label shows a shortened one.
QString DashboardHeader::greeting() const {
    return m_greetingText;
}

// A long name is cut with an ellipsis rather than at the window's edge.
void DashboardHeader::fitGreeting() {
    // The cut starts from the full text each time, so widening the window brings letters back. The
    // floor of 40 pixels keeps a very small label width from reducing the text to nothing.
    m_greeting->setText(elidedWithin(shownPart(m_greetingText), m_greeting->fontMetrics(),
                                     std::max(m_greeting->width(), 40)));
}

void DashboardHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitGreeting();
}

QString DashboardHeader::dateText() const {
    return m_date->text();
}

// Tuesday 5 March, for example, reads "mardi 5 mars".
void DashboardHeader::setToday(const QDate& today) {
    m_date->setText(french().toString(today, u"dddd d MMMM"_s));
}

// The header lies over the scrolled content, so it must fill its own background: otherwise the
// cards passing beneath would show through the greeting.
void DashboardHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).background);
}

// --- KpiCard ------------------------------------------------------------------------

KpiCard::KpiCard(char32_t icon, const QString& label, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_label(label) {
    setObjectName(u"kpi"_s);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The painting uses fixed offsets that rely on this height: icon from 14 to 48, value from 54
    // to 80, label from 82 to 100. Change them together.
    setFixedHeight(112);
}

// The value goes to screen readers as the description, since the card's label is already its
// accessible name. An empty sub-label paints nothing beside the value.
void KpiCard::setValue(const QString& value, PaletteField color, const QString& subLabel) {
    m_value = value;
    m_color = color;
    m_sub = subLabel;
    setAccessibleDescription(value);
    update();
}

void KpiCard::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    const QColor color = c.*m_color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the middle of the one-pixel border on pixel centres, which keeps
    // its straight sides sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.card);
    p.drawRoundedRect(box, 16, 16);
    dashboard_paint::tintedIcon(p, QRectF(14, 14, 34, 34), m_icon, 19, color, 10);

    QFont value = font();
    value.setPixelSize(20);
    value.setWeight(QFont::ExtraBold);
    const qreal inner = width() - 28;
    p.setFont(value);
    p.setPen(color);
    const QRectF valueBox(14, 54, inner, 26);
    const QString shown = dashboard_paint::elided(m_value, value, inner);
    p.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
    QFont small = font();
    small.setPixelSize(12);
    if (!m_sub.isEmpty()) {
        // The sub-label follows the value as it is really shown, after any cut. In a card 200 wide
        // the inner width is 172; a value of 90 pixels uses 96 with its gap, so the sub-label
        // starts at 110 and has 76 pixels.
        const qreal used = QFontMetricsF(value).horizontalAdvance(shown) + 6;
        p.setFont(small);
        p.setPen(c.textMuted);
        // A value that fills the card leaves less than nothing for the sub-label, so the box width
        // is held at zero.
        p.drawText(QRectF(14 + used, 54, std::max<qreal>(inner - used, 0), 26),
                   Qt::AlignLeft | Qt::AlignBottom, dashboard_paint::elided(m_sub, small, inner - used));
    }
    p.setFont(small);
    p.setPen(c.textMuted);
    p.drawText(QRectF(14, 82, inner, 18), Qt::AlignLeft | Qt::AlignVCenter,
               dashboard_paint::elided(m_label, small, inner));
}

// --- QuickButton --------------------------------------------------------------------

QuickButton::QuickButton(char32_t icon, const QString& label, PaletteField color, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color) {
    setObjectName(u"quickAction"_s);
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A negative count is stored as zero, and zero paints no badge; callers pass 0 to remove it.
void QuickButton::setBadge(int count) {
    m_badge = std::max(count, 0);
    update();
}

void QuickButton::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    const QColor color = c.*m_color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(color, 0.28), 1));
    p.setBrush(withAlpha(color, underMouse() || isDown() ? 0.16 : 0.08));
    p.drawRoundedRect(box, 12, 12);
    p.setFont(materialIconFont(22));
    p.setPen(color);
    p.drawText(QRectF(14, 0, 26, height()), Qt::AlignCenter, materialIcon(m_icon));
    QFont label = font();
    label.setPixelSize(14);
    label.setWeight(QFont::DemiBold);
    p.setFont(label);
    p.setPen(c.textPrimary);
    // 52 pixels are kept for the icon on the left and 40 for the arrow on the right, so a button
    // 300 wide leaves 208 for its label.
    const qreal textWidth = width() - 52 - 40;
    p.drawText(QRectF(52, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               dashboard_paint::elided(text(), label, textWidth));
    p.setFont(materialIconFont(14));
    p.setPen(color);
    p.drawText(QRectF(width() - 32, 0, 18, height()), Qt::AlignCenter, materialIcon(arrowForward));
    // Painted last, so that the count lies on top of the button's border and fill.
    if (m_badge > 0) {
        QFont small = font();
        small.setPixelSize(10);
        small.setBold(true);
        dashboard_paint::pill(p, width() - 4, 10, QString::number(m_badge), small, c.error, Qt::white, true);
    }
}

// --- reservation rows ---------------------------------------------------------------

namespace dashboard_card {

// Turns the backend's status into a label and a colour. Both spellings are accepted, with or
// without accent, in any case: "CONFIRMEE" gives "Confirmée". A status that is not a text becomes
// "inconnu".
Statut statutOf(const QJsonObject& reservation) {
    const QJsonValue raw = reservation.value(u"statut"_s);
    const QString statut = raw.isString() ? raw.toString() : u"inconnu"_s;
    // The lower-cased copy serves the comparisons only; an unknown status is shown as the backend
    // wrote it, in the muted colour.
    const QString key = statut.toLower();
    if (key == u"confirmee"_s || key == u"confirmée"_s)
        return {u"Confirmée"_s, &AppColorsData::success};
    if (key == u"en_attente"_s || key == u"en attente"_s)
        return {u"En attente"_s, &AppColorsData::warning};
    if (key == u"annulee"_s || key == u"annulée"_s)
        return {u"Annulée"_s, &AppColorsData::error};
    return {statut, &AppColorsData::textMuted};
}

// An empty result means there is no date to show, either because the field is not a text or
// because it cannot be parsed. The painter then drops the line and centres the other two.
QString dateLine(const QJsonObject& reservation) {
    const QJsonValue raw = reservation.value(u"dateDebut"_s);
    if (!raw.isString())
        return {};
    const QDateTime start = QDateTime::fromString(raw.toString(), Qt::ISODateWithMs);
    if (!start.isValid())
        return {};
    // A time with an offset is moved to the device's zone: 18:30 UTC shows as 19:30 at UTC+1. A
    // text without an offset is already taken as local time and keeps its hour.
    return french().toString(start.toLocalTime(), u"d MMM yyyy • HH:mm"_s);
}

} // namespace dashboard_card

// Room for two lines is counted even when a reservation has no date, so all rows share one height
// and setData() can multiply it. With a title of 18 and lines of 15 this gives 18 + 34 = 52, plus
// 14 above and below: 80.
QSize ReservationRowPainter::size(const QFont& font) const {
    const int title = QFontMetrics(RowCanvas::font(font, 14, QFont::Bold)).height();
    const int line = QFontMetrics(RowCanvas::font(font, 12, QFont::Normal)).height();
    return {0, std::max(44, title + 2 * (line + 2)) + 28};
}

// The right column is laid out first, because the client, space and date lines get only the width
// it leaves.
void ReservationRowPainter::paint(RowCanvas& canvas, const QJsonObject& r) const {
    const AppColorsData& c = canvas.colors();
    const dashboard_card::Statut statut = dashboard_card::statutOf(r);
    const QColor color = c.*statut.color;
    const QRect box = canvas.rect();
    canvas.panel(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 14, c.card, c.border);
    const QRect iconBox(box.left() + 14, box.center().y() - 22, 44, 44);
    canvas.panel(iconBox, 12, withAlpha(color, 0.14));
    canvas.icon("icon", iconBox, dashboard_icons::event, 22, color);

    // Right column: the badge and, under it, the amount.
    const QFont badgeFont = RowCanvas::font(canvas.view().font(), 11, QFont::Bold);
    const QFont amountFont = RowCanvas::font(canvas.view().font(), 13, QFont::Bold);
    const int rightEdge = box.right() - 14;
    // The status is padded by 8 on each side. It may take a third of the row at most, so an
    // unexpectedly long status cannot crowd out the client's name.
    const int badgeWidth = std::min(RowCanvas::textWidth(badgeFont, statut.text) + 16, box.width() / 3);
    const int badgeHeight = QFontMetrics(badgeFont).height() + 6;
    // Read as the reservations' list reads it: a decimal column may come as a text.
    const std::optional<double> amount = json::Amount().read(r.value(u"montantTotal"_s));
    // This tests presence and not size, so an amount of zero that was read is still shown.
    const bool hasAmount = amount.has_value();
    // Without an amount the badge is centred; with one it moves up to make room. For a centre at
    // 40 and a badge 20 high, the top is at 30 alone, or at 18 with the amount starting at 42.
    const int rightTop = box.center().y() - (hasAmount ? badgeHeight + 2 : badgeHeight / 2);
    // QRect's right edge is the last pixel inside, hence the + 1: a badge 60 wide with its edge at
    // 285 covers 226 to 285.
    const QRect badge(rightEdge - badgeWidth + 1, rightTop, badgeWidth, badgeHeight);
    canvas.panel(badge, badgeHeight / 2.0, withAlpha(color, 0.15));
    canvas.text("statut", badge.adjusted(8, 0, -8, 0), statut.text, badgeFont, color, Qt::AlignCenter);
    int rightWidth = badgeWidth;
    if (hasAmount) {
        const QString money = fcfa(*amount);
        const int width = std::min(RowCanvas::textWidth(amountFont, money), box.width() / 3);
        canvas.text("montant", QRect(rightEdge - width + 1, badge.bottom() + 5, width, 20), money, amountFont,
                    c.gold, Qt::AlignRight | Qt::AlignVCenter);
        rightWidth = std::max(rightWidth, width);
    }

    const int left = iconBox.right() + 1 + 12;
    // The wider of badge and amount sets the limit. In a row 400 wide starting at 0, with a right
    // column of 80, the text starts at 70 and gets 385 - 80 - 12 - 70 = 223 pixels.
    const int width = rightEdge - rightWidth - 12 - left;
    const QFont title = RowCanvas::font(canvas.view().font(), 14, QFont::Bold);
    const QFont line = RowCanvas::font(canvas.view().font(), 12, QFont::Normal);
    const int titleHeight = QFontMetrics(title).height();
    const int lineHeight = QFontMetrics(line).height();
    const QString date = dashboard_card::dateLine(r);
    // Only the lines present are counted, so the block stays centred without a date. With a title
    // of 18, lines of 15 and a centre at 40, it starts at 14 with the date and at 23 without.
    const int lines = date.isEmpty() ? 1 : 2;
    int y = box.center().y() - (titleHeight + lines * (lineHeight + 2)) / 2;
    canvas.text("client", QRect(left, y, width, titleHeight),
                RowCanvas::oneLine(nameIn(r, u"client"_s, u"Client inconnu"_s)), title, c.textPrimary);
    y += titleHeight + 2;
    canvas.text("espace", QRect(left, y, width, lineHeight),
                RowCanvas::oneLine(nameIn(r, u"espace"_s, u"Espace non précisé"_s)), line, c.textMuted);
    if (!date.isEmpty())
        canvas.text("date", QRect(left, y + lineHeight + 2, width, lineHeight), date, line, c.textMuted);
}

// --- DashboardBody ------------------------------------------------------------------

DashboardBody::DashboardBody(QWidget* parent)
    : QWidget(parent), m_header(new DashboardHeader(this)), m_scroll(new QScrollArea(this)),
      m_headerRoom(new QWidget), m_premiersPas(new PremiersPasCard), m_bilan(new BilanDuSoirCard),
      m_aTraiter(new ATraiterCard), m_section(new SectionHeader(nullptr)),
      m_list(new RecordList<QJsonObject>(std::make_unique<ReservationRowPainter>())),
      m_none(textLabel(u"Aucune réservation à venir"_s, TextStyle::BodyMuted)) {
    setObjectName(u"dashboardBody"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* column = new QWidget;
    column->setObjectName(u"dashboardColumn"_s);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 0, 20, 32);
    layout->setSpacing(16);
    // An empty strip as high as the header, kept so by placeHeader(): without it the first card
    // would start underneath the floating header.
    layout->addWidget(m_headerRoom);
    layout->addWidget(m_premiersPas);
    layout->addWidget(m_bilan);
    layout->addWidget(m_aTraiter);

    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // setData() fills these cards by position, so its indexes 0 to 3 must follow this order.
    const std::pair<char32_t, QString> kpis[] = {{payments, u"Revenus du mois"_s},
                                                 {today, u"Aujourd'hui"_s},
                                                 {dashboard_icons::event, u"Réservations"_s},
                                                 {pendingActions, u"Soldes en attente"_s}};
    for (int i = 0; i < 4; ++i) {
        auto* card = new KpiCard(kpis[i].first, kpis[i].second, column);
        // Two cards to a row: the third, i = 2, goes to row 1, column 0.
        grid->addWidget(card, i / 2, i % 2);
        m_kpis << card;
    }
    layout->addLayout(grid);

    QLabel* heading = textLabel(u"Vos raccourcis"_s, TextStyle::TitleSmall, column);
    heading->setObjectName(u"raccourcis"_s);
    layout->addWidget(heading);
    auto* quick = new QVBoxLayout;
    quick->setSpacing(8);
    for (const Shortcut& s : shortcutTable()) {
        auto* button = new QuickButton(s.icon, s.label, s.color, column);
        // The menu page needs to know which space it is for, so this shortcut goes through
        // _ouvrirMenus() rather than opening its route directly. The returned task is not awaited,
        // hence a failed load is reported inside it.
        if (s.route == route::menuHub)
            connect(button, &QuickButton::clicked, this, [this] { _ouvrirMenus(); });
        else
            connect(button, &QuickButton::clicked, this, [page = s.route] { routes::open(page); });
        quick->addWidget(button);
        m_quick << button;
        // Kept in step with m_quick, entry for entry: updateShortcuts() reads both lists with the
        // same index.
        m_quickSwitches.append({s.module, s.route});
    }
    layout->addLayout(quick);

    m_section->setParent(column);
    layout->addSpacing(4);
    layout->addWidget(m_section);
    m_list->setObjectName(u"prochaines"_s);
    m_list->setRowGap(10);
    // The list never scrolls by itself: setData() gives it the height of all its rows and the page
    // scrolls as a whole.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_list->setAttribute(Qt::WA_TransparentForMouseEvents); // the rows open nothing
    // The record's text falls back like the painted row does, so both name the same client.
    m_list->model().setText([](const QJsonObject& r) { return nameIn(r, u"client"_s, u"Client inconnu"_s); });
    layout->addWidget(m_list);
    m_none->setObjectName(u"aucuneReservation"_s);
    m_none->setAlignment(Qt::AlignCenter);
    m_none->setContentsMargins(0, 24, 0, 24);
    layout->addWidget(m_none);
    layout->addStretch();

    m_scroll->setWidget(new ResponsiveBody(column, kMaxWidth));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    // Nothing else keeps the header above the scroll area, which fills the whole body through the
    // layout.
    m_header->raise();

    // The header scrolls away and comes back as soon as the user scrolls up.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The offset follows the movement and not the position. With a header 80 high, far down
        // the page the offset is 80; scrolling up by 30 makes it 50, so 30 pixels of the header
        // are back at once. The top of the page resets it to zero.
        const int delta = value - m_lastScroll;
        m_lastScroll = value;
        m_headerOffset = value <= 0 ? 0 : std::clamp(m_headerOffset + delta, 0, m_header->height());
        placeHeader();
    });

    // Both listeners fire during this constructor, so they must come after the loop that fills
    // m_quick and m_quickSwitches: the first walks those lists and the second takes the first
    // button.
    providers().listen(featuresProvider, this,
                       [this](const AsyncValue<FeatureMap>& features) {
                           m_features = feature_flags::loaded(features);
                           updateShortcuts();
                       },
                       {.fireImmediately = true});
    // The "Caisse" badge: none while the count loads or when it failed.
    providers().listen(posVentesCountProvider, this,
                       [this](const AsyncValue<int>& count) {
                           // A value can still be present during a reload or after an error, so
                           // having one is not enough to show it.
                           const bool known = count.hasValue() && !count.hasError() && !count.isLoading();
                           m_quick.first()->setBadge(known ? count.value() : 0); // "Caisse"
                       },
                       {.fireImmediately = true});
}

// Replaces everything shown from the previous data; it can be called again at each refresh.
void DashboardBody::setData(const DashboardData& data) {
    m_header->setFirstName(data.firstName);
    m_header->setToday(app_clock::now().date());
    const MoneyFormatter money = moneyFormatter(u"FCFA"_s);
    m_kpis[0]->setValue(money.format(data.entrees), &AppColorsData::success);
    m_kpis[1]->setValue(QString::number(data.nbAujourdhui), &AppColorsData::info,
                        data.nbAujourdhui == 1 ? u"événement"_s : u"événements"_s);
    m_kpis[2]->setValue(QString::number(data.totalReservations), &AppColorsData::gold, u"au total"_s);
    // The warning colour is used only when something is owed; a zero or negative balance is muted.
    m_kpis[3]->setValue(money.format(data.enAttente),
                        data.enAttente > 0 ? &AppColorsData::warning : &AppColorsData::textMuted);
    // The member is declared with a general type because SectionHeader is local to these sources.
    // The cast holds as long as the constructor puts nothing else there.
    static_cast<SectionHeader*>(m_section)->setCount(int(data.prochaines.size()));
    m_list->model().setRecords(data.prochaines);
    const int rows = int(data.prochaines.size());
    const int rowHeight = m_list->painter().size(m_list->font()).height();
    // The 10 repeats the gap given to setRowGap() and must change with it. Three rows of 80 take 3
    // * 90 = 270 pixels, the gap after the last one included.
    m_list->setFixedHeight(rows * (rowHeight + 10));
    // Either the list or the "Aucune réservation" text shows, never both.
    m_list->setVisible(rows > 0);
    m_none->setVisible(rows == 0);
    renewEveningRange();
}

void DashboardBody::renewEveningRange() {
    m_bilan->renew();
}

// Finds a button by its exact label and gives null when it is unknown or switched off. isHidden()
// looks at the button's own flag, so the answer is right even while the dashboard is not on
// screen.
QuickButton* DashboardBody::shortcut(const QString& label) const {
    for (QuickButton* button : m_quick)
        if (button->text() == label && !button->isHidden())
            return button;
    return nullptr;
}

QStringList DashboardBody::shortcuts() const {
    QStringList shown;
    for (QuickButton* button : m_quick)
        if (!button->isHidden())
            shown << button->text();
    return shown;
}

QString DashboardBody::sectionCount() const {
    const int count = static_cast<SectionHeader*>(m_section)->count();
    return count > 0 ? QString::number(count) : QString();
}

void DashboardBody::updateShortcuts() {
    for (int i = 0; i < m_quick.size(); ++i) {
        const auto& [module, page] = m_quickSwitches[i];
        // A shortcut needs its module switched on and its page registered. "Bilan du jour" names
        // no module, so only its page decides.
        const bool on = module.isEmpty() || feature_flags::featureOn(m_features, module);
        m_quick[i]->setVisible(on && routes::has(page));
    }
}

// The first showing asks for nothing, since the listener set up in the constructor has already
// started the count; exchange() returns false that once and true from then on.
void DashboardBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sales are made on the till's pages, which hide the dashboard: back here, the day's count is read again.
    if (std::exchange(m_shownBefore, true))
        providers().invalidate(posVentesCountProvider);
}

void DashboardBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHeader();
}

void DashboardBody::placeHeader() {
    // Centres the header over the column: a body 1200 wide leaves 80 on each side, and one
    // narrower than 1040 leaves none.
    const int side = std::max(0, (width() - kMaxWidth) / 2);
    // A positive offset becomes a negative y, which slides the header out over the top edge.
    m_header->setGeometry(side, -m_headerOffset, width() - 2 * side, m_header->sizeHint().height());
    m_headerRoom->setFixedHeight(m_header->height());
}

// Loads the spaces, then opens the menu page at once for a single space or lets the user choose
// among several. The body may be destroyed while the request runs, so after the wait it is reached
// through the guarded pointer.
QCoro::Task<> DashboardBody::_ouvrirMenus() {
    QPointer<DashboardBody> self(this);
    QJsonArray espaces;
    try {
        const QJsonValue answer = co_await apiClient().get(u"/event/espaces"_s);
        // Thrown inside the try on purpose of the flow: an answer of the wrong kind ends in the
        // same message as a failed request.
        if (!answer.isArray())
            throw FormatError(u"Réponse inattendue du serveur"_s);
        espaces = answer.toArray();
    } catch (...) {
        // The error is shown only if the dashboard is still there and on screen; a user who has
        // moved on sees nothing.
        if (self && self->isVisible())
            showSnackBar(u"Impossible de charger vos espaces."_s, SnackKind::Error, kSnackDuration, self);
        co_return;
    }
    // Leaving the dashboard during the load cancels the action, so the menu page does not open
    // over another one.
    if (!self || !self->isVisible())
        co_return;
    // Captures nothing, so the row handlers below can keep a copy of it after this function's
    // locals are gone.
    auto openHub = [](const QJsonObject& espace) {
        routes::open(route::menuHub, {{u"espaceId"_s, json_text::plain(espace.value(u"id"_s))},
                                      {u"espaceNom"_s, spaceName(espace)}});
    };
    if (espaces.isEmpty()) {
        showSnackBar(u"Créez d'abord un espace pour gérer son menu."_s, SnackKind::Neutral,
                     std::chrono::seconds(4), self);
        co_return;
    }
    if (espaces.size() == 1) {
        openHub(espaces.first().toObject());
        co_return;
    }
    auto* sheet = new SheetScaffold(u"Choisir l'espace"_s);
    sheet->setObjectName(u"choisirEspace"_s);
    for (const QJsonValue& value : espaces) {
        const QJsonObject espace = value.toObject();
        auto* row = new SpaceRow(spaceName(espace), sheet);
        // The space is copied because the loop variable ends with each turn. Using the sheet as
        // the context drops the connection with it, and it is closed before the menu page opens.
        connect(row, &SpaceRow::clicked, sheet, [sheet, espace, openHub] {
            sheet->close();
            openHub(espace);
        });
        sheet->column()->addWidget(row);
    }
    co_await sheet->openAsSheet();
}
