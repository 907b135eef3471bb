#include "support/fake_finance.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <optional>

namespace {

struct Month {
    int annee = 0;
    int mois = 0;
};

// The month a request names; none without both parameters.
std::optional<Month> monthOf(const FakeRequest& request) {
    bool yearOk = false;
    bool monthOk = false;
    const int annee = request.query.value(QStringLiteral("annee")).toInt(&yearOk);
    const int mois = request.query.value(QStringLiteral("mois")).toInt(&monthOk);
    if (!yearOk || !monthOk)
        return std::nullopt;
    return Month{annee, mois};
}

bool inMonth(const QJsonObject& transaction, const Month& month) {
    QJsonValue date = transaction.value(QLatin1String("datePaiement"));
    if (!date.isString())
        date = transaction.value(QLatin1String("createdAt"));
    const QDate day = QDateTime::fromString(date.toString(), Qt::ISODateWithMs).toUTC().date();
    return day.isValid() && day.year() == month.annee && day.month() == month.mois;
}

QJsonArray listed(const QJsonArray& all, const std::optional<Month>& month) {
    if (!month)
        return all;
    QJsonArray kept;
    for (const QJsonValue& value : all)
        if (inMonth(value.toObject(), *month))
            kept.append(value);
    return kept;
}

} // namespace

FakeFinance::FakeFinance(FakeBackend& backend)
    : m_backend(backend), m_noPeriod(std::make_shared<std::function<QJsonObject()>>()) {
    const QString path = QLatin1String(kTransactions);
    if (backend.collection(path).isEmpty())
        backend.setCollection(path, {});

    // The routes hold the backend, which outlives them, not this object.
    backend.route("GET", path, [&backend, path](const FakeRequest& request) {
        return FakeResponse::json(listed(backend.collection(path), monthOf(request)));
    });
    backend.route("GET", QStringLiteral("/event/finance/summary"),
                  [&backend, path, noPeriod = m_noPeriod](const FakeRequest& request) {
                      const std::optional<Month> month = monthOf(request);
                      if (!month && *noPeriod)
                          return FakeResponse::json((*noPeriod)());
                      double entrees = 0;
                      double sorties = 0;
                      for (const QJsonValue& value : listed(backend.collection(path), month)) {
                          const QJsonObject t = value.toObject();
                          const double montant = t.value(QLatin1String("montant")).toDouble();
                          if (t.value(QLatin1String("type")).toString() == QLatin1String("SORTIE"))
                              sorties += montant;
                          else
                              entrees += montant;
                      }
                      return FakeResponse::json(QJsonObject{
                          {"entrees", entrees}, {"sorties", sorties}, {"net", entrees - sorties}});
                  });
}

QJsonObject FakeFinance::add(const QString& type, double montant, const QString& datePaiement,
                             QJsonObject fields) {
    fields.insert(QStringLiteral("type"), type);
    fields.insert(QStringLiteral("montant"), montant);
    fields.insert(QStringLiteral("datePaiement"), datePaiement);
    return m_backend.add(QLatin1String(kTransactions), fields);
}
