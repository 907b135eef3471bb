#pragma once

#include "ui/theme/app_colors.h"

#include <QColor>
#include <QFrame>
#include <QJsonObject>
#include <QWidget>

class QLabel;

// One reservation in the list: type icon, event and client, status pill (or
// "À synchroniser" for a queued creation), start day, guests, badges, total,
// and the space. The whole card is one tap target.
// Its labels carry object names: "nomEvenement", "clientNom", "pill", "date",
// "invites", "badges", "montant", "espaceNom".
class ReservationCard : public QFrame {
    Q_OBJECT
public:
    explicit ReservationCard(const QJsonObject& record, QWidget* parent = nullptr);

    const QJsonObject& record() const { return m_record; }
    // The card's colour: the accent for a queued creation, else the status colour.
    QColor colour() const;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QJsonObject m_record;
    QColor AppColorsData::*m_colour;
};

// The list's empty view: "Aucune réservation" and a "Nouvelle réservation" button.
class ReservationsEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit ReservationsEmptyState(QWidget* parent = nullptr);

signals:
    void create();
};
