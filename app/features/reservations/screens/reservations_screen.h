#pragma once

#include "core/providers/provider.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class ErrorView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ReservationCard;
class ReservationsEmptyState;

// The reservations list: five status chips, the cards of the chosen status
// (queued creations first), and the ways into the creation form, the calendar,
// the booking links and a reservation's detail.
class ReservationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReservationsScreen(QWidget* parent = nullptr);
    ~ReservationsScreen() override;

    std::optional<QString> selectedStatut() const { return m_selected; }
    // The cards shown now, in order (none while loading or on error).
    QList<ReservationCard*> cards() const;
    // The body shown now: "loading", "error", "empty" or "list".
    QString bodyState() const;

    void _select(const std::optional<QString>& statut);
    void _refresh();
    QCoro::Task<> _openForm();
    QCoro::Task<> _openDetail(QJsonObject record);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _show(const AsyncValue<QJsonArray>& value);
    void showCards(const QJsonArray& rows);

    std::optional<QString> m_selected;
    Subscription m_subscription;
    bool m_listening = false;
    QList<QPushButton*> m_chips;
    QStackedWidget* m_body;
    QWidget* m_loading;
    ErrorView* m_error;
    ReservationsEmptyState* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_cards;
    QPushButton* m_fab;
};
