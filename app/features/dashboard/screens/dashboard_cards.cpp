/*
 * Draws the dashboard's cards and rows by hand and shows or hides each card as its provider values
 * change. A value arrives in a callback set up by a card's constructor or by renew(); the callback
 * stores counts or ready-made texts in members and sets the visibility, and paintEvent() later
 * draws from those members and the current palette. Painting therefore asks for no data. Clicks
 * change a provider, select a main tab or open a route. A callback can run while its constructor
 * is still at work, so the members it touches are set up before the first subscription.
 */
#include "features/dashboard/screens/dashboard_cards.h"

#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/json/json_text.h"
#include "features/commande_table/menu_providers.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/dashboard/screens/dashboard_icons.h"
#include "features/dashboard/screens/dashboard_paint.h"
#include "features/main/main_tab.h"
#include "features/reservations/reservations_provider.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace dashboard_icons;

namespace {

// The main screen's destination, chosen by what it is; its page pushed when
// the role's destinations do not hold it.
void showDestination(MainTab tab, const QString& page) {
    if (!main_screen::selectTab(tab))
        routes::open(page);
}

// An invalid `tint` selects the plain card colours; a valid one gives a 30 % border over an 8 %
// fill. This opens its own painter on the card, so a caller must call it before making a QPainter
// of its own: a widget takes one active painter at a time.
void paintCard(QWidget* card, const QColor& tint) {
    const AppColorsData c = AppColors::of(card);
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so half a pixel is taken off each side to keep the
    // 1-pixel border whole and inside the widget.
    const QRectF box = QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (tint.isValid()) {
        p.setPen(QPen(withAlpha(tint, 0.30), 1));
        p.setBrush(withAlpha(tint, 0.08));
    } else {
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.card);
    }
    p.drawRoundedRect(box, 16, 16);
}

// French keeps the singular for zero as well as one: 0 and 1 give an empty string, 2 gives "s".
QString plural(int n) {
    return n >= 2 ? u"s"_s : QString();
}

} // namespace

// --- CardRow ------------------------------------------------------------------------

CardRow::CardRow(char32_t icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_subtitle(subtitle) {
    // The title has no member of its own: it lives in the button's text, where title() and
    // paintEvent() read it back.
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CardRow::setTexts(const QString& title, const QString& subtitle) {
    setText(title);
    setAccessibleName(title);
    m_subtitle = subtitle;
    // setText() repaints only when the title differs, so a change of subtitle alone needs this
    // call.
    update();
}

void CardRow::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(c.textPrimary, 0.05));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    // In the 56-pixel row the 38-pixel square sits 9 pixels from the top and ends at x = 44, which
    // leaves 12 pixels before the text at 56.
    dashboard_paint::tintedIcon(p, QRectF(6, (height() - 38) / 2.0, 38, 38), m_icon, 20, c.gold, 10);
    const qreal left = 56;
    // The 36 pixels kept on the right hold the chevron, whose box starts 32 from the edge, and a
    // gap of 4. A row 280 wide leaves 188 for the text.
    const qreal width = this->width() - left - 36;
    QFont title = font();
    title.setPixelSize(14);
    title.setWeight(QFont::Bold);
    QFont sub = font();
    sub.setPixelSize(12);
    p.setFont(title);
    p.setPen(c.textPrimary);
    p.drawText(QRectF(left, 8, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
               dashboard_paint::elided(text(), title, width));
    p.setFont(sub);
    p.setPen(c.textMuted);
    p.drawText(QRectF(left, 29, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
               dashboard_paint::elided(m_subtitle, sub, width));
    // Only the font changes here: the chevron takes the muted pen set for the subtitle.
    p.setFont(materialIconFont(20));
    p.drawText(QRectF(this->width() - 32, 0, 24, height()), Qt::AlignCenter, materialIcon(chevronRight));
}

// --- PremiersPasCard ----------------------------------------------------------------

PremiersPasCard::PremiersPasCard(QWidget* parent)
    : QFrame(parent), m_masquer(new QPushButton(u"Masquer"_s, this)),
      m_caisse(new CardRow(pointOfSale, u"Configurer votre caisse"_s,
                           u"Ajoutez vos produits (boissons, tickets…)"_s, this)),
      m_reservation(new CardRow(dashboard_icons::event, u"Créer une réservation"_s,
                                u"Enregistrez votre premier événement"_s, this)) {
    setObjectName(u"premiersPas"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 12, 12);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(new IconLabel(rocketLaunch, 22, &AppColorsData::gold, this));
    header->addSpacing(6);
    header->addWidget(textLabel(u"Premiers pas"_s, TextStyle::TitleSmall, this), 1);
    m_masquer->setObjectName(u"masquer"_s);
    m_masquer->setProperty("variant", u"text"_s);
    header->addWidget(m_masquer);
    column->addLayout(header);
    column->addWidget(
        textLabel(u"Configurez votre activité en quelques étapes."_s, TextStyle::BodyMuted, this));
    m_caisse->setObjectName(u"stepCaisse"_s);
    m_reservation->setObjectName(u"stepReservation"_s);
    column->addWidget(m_caisse);
    column->addWidget(m_reservation);

    // The click does not hide the card itself. It changes the provider, and the subscription at
    // the end of this constructor applies whatever visibility the provider then reports.
    connect(m_masquer, &QPushButton::clicked, this,
            [] { providers().read(premiersPasVisibleProvider.notifier())->masquer(); });
    connect(m_caisse, &CardRow::clicked, this, [] { showDestination(MainTab::caisse, route::tab::caisse); });
    connect(m_reservation, &CardRow::clicked, this,
            [] { showDestination(MainTab::reservations, route::tab::reservations); });
    providers().listen(premiersPasVisibleProvider, this, [this](bool visible) { setVisible(visible); },
                       {.fireImmediately = true});
}

void PremiersPasCard::paintEvent(QPaintEvent*) {
    // The invalid colour asks paintCard() for the untinted look.
    paintCard(this, QColor());
}

// --- BilanDuSoirCard ----------------------------------------------------------------

BilanDuSoirCard::BilanDuSoirCard(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(u"bilanDuSoir"_s);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [] { routes::open(route::bilan); });
    // Hidden before renew(), which from 18:00 on leaves the visibility to showSummary(); the card
    // must not appear with empty texts before a summary has come.
    setVisible(false);
    renew();
}

void BilanDuSoirCard::renew() {
    // The former subscription is closed first, so that a late answer for the old range cannot
    // reach showSummary() and overwrite the new one.
    m_summary.close();
    m_range.reset();
    // The clock is read once, so the hour test and the end of the range agree. At 17:59 the hour
    // is 17 and the card hides with no range; at 18:00 the range runs from 00:00 to 18:00. After
    // midnight the hour is 0 and the card hides again.
    const QDateTime now = app_clock::now();
    if (now.time().hour() < 18) {
        setVisible(false);
        return;
    }
    m_range = BilanRange{QDateTime(now.date(), QTime(0, 0)), now};
    m_summary = providers().listen(bilanProvider(*m_range), this,
                                   [this](const AsyncValue<BilanData>& value) { showSummary(value); },
                                   {.fireImmediately = true});
}

void BilanDuSoirCard::showSummary(const AsyncValue<BilanData>& value) {
    // A summary being reloaded counts as not loaded even if it still holds a value. value() is
    // read only once this test has passed.
    const bool loaded = value.hasValue() && !value.hasError() && !value.isLoading();
    if (!loaded || value.value().nbVentes < 1) {
        setVisible(false);
        return;
    }
    const BilanData& bilan = value.value();
    m_total = fcfa(bilan.total);
    // Three sales read "3 ventes aujourd'hui — voir le détail" and one reads "1 vente
    // aujourd'hui…". When the card hides instead, m_total and m_line keep their former texts.
    m_line = QString::number(bilan.nbVentes) + u" vente"_s + plural(bilan.nbVentes) +
             u" aujourd'hui — voir le détail"_s;
    setAccessibleName(u"Bilan du soir"_s);
    setAccessibleDescription(m_total);
    setVisible(true);
    update();
}

void BilanDuSoirCard::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    paintCard(this, c.success);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // 16 is the left margin and 40 the room for the chevron, whose box starts 38 from the right
    // edge.
    const qreal width = this->width() - 16 - 40;
    QFont title = font();
    title.setPixelSize(13);
    title.setWeight(QFont::Bold);
    p.setFont(title);
    p.setPen(c.success);
    p.drawText(QRectF(16, 10, width, 20), Qt::AlignLeft | Qt::AlignVCenter, u"🌙  Bilan du soir"_s);
    QFont total = font();
    total.setPixelSize(22);
    total.setWeight(QFont::ExtraBold);
    p.setFont(total);
    p.setPen(c.textPrimary);
    p.drawText(QRectF(16, 32, width, 30), Qt::AlignLeft | Qt::AlignVCenter,
               dashboard_paint::elided(m_total, total, width));
    QFont line = font();
    line.setPixelSize(12);
    p.setFont(line);
    p.setPen(c.textMuted);
    p.drawText(QRectF(16, 64, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
               dashboard_paint::elided(m_line, line, width));
    p.setFont(materialIconFont(22));
    p.setPen(c.success);
    p.drawText(QRectF(this->width() - 38, 0, 26, height()), Qt::AlignCenter, materialIcon(chevronRight));
}

// --- ATraiterCard -------------------------------------------------------------------

ATraiterCard::ATraiterCard(QWidget* parent)
    : QFrame(parent), m_reservationsRow(new CardRow(dashboard_icons::event, {}, {}, this)),
      m_gap(new QWidget(this)), m_ordersRow(new CardRow(restaurant, {}, {}, this)) {
    setObjectName(u"aTraiter"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 12, 12);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->addWidget(new IconLabel(inbox, 22, &AppColorsData::gold, this));
    header->addSpacing(6);
    header->addWidget(textLabel(u"À traiter"_s, TextStyle::TitleSmall, this), 1);
    header->addSpacing(40); // the count's pill is painted here
    column->addLayout(header);
    column->addSpacing(6);
    m_reservationsRow->setObjectName(u"aConfirmer"_s);
    m_ordersRow->setObjectName(u"commandesMenu"_s);
    // The column's spacing is 0 and this widget stands in for it, because a widget can be hidden:
    // refresh() shows the gap only between two visible rows.
    m_gap->setFixedHeight(6);
    column->addWidget(m_reservationsRow);
    column->addWidget(m_gap);
    column->addWidget(m_ordersRow);

    connect(m_reservationsRow, &CardRow::clicked, this,
            [] { showDestination(MainTab::reservations, route::tab::reservations); });
    // m_firstOrder is read at the click, not when connecting, so the page opens for the space of
    // the order now first in the list.
    connect(m_ordersRow, &CardRow::clicked, this, [this] {
        routes::open(route::menuCommandes,
                     {{u"espaceId"_s, json_text::plain(m_firstOrder.value(u"espaceId"_s))}});
    });

    // A list that loads or failed counts as empty.
    providers().listen(reservationsProvider(u"OPTION"_s), this,
                       [this](const AsyncValue<QList<ReservationRecord>>& value) {
                           // A list still held during a reload also counts as zero, so its row
                           // hides until the new answer arrives.
                           const bool loaded = value.hasValue() && !value.hasError() && !value.isLoading();
                           m_reservations = loaded ? int(value.value().size()) : 0;
                           refresh();
                       },
                       {.fireImmediately = true});
    // Orders count only where their page exists.
    if (routes::has(route::menuCommandes))
        providers().listen(menuCommandesEnAttenteProvider, this,
                           [this](const AsyncValue<QList<QJsonObject>>& value) {
                               const bool loaded =
                                   value.hasValue() && !value.hasError() && !value.isLoading();
                               m_orders = loaded ? int(value.value().size()) : 0;
                               // first() needs a non-empty list. m_orders above zero proves both
                               // that the value is loaded and that it has an element.
                               m_firstOrder = m_orders > 0 ? value.value().first() : QJsonObject();
                               refresh();
                           },
                           {.fireImmediately = true});
    // Covers the case where no callback has run yet: with both counts at zero the card starts
    // hidden.
    refresh();
}

// A table numbered 4 and the client " Aya " read "Table 4 · Aya". A "table" that is missing or not
// an object means takeaway, and a client name that is missing, blank or not a string is left out
// with its separator.
QString ATraiterCard::_apercuCommande(const QJsonObject& order) {
    const QJsonValue table = order.value(u"table"_s);
    QString apercu = table.isObject()
                         ? u"Table "_s + isolated(json_text::plain(table.toObject().value(u"numero"_s)))
                         : u"À emporter"_s;
    const QJsonValue client = order.value(u"clientNom"_s);
    const QString nom = client.isString() ? client.toString().trimmed() : QString();
    if (!nom.isEmpty())
        apercu += u" · "_s + isolated(nom);
    return apercu;
}

// Called after each change of a count. With 2 reservations and 1 order, both rows and the gap
// show, reading "2 réservations à confirmer" over "Reçues via…", then "1 commande menu en
// attente".
void ATraiterCard::refresh() {
    const int a = m_reservations;
    const int b = m_orders;
    setVisible(a + b > 0);
    m_reservationsRow->setVisible(a >= 1);
    m_ordersRow->setVisible(b >= 1);
    m_gap->setVisible(a >= 1 && b >= 1);
    m_reservationsRow->setTexts(QString::number(a) + u" réservation"_s + plural(a) + u" à confirmer"_s,
                                u"Reçue"_s + plural(a) + u" via vos liens de réservation"_s);
    // Without an order m_firstOrder is an empty object, whose preview would wrongly read "À
    // emporter"; the hidden row keeps its former texts instead.
    if (b >= 1)
        m_ordersRow->setTexts(QString::number(b) + u" commande"_s + plural(b) + u" menu en attente"_s,
                              _apercuCommande(m_firstOrder));
    // The pill with the total is painted on the card itself, so new texts in the rows alone would
    // not redraw it.
    update();
}

void ATraiterCard::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    paintCard(this, c.gold);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    small.setPixelSize(12);
    small.setWeight(QFont::Bold);
    // The pill ends at the card's right margin of 14. Its centre is 23 down: the column's top
    // margin of 12 plus half of the 22-pixel header icon.
    dashboard_paint::pill(p, width() - 14, 12 + 11, QString::number(count()), small, c.gold, Qt::white, true);
}
