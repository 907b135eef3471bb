#pragma once

#include "features/espaces/espace_record.h"
#include "ui/list/list_view.h"

// One space in the spaces list, painted in two bands: a type tile, the name,
// "<type> · <commune>" and the channel badge, a chevron; then the figures
// (capacity, reservations and, when a rate has a price, the lowest one).
// What it draws carries the names "nom", "lieu", "badge", "capacite",
// "reservations", "prix" (see ListView::paintedRow).
class EspaceCard : public RowPainter<EspaceRecord> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const EspaceRecord& espace) const override;

    struct Badge {
        QString label;
        QColor colour;
        char32_t icon;
    };
    // The channel badge: "Gestion interne", "En ligne sur Tavikplace" or "Annonce hors ligne".
    static Badge badge(const EspaceRecord& espace, const AppColorsData& colors);
};

using EspaceList = RecordList<EspaceRecord>;
