/*
 * Delays following a list until the tab is visible and has a reservation id. Being shown and
 * receiving a new id lead to the same check, so either may come first.
 */
#include "features/evenement/screens/event_tab.h"

#include <QVBoxLayout>

EventTab::EventTab(const QString& reservationId, const QJsonObject& record, QWidget* parent)
    : QWidget(parent), m_reservationId(reservationId), m_record(record),
      m_states(new event_widgets::TabStates(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_states);
    m_states->showLoading();
}

void EventTab::setReservationId(const QString& id) {
    if (id == m_reservationId)
        return;
    m_reservationId = id;
    maybeFollow();
}

void EventTab::setRecord(const QJsonObject& record) {
    if (record == m_record)
        return;
    m_record = record;
    recordChanged();
}

void EventTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every showing calls follow() again, so an override must bear repetition, as followList does.
    maybeFollow();
}

void EventTab::maybeFollow() {
    if (!m_reservationId.isEmpty() && isVisible())
        follow();
}
