/*
 * Shows one reservation, with its status in the app bar and its details in tabs, and keeps them in
 * step with reservationDetailProvider. The screen subscribes to the provider for its id; each
 * value goes to _show, which fills the bar and the view and then lets the state view choose what
 * is on screen. The tab bodies are built once, before a record exists, and setRecord feeds them
 * later. Reloading goes the other way: a tab calls the refresh callback, which invalidates the
 * providers, and the new value comes back through the subscription.
 */
#include "features/reservations/screens/reservation_detail_screen.h"

#include "core/providers/provider_container.h"
#include "features/reservations/badges_provider.h"
#include "features/reservations/reservation_detail.h"
#include "features/reservations/reservation_fiche.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/screens/icons.h"
#include "features/reservations/screens/infos_tab.h"
#include "features/reservations/screens/paiements_tab.h"
#include "features/reservations/screens/status_pill.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Stands in for a tab whose feature is not built yet.
QWidget* comingTab(char32_t icon, const QString& title) {
    auto* page = new QWidget;
    page->setObjectName(u"ongletAVenir"_s);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new IconLabel(icon, 40, &AppColorsData::textMuted, page), 0, Qt::AlignHCenter);
    QLabel* name = textLabel(title, TextStyle::TitleMedium, page);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    QLabel* soon = textLabel(u"Bientôt disponible"_s, TextStyle::BodyMuted, page);
    soon->setAlignment(Qt::AlignCenter);
    layout->addWidget(soon);
    layout->addStretch();
    return page;
}

} // namespace

// m_refresh is declared before the tabs, so it is already filled when they copy it; the parameter
// has been moved from by then. Labels and tab bodies made without a parent get one when they are
// placed.
_ReservationView::_ReservationView(RefreshAction refresh, QWidget* parent)
    : QWidget(parent), m_refresh(std::move(refresh)), m_client(textLabel({}, TextStyle::BodyMuted)),
      m_espace(textLabel({}, TextStyle::BodyMuted)), m_tabBar(new QTabBar(this)),
      m_tabs(new QStackedWidget(this)), m_infos(new _InfosTab(m_refresh)),
      m_paiements(new _PaiementsTab(m_refresh)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The app bar's colour runs on under the client, the space and the tabs.
    auto* header = new QFrame(this);
    followSurface(header, u"enTete"_s, u"border: none; border-bottom: 1px solid %1;"_s);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto* facts = new QVBoxLayout;
    facts->setContentsMargins(16, 0, 16, 6);
    facts->setSpacing(4);
    headerLayout->addLayout(facts);
    headerLayout->setSpacing(0);
    m_client->setObjectName(u"client"_s);
    m_client->setWordWrap(false);
    facts->addWidget(m_client);
    auto* espaceRow = new QHBoxLayout;
    espaceRow->setSpacing(6);
    espaceRow->addWidget(new IconLabel(icons::domain, 16, &AppColorsData::textMuted, header));
    m_espace->setObjectName(u"espace"_s);
    m_espace->setWordWrap(false);
    espaceRow->addWidget(m_espace, 1);
    facts->addLayout(espaceRow);

    m_tabBar->setObjectName(u"onglets"_s);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setDrawBase(false);
    m_tabBar->setElideMode(Qt::ElideNone);
    headerLayout->addWidget(m_tabBar, 0, Qt::AlignLeft);
    layout->addWidget(header);
    // The tabs share what the header leaves: the tallest tab never makes a
    // short window taller (each scrolls or is cut at the bottom).
    m_tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    layout->addWidget(m_tabs, 1);
    // Connected before the tabs exist: adding the first title already makes the bar emit index 0,
    // which the still empty stack ignores, and the first body added then becomes current by
    // itself.
    connect(m_tabBar, &QTabBar::currentChanged, m_tabs, &QStackedWidget::setCurrentIndex);

    addTab(u"Infos"_s, m_infos);
    addTab(u"Paiements"_s, m_paiements);
    // The tabs of later features, by route; a placeholder until one is registered.
    struct Routed {
        QString title;
        const QString& route;
        char32_t icon;
    };
    const Routed routed[] = {
        {u"Badges QR"_s, route::reservationTab::badges, icons::qrCode},
        {u"Personnel"_s, route::reservationTab::personnel, icons::group},
        {u"Prestataires"_s, route::reservationTab::prestataires, icons::storefront},
        {u"Billetterie"_s, route::reservationTab::billetterie, icons::confirmationNumber},
        {u"Rentabilité"_s, route::reservationTab::rentabilite, icons::trendingUp},
    };
    for (const Routed& r : routed) {
        // The bodies are built with an empty id and record because nothing is loaded yet;
        // setRecord gives them the real ones as properties.
        QWidget* body = routes::create(r.route, {{u"id"_s, QString()}, {u"record"_s, QJsonObject()}});
        if (body)
            m_routedTabs << body;
        addTab(r.title, body ? body : comingTab(r.icon, r.title));
    }
    m_tabBar->setCurrentIndex(0);
}

// Title and body are appended together, so the index of a tab is also the index of its page:
// "Infos" is 0, "Paiements" 1, "Badges QR" 2. The bar's signal and tab() both count on this, so
// neither side may be reordered alone. The stack becomes the owner of the body.
void _ReservationView::addTab(const QString& title, QWidget* body) {
    m_tabBar->addTab(title);
    m_tabs->addWidget(body);
}

QWidget* _ReservationView::tab(const QString& title) const {
    for (int i = 0; i < m_tabBar->count(); ++i)
        if (m_tabBar->tabText(i) == title)
            return m_tabs->widget(i);
    return nullptr;
}

void _ReservationView::setRecord(const QJsonObject& record, const ReservationFiche& fiche) {
    m_record = record;
    m_client->setText(fiche.clientNom.value_or(reservation_record::kNone));
    m_espace->setText(fiche.espaceNom.value_or(reservation_record::kNone));
    m_infos->setRecord(record, fiche);
    m_paiements->setRecord(record);
    // setProperty reaches these widgets without knowing their classes: a declared property runs
    // its setter, another name is stored as a dynamic property. The id goes first, so it is in
    // place when the record arrives.
    for (QWidget* tab : std::as_const(m_routedTabs)) {
        tab->setProperty("reservationId", fiche.id);
        tab->setProperty("record", record);
    }
}

// The app bar reads m_reference, declared before it, because the parameter has been moved from.
// The callback given to the view captures this, so it must not run before the page is complete.
ReservationDetailScreen::ReservationDetailScreen(QString id, QString reference, QWidget* parent)
    : QWidget(parent), m_id(std::move(id)), m_reference(std::move(reference)),
      m_bar(new AppBar(m_reference, this)), m_pill(new StatusPill(m_bar)),
      m_view(new _ReservationView([this] { refresh(); })), m_states(new AsyncStateView(m_view, this)) {
    setWindowTitle(m_reference);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar->addAction(m_pill);
    m_pill->hide();
    layout->addWidget(m_bar);
    layout->addWidget(m_states, 1);

    ErrorView* error = m_states->errorView();
    setStyleProperty(error->retryButton(), "variant", u"outlined"_s);
    error->retryButton()->setIcon(materialQIcon(icons::refresh, AppColors::gold(), 18));
    for (QLabel* label : error->findChildren<QLabel*>())
        setTextStyle(label, TextStyle::BodyMuted);
    // Retrying reloads the record alone; refresh() also drops the badges.
    connect(m_states, &AsyncStateView::retry, this,
            [this] { providers().invalidate(reservationDetailProvider(m_id)); });

    // The desktop's pull-to-refresh.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, &ReservationDetailScreen::refresh);

    const auto& member = reservationDetailProvider(m_id);
    // The listener is in place before the value is read, and the read draws the page at once from
    // whatever state the provider is in, loaded or not.
    m_subscription =
        providers().listen(member, this, [this](const AsyncValue<QJsonObject>& value) { _show(value); });
    _show(providers().read(member));
}

ReservationDetailScreen::~ReservationDetailScreen() {
    // Closed first, because the callback draws on the view and the bar, which are destroyed after
    // this body.
    m_subscription.close();
}

QString ReservationDetailScreen::stateName() const {
    switch (m_states->state()) {
    case AsyncStateView::State::Error:
        return u"error"_s;
    case AsyncStateView::State::Content:
        return u"loaded"_s;
    default:
        return u"loading"_s;
    }
}

void ReservationDetailScreen::refresh() {
    // The badges have a provider of their own, invalidated along with the record. Nothing is
    // awaited here: the record comes back through _show.
    providers().invalidate(reservationDetailProvider(m_id));
    providers().invalidate(badgesProvider(m_id));
}

void ReservationDetailScreen::_show(const AsyncValue<QJsonObject>& value) {
    if (value.display() == AsyncDisplay::Data) {
        const QJsonObject& record = value.value();
        const ReservationFiche fiche = ReservationFiche::fromJson(record);
        // A loaded record without a reference shows kNone, not the reference the page was opened
        // with.
        const QString title = fiche.reference.value_or(reservation_record::kNone);
        m_bar->setTitle(title);
        setWindowTitle(title);
        const auto style = reservation_record::statutStyle(fiche.statut);
        m_pill->setStatus(style.label, style.colour);
        m_pill->show();
        m_view->setRecord(record, fiche);
    } else {
        // Loading and failure keep the reference the page was opened with.
        m_bar->setTitle(m_reference);
        setWindowTitle(m_reference);
        m_pill->hide();
    }
    // Last, so that the content is already filled with the new record when the state view brings
    // it up.
    m_states->follow(value);
}
