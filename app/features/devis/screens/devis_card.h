#pragma once

#include "features/devis/devis.h"
#include "ui/list/list_view.h"

#include <QDateTime>
#include <functional>

// One quote in the list, painted: a bar of the displayed status colour on the
// left edge; the event title and the status pill; the client and the
// reference; the total and the creation day. What it draws carries the names
// "nomEvenement", "statut", "clientNom", "reference", "montant", "date".
class DevisCard : public RowPainter<Devis> {
public:
    using Now = std::function<QDateTime()>;
    explicit DevisCard(Now now);

    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const Devis& devis) const override;

private:
    Now m_now;
};

using DevisList = RecordList<Devis>;
