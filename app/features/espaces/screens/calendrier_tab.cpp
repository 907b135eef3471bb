/*
 * Draws one month of a venue's calendar as a grid of day cells and lets the user move between
 * months and block a range of dates. The tab keeps the shown year and month; they form the key of
 * the provider it watches, and each value received picks the loading, error or grid page. Changing
 * month therefore means updating those fields first, then asking the binding to update. Blocking
 * runs as a coroutine through two dialogs and a request, then invalidates the month's provider
 * entry, so the new state comes back through the same watch rather than being painted directly.
 */
#include "features/espaces/screens/calendrier_tab.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/providers/provider_container.h"
#include "features/espaces/espace_types.h"
#include "features/espaces/screens/espace_tabs.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Works on its own copy of the colour, so the palette entry passed in keeps its opacity.
QColor tinted(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

QToolButton* chevron(char32_t icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(name);
    button->setFont(materialIconFont(24));
    button->setText(materialIcon(icon));
    return button;
}

// Takes a palette field, so the legend names the same gold, error and info entries that
// CalendarGrid::look() uses for the cells.
QWidget* legendDot(IconLabel::PaletteField colour, const QString& label, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new IconLabel(0xe061, 10, colour, box)); // a filled circle
    row->addWidget(textLabel(label, TextStyle::BodySmall, box));
    return box;
}

} // namespace

CalendarGrid::CalendarGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(u"grille"_s);
    // Its rows take their height from its width: a short window scrolls the tab.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Qt layouts consult heightForWidth() only when the size policy carries this flag; without it
    // the grid would get its height from sizeHint() alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Replaces the month and both day sets together. The number of rows can differ from one month to
// the next, so the layout must ask for the height again as well as repaint.
void CalendarGrid::setMonth(int year, int month, QSet<int> reserved, QSet<int> blocked) {
    m_year = year;
    m_month = month;
    m_reserved = std::move(reserved);
    m_blocked = std::move(blocked);
    updateGeometry();
    update();
}

// An invalid year or month gives 0 days, and the paint loop then draws nothing.
int CalendarGrid::dayCount() const {
    return QDate(m_year, m_month, 1).daysInMonth();
}

// Empty cells before the 1st in a week that starts on Monday. Qt numbers Monday 1 to Sunday 7, so
// a month starting on a Wednesday gives 3 - 1 = 2 blanks.
int CalendarGrid::leadingBlanks() const {
    return (QDate(m_year, m_month, 1).dayOfWeek() - 1) % 7;
}

// Later tests override earlier ones: a day both blocked and reserved shows as reserved. Today
// keeps the fill of either state but takes the info colour for its text, plus a border.
CalendarGrid::Look CalendarGrid::look(int day) const {
    const AppColorsData& c = AppColors::of();
    Look l{QColor(), c.textPrimary};
    if (m_blocked.contains(day))
        l = {tinted(c.error, 46), c.error, true};
    if (m_reserved.contains(day))
        l = {tinted(c.gold, 46), c.gold, true};
    // A valid m_today takes the place of the system date; otherwise the date is read at each call,
    // so a repaint after midnight marks the new day.
    const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
    if (today == QDate(m_year, m_month, day)) {
        l.text = c.info;
        l.bold = true;
        l.todayBorder = true;
    }
    return l;
}

namespace {
// Square cells, at most 56 px, so that a month fits under the page's header.
int cellSize(int width) {
    // Leaves 16 px on each side and splits the rest into seven. A width of 360 gives 328 / 7 = 46;
    // the cap of 56 is reached at 424, and the floor of 10 keeps cells drawable in a very narrow
    // widget.
    return std::clamp((width - 32) / 7, 10, 56);
}
} // namespace

int CalendarGrid::heightForWidth(int width) const {
    // Adding 6 before dividing rounds up to whole weeks: 2 blanks and 31 days give 39 / 7 = 5
    // rows. At width 360 the height is then 24 + 5 * 46 = 254, the 24 being 12 px above and below
    // the rows. paintEvent() starts at that same 12, so the two must change together.
    const int rows = (leadingBlanks() + dayCount() + 6) / 7;
    return 24 + rows * cellSize(width);
}

QSize CalendarGrid::sizeHint() const {
    return {360, heightForWidth(360)};
}

void CalendarGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int cell = cellSize(width());
    // Centres the seven columns, which matters once the cells have stopped growing at their cap.
    const int left = (width() - 7 * cell) / 2;
    QFont font = p.font();
    font.setPixelSize(13);
    for (int day = 1; day <= dayCount(); ++day) {
        // Position counted from the grid's first cell: the remainder by 7 is the column, the
        // quotient the row. With 2 blanks, day 15 has index 16, so column 2 of row 2, both counted
        // from 0. The box is inset by 3 px on each side, leaving 6 px between neighbours.
        const int index = leadingBlanks() + day - 1;
        const QRectF box(left + (index % 7) * cell + 3, 12 + (index / 7) * cell + 3, cell - 6, cell - 6);
        const Look l = look(day);
        p.setPen(l.todayBorder ? QPen(AppColors::of().info, 1.5) : Qt::NoPen);
        p.setBrush(l.fill.isValid() ? QBrush(l.fill) : Qt::NoBrush);
        p.drawRoundedRect(box, 8, 8);
        font.setBold(l.bold);
        p.setFont(font);
        p.setPen(l.text);
        p.drawText(box, Qt::AlignCenter, QString::number(day));
    }
}

CalendrierTab::CalendrierTab(QString espaceId, QWidget* parent)
    : QWidget(parent), m_id(std::move(espaceId)), m_year(QDate::currentDate().year()),
      m_month(QDate::currentDate().month()), m_title(plainLabel({}, this)), m_body(new QStackedWidget(this)),
      m_loading(new QWidget), m_error(new QWidget), m_grid(new CalendarGrid) {
    setObjectName(u"calendrier"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"defilementCalendrier"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Room below for the "Commande à table" button floating over the tab.
    layout->setContentsMargins(0, 0, 0, espace_tabs::kFloatingButtonRoom);
    layout->setSpacing(0);

    auto* monthBar = new QFrame(this);
    monthBar->setProperty("photoStrip", true);
    auto* bar = new QHBoxLayout(monthBar);
    QToolButton* previous = chevron(espace_icons::chevronLeft, u"moisPrecedent"_s, monthBar);
    QToolButton* next = chevron(espace_icons::chevronRight, u"moisSuivant"_s, monthBar);
    m_title->setObjectName(u"titreMois"_s);
    m_title->setAlignment(Qt::AlignCenter);
    setTextStyle(m_title, TextStyle::TitleSmall);
    bar->addWidget(previous);
    bar->addWidget(m_title, 1);
    bar->addWidget(next);
    connect(previous, &QToolButton::clicked, this, &CalendrierTab::_prev);
    connect(next, &QToolButton::clicked, this, &CalendrierTab::_next);
    layout->addWidget(monthBar);

    auto* weekdays = new QFrame(this);
    weekdays->setProperty("photoStrip", true);
    auto* centred = new QHBoxLayout(weekdays);
    centred->setContentsMargins(16, 4, 16, 6);
    auto* columns = new QWidget(weekdays);
    // Together with the 16 px side margins, this follows the rule in cellSize(), keeping the
    // initials above their columns. A change to the cap or margins there has to be repeated here.
    columns->setMaximumWidth(7 * 56); // the grid's widest cells
    auto* days = new QHBoxLayout(columns);
    days->setContentsMargins(0, 0, 0, 0);
    days->setSpacing(0);
    for (const QString& initial : {u"L"_s, u"M"_s, u"M"_s, u"J"_s, u"V"_s, u"S"_s, u"D"_s}) {
        QLabel* label = textLabel(initial, TextStyle::BodySmall, columns);
        label->setAlignment(Qt::AlignCenter);
        days->addWidget(label, 1);
    }
    centred->addWidget(columns);
    layout->addWidget(weekdays);

    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ProgressRing(28, 3, QColor(), m_loading), 0, Qt::AlignCenter);
    auto* errorLayout = new QVBoxLayout(m_error);
    auto* retry =
        new QPushButton(materialQIcon(espace_icons::refresh, AppColors::gold(), 18), u"Réessayer"_s, m_error);
    retry->setObjectName(u"reessayerCalendrier"_s);
    retry->setProperty("variant", u"text"_s);
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    // Reads the fields at click time, so the retry concerns the month on screen then, not the one
    // shown when the button was built.
    connect(retry, &QPushButton::clicked, this, [this] {
        providers().invalidate(calendrierProvider(calendrier_espace::Key{m_id, m_year, m_month}));
    });
    auto* gridPage = new QWidget;
    auto* gridLayout = new QVBoxLayout(gridPage);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(m_grid);
    gridLayout->addStretch();
    // The order of insertion counts: _show() selects the grid page by its index, 2. The stack also
    // becomes the parent of these pages, which were created without one.
    m_body->addWidget(m_loading);
    m_body->addWidget(m_error);
    m_body->addWidget(gridPage);
    layout->addWidget(m_body, 1);

    auto* footer = new QFrame(this);
    footer->setProperty("photoStrip", true);
    auto* foot = new QVBoxLayout(footer);
    foot->setContentsMargins(16, 10, 16, 12);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(20);
    legend->addStretch();
    legend->addWidget(legendDot(&AppColorsData::gold, u"Réservé"_s, footer));
    legend->addWidget(legendDot(&AppColorsData::error, u"Bloqué"_s, footer));
    legend->addWidget(legendDot(&AppColorsData::info, u"Aujourd'hui"_s, footer));
    legend->addStretch();
    foot->addLayout(legend);
    auto* block = new QPushButton(materialQIcon(espace_icons::block, AppColors::of().error, 18),
                                  u"Bloquer des dates"_s, footer);
    block->setObjectName(u"bloquerDates"_s);
    block->setProperty("variant", u"dangerOutlined"_s);
    block->setFixedHeight(46);
    foot->addWidget(block);
    // A QCoro task starts at once and carries on after the returned object is dropped, so the
    // handler has no need to keep it.
    connect(block, &QPushButton::clicked, this, [this] { _showBlocageForm(); });
    layout->addWidget(footer);
    scroll->setWidget(page);

    // Comes last because the values received switch between the pages of m_body, which must exist
    // by then.
    _watch();
}

QString CalendrierTab::title() const {
    return m_title->text();
}

QString CalendrierTab::bodyState() const {
    QWidget* shown = m_body->currentWidget();
    return shown == m_loading ? u"loading"_s : shown == m_error ? u"error"_s : u"data"_s;
}

// The key is built from the fields each time the lambda runs, which is why _prev() and _next()
// change them before calling update().
void CalendrierTab::_watch() {
    m_title->setText(calendrier_espace::monthTitle(m_year, m_month));
    m_value.bind(
        this, calendrierProvider,
        [this] {
            return calendrier_espace::Key{m_id, m_year, m_month};
        },
        [this](const AsyncValue<CalendrierMois>& value) { _show(value); });
}

// Going back from January 2025 brings the month to 0, which becomes December 2024. The title
// changes at once, without waiting for the month's data.
void CalendrierTab::_prev() {
    if (--m_month < 1) {
        m_month = 12;
        --m_year;
    }
    m_title->setText(calendrier_espace::monthTitle(m_year, m_month));
    m_value.update();
}

void CalendrierTab::_next() {
    if (++m_month > 12) {
        m_month = 1;
        ++m_year;
    }
    m_title->setText(calendrier_espace::monthTitle(m_year, m_month));
    m_value.update();
}

void CalendrierTab::_show(const AsyncValue<CalendrierMois>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_body->setCurrentWidget(m_loading);
        break;
    case AsyncDisplay::Error:
        m_body->setCurrentWidget(m_error);
        break;
    // The value is read only in this state. Reservations and blockings are reduced to day numbers
    // of the shown month, the form the grid works with.
    case AsyncDisplay::Data:
        m_grid->setMonth(m_year, m_month,
                         calendrier_espace::days(value.value().reservations, m_year, m_month),
                         calendrier_espace::days(value.value().blocages, m_year, m_month));
        m_body->setCurrentIndex(2);
        break;
    }
}

// Asks for the dates, then the reason, then sends the request; leaving either dialog without
// confirming ends it with nothing sent. m_blocking makes further clicks do nothing while a run is
// in progress.
QCoro::Task<> CalendrierTab::_showBlocageForm() {
    if (m_blocking)
        co_return;
    m_blocking = true;
    // The tab can be destroyed while the coroutine is suspended. This pointer then becomes null,
    // and it is tested after each co_await before any member is used.
    QPointer<CalendrierTab> self(this);
    // Clears the flag on every way out, early returns included; otherwise one cancelled dialog
    // would leave the button without effect.
    auto done = qScopeGuard([self] {
        if (self)
            self->m_blocking = false;
    });
    const QDate today = QDate::currentDate();
    const QDate last = QDateTime::currentDateTime().addSecs(365 * 24 * 3600).date();

    auto* range = new SheetScaffold(u"Bloquer des dates"_s);
    range->setObjectName(u"plageBlocage"_s);
    auto* from = new QDateEdit(today);
    auto* to = new QDateEdit(today);
    from->setObjectName(u"debutBlocage"_s);
    to->setObjectName(u"finBlocage"_s);
    for (QDateEdit* edit : {from, to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(u"dd/MM/yyyy"_s);
        edit->setDateRange(today, last);
        keepWheelForPage(edit);
    }
    // Keeps the end from preceding the start: with both on the 12th, moving the start to the 15th
    // raises the minimum and Qt moves the end to the 15th too. Moving the start back lowers the
    // minimum but leaves the end where it is.
    connect(from, &QDateEdit::dateChanged, to, [to](const QDate& d) { to->setMinimumDate(d); });
    auto* row = new QHBoxLayout;
    auto* fromBox = new QVBoxLayout;
    fromBox->addWidget(textLabel(u"Du"_s, TextStyle::BodySmall));
    fromBox->addWidget(from);
    auto* toBox = new QVBoxLayout;
    toBox->addWidget(textLabel(u"Au"_s, TextStyle::BodySmall));
    toBox->addWidget(to);
    row->addLayout(fromBox);
    row->addLayout(toBox);
    range->column()->addLayout(row);
    QPushButton* cancelRange = range->addAction(u"Annuler"_s);
    QPushButton* okRange = range->addAction(u"Valider"_s, {});
    okRange->setObjectName(u"validerDates"_s);
    connect(cancelRange, &QPushButton::clicked, range, [range] { range->close(); });
    connect(okRange, &QPushButton::clicked, range, [range, from, to] {
        range->close(QVariantList{from->date(), to->date()});
    });
    const QVariant picked = co_await range->openAsDialog();
    // Only the confirm button closes the sheet with a list, so any other type of result means the
    // user gave up.
    if (!self || picked.typeId() != QMetaType::QVariantList)
        co_return;
    const QDate first = picked.toList().value(0).toDate();
    const QDate end = picked.toList().value(1).toDate();

    auto* reason = new SheetScaffold(u"Motif du blocage"_s);
    reason->setObjectName(u"motifBlocage"_s);
    auto* motif = new QLineEdit;
    motif->setObjectName(u"motif"_s);
    motif->setPlaceholderText(u"Ex: Maintenance, Événement privé..."_s);
    reason->column()->addWidget(motif);
    QPushButton* cancel = reason->addAction(u"Annuler"_s);
    QPushButton* confirm = reason->addAction(u"Bloquer"_s, u"danger"_s);
    cancel->setObjectName(u"annulerBlocage"_s);
    confirm->setObjectName(u"bloquer"_s);
    connect(cancel, &QPushButton::clicked, reason, [reason] { reason->close(false); });
    // Lives in the coroutine's frame, which stays suspended while the sheet is open, so the
    // handler may hold a reference to it. Copying the text before closing avoids reading the field
    // once the sheet is done. An empty reason is accepted and passed on.
    QString typed;
    connect(confirm, &QPushButton::clicked, reason, [reason, motif, &typed] {
        typed = motif->text();
        reason->close(true);
    });
    motif->setFocus();
    const QVariant confirmed = co_await reason->openAsDialog();
    if (!self || confirmed != QVariant(true))
        co_return;

    const QString id = m_id;
    // Taken before the request, since the user can change month while it runs; the entry
    // invalidated afterwards is that of the month shown when the request was sent.
    const calendrier_espace::Key shown{m_id, m_year, m_month};
    // Keeping the exception lets a single test of self cover success and failure before the tab is
    // touched again.
    std::exception_ptr failure;
    try {
        co_await calendrier_espace::bloquer(id, first, end, typed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        showSnackBar(failureLine(u"Erreur"_s, failure, {.refusal = FailureTexts::Refusal::TextForm}),
                     SnackKind::Error);
    else
        providers().invalidate(calendrierProvider(shown));
}
