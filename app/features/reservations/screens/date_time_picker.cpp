#include "features/reservations/screens/date_time_picker.h"

#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// "Annuler" and "OK" at the bottom of a picker; OK closes it with `result()`.
void addButtons(QFrame* panel, QVBoxLayout* layout, std::function<QVariant()> result) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), panel);
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    cancel->setObjectName(QStringLiteral("annuler"));
    ok->setObjectName(QStringLiteral("ok"));
    setStyleProperty(cancel, "variant", QStringLiteral("text"));
    setStyleProperty(ok, "variant", QStringLiteral("text"));
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, panel, [] {
        if (Navigator* nav = Navigator::instance())
            nav->pop();
    });
    QObject::connect(ok, &QPushButton::clicked, panel, [result = std::move(result)] {
        if (Navigator* nav = Navigator::instance())
            nav->pop(result());
    });
}

} // namespace

DatePickerPanel::DatePickerPanel(const QDate& initial, const QDate& first, const QDate& last, QWidget* parent)
    : QFrame(parent), m_calendar(new QCalendarWidget(this)) {
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    m_calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(initial);
    layout->addWidget(m_calendar);
    addButtons(this, layout, [this] { return QVariant(m_calendar->selectedDate()); });
}

TimePickerPanel::TimePickerPanel(const QTime& initial, QWidget* parent)
    : QFrame(parent), m_time(new QTimeEdit(this)) {
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_time->setTime(QTime(initial.hour(), initial.minute()));
    layout->addWidget(m_time);
    addButtons(this, layout, [this] { return QVariant(m_time->time()); });
}

QCoro::Task<std::optional<QDateTime>> pickDateTime(QDateTime initial, QDate first, QDate last) {
    Navigator* nav = Navigator::instance();
    if (!nav)
        co_return std::nullopt;
    const QVariant day = co_await nav->showDialog(new DatePickerPanel(initial.date(), first, last));
    if (!day.isValid() || !Navigator::instance())
        co_return std::nullopt;
    const QVariant time = co_await Navigator::instance()->showDialog(new TimePickerPanel(initial.time()));
    if (!time.isValid())
        co_return std::nullopt;
    const QTime t = time.toTime();
    co_return QDateTime(day.toDate(), QTime(t.hour(), t.minute()), Qt::LocalTime);
}
