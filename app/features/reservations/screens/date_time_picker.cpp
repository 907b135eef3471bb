/*
 * Asks for a date and then a time in two successive dialogs, and shows the outcome on a button.
 * Each panel closes itself through the Navigator with a QVariant, which pickDateTime awaits; an
 * invalid QVariant means the dialog was dismissed and ends the whole request. DateTimeTile starts
 * that request when pressed and changes its value only if both steps were confirmed.
 */
#include "features/reservations/screens/date_time_picker.h"

#include "features/reservations/screens/icons.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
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
    // Each closes its own dialog, whatever stands above it.
    QObject::connect(cancel, &QPushButton::clicked, panel, [panel] {
        if (Navigator* nav = Navigator::instance())
            nav->close(panel);
    });
    // result() runs at the press, while the panel still exists, so it gives the selection of that
    // moment and not the one at construction.
    QObject::connect(ok, &QPushButton::clicked, panel, [panel, result = std::move(result)] {
        if (Navigator* nav = Navigator::instance())
            nav->close(panel, result());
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
    // The range is set before the date because the calendar keeps its selection within it: an
    // initial 10 March in a range starting on 12 March opens on 12 March.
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
    // Drops the seconds, which the HH:mm field would carry without showing: 10:30:45 becomes
    // 10:30:00.
    m_time->setTime(QTime(initial.hour(), initial.minute()));
    layout->addWidget(m_time);
    addButtons(this, layout, [this] { return QVariant(m_time->time()); });
}

// The parameters are taken by value, since references could dangle while the coroutine waits for a
// dialog.
QCoro::Task<std::optional<QDateTime>> pickDateTime(QDateTime initial, QDate first, QDate last) {
    Navigator* nav = Navigator::instance();
    if (!nav)
        co_return std::nullopt;
    const QVariant day = co_await nav->showDialog(new DatePickerPanel(initial.date(), first, last));
    // The Navigator may have gone during the wait, so it is looked up again instead of reusing
    // nav.
    if (!day.isValid() || !Navigator::instance())
        co_return std::nullopt;
    const QVariant time = co_await Navigator::instance()->showDialog(new TimePickerPanel(initial.time()));
    if (!time.isValid())
        co_return std::nullopt;
    const QTime t = time.toTime();
    co_return QDateTime(day.toDate(), QTime(t.hour(), t.minute()), Qt::LocalTime);
}

DateTimeTile::DateTimeTile(const QString& objectName, Range range, QWidget* parent)
    : QPushButton(parent), m_range(std::move(range)) {
    setObjectName(objectName);
    setProperty("variant", QStringLiteral("outlined"));
    setIcon(materialQIcon(icons::event, AppColors::gold(), 18));
    connect(this, &QPushButton::clicked, this, [this] { pick(); });
    setValue(std::nullopt);
}

// Does not emit picked, so code can fill the tile without it passing for a choice by the user.
void DateTimeTile::setValue(std::optional<QDateTime> value) {
    m_value = std::move(value);
    setText(m_value ? QLocale(QLocale::French, QLocale::France)
                          .toString(*m_value, QStringLiteral("dd MMM yyyy · HH:mm"))
                    : QStringLiteral("Sélectionner"));
}

// The allowed days are computed at the press. The tile may be destroyed while a dialog is open,
// hence the QPointer; a dismissal keeps the former value. The value is set before the signal, so a
// slot reading value() gets the new one.
QCoro::Task<> DateTimeTile::pick() {
    QPointer<DateTimeTile> self(this);
    const QDateTime now = QDateTime::currentDateTime();
    const auto [first, last] = m_range(now);
    const QDateTime initial = m_value.value_or(now);
    const std::optional<QDateTime> chosen = co_await pickDateTime(initial, first, last);
    if (!self || !chosen)
        co_return;
    setValue(chosen);
    emit picked(*chosen);
}
