#pragma once

#include "core/providers/provider_container.h"
#include "features/evenement/billetterie/ticket_office.h"
#include "features/evenement/screens/event_tab.h"
#include "ui/kit/sheet_scaffold.h"

#include <QHash>
#include <QImage>

class QLineEdit;
class Form;

// A sold ticket in the list: its QR code on a white tile, the type, the time
// of the sale and the price. Names drawn: "typeNom", "heure", "prix".
class TicketVenduRow : public RowPainter<TicketVendu> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const TicketVendu& ticket) const override;

private:
    mutable QHash<QString, QImage> m_codes;
};

// The reservation's own ticket office ("Billetterie" tab): its ticket types,
// each sold one ticket at a time with a QR code, and the tickets sold.
// Object names: "resume" with "revenus" and "vendusQuota", "creerType",
// cards "type_<id>" with "nom", "prix", "ligne", "barre", "vendre";
// "chargementTypes", "erreurTypes", "aucunType", the list "ventes", "aucuneVente".
class BilleterieTab : public EventTab {
    Q_OBJECT
public:
    explicit BilleterieTab(const QString& reservationId = {}, const QJsonObject& record = {},
                           QWidget* parent = nullptr);

    void _showAddType();
    void _vendreBillet(const QString& typeId);

protected:
    void follow() override;
    void recordChanged() override { redraw(); }

private:
    void redraw();

    Binding<AsyncValue<QList<TypeTicket>>> m_types;
    Binding<AsyncValue<QList<TicketVendu>>> m_ventes;
};

// The sheet that creates a ticket type. Object names: chips "preset_<name>",
// "nom", "prix", "quota", "creer".
class _AddTypeSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit _AddTypeSheet(QString reservationId, QWidget* parent = nullptr);
    void _creer();

private:
    QString m_reservationId;
    QLineEdit* m_nom;
    QLineEdit* m_prix;
    QLineEdit* m_quota;
    Form* m_form;
    QList<QAbstractButton*> m_presets;
};

// The sheet shown after a sale: the ticket's QR code, its type and price, the
// event and "Envoyer via WhatsApp" ("whatsapp").
class _TicketSheet : public SheetScaffold {
    Q_OBJECT
public:
    _TicketSheet(TicketVendu ticket, QJsonObject reservation, QWidget* parent = nullptr);
    const TicketVendu& ticket() const { return m_ticket; }
    void _shareWhatsApp();

private:
    TicketVendu m_ticket;
    QJsonObject m_reservation;
};
