/*
 * Reads a reservation's JSON record into the typed values of its detail page, through one field
 * table for the reservation and one for a payment. The two are read separately: fromJson does not
 * fill in payments, which paiements takes from the same record.
 * ReservationDetailApi::listePaiement uses the payment reading too, so a change to that table also
 * changes which sent payments are recognised as recorded.
 */
#include "features/reservations/reservation_fiche.h"

#include "core/json/json_fields.h"

#include <QJsonArray>

using json::field;
using namespace Qt::StringLiterals;

namespace {

// Fields without orDefault are the optional members, which stay empty when the key is absent, so
// the page can tell "not given" from a value. The defaults repeat the member initialisers of the
// struct and must be changed together with them. A two-part key goes into a nested object:
// "client" then "nom" reads the name inside the client.
const json::Table<ReservationFiche> kFiche{
    "ReservationFiche",
    {
        field(u"id"_s, &ReservationFiche::id, json::PlainText{}).orDefault(QString()),
        field(u"reference"_s, &ReservationFiche::reference, json::PlainText{}),
        field(u"statut"_s, &ReservationFiche::statut, json::PlainText{}).orDefault(u"OPTION"_s),
        field(u"typeEvenement"_s, &ReservationFiche::typeEvenement, json::PlainText{}),
        field(u"nomEvenement"_s, &ReservationFiche::nomEvenement, json::PlainText{}),
        field(u"nbInvites"_s, &ReservationFiche::nbInvites, json::Count{}).orDefault(0),
        field(u"dateDebut"_s, &ReservationFiche::dateDebut, json::LocalDateTime{}),
        field(u"dateFin"_s, &ReservationFiche::dateFin, json::LocalDateTime{}),
        field(u"notes"_s, &ReservationFiche::notes, json::PlainText{}),
        field({u"client"_s, u"nom"_s}, &ReservationFiche::clientNom, json::PlainText{}),
        field({u"client"_s, u"telephone"_s}, &ReservationFiche::clientTelephone, json::PlainText{}),
        field({u"client"_s, u"email"_s}, &ReservationFiche::clientEmail, json::PlainText{}),
        field({u"espace"_s, u"nom"_s}, &ReservationFiche::espaceNom, json::PlainText{}),
        field({u"espace"_s, u"commune"_s}, &ReservationFiche::espaceCommune, json::PlainText{}),
        field(u"montantTotal"_s, &ReservationFiche::montantTotal, json::Amount{}).orDefault(0.0),
        field(u"acompteVerse"_s, &ReservationFiche::acompteVerse, json::Amount{}).orDefault(0.0),
        field(u"cautionVersee"_s, &ReservationFiche::cautionVersee, json::Amount{}).orDefault(0.0),
    },
    json::Mode::Lenient};

// The two dates stay apart and moment() chooses between them. Filling datePaiement from createdAt
// here would break listePaiement, which refuses a sent payment without its own datePaiement. A
// missing label reads as the same sign on both sides of that comparison, so it still matches.
const json::Table<Paiement> kPaiement{
    "Paiement",
    {
        field(u"libelle"_s, &Paiement::libelle, json::PlainText{}).orDefault(reservation_record::kNone),
        field(u"montant"_s, &Paiement::montant, json::Amount{}).orDefault(0.0),
        field(u"modePaiement"_s, &Paiement::modePaiement, json::PlainText{}),
        field(u"datePaiement"_s, &Paiement::datePaiement, json::LocalDateTime{}),
        field(u"createdAt"_s, &Paiement::createdAt, json::LocalDateTime{}),
    },
    json::Mode::Lenient};

} // namespace

ReservationFiche ReservationFiche::fromJson(const QJsonObject& json) {
    return kFiche.read(json);
}

// A "transactions" that is absent or not an array gives an empty list. Entries that are not
// objects are skipped rather than read as payments of 0: [null, {...}] gives one payment. The
// entry's "type" is not looked at.
QList<Paiement> ReservationFiche::paiements(const QJsonObject& json) {
    QList<Paiement> list;
    for (const QJsonValue& t : json.value(u"transactions"_s).toArray())
        if (t.isObject())
            list.append(Paiement::fromJson(t.toObject()));
    return list;
}

// Takes a transaction about to be sent as well as one the backend lists, since both use the same
// keys.
Paiement Paiement::fromJson(const QJsonObject& json) {
    return kPaiement.read(json);
}
