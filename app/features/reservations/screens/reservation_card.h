#pragma once

#include "ui/list/list_view.h"
#include "ui/theme/app_colors.h"

#include <QColor>
#include <QJsonObject>
#include <QWidget>

// One reservation in the list, painted: type tile, event over client, status
// pill (or a sync icon and "À synchroniser" for a queued creation), start day,
// guests, badges, total, and the space. The whole card is one tap target.
// What it draws carries the names "nomEvenement", "clientNom", "pill", "date",
// "invites", "badges", "montant", "espaceNom" (see ListView::paintedRow).
class ReservationCard : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const QJsonObject& record) const override;

    // The card's colour: the accent for a queued creation, else the status colour.
    static QColor colour(const QJsonObject& record, const AppColorsData& colors);
};

using ReservationList = RecordList<QJsonObject>;

// The list's empty view: "Aucune réservation" and a "Nouvelle réservation" button.
class ReservationsEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit ReservationsEmptyState(QWidget* parent = nullptr);

signals:
    void create();
};
