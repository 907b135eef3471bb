#pragma once

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QPushButton>
#include <QTime>
#include <functional>
#include <optional>
#include <utility>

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

// A tile showing a chosen date-time ("Sélectionner" while none, else e.g.
// "12 mars 2027 · 10:30") that asks for one through pickDateTime when pressed,
// offering the days `range` gives for the moment of the press.
class DateTimeTile : public QPushButton {
    Q_OBJECT
public:
    using Range = std::function<std::pair<QDate, QDate>(const QDateTime& now)>;

    DateTimeTile(const QString& objectName, Range range, QWidget* parent = nullptr);

    std::optional<QDateTime> value() const { return m_value; }
    void setValue(std::optional<QDateTime> value);

signals:
    // The user chose `when` (the value is already set).
    void picked(const QDateTime& when);

private:
    QCoro::Task<> pick();

    Range m_range;
    std::optional<QDateTime> m_value;
};
