#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

class FakeBackend;

// The ledger's side of the fake backend, over the "/event/finance/transactions"
// collection (created when missing; POST and DELETE /<id> are the collection's,
// or FakeReservations' POST when it is installed). It installs its routes on
// the backend and must outlive its use.
//
//   GET /event/finance/transactions?mois=3&annee=2025  -> the transactions whose
//        "datePaiement" (else "createdAt") falls in that month in UTC, in
//        collection order; without both parameters, every transaction
//   GET /event/finance/summary?mois=3&annee=2025       -> {"entrees", "sorties", "net"}
//        summed over the same transactions ("type" "SORTIE" counts as an expense,
//        anything else as an income); without both parameters, the answer of
//        setNoPeriod() when set, else the sums over every transaction
class FakeFinance {
public:
    explicit FakeFinance(FakeBackend& backend);

    static constexpr auto kTransactions = "/event/finance/transactions";

    // Answers a summary asked for without a month (the dashboard's figures).
    void setNoPeriod(std::function<QJsonObject()> answer) { *m_noPeriod = std::move(answer); }

    // Adds a transaction dated `datePaiement` (ISO-8601) to the ledger; returns it with its id.
    QJsonObject add(const QString& type, double montant, const QString& datePaiement,
                    QJsonObject fields = {});

private:
    FakeBackend& m_backend;
    std::shared_ptr<std::function<QJsonObject()>> m_noPeriod;
};
