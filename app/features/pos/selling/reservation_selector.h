#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

// What the reservation selector closed with.
struct ReservationChoice {
    enum class Kind { None, Unlink, Link };
    Kind kind = Kind::None;
    QString id;
    QString label;
};

namespace pos_selling {

// A reservation's reference, " — " and its client's name (each empty when absent).
QString reservationLabel(const QJsonObject& reservation);
// The reservation's id as text (the backend may send a number).
QString reservationId(const QJsonObject& reservation);

// Lists the organisation's reservations and lets the user link one to the order
// (or "Dissocier" the linked one). A failed request says so in a snack bar while
// `screen` is open; nothing changes then.
QCoro::Task<ReservationChoice> chooseReservation(QPointer<QWidget> screen, std::optional<QString> linkedId);

} // namespace pos_selling
