/*
 * Shows the reservations of one day under a calendar, optionally narrowed to one space. Two
 * provider subscriptions feed it: reservations arrive through _show into m_records, spaces through
 * _showEspaces into the chips. regroup() derives m_days from m_records and m_espace, and both the
 * calendar's dots and showDay() read m_days, so a change of records or filter has to pass through
 * regroup(), while a change of day needs only showDay(). Opening a row waits for the detail page
 * to close, then invalidates the reservations provider, whose listener brings the new list back
 * in.
 */
#include "features/reservations/screens/calendrier_screen.h"

#include "core/providers/provider_container.h"
#include "features/espaces/espaces_provider.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/reservations_provider.h"
#include "features/reservations/screens/bar_action.h"
#include "features/reservations/screens/icons.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/event_calendar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Fonts and heights worked out from the list's font, used by both size() and paint() so that the
// height reserved for a card matches what is drawn in it. The fonts are declared before the
// heights because members are initialised in declaration order and the heights are measured from
// the fonts.
struct CalendarCardMetrics {
    QFont title, small, pill;
    int titleHeight, smallHeight, pillHeight;
    static constexpr int kPadX = 14, kPadY = 12, kBar = 4, kLineGap = 6;

    explicit CalendarCardMetrics(const QFont& base)
        : title(RowCanvas::font(base, 15, QFont::Bold)), small(RowCanvas::font(base, TextStyle::BodySmall)),
          pill(RowCanvas::font(base, 11, QFont::Bold)), titleHeight(QFontMetrics(title).height()),
          smallHeight(std::max(16, QFontMetrics(small).height())),
          pillHeight(QFontMetrics(pill).height() + 6) {}
    int height() const {
        // Two paddings, the title row, then two small rows each with its gap above. With a title
        // of 20, a pill of 20 and small rows of 16 this gives 24 + 20 + 2 * (6 + 16) = 88.
        return 2 * kPadY + std::max(titleHeight, pillHeight) + 2 * (kLineGap + smallHeight);
    }
};

// One reservation of the selected day, painted: a bar and a status pill in
// its status colour, the event, the space, the client and the times. What it
// draws carries the names "nomEvenement", "pill", "espaceNom", "clientNom",
// "horaires".
class _EventCard : public RowPainter<ReservationRecord> {
public:
    // The height depends on the font alone, so a record without times takes as much room as one
    // with them.
    QSize size(const QFont& font) const override { return {280, CalendarCardMetrics(font).height()}; }

    void paint(RowCanvas& canvas, const ReservationRecord& record) const override {
        using namespace calendrier_screen;
        const CalendarCardMetrics m(canvas.view().font());
        const AppColorsData& c = canvas.colors();
        // _statutColor picks a member of the palette rather than a colour, so the status is
        // resolved against the colours the canvas has at this paint.
        const QColor colour = c.*_statutColor(record);
        const QRect card = canvas.rect();
        canvas.card(12);
        canvas.panel(
            QRect(card.left(), card.top(), CalendarCardMetrics::kBar, card.height()).adjusted(0, 6, 0, -6), 2,
            colour);
        // The left side leaves room for the bar as well as the padding: a card 280 wide starting
        // at 0 gives an inner area starting at 18 and 248 wide.
        const QRect inner =
            card.adjusted(CalendarCardMetrics::kPadX + CalendarCardMetrics::kBar, CalendarCardMetrics::kPadY,
                          -CalendarCardMetrics::kPadX, -CalendarCardMetrics::kPadY);

        const QString label = statutLabel(record);
        // Capped at a third of the inner width so that a long status cannot push out the event's
        // name: with 248 available the pill stops at 82.
        const int pillWidth = std::min(RowCanvas::textWidth(m.pill, label) + 20, inner.width() / 3);
        // QRect::right() is left + width - 1, hence the + 1 to reach the true edge. For an inner
        // area from 18, 248 wide, right() is 265 and a pill of 80 starts at 186.
        const QRect pill(inner.right() + 1 - pillWidth, inner.top(), pillWidth, m.pillHeight);
        canvas.panel(pill, 10, withAlpha(colour, 0.15));
        canvas.text("pill", pill.adjusted(8, 0, -8, 0), label, m.pill, colour, Qt::AlignCenter);

        const int titleRow = std::max(m.titleHeight, m.pillHeight);
        // The name stops 10 before the pill; in the same example it gets 186 - 10 - 18 = 158.
        canvas.text("nomEvenement",
                    QRect(inner.left(), inner.top(), pill.left() - 10 - inner.left(), titleRow),
                    record.nomEvenement, m.title, c.textPrimary);

        int y = inner.top() + titleRow + CalendarCardMetrics::kLineGap;
        canvas.icon("espaceIcone", QRect(inner.left(), y, 16, m.smallHeight), icons::domain, 14, c.textMuted);
        canvas.text("espaceNom", QRect(inner.left() + 22, y, inner.width() - 22, m.smallHeight),
                    record.espaceNom, m.small, c.textMuted);
        y += m.smallHeight + CalendarCardMetrics::kLineGap;

        const QString times = horaires(record);
        // Stays 0 when the record has no times, which leaves the client's name the whole row.
        int timesWidth = 0;
        if (!times.isEmpty()) {
            timesWidth = std::min(RowCanvas::textWidth(m.small, times), inner.width() / 2);
            const QRect timesBox(inner.right() + 1 - timesWidth, y, timesWidth, m.smallHeight);
            canvas.text("horaires", timesBox, times, m.small, c.textMuted, Qt::AlignRight | Qt::AlignVCenter);
            canvas.icon("heureIcone", QRect(timesBox.left() - 20, y, 16, m.smallHeight), icons::schedule, 14,
                        c.textMuted);
            // Adds the clock icon's share: its box starts 20 left of the times, and 8 more keep it
            // apart from the client's name.
            timesWidth += 28;
        }
        canvas.icon("clientIcone", QRect(inner.left(), y, 16, m.smallHeight), icons::person, 14, c.textMuted);
        // On a very narrow card the subtraction goes below zero, so it is held at 0: an inner
        // width of 60 with times of 30 gives 60 - 22 - 58 = -20.
        canvas.text("clientNom",
                    QRect(inner.left() + 22, y, std::max(0, inner.width() - 22 - timesWidth), m.smallHeight),
                    record.clientNom, m.small, c.textMuted);
    }
};

} // namespace

// Builds the widgets first and subscribes last, because the provider callbacks write to the chips,
// the list and m_states. m_states starts null since it wraps the content, which is only assembled
// in the body. The members created here without a parent get one when they are placed in a layout
// or in the stack.
CalendrierScreen::CalendrierScreen(QWidget* parent)
    : QWidget(parent), m_selected(QDate::currentDate()), m_states(nullptr), m_chipRow(new QHBoxLayout),
      m_calendar(new EventCalendar), m_jourTitre(textLabel({}, TextStyle::TitleSmall)),
      m_jourCompte(textLabel({}, TextStyle::BodyMuted)), m_day(new QStackedWidget), m_vide(new QWidget),
      m_list(new RecordList<ReservationRecord>(std::make_unique<_EventCard>())) {
    setWindowTitle(u"Calendrier partagé"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new AppBar(u"Calendrier partagé"_s, this);
    QToolButton* link = barAction(icons::link, u"Lien de réservation"_s, bar);
    QToolButton* today = barAction(icons::today, u"Aujourd'hui"_s, bar);
    link->setObjectName(u"lienReservation"_s);
    today->setObjectName(u"aujourdhui"_s);
    bar->addAction(link);
    bar->addAction(today);
    connect(link, &QToolButton::clicked, this, [] { routes::open(route::bookingLinks); });
    connect(today, &QToolButton::clicked, this, &CalendrierScreen::goToToday);
    layout->addWidget(bar);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The space chips, scrolling sideways.
    auto* chipsScroll = new QScrollArea;
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setFixedHeight(60);
    auto* chips = new QWidget;
    chips->setLayout(m_chipRow);
    m_chipRow->setContentsMargins(16, 8, 16, 8);
    m_chipRow->setSpacing(8);
    // This stretch must remain the last item of the row: _showEspaces inserts each chip just
    // before it, which keeps the chips packed to the left.
    m_chipRow->addStretch();
    chipsScroll->setWidget(chips);
    column->addWidget(chipsScroll);

    m_calendar->setObjectName(u"calendrier"_s);
    m_calendar->setRange(QDate(2020, 1, 1), QDate(2035, 12, 31));
    m_calendar->setFocusedDay(m_selected);
    m_calendar->setSelectedDay(m_selected);
    // m_days and the palette are read at each call rather than captured, so after a regroup or a
    // theme change a repaint is enough to get the right dots.
    m_calendar->setMarkers([this](const QDate& day) {
        QList<QColor> dots;
        const AppColorsData colors = AppColors::of(this);
        for (const ReservationRecord& record : m_days.value(day)) {
            dots << colors.*calendrier_screen::_statutColor(record);
            // A day shows three dots at most, for the first three records in its list: five
            // reservations still give three dots.
            if (dots.size() == 3)
                break;
        }
        return dots;
    });
    connect(m_calendar, &EventCalendar::daySelected, this, &CalendrierScreen::selectDay);
    auto* calendarRow = new QHBoxLayout;
    calendarRow->setContentsMargins(12, 0, 12, 0);
    m_calendar->setMaximumWidth(720);
    calendarRow->addWidget(m_calendar);
    column->addLayout(calendarRow);

    auto* divider = new QFrame;
    divider->setObjectName(u"separateur"_s);
    divider->setFixedHeight(1);
    followPalette(divider, [](const AppColorsData& c) {
        return u"QFrame#separateur { background: %1; border: none; }"_s.arg(cssColor(c.border));
    });
    column->addSpacing(8);
    column->addWidget(divider);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 8);
    m_jourTitre->setObjectName(u"jourTitre"_s);
    m_jourCompte->setObjectName(u"jourCompte"_s);
    header->addWidget(m_jourTitre, 1);
    header->addWidget(m_jourCompte);
    column->addLayout(header);

    m_vide->setObjectName(u"jourVide"_s);
    auto* videLayout = new QVBoxLayout(m_vide);
    videLayout->setContentsMargins(16, 24, 16, 24);
    videLayout->setSpacing(8);
    videLayout->addWidget(new IconLabel(icons::eventAvailable, 48, &AppColorsData::success, m_vide), 0,
                          Qt::AlignHCenter);
    QLabel* libre = textLabel(u"Espace libre ce jour"_s, TextStyle::BodyMuted, m_vide);
    libre->setAlignment(Qt::AlignCenter);
    videLayout->addWidget(libre);
    videLayout->addStretch();
    m_list->setObjectName(u"evenements"_s);
    m_list->setRowGap(10);
    m_list->setPadding(QMargins(16, 0, 16, 16));
    m_list->setMaxRowWidth(720);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->model().setText([](const ReservationRecord& record) { return record.nomEvenement; });
    // The row number is turned into a record at once, as it only means something for the list
    // shown at this moment.
    connect(m_list, &ListView::rowActivated, this, [this](int row) { _openDetail(m_list->record(row)); });
    m_day->addWidget(m_vide);
    m_day->addWidget(m_list);
    // The day's events take what the month leaves, down to nothing on a short window.
    m_day->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column->addWidget(m_day, 1);

    m_states = new AsyncStateView(content, this);
    ErrorView* error = m_states->errorView();
    error->setIcon(icons::wifiOff);
    setStyleProperty(error->retryButton(), "variant", u"outlined"_s);
    error->retryButton()->setIcon(materialQIcon(icons::refresh, AppColors::gold(), 18));
    // Nothing is reloaded by hand here: the provider is invalidated, and its next values come
    // through the listener to _show.
    connect(m_states, &AsyncStateView::retry, this,
            [] { providers().invalidate(reservationsProvider(std::nullopt)); });
    layout->addWidget(m_states, 1);

    // Retry and _openDetail invalidate this provider under the same std::nullopt key; the keys
    // have to stay equal for the screen to be refreshed.
    const auto& reservations = reservationsProvider(std::nullopt);
    m_reservations = providers().listen(reservations, this,
                                        [this](const AsyncValue<QList<ReservationRecord>>& v) { _show(v); });
    m_espaces = providers().listen(espacesProvider, this,
                                   [this](const AsyncValue<QList<EspaceRecord>>& v) { _showEspaces(v); });
    // Starts from what the providers hold now, without waiting for a change. The spaces go first,
    // grouping a still empty m_records; _show then groups the real records with the filter already
    // in place.
    _showEspaces(providers().read(espacesProvider));
    _show(providers().read(reservations));
}

// Both callbacks capture this, so the subscriptions are closed while the members and widgets they
// use still exist.
CalendrierScreen::~CalendrierScreen() {
    m_reservations.close();
    m_espaces.close();
}

// Empty when the day has no entry in m_days. This is the same lookup as in showDay(), so it
// matches the list on screen.
QList<ReservationRecord> CalendrierScreen::dayRecords() const {
    return m_days.value(m_selected);
}

// Error and loading return early and leave m_records and m_days as they were. With data, the
// regrouping comes before showContent(), so the content is up to date when it appears.
void CalendrierScreen::_show(const AsyncValue<QList<ReservationRecord>>& value) {
    if (value.display() == AsyncDisplay::Error) {
        m_states->showError(u"Erreur de chargement"_s);
        return;
    }
    if (value.display() == AsyncDisplay::Loading) {
        m_states->showLoading();
        return;
    }
    m_records = value.value();
    regroup();
    m_states->showContent();
}

void CalendrierScreen::_showEspaces(const AsyncValue<QList<EspaceRecord>>& value) {
    // Deleting a chip also takes it out of the row's layout. The list is cleared straight after,
    // since selectEspace() goes through m_chips and must not meet deleted buttons.
    qDeleteAll(m_chips);
    m_chips.clear();
    QList<std::pair<std::optional<QString>, QString>> entries{{std::nullopt, u"Tous les espaces"_s}};
    // While the spaces load, or when they failed, only the first chip.
    if (value.display() == AsyncDisplay::Data)
        for (const EspaceRecord& e : value.value())
            entries.append({e.id, e.nom});
    for (const auto& [id, label] : entries) {
        auto* chip = new QPushButton(label);
        chip->setObjectName(u"espaceChip"_s);
        chip->setCheckable(true);
        // An invalid QVariant leaves the property unset, which is how selectEspace() recognises
        // the chip for all spaces.
        chip->setProperty("espaceId", id ? QVariant(*id) : QVariant());
        // Captures a copy of the id, because the entries it refers to are gone once this method
        // returns.
        connect(chip, &QPushButton::clicked, this, [this, id = id] { selectEspace(id); });
        // The last index belongs to the stretch: with two chips and the stretch, count() is 3 and
        // the new chip goes in at 2.
        m_chipRow->insertWidget(m_chipRow->count() - 1, chip);
        m_chips << chip;
    }
    // Reapplies the filter held in m_espace, which outlives the rebuild, to the new chips; this
    // also regroups and refreshes the day.
    selectEspace(m_espace);
}

// Makes the chips behave as a single choice. A click toggles a checkable button by itself, so
// every chip's state is set again here, and pressing the chosen chip a second time leaves it
// checked.
void CalendrierScreen::selectEspace(const std::optional<QString>& espaceId) {
    m_espace = espaceId;
    for (QPushButton* chip : std::as_const(m_chips)) {
        const QVariant id = chip->property("espaceId");
        // Without a filter only the chip with no id matches; with one, a chip needs an id equal to
        // it. The validity test keeps the chip for all spaces from matching an empty id, as an
        // invalid QVariant reads as an empty string.
        const bool selected = espaceId ? id.isValid() && id.toString() == *espaceId : !id.isValid();
        chip->setChecked(selected);
        setStyleProperty(chip, "variant", selected ? QVariant() : QVariant(u"outlined"_s));
    }
    regroup();
}

// Recomputes m_days from the full record list, never from the filtered one, so that widening the
// filter brings records back without a new load.
void CalendrierScreen::regroup() {
    m_days = calendrier_screen::_grouper(m_records, m_espace);
    m_calendar->update();
    // The widgets inside the calendar are asked to repaint as well, since the dots they may show
    // come from the m_days just replaced.
    for (QWidget* child : m_calendar->findChildren<QWidget*>())
        child->update();
    showDay();
}

// Used by calendar clicks and by goToToday(). m_selected is set before showDay() reads it, and no
// regrouping is needed because the groups do not depend on the selected day.
void CalendrierScreen::selectDay(const QDate& day) {
    m_selected = day;
    m_calendar->setSelectedDay(day);
    m_calendar->setFocusedDay(day);
    showDay();
}

// The date is read at each press, so a screen left open past midnight goes to the new day.
void CalendrierScreen::goToToday() {
    selectDay(QDate::currentDate());
}

void CalendrierScreen::showDay() {
    // A day with no entry gives an empty list: the count is then for 0 and the free-day page
    // replaces the list.
    const QList<ReservationRecord> records = m_days.value(m_selected);
    m_jourTitre->setText(calendrier_screen::jourTitre(m_selected));
    m_jourCompte->setText(calendrier_screen::jourCompte(static_cast<int>(records.size())));
    m_list->model().setRecords(records);
    m_day->setCurrentWidget(records.isEmpty() ? static_cast<QWidget*>(m_vide) : m_list);
}

// Takes the record by value because the coroutine outlives the call that started it, and the list
// may be refilled while the detail page is open.
QCoro::Task<> CalendrierScreen::_openDetail(ReservationRecord record) {
    if (record.pending) {
        showSnackBar(u"Réservation en attente de synchronisation — détail disponible une fois envoyée."_s);
        co_return;
    }
    if (!routes::has(route::reservationDetail))
        co_return;
    // The screen can be destroyed while the detail page is open, so it is checked again before the
    // refresh. The page's result is not looked at: any return reloads the reservations.
    QPointer<CalendrierScreen> self(this);
    const routes::Args args{{u"id"_s, record.id}, {u"reference"_s, record.reference}};
    co_await routes::openForResult(route::reservationDetail, args);
    if (self)
        providers().invalidate(reservationsProvider(std::nullopt));
}
