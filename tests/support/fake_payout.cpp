#include "support/fake_payout.h"

#include "support/fake_backend.h"

namespace {

void removeFakePayout(FakeBackend& backend, const QString& id) {
    const QString path = QLatin1String(FakePayout::kPayouts);
    QJsonArray kept;
    for (const QJsonValue& item : backend.collection(path))
        if (item[QLatin1String("id")].toVariant().toString() != id)
            kept.append(item);
    backend.setCollection(path, kept);
}

} // namespace

FakePayout::FakePayout(FakeBackend& backend) : m_state(std::make_shared<State>()) {
    for (const char* path : {kDeposits, kReversements, kPayouts})
        if (backend.collection(QLatin1String(path)).isEmpty())
            backend.setCollection(QLatin1String(path), {});

    // The routes hold the backend, which outlives them, and the shared state.
    backend.route("GET", QStringLiteral("/organization/payout"),
                  [state = m_state](const FakeRequest&) { return FakeResponse::json(state->account); });
    backend.route("PUT", QStringLiteral("/organization/payout"),
                  [state = m_state](const FakeRequest& request) {
                      state->account = request.jsonObject();
                      return FakeResponse::json(state->account);
                  });
    backend.route("PATCH", QLatin1String(kReversements) + QStringLiteral("/:id/mark-paid"),
                  [&backend](const FakeRequest& request) {
                      const QString path = QLatin1String(kReversements);
                      QJsonArray items = backend.collection(path);
                      for (qsizetype i = 0; i < items.size(); ++i) {
                          QJsonObject item = items[i].toObject();
                          if (item[QLatin1String("id")].toVariant().toString() ==
                              request.params.value("id")) {
                              item.insert(QStringLiteral("paidOut"), true);
                              items[i] = item;
                          }
                      }
                      backend.setCollection(path, items);
                      return FakeResponse::json(QJsonObject{{"ok", true}});
                  });
    backend.route("GET", QStringLiteral("/event/wallet"),
                  [state = m_state](const FakeRequest&) { return FakeResponse::json(state->wallet); });
    backend.route("POST", QStringLiteral("/event/wallet/simulate-credit"),
                  [state = m_state](const FakeRequest& request) {
                      const double montant = request.jsonObject().value(QLatin1String("montant")).toDouble();
                      QJsonObject& wallet = state->wallet;
                      wallet.insert(QStringLiteral("soldeDisponible"),
                                    wallet.value(QLatin1String("soldeDisponible")).toDouble() + montant);
                      QJsonArray entries = wallet.value(QLatin1String("entries")).toArray();
                      entries.prepend(QJsonObject{{"net", montant}, {"libelle", "Crédit test"}});
                      wallet.insert(QStringLiteral("entries"), entries);
                      return FakeResponse::json(QJsonObject{{"ok", true}});
                  });
    backend.route("POST", QStringLiteral("/event/wallet/payout"), [state = m_state](const FakeRequest&) {
        state->wallet.insert(QStringLiteral("soldeDisponible"), 0);
        return FakeResponse::json(QJsonObject{{"ok", true}});
    });
    backend.route("GET", QStringLiteral("/event/wallet/admin/overview"),
                  [state = m_state](const FakeRequest&) { return FakeResponse::json(state->overview); });
    for (const char* action : {"paid", "failed"})
        backend.route("PATCH", QLatin1String(kPayouts) + QStringLiteral("/:id/") + QLatin1String(action),
                      [&backend](const FakeRequest& request) {
                          removeFakePayout(backend, request.params.value("id"));
                          return FakeResponse::json(QJsonObject{{"ok", true}});
                      });
}
