#pragma once

#include "features/reservations/reservation_record.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_colors.h"

#include <QColor>
#include <QWidget>

// One reservation in the list, painted: type tile, event over client, status
// pill (or a sync icon and "À synchroniser" for a queued creation), start day,
// guests, badges, total, and the space. The whole card is one tap target.
// What it draws carries the names "nomEvenement", "clientNom", "pill", "date",
// "invites", "badges", "montant", "espaceNom" (see ListView::paintedRow).
class ReservationCard : public RowPainter<ReservationRecord> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const ReservationRecord& record) const override;

    // The card's colour: the accent for a queued creation, else the status colour.
    static QColor colour(const ReservationRecord& record, const AppColorsData& colors);
};

using ReservationList = RecordList<ReservationRecord>;

// The list's empty view: "Aucune réservation" and a "Nouvelle réservation" button.
class ReservationsEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit ReservationsEmptyState(QWidget* parent = nullptr);

signals:
    void create();
};
