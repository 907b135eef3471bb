/*
 * Shows the reservations of one status filter and leads to the form, the detail page, the calendar
 * and the booking links. A chip calls _select, which stores the filter and has m_rows follow the
 * provider for it; each value then reaches _show, which fills the list and picks the state on
 * screen. _refresh invalidates that same provider, and the new rows come back by the same path. It
 * also runs after a creation and on the return from the detail page.
 */
#include "features/reservations/screens/reservations_screen.h"

#include "features/reservations/reservation_record.h"
#include "features/reservations/reservations_provider.h"
#include "features/reservations/screens/bar_action.h"
#include "features/reservations/screens/icons.h"
#include "features/reservations/screens/reservation_card.h"
#include "features/reservations/screens/reservation_form_screen.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/chip_row.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

// m_states wraps m_list, so the list must be initialised first. The button belongs to the screen
// but to no layout: it floats, and resizeEvent places it.
ReservationsScreen::ReservationsScreen(QWidget* parent)
    : QWidget(parent), m_list(new ReservationList(std::make_unique<ReservationCard>())),
      m_states(new AsyncStateView(m_list, this)), m_fab(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Réservations"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new AppBar(QStringLiteral("Réservations"), this);
    QToolButton* link = barAction(icons::link, QStringLiteral("Lien de réservation"), bar);
    QToolButton* calendar = barAction(icons::calendarToday, QStringLiteral("Calendrier"), bar);
    QToolButton* add = barAction(icons::add, QStringLiteral("Nouvelle réservation"), bar);
    link->setObjectName(QStringLiteral("lienReservation"));
    calendar->setObjectName(QStringLiteral("calendrier"));
    add->setObjectName(QStringLiteral("nouvelleReservationAction"));
    bar->addAction(link);
    bar->addAction(calendar);
    bar->addAction(add);
    connect(link, &QToolButton::clicked, this, [] { routes::open(route::bookingLinks); });
    connect(calendar, &QToolButton::clicked, this, [] { routes::open(route::reservationsCalendar); });
    connect(add, &QToolButton::clicked, this, [this] { _openForm(); });
    layout->addWidget(bar);

    for (const auto& filter : reservation_record::statutFilters()) {
        auto* chip = new QPushButton(filter.label, this);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setProperty("statut", filter.statut ? QVariant(*filter.statut) : QVariant());
        // The status is copied into the lambda, which outlives this loop. A click toggles the chip
        // first; _select then sets them all, so clicking the chosen chip leaves it checked.
        connect(chip, &QPushButton::clicked, this, [this, statut = filter.statut] { _select(statut); });
        m_chips << chip;
    }
    // The chips scroll sideways on narrow windows.
    layout->addWidget(sidewaysChipRow(m_chips, this, QMargins(16, 8, 16, 8)));

    ErrorView* error = m_states->errorView();
    error->setObjectName(QStringLiteral("erreur"));
    // A failed list is most often a lost connection.
    error->setIcon(icons::wifiOff);
    setStyleProperty(error->retryButton(), "variant", QStringLiteral("outlined"));
    error->retryButton()->setIcon(materialQIcon(icons::refresh, AppColors::gold(), 18));
    connect(m_states, &AsyncStateView::retry, this, &ReservationsScreen::_refresh);
    auto* empty = new ReservationsEmptyState;
    m_states->setEmptyWidget(empty);
    connect(empty, &ReservationsEmptyState::create, this, [this] { _openForm(); });

    m_list->setObjectName(QStringLiteral("reservations"));
    m_list->setRowGap(12);
    // Of the 88 at the bottom, the button takes 56 and its margin 16, which leaves 16 between it
    // and the end of the last row.
    m_list->setPadding(QMargins(16, 8, 16, 88)); // room for the floating button
    m_list->setMaxRowWidth(760);
    m_list->model().setText([](const ReservationRecord& record) { return record.nomEvenement; });
    connect(m_list, &ListView::rowActivated, this, [this](int row) { _openDetail(m_list->record(row)); });

    layout->addWidget(m_states, 1);

    m_fab->setObjectName(QStringLiteral("fab"));
    m_fab->setAccessibleName(QStringLiteral("Nouvelle réservation"));
    m_fab->setIcon(materialQIcon(icons::add, Qt::white, 24));
    m_fab->setIconSize(QSize(24, 24));
    m_fab->setFixedSize(56, 56);
    m_fab->setStyleSheet(QStringLiteral("border-radius: 16px; padding: 0;"));
    m_fab->raise();
    connect(m_fab, &QPushButton::clicked, this, [this] { _openForm(); });

    // The desktop's pull-to-refresh.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &ReservationsScreen::_refresh);

    // The key is read through the first lambda, so m_selected decides which provider is followed.
    // The binding must be made before _select, whose call of update starts the first load.
    m_rows.bind(
        this, reservationsProvider, [this] { return m_selected; },
        [this](const AsyncValue<QList<ReservationRecord>>& rows) { _show(rows); });
    _select(std::nullopt);
}

void ReservationsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In a window of 800 by 600 the button lands at 728, 528, which is 16 from the right and
    // bottom edges.
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    m_fab->raise();
}

QList<ReservationRecord> ReservationsScreen::records() const {
    // An error leaves the earlier rows in the model, so they count only while the list is on
    // screen.
    if (m_states->state() != AsyncStateView::State::Content)
        return {};
    QList<ReservationRecord> shown;
    for (int row = 0; row < m_list->count(); ++row)
        shown << m_list->record(row);
    return shown;
}

QString ReservationsScreen::bodyState() const {
    switch (m_states->state()) {
    case AsyncStateView::State::Error:
        return QStringLiteral("error");
    case AsyncStateView::State::Empty:
        return QStringLiteral("empty");
    case AsyncStateView::State::Content:
        return QStringLiteral("list");
    case AsyncStateView::State::Loading:
        break;
    }
    return QStringLiteral("loading");
}

void ReservationsScreen::_select(const std::optional<QString>& statut) {
    for (QPushButton* chip : std::as_const(m_chips)) {
        const QVariant value = chip->property("statut");
        // Without a filter only the chip with no value matches. The isValid test keeps that chip
        // from passing for a status through the empty text an invalid value converts to.
        const bool selected = statut ? value.toString() == *statut && value.isValid() : !value.isValid();
        chip->setChecked(selected);
        setStyleProperty(chip, "variant", selected ? QVariant() : QVariant(QStringLiteral("outlined")));
    }
    m_selected = statut;
    m_rows.update();
}

void ReservationsScreen::_refresh() {
    // Only the list of the chosen filter is invalidated.
    providers().invalidate(reservationsProvider(m_selected));
}

void ReservationsScreen::_show(const AsyncValue<QList<ReservationRecord>>& value) {
    if (value.display() == AsyncDisplay::Error) {
        // The message is fixed, whatever the error was; returning here keeps follow() from
        // replacing it.
        m_states->showError(QStringLiteral("Erreur de chargement"));
        return;
    }
    // The rows go in before follow() can show the list; an empty result makes it choose the empty
    // view.
    if (value.display() == AsyncDisplay::Data)
        m_list->model().setRecords(value.value());
    m_states->follow<QList<ReservationRecord>>(value, &QList<ReservationRecord>::isEmpty);
}

QCoro::Task<> ReservationsScreen::_openForm() {
    Navigator* nav = Navigator::instance();
    // Tested before the form is made, since without a navigator nothing would take it over.
    if (!nav)
        co_return;
    QPointer<ReservationsScreen> self(this);
    const QVariant result = co_await nav->pushForResult(new ReservationFormScreen);
    // A form closed by the user gives no bool, and then nothing is reloaded. self is null when
    // this screen was deleted during the wait.
    if (self && result.typeId() == QMetaType::Bool && result.toBool())
        _refresh();
}

QCoro::Task<> ReservationsScreen::_openDetail(ReservationRecord record) {
    if (record.pending) {
        showSnackBar(QStringLiteral("Réservation en attente de synchronisation — "
                                    "détail disponible une fois envoyée."));
        co_return;
    }
    if (!routes::has(route::reservationDetail))
        co_return;
    QPointer<ReservationsScreen> self(this);
    const routes::Args args{{QStringLiteral("id"), record.id},
                            {QStringLiteral("reference"), record.reference}};
    co_await routes::openForResult(route::reservationDetail, args);
    // Reloads whatever the detail page returns, as a status or a payment may have changed there.
    if (self)
        _refresh();
}
