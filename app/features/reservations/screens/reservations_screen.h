#pragma once

#include "core/providers/provider.h"
#include "features/reservations/reservation_record.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class AsyncStateView;
class QPushButton;
template <class Record> class RecordList;

// The reservations list: five status chips, the cards of the chosen status
// (queued creations first) painted by one list view, and the ways into the creation form, the calendar,
// the booking links and a reservation's detail.
class ReservationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReservationsScreen(QWidget* parent = nullptr);

    std::optional<QString> selectedStatut() const { return m_selected; }
    // The records listed now, in order (none while loading or on error).
    QList<ReservationRecord> records() const;
    // The painted list of cards.
    RecordList<ReservationRecord>* list() const { return m_list; }
    // The body shown now: "loading", "error", "empty" or "list".
    QString bodyState() const;

    void _select(const std::optional<QString>& statut);
    void _refresh();
    QCoro::Task<> _openForm();
    QCoro::Task<> _openDetail(ReservationRecord record);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _show(const AsyncValue<QList<ReservationRecord>>& value);

    std::optional<QString> m_selected;
    Binding<AsyncValue<QList<ReservationRecord>>> m_rows;
    QList<QPushButton*> m_chips;
    RecordList<ReservationRecord>* m_list;
    AsyncStateView* m_states;
    QPushButton* m_fab;
};
