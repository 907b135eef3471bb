#include "support/fake_payout.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QHash>

namespace {

QString fakeIdOf(const QJsonValue& item) {
    return item[QLatin1String("id")].toVariant().toString();
}

// Adds `by` to the number at `key` (absent: 0).
void addTo(QJsonObject& object, const char* key, double by) {
    const QString k = QLatin1String(key);
    object.insert(k, object.value(k).toDouble(0) + by);
}

// The same for a figure of the overview: one that a test left out stays out.
void adjust(QJsonObject& overview, const char* key, double by) {
    if (overview.contains(QLatin1String(key)))
        addTo(overview, key, by);
}

QString fakeMethodLabel(const QString& method) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("WAVE"), QStringLiteral("Wave")},
        {QStringLiteral("ORANGE_MONEY"), QStringLiteral("Orange Money")},
        {QStringLiteral("MTN_MOMO"), QStringLiteral("MTN Money")},
        {QStringLiteral("MOOV_MONEY"), QStringLiteral("Moov Money")},
        {QStringLiteral("CASH"), QStringLiteral("Espèces")}};
    return labels.value(method, method);
}

// Changes each item of the collection at `path` that `pick` picks.
template <class Pick, class Change>
void changeEach(FakeBackend& backend, const QString& path, Pick pick, Change change) {
    QJsonArray items = backend.collection(path);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject item = items[i].toObject();
        if (!pick(item))
            continue;
        change(item);
        items[i] = item;
    }
    backend.setCollection(path, items);
}

// The wallet's history entry of the withdrawal `id` takes its new status;
// false when the withdrawal is not this organisation's.
bool settleEntry(QJsonObject& wallet, const QString& id, const QString& statut) {
    QJsonArray entries = wallet.value(QLatin1String("entries")).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries[i].toObject();
        if (entry.value(QLatin1String("retraitId")).toString() != id)
            continue;
        entry.insert(QStringLiteral("statut"), statut);
        entries[i] = entry;
        wallet.insert(QStringLiteral("entries"), entries);
        return true;
    }
    return false;
}

} // namespace

FakePayout::FakePayout(FakeBackend& backend) : m_state(std::make_shared<State>()) {
    for (const char* path : {kDeposits, kReversements, kPayouts})
        if (backend.collection(QLatin1String(path)).isEmpty())
            backend.setCollection(QLatin1String(path), {});

    // The routes hold the backend, which outlives them, and the shared state.
    backend.route("GET", QStringLiteral("/organization/payout"),
                  [state = m_state](const FakeRequest&) { return FakeResponse::json(state->account); });
    backend.route(
        "PUT", QStringLiteral("/organization/payout"), [state = m_state](const FakeRequest& request) {
            state->account = request.jsonObject();
            const QJsonValue method = state->account.value(QLatin1String("payoutMethod"));
            const QJsonValue number = state->account.value(QLatin1String("payoutNumber"));
            // Every answer that names the account names the one saved last.
            state->wallet.insert(QStringLiteral("compteReception"),
                                 method.isString()
                                     ? QJsonValue(QJsonObject{{"method", method}, {"number", number}})
                                     : QJsonValue(QJsonValue::Null));
            return FakeResponse::json(state->account);
        });
    // The owner's own deposits are read from their list, with the account saved
    // last: both screens tell of the same deposits, and the administrator pays
    // the right number. The collection holds the other organisations'.
    backend.route("GET", QLatin1String(kReversements), [state = m_state, &backend](const FakeRequest&) {
        QJsonArray rows;
        if (!state->ownerNom.isEmpty()) {
            const auto orNull = [](const QJsonValue& v) { return v.isUndefined() ? QJsonValue() : v; };
            for (const QJsonValue& value : backend.collection(QLatin1String(kDeposits))) {
                QJsonObject deposit = value.toObject();
                deposit.insert(QStringLiteral("ownerNom"), state->ownerNom);
                deposit.insert(QStringLiteral("payoutMethod"),
                               orNull(state->account.value(QLatin1String("payoutMethod"))));
                deposit.insert(QStringLiteral("payoutNumber"),
                               orNull(state->account.value(QLatin1String("payoutNumber"))));
                rows.append(deposit);
            }
        }
        for (const QJsonValue& other : backend.collection(QLatin1String(kReversements)))
            rows.append(other);
        return FakeResponse::json(rows);
    });
    backend.route("PATCH", QLatin1String(kReversements) + QStringLiteral("/:id/mark-paid"),
                  [state = m_state, &backend](const FakeRequest& request) {
                      const auto same = [&](const QJsonObject& d) {
                          return fakeIdOf(d) == request.params.value("id");
                      };
                      const auto paidOut = [](QJsonObject& d) { d.insert(QStringLiteral("paidOut"), true); };
                      if (!state->ownerNom.isEmpty())
                          changeEach(backend, QLatin1String(kDeposits), same, paidOut);
                      changeEach(backend, QLatin1String(kReversements), same, paidOut);
                      return FakeResponse::json(QJsonObject{{"ok", true}});
                  });
    backend.route("GET", QStringLiteral("/event/wallet"),
                  [state = m_state](const FakeRequest&) { return FakeResponse::json(state->wallet); });
    backend.route("POST", QStringLiteral("/event/wallet/simulate-credit"),
                  [state = m_state](const FakeRequest& request) {
                      const double montant = request.jsonObject().value(QLatin1String("montant")).toDouble();
                      QJsonObject& wallet = state->wallet;
                      addTo(wallet, "soldeDisponible", montant);
                      QJsonArray entries = wallet.value(QLatin1String("entries")).toArray();
                      entries.prepend(QJsonObject{
                          {"net", montant},
                          {"statut", "DISPONIBLE"},
                          {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                          {"libelle", "Crédit test"}});
                      wallet.insert(QStringLiteral("entries"), entries);
                      // Collected for the organisation, owed to it.
                      adjust(state->overview, "totalBrutCollecte", montant);
                      adjust(state->overview, "soldeDuAuxProprietaires", montant);
                      return FakeResponse::json(QJsonObject{{"ok", true}});
                  });
    backend.route(
        "POST", QStringLiteral("/event/wallet/payout"), [state = m_state, &backend](const FakeRequest&) {
            QJsonObject& wallet = state->wallet;
            const double montant = wallet.value(QLatin1String("soldeDisponible")).toDouble(0);
            if (!(montant > 0))
                return FakeResponse::error(400, QStringLiteral("Aucun solde disponible à retirer"));
            const QString id = QString::number(++state->lastPayoutId);
            const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
            const QString method = state->account.value(QLatin1String("payoutMethod")).toString();
            const QString number = state->account.value(QLatin1String("payoutNumber")).toString();
            // The balance is reserved for the withdrawal until an administrator settles it.
            wallet.insert(QStringLiteral("soldeDisponible"), 0);
            QJsonArray entries = wallet.value(QLatin1String("entries")).toArray();
            entries.prepend(QJsonObject{
                {"net", -montant},
                {"statut", "EN_ATTENTE"},
                {"createdAt", now},
                {"libelle",
                 QStringLiteral("Retrait vers %1 %2").arg(fakeMethodLabel(method), number).trimmed()},
                {"retraitId", id}});
            wallet.insert(QStringLiteral("entries"), entries);
            QJsonObject payout{
                {"id", id}, {"montant", montant}, {"number", number}, {"method", method}, {"createdAt", now}};
            if (!state->ownerNom.isEmpty())
                payout.insert(QStringLiteral("ownerNom"), state->ownerNom);
            QJsonArray payouts = backend.collection(QLatin1String(kPayouts));
            payouts.append(payout);
            backend.setCollection(QLatin1String(kPayouts), payouts);
            adjust(state->overview, "retraitsEnAttente", montant);
            return FakeResponse::json(QJsonObject{{"ok", true}, {"id", id}, {"montant", montant}});
        });
    backend.route("GET", QStringLiteral("/event/wallet/admin/overview"),
                  [state = m_state](const FakeRequest&) { return FakeResponse::json(state->overview); });
    for (const bool paid : {true, false})
        backend.route("PATCH",
                      QLatin1String(kPayouts) + QStringLiteral("/:id/") +
                          QLatin1String(paid ? "paid" : "failed"),
                      [state = m_state, &backend, paid](const FakeRequest& request) {
                          const QString id = request.params.value("id");
                          const QString path = QLatin1String(kPayouts);
                          QJsonArray kept;
                          double montant = 0;
                          for (const QJsonValue& item : backend.collection(path)) {
                              if (fakeIdOf(item) == id)
                                  montant += item[QLatin1String("montant")].toDouble(0);
                              else
                                  kept.append(item);
                          }
                          backend.setCollection(path, kept);
                          adjust(state->overview, "retraitsEnAttente", -montant);
                          if (paid) {
                              adjust(state->overview, "soldeDuAuxProprietaires", -montant);
                              adjust(state->overview, "totalReverse", montant);
                              settleEntry(state->wallet, id, QStringLiteral("PAYE"));
                          } else if (settleEntry(state->wallet, id, QStringLiteral("ECHOUE"))) {
                              // The funds go back to the balance, and the history says so.
                              addTo(state->wallet, "soldeDisponible", montant);
                              QJsonArray entries = state->wallet.value(QLatin1String("entries")).toArray();
                              entries.prepend(QJsonObject{
                                  {"net", montant},
                                  {"statut", "DISPONIBLE"},
                                  {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                                  {"libelle", "Retrait échoué — fonds rendus"}});
                              state->wallet.insert(QStringLiteral("entries"), entries);
                          }
                          return FakeResponse::json(QJsonObject{{"ok", true}});
                      });
}
