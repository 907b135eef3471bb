#pragma once

#include "features/pos/pos_models.h"

#include <QList>
#include <QWidget>

// One ticket unit of a sale: its product and its code.
struct _TicketItem {
    QString nom;
    QString code;
    int numero = 0; // from 1 across the sale
};

// The tickets of one sale, one card per unit with its QR code, sent by
// WhatsApp as text, then on to the receipt.
class _TicketsScreen : public QWidget {
    Q_OBJECT
public:
    _TicketsScreen(Vente vente, QList<LigneVente> lignes, QWidget* parent = nullptr);

    // Each unit of each line: the line's code and "_<unit>", or "TKT_<sale id>_<unit>" without one.
    static QList<_TicketItem> items(const Vente& vente, const QList<LigneVente>& lignes);
    static QString message(const QList<_TicketItem>& items);

    void _shareWhatsApp();
    void _voirRecu();

private:
    Vente m_vente;
    QList<_TicketItem> m_items;
};
