/*
 * Shows a month or a fortnight of days and lets the user page through them and pick one.
 * EventCalendar owns the dates, the range and the format; the grid keeps none of these and asks
 * for them again at each paint or click. cells() is the shared model: painting, hit-testing,
 * sizing and the arrows all derive from it. Changes that can alter the period or the header go
 * through refresh(), while the others only repaint the grid. A click travels from the grid to
 * tap(), which updates the state before daySelected() is emitted.
 */
#include "ui/widgets/event_calendar.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kWeekHeaderHeight = 28;
constexpr int kCellHeight = 52;
constexpr char32_t kChevronLeft = 0xe5cb;
constexpr char32_t kChevronRight = 0xe5cc;

// Fixed to French, so day and month names do not depend on the device's language.
QLocale french() {
    return QLocale(QLocale::French, QLocale::France);
}

// dayOfWeek() runs from 1 for Monday to 7 for Sunday: a Wednesday goes back two days, a Monday
// stays put.
QDate mondayOf(const QDate& day) {
    return day.addDays(1 - day.dayOfWeek());
}

} // namespace

// The week-day header and the day cells, painted.
class EventCalendarGrid : public QWidget {
public:
    explicit EventCalendarGrid(EventCalendar* calendar) : QWidget(calendar), m_calendar(calendar) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The height depends on the period: two weeks need 28 + 2 * 52 = 132 pixels, a six-week month
    // 340. refresh() applies it as a fixed height.
    QSize sizeHint() const override { return {7 * 44, kWeekHeaderHeight + rows() * kCellHeight}; }
    QSize minimumSizeHint() const override { return {7 * 36, kWeekHeaderHeight + rows() * kCellHeight}; }

    int rows() const { return static_cast<int>((m_calendar->cells().size() + 6) / 7); }

    // Both edges are rounded from the same fractions, so neighbouring cells meet without a gap or
    // overlap. At a width of 100, column 0 spans 0 to 14 and column 1 spans 14 to 29.
    QRect cellRect(int index) const {
        const qreal w = width() / 7.0;
        const int col = index % 7;
        const int row = index / 7;
        return QRect(qRound(col * w), kWeekHeaderHeight + row * kCellHeight,
                     qRound((col + 1) * w) - qRound(col * w), kCellHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorsData colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont small = font();
        small.setPixelSize(11);
        small.setWeight(QFont::DemiBold);
        p.setFont(small);
        p.setPen(colors.textMuted);
        const qreal w = width() / 7.0;
        for (int d = 0; d < 7; ++d) {
            QString name = french().standaloneDayName(d + 1, QLocale::ShortFormat);
            // French short names carry a full stop, which is dropped to save room.
            name.remove(QLatin1Char('.'));
            p.drawText(QRectF(d * w, 0, w, kWeekHeaderHeight), Qt::AlignCenter, name);
        }
        QFont number = font();
        number.setPixelSize(14);
        const QList<QDate> cells = m_calendar->cells();
        const QDate today = m_calendar->today();
        for (int i = 0; i < cells.size(); ++i) {
            const QDate day = cells[i];
            if (!day.isValid())
                continue;
            const QRect cell = cellRect(i);
            // Days beyond the range are still drawn, in the faint border colour, but tap() ignores
            // them.
            const bool outside = day < m_calendar->firstDay() || day > m_calendar->lastDay();
            const bool selected = day == m_calendar->selectedDay();
            // The disc takes pixels 4 to 36 of the cell's height and the dots 41 to 47, which fits
            // in 52.
            const QRectF disc(cell.center().x() - 16, cell.top() + 4, 32, 32);
            p.setPen(Qt::NoPen);
            // Selection is tested first, so today gets the solid disc when it is also the selected
            // day.
            if (selected) {
                p.setBrush(colors.gold);
                p.drawEllipse(disc);
            } else if (day == today) {
                QColor faint = colors.gold;
                faint.setAlpha(0x40);
                p.setBrush(faint);
                p.drawEllipse(disc);
            }
            number.setWeight(selected || day == today ? QFont::Bold : QFont::Normal);
            p.setFont(number);
            p.setPen(selected ? QColor(Qt::white) : outside ? colors.border : colors.textPrimary);
            p.drawText(disc, Qt::AlignCenter, QString::number(day.day()));
            const QList<QColor> dots = m_calendar->markersOf(day);
            const qreal dot = 6;
            const qreal gap = 3;
            // Centres the row of dots: three take 3 * 6 + 2 * 3 = 24 pixels, so the first starts
            // 12 left of the centre.
            qreal x = cell.center().x() - (dots.size() * dot + (dots.size() - 1) * gap) / 2;
            for (const QColor& colour : dots) {
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                p.drawEllipse(QRectF(x, disc.bottom() + 5, dot, dot));
                x += dot + gap;
            }
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        // A local copy, so the date handed to tap() stays valid while tap() changes the state that
        // cells() is built from.
        const QList<QDate> cells = m_calendar->cells();
        for (int i = 0; i < cells.size(); ++i) {
            if (cells[i].isValid() && cellRect(i).contains(event->position().toPoint())) {
                m_calendar->tap(cells[i]);
                return;
            }
        }
    }

private:
    EventCalendar* m_calendar;
};

EventCalendar::EventCalendar(QWidget* parent)
    : QWidget(parent), m_focused(QDate::currentDate()), m_selected(QDate::currentDate()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("calendarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    setTextStyle(m_title, TextStyle::TitleMedium);
    const auto arrow = [this](char32_t icon, const QString& name, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setFont(materialIconFont(22));
        button->setText(materialIcon(icon));
        return button;
    };
    m_previous = arrow(kChevronLeft, QStringLiteral("calendarPrevious"), QStringLiteral("Précédent"));
    m_next = arrow(kChevronRight, QStringLiteral("calendarNext"), QStringLiteral("Suivant"));
    m_formatButton = new QPushButton(this);
    m_formatButton->setObjectName(QStringLiteral("calendarFormat"));
    m_formatButton->setProperty("variant", QStringLiteral("outlined"));
    m_formatButton->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_title, 1);
    header->addWidget(m_formatButton);
    header->addWidget(m_previous);
    header->addWidget(m_next);
    layout->addLayout(header);
    // The grid must exist before refresh() runs below, as refresh() sizes and repaints it.
    m_grid = new EventCalendarGrid(this);
    m_grid->setObjectName(QStringLiteral("calendarGrid"));
    layout->addWidget(m_grid);

    connect(m_previous, &QToolButton::clicked, this, &EventCalendar::previous);
    connect(m_next, &QToolButton::clicked, this, &EventCalendar::next);
    connect(m_formatButton, &QPushButton::clicked, this,
            [this] { setFormat(m_format == Format::Month ? Format::TwoWeeks : Format::Month); });
    refresh();
}

// `first` must not be after `last`, because std::clamp needs ordered bounds. The focused day is
// pulled into the new range; the selected day is left as it is.
void EventCalendar::setRange(const QDate& first, const QDate& last) {
    m_first = first;
    m_last = last;
    m_focused = clamp(m_focused);
    refresh();
}

QDate EventCalendar::clamp(const QDate& day) const {
    return std::clamp(day, m_first, m_last);
}

// Moves the shown period without emitting pageChanged(), which is kept for previous() and next().
void EventCalendar::setFocusedDay(const QDate& day) {
    if (!day.isValid())
        return;
    m_focused = clamp(day);
    refresh();
}

// Neither moves the period nor checks the range. An invalid date leaves no day marked, since blank
// cells are skipped before the comparison.
void EventCalendar::setSelectedDay(const QDate& day) {
    m_selected = day;
    m_grid->update();
}

void EventCalendar::setFormat(Format format) {
    // Setting the current format again emits nothing.
    if (m_format == format)
        return;
    m_format = format;
    refresh();
    emit formatChanged(format);
}

// The function is called for each shown day at every paint, so it should be quick.
void EventCalendar::setMarkers(Markers markers) {
    m_markers = std::move(markers);
    m_grid->update();
}

// An invalid date goes back to following the device's date.
void EventCalendar::setToday(const QDate& today) {
    m_today = today;
    m_grid->update();
}

QDate EventCalendar::today() const {
    return m_today.isValid() ? m_today : QDate::currentDate();
}

// For March 2025, whose 1st is a Saturday, the month view starts on Monday 24 February.
QDate EventCalendar::periodStart() const {
    if (m_format == Format::Month)
        return mondayOf(QDate(m_focused.year(), m_focused.month(), 1));
    return mondayOf(m_focused);
}

QList<QDate> EventCalendar::cells() const {
    QList<QDate> cells;
    QDate day = periodStart();
    if (m_format == Format::TwoWeeks) {
        for (int i = 0; i < 14; ++i, day = day.addDays(1))
            cells.append(day);
        return cells;
    }
    const QDate monthStart(m_focused.year(), m_focused.month(), 1);
    // Stepping back from the next month's first day gives the right end for every month length,
    // leap years included.
    const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
    // Whole weeks, the days of the neighbouring months left blank.
    while (day <= monthEnd || day.dayOfWeek() != 1) {
        // March 2025 yields 5 blanks, 31 days and 6 blanks: 42 cells, or six rows.
        cells.append(day.month() == monthStart.month() ? day : QDate());
        day = day.addDays(1);
    }
    return cells;
}

QList<QDate> EventCalendar::visibleDays() const {
    QList<QDate> days;
    for (const QDate& day : cells())
        if (day.isValid())
            days.append(day);
    return days;
}

QList<QColor> EventCalendar::markersOf(const QDate& day) const {
    if (!m_markers || !day.isValid())
        return {};
    return m_markers(day).mid(0, 3);
}

QString EventCalendar::title() const {
    // A fortnight can span two months, but only the focused day's month is named.
    QString text = french().toString(m_focused, QStringLiteral("MMMM yyyy"));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QRect EventCalendar::dayRect(const QDate& day) const {
    const QList<QDate> shown = cells();
    const qsizetype index = shown.indexOf(day);
    // The validity check matters: blank cells are invalid dates, so indexOf() would find one for
    // an invalid `day`.
    if (!day.isValid() || index < 0)
        return {};
    return m_grid->cellRect(static_cast<int>(index)).translated(m_grid->pos());
}

void EventCalendar::previous() {
    const QList<QDate> shown = visibleDays();
    if (shown.isEmpty() || shown.first() <= m_first)
        return;
    // Month view lands on the 1st, two-week view keeps the weekday. The clamp then applies: with a
    // range starting on 10 January, paging back from February focuses the 10th.
    m_focused = clamp(m_format == Format::Month ? QDate(m_focused.year(), m_focused.month(), 1).addMonths(-1)
                                                : m_focused.addDays(-14));
    refresh();
    emit pageChanged(m_focused);
}

void EventCalendar::next() {
    const QList<QDate> shown = visibleDays();
    if (shown.isEmpty() || shown.last() >= m_last)
        return;
    // Mirrors previous(), with the clamp holding the focus at the range's last day.
    m_focused = clamp(m_format == Format::Month ? QDate(m_focused.year(), m_focused.month(), 1).addMonths(1)
                                                : m_focused.addDays(14));
    refresh();
    emit pageChanged(m_focused);
}

void EventCalendar::tap(const QDate& day) {
    if (day < m_first || day > m_last)
        return;
    m_selected = day;
    // In two-week view this can shift the rows: tapping 10 April 2025 in the fortnight from 31
    // March makes the week of 7 April the first row.
    m_focused = day;
    refresh();
    emit daySelected(day);
}

void EventCalendar::refresh() {
    m_title->setText(title());
    m_formatButton->setText(m_format == Format::Month ? QStringLiteral("2 sem.") : QStringLiteral("Mois"));
    const QList<QDate> shown = visibleDays();
    // The same tests as the guards in previous() and next(), so an arrow is enabled just when it
    // would move.
    m_previous->setEnabled(!shown.isEmpty() && shown.first() > m_first);
    m_next->setEnabled(!shown.isEmpty() && shown.last() < m_last);
    const int height = m_grid->sizeHint().height();
    // Touched only when the number of rows changes, so paging between months of equal height
    // causes no new layout.
    if (m_grid->minimumHeight() != height || m_grid->maximumHeight() != height)
        m_grid->setFixedHeight(height);
    m_grid->update();
}
