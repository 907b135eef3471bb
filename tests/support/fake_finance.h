#pragma once

#include <QJsonObject>
#include <QString>

class FakeBackend;

// The ledger's side of the fake backend, over the "/event/finance/transactions"
// collection (created when missing; POST and DELETE /<id> are the collection's,
// or FakeReservations' when it is installed). It installs its routes on
// the backend and must outlive its use.
//
//   GET /event/finance/transactions?mois=3&annee=2025  -> the transactions whose
//        "datePaiement" (else "createdAt") falls in that month in UTC, newest
//        first (equal dates in collection order); without both parameters, every
//        transaction, those without a readable date last
//   GET /event/finance/summary?mois=3&annee=2025       -> {"entrees", "sorties", "net"}
//        summed over the same transactions ("type" "SORTIE" counts as an expense,
//        anything else as an income); without both parameters, the same sums over
//        the current month (the dashboard's "Revenus du mois") and "enAttente",
//        what the reservations of "/event/reservations" not cancelled have left to
//        pay ("montantTotal" less "acompteVerse", none below 0)
class FakeFinance {
public:
    explicit FakeFinance(FakeBackend& backend);

    static constexpr auto kTransactions = "/event/finance/transactions";

    // Adds a transaction dated `datePaiement` (ISO-8601) to the ledger; returns it with its id.
    QJsonObject add(const QString& type, double montant, const QString& datePaiement,
                    QJsonObject fields = {});

private:
    FakeBackend& m_backend;
};
