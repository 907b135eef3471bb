#pragma once

#include "core/providers/provider.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One ticket type of a reservation's own ticket office.
struct TypeTicket {
    QString id; // creation time in milliseconds
    QString nom;
    double prix = 0; // FCFA
    int quota = 0;
    int vendu = 0;

    int restants() const { return quota - vendu; }
    bool complet() const { return restants() < 1; }

    static TypeTicket fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TypeTicket&) const = default;
};

// One ticket sold, with the code its QR code holds.
struct TicketVendu {
    QString id; // time of the sale in milliseconds
    QString typeId;
    QString typeNom;
    double prix = 0;
    QString codeQr;
    QString createdAt; // local time, ISO-8601 without zone
    bool scanned = false;

    static TicketVendu fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TicketVendu&) const = default;
};

namespace billetterie_tab {

// The stored lists of a reservation (empty when absent; FormatError when damaged).
QCoro::Task<QList<TypeTicket>> loadTypesTicket(QString reservationId);
QCoro::Task<> saveTypesTicket(QString reservationId, QList<TypeTicket> list);
QCoro::Task<QList<TicketVendu>> loadTicketsVendus(QString reservationId);
QCoro::Task<> saveTicketsVendus(QString reservationId, QList<TicketVendu> list);

// The type's name as a ticket code carries it: plain ASCII capitals and digits,
// accents removed, spaces and signs dropped ("Entrée VIP" gives "ENTREEVIP"),
// so that a hand-held scanner typing any keyboard layout, or a reader taking
// the QR code's bytes in another character set, hands the gate the same code.
QString asciiCapitals(const QString& nom);
// Characters of asciiCapitals(nom) a new code keeps.
inline constexpr qsizetype kCodeNameLength = 24;
// "TKT_<first 8 characters of the id>_<asciiCapitals(nom), first kCodeNameLength>_<ms><4 digits 0..8>".
QString codeTicket(const QString& reservationId, const QString& nom, qint64 ms);

// Appends a type to the stored list; returns it.
TypeTicket creerType(const QString& reservationId, const QString& nom, double prix, int quota);

// Sells one ticket of the type `typeId`: its counter is raised on the list as
// stored now, and only while a place remains there, so quick repeated sales
// never go past the quota. None when the type is full or gone.
std::optional<TicketVendu> vendre(const QString& reservationId, const QString& typeId);

// The ticket sold on this device under `code`, at the gate: it is marked used
// ("scanned") in its stored list, and `first` says it was not used before.
// The type part of the code is matched folded (accents, case, signs, or the
// letters a keyboard cannot type left out), so a ticket whose code was made
// with its type's accents is found whatever the scanner typed for them. "TKT_"
// and the reservation's part are matched whatever their case (Caps Lock), when
// one ticket only of the device matches so; the number must be the same. None
// when no ticket office of the device sold it.
struct Entree {
    TicketVendu ticket;
    bool first = false;
};
std::optional<Entree> entrer(const QString& code);
// Whether a ticket office of the device sold a ticket `code` may name: one
// entrer finds, or two or more it cannot tell apart.
bool venduIci(const QString& code);

// The ticket's WhatsApp text.
QString whatsAppText(const TicketVendu& ticket, const QString& nomEvenement);

struct Summary {
    double revenus = 0;
    int vendus = 0;
    int quota = 0;
};
Summary summary(const QList<TypeTicket>& types);

} // namespace billetterie_tab

extern const FutureProviderFamily<QList<TypeTicket>, QString> typesTicketProvider;
extern const FutureProviderFamily<QList<TicketVendu>, QString> ticketsVendusProvider;
