#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class EventCalendarGrid;

// A calendar of one month or of two weeks, weeks starting on Monday, with up
// to three coloured dots under each day that has events. It walks calendar
// dates (QDate), never 24-hour steps, so a change of daylight-saving time
// cannot drop or repeat a day. Today has a faint accent disc, the selected
// day a solid one. The header holds the period's title, the previous and next
// arrows and a button that switches between the two formats, labelled with
// the format it switches to ("2 sem." in month view, "Mois" in two-week view).
class EventCalendar : public QWidget {
    Q_OBJECT
public:
    enum class Format { Month, TwoWeeks };
    // The colours of the dots under a day, in order; the first three are drawn.
    using Markers = std::function<QList<QColor>(const QDate& day)>;

    explicit EventCalendar(QWidget* parent = nullptr);

    void setRange(const QDate& first, const QDate& last);
    QDate firstDay() const { return m_first; }
    QDate lastDay() const { return m_last; }

    QDate focusedDay() const { return m_focused; }
    void setFocusedDay(const QDate& day);
    QDate selectedDay() const { return m_selected; }
    void setSelectedDay(const QDate& day);
    Format format() const { return m_format; }
    void setFormat(Format format);
    void setMarkers(Markers markers);
    // Today, as the calendar marks it; the device's date unless set.
    void setToday(const QDate& today);
    QDate today() const;

    // The cells shown, row by row from Monday; an invalid date for a cell
    // left blank (the days of the neighbouring months in month view).
    QList<QDate> cells() const;
    // The dates shown, in order.
    QList<QDate> visibleDays() const;
    // The colours drawn under a shown day (at most three).
    QList<QColor> markersOf(const QDate& day) const;
    // "Mars 2025": the month of the focused day.
    QString title() const;
    // Where a shown day is drawn, in this widget's coordinates; empty otherwise.
    QRect dayRect(const QDate& day) const;

    void previous();
    void next();

    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QPushButton* formatButton() const { return m_formatButton; }

signals:
    // A tap on a day: it is now the selected and the focused day.
    void daySelected(const QDate& day);
    void formatChanged(EventCalendar::Format format);
    // Another period is shown.
    void pageChanged(const QDate& focused);

private:
    friend class EventCalendarGrid;
    void refresh();
    QDate clamp(const QDate& day) const;
    // The first day of the period shown.
    QDate periodStart() const;
    void tap(const QDate& day);

    QDate m_first{2020, 1, 1};
    QDate m_last{2035, 12, 31};
    QDate m_focused;
    QDate m_selected;
    QDate m_today;
    Format m_format = Format::Month;
    Markers m_markers;
    QLabel* m_title;
    QToolButton* m_previous;
    QToolButton* m_next;
    QPushButton* m_formatButton;
    EventCalendarGrid* m_grid;
};
