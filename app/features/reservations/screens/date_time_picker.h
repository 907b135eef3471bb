#pragma once

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QTime>
#include <optional>

class QCalendarWidget;
class QTimeEdit;

// The day picker shown as a dialog: a month calendar bounded to [first, last]
// with "Annuler" and "OK"; OK closes the dialog with the chosen QDate.
class DatePickerPanel : public QFrame {
    Q_OBJECT
public:
    DatePickerPanel(const QDate& initial, const QDate& first, const QDate& last, QWidget* parent = nullptr);
    QCalendarWidget* calendar() const { return m_calendar; }

private:
    QCalendarWidget* m_calendar;
};

// The time picker shown as a dialog: hours and minutes; OK closes it with the QTime.
class TimePickerPanel : public QFrame {
    Q_OBJECT
public:
    explicit TimePickerPanel(const QTime& initial, QWidget* parent = nullptr);
    QTimeEdit* timeEdit() const { return m_time; }

private:
    QTimeEdit* m_time;
};

// Asks for a day, then for a time set on `initial`'s hour and minute. Gives the
// local date-time with seconds 0, or none when either dialog is dismissed.
QCoro::Task<std::optional<QDateTime>> pickDateTime(QDateTime initial, QDate first, QDate last);
