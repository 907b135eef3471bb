#pragma once

#include "core/providers/provider.h"
#include "features/espaces/espace_record.h"
#include "features/reservations/calendrier.h"
#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class AsyncStateView;
class EventCalendar;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

// "Calendrier partagé": every reservation not cancelled on a month (or
// two-week) calendar with a dot per event, filtered by space; the selected
// day's reservations listed under it, each opening its detail.
//
// Object names for tests: the chips "espaceChip" (property "espaceId", none
// for "Tous les espaces"), the calendar "calendrier", the header labels
// "jourTitre" and "jourCompte", the free day "jourVide", the list "evenements",
// the app bar actions "lienReservation" and "aujourdhui".
class CalendrierScreen : public QWidget {
    Q_OBJECT
public:
    explicit CalendrierScreen(QWidget* parent = nullptr);
    ~CalendrierScreen() override;

    EventCalendar* calendar() const { return m_calendar; }
    AsyncStateView* states() const { return m_states; }
    QDate selectedDay() const { return m_selected; }
    std::optional<QString> selectedEspace() const { return m_espace; }
    const calendrier_screen::DayMap& dayMap() const { return m_days; }
    // The records listed for the selected day, in order.
    QList<ReservationRecord> dayRecords() const;
    RecordList<ReservationRecord>* list() const { return m_list; }
    QList<QPushButton*> chips() const { return m_chips; }

    void selectDay(const QDate& day);
    void selectEspace(const std::optional<QString>& espaceId);
    void goToToday();
    QCoro::Task<> _openDetail(ReservationRecord record);

private:
    void _show(const AsyncValue<QList<ReservationRecord>>& value);
    void _showEspaces(const AsyncValue<QList<EspaceRecord>>& value);
    void regroup();
    void showDay();

    Subscription m_reservations;
    Subscription m_espaces;
    QList<ReservationRecord> m_records;
    calendrier_screen::DayMap m_days;
    QDate m_selected;
    std::optional<QString> m_espace;
    AsyncStateView* m_states;
    QHBoxLayout* m_chipRow;
    QList<QPushButton*> m_chips;
    EventCalendar* m_calendar;
    QLabel* m_jourTitre;
    QLabel* m_jourCompte;
    QStackedWidget* m_day;
    QWidget* m_vide;
    RecordList<ReservationRecord>* m_list;
};
