#pragma once

class FakeBackend;

// The reservation side of the fake backend, beyond the generic
// "/event/reservations" collection (list, read, create). It installs its
// routes on the backend and must outlive its use.
//
//   PATCH /event/reservations/<id>/statut     {"statut"} -> the record with its new status;
//                                               400 for a status outside OPTION, CONFIRME,
//                                               TERMINE, ANNULE; 404 for an unknown id
//   POST  /event/finance/transactions         -> 201, kept in "/event/finance/transactions"
//                                               (400 without "libelle" or a number "montant",
//                                               404 for an unknown "reservationId"); a payment
//                                               (type "ENTREE", category "reservation", with a
//                                               "reservationId") is added to that record's
//                                               "transactions" and its amount to "acompteVerse"
//   DELETE /event/finance/transactions/<id>    -> 204; a payment leaves its reservation's
//                                               "transactions" and "acompteVerse" again; 404
//                                               for an unknown id
//   GET   /event/qr/badges/<reservationId>     -> the badges of that reservation, kept in
//                                               "/event/qr/badges"
//   POST  /event/qr/badge {"reservationId", "nomInvite", ...}
//                                             -> 201 {"qrImage": its QR code as a PNG data URI,
//                                               "badge"}, the badge valid, not entered, with a
//                                               new "codeQr"; the reservation's "_count"
//                                               "badges" grows by one;
//                                               400 without "reservationId"
//   PATCH /event/qr/badge/<id>/revoquer        -> the badge with "statut" "REVOQUE", no longer
//                                               counted in its reservation's "_count" "badges";
//                                               404 for an unknown id
class FakeReservations {
public:
    explicit FakeReservations(FakeBackend& backend);

private:
    FakeBackend& m_backend;
};
