/*
 * Answers the transaction list and the money summary from the backend's transactions collection,
 * read afresh at each request. Both routes select their rows through monthOf() and listed(), so
 * for a given month the sums cover exactly the rows the list shows. Without a month the two
 * differ: the list gives everything, the summary the current month plus the pending balances.
 * add() writes to that same collection, so its transaction appears in the next answer of either
 * route.
 */
#include "support/fake_finance.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <algorithm>
#include <optional>

namespace {

struct Month {
    int annee = 0;
    int mois = 0;
};

// The month a request names; none without both parameters.
std::optional<Month> monthOf(const FakeRequest& request) {
    // A missing parameter reads as an empty string, which toInt() rejects like any other
    // non-number. The range is not checked: mois=13 gives a Month that no date matches, hence an
    // empty list.
    bool yearOk = false;
    bool monthOk = false;
    const int annee = request.query.value(QStringLiteral("annee")).toInt(&yearOk);
    const int mois = request.query.value(QStringLiteral("mois")).toInt(&monthOk);
    if (!yearOk || !monthOk)
        return std::nullopt;
    return Month{annee, mois};
}

// When the money moved ("datePaiement", else "createdAt"); invalid when neither reads.
QDateTime dateOf(const QJsonObject& transaction) {
    // Only a "datePaiement" that is not a string (absent, null) gives way to "createdAt"; a string
    // that does not parse yields an invalid date. UTC decides the month: 2025-03-31T23:30:00-02:00
    // falls in April.
    QJsonValue date = transaction.value(QLatin1String("datePaiement"));
    if (!date.isString())
        date = transaction.value(QLatin1String("createdAt"));
    return QDateTime::fromString(date.toString(), Qt::ISODateWithMs).toUTC();
}

// The transactions of `month` (all without one), newest first as the backend lists them;
// those without a readable date last, in collection order.
QJsonArray listed(const QJsonArray& all, const std::optional<Month>& month) {
    QList<std::pair<QDateTime, QJsonValue>> kept;
    for (const QJsonValue& value : all) {
        const QDateTime when = dateOf(value.toObject());
        if (!month ||
            (when.isValid() && when.date().year() == month->annee && when.date().month() == month->mois))
            kept.append({when, value});
    }
    // Two unreadable dates compare as equal, as do two identical ones, and the stable sort then
    // keeps their collection order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a.first.isValid() && (!b.first.isValid() || a.first > b.first);
    });
    QJsonArray out;
    for (const auto& [when, value] : kept)
        out.append(value);
    return out;
}

// What the reservations still to be held have left to pay.
double pendingBalances(const FakeBackend& backend) {
    double pending = 0;
    for (const QJsonValue& value : backend.collection(QStringLiteral("/event/reservations"))) {
        const QJsonObject r = value.toObject();
        if (r.value(QLatin1String("statut")).toString() == QLatin1String("ANNULE"))
            continue;
        // The floor applies to each reservation: 500 due with 600 paid counts 0, not -100, and so
        // does not reduce what another one owes.
        pending += std::max(0.0, r.value(QLatin1String("montantTotal")).toDouble() -
                                     r.value(QLatin1String("acompteVerse")).toDouble());
    }
    return pending;
}

} // namespace

FakeFinance::FakeFinance(FakeBackend& backend) : m_backend(backend) {
    const QString path = QLatin1String(kTransactions);
    if (backend.collection(path).isEmpty())
        backend.setCollection(path, {});

    // The routes hold the backend, which outlives them, not this object.
    backend.route("GET", path, [&backend, path](const FakeRequest& request) {
        return FakeResponse::json(listed(backend.collection(path), monthOf(request)));
    });
    backend.route(
        "GET", QStringLiteral("/event/finance/summary"), [&backend, path](const FakeRequest& request) {
            const std::optional<Month> asked = monthOf(request);
            const QDate today = QDate::currentDate();
            double entrees = 0;
            double sorties = 0;
            for (const QJsonValue& value :
                 listed(backend.collection(path), asked.value_or(Month{today.year(), today.month()}))) {
                const QJsonObject t = value.toObject();
                const double montant = t.value(QLatin1String("montant")).toDouble();
                // The direction comes from "type" alone, so amounts are expected positive: an
                // income of 100 and a "SORTIE" of 40 give a net of 60.
                if (t.value(QLatin1String("type")).toString() == QLatin1String("SORTIE"))
                    sorties += montant;
                else
                    entrees += montant;
            }
            QJsonObject summary{{"entrees", entrees}, {"sorties", sorties}, {"net", entrees - sorties}};
            if (!asked)
                summary.insert(QStringLiteral("enAttente"), pendingBalances(backend));
            return FakeResponse::json(summary);
        });
}

QJsonObject FakeFinance::add(const QString& type, double montant, const QString& datePaiement,
                             QJsonObject fields) {
    // Inserted last, the three arguments win over the same keys in `fields`.
    fields.insert(QStringLiteral("type"), type);
    fields.insert(QStringLiteral("montant"), montant);
    fields.insert(QStringLiteral("datePaiement"), datePaiement);
    return m_backend.add(QLatin1String(kTransactions), fields);
}
