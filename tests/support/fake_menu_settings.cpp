/*
 * Keeps settings, reviews and figures in memory and serves them over the menu routes. The object
 * and its routes share one State, so what a setter stores is what the next GET answers, and what a
 * client PUTs can be read back with config(). Promo codes are the exception: they live in the
 * backend's own collection.
 */
#include "support/fake_menu_settings.h"

#include "support/fake_backend.h"

#include <QJsonArray>
#include <QMap>

struct FakeMenuSettings::State {
    QMap<QString, QJsonObject> configs; // "<kind>|<space>"
    QMap<QString, QJsonObject> avis;
    QMap<QString, QJsonObject> analytics; // "<space>|<days>"
};

FakeMenuSettings::FakeMenuSettings(FakeBackend& backend) : m_state(std::make_shared<State>()) {
    // The routes capture this shared pointer rather than `this`, so the state stays alive for them
    // even after the object is gone.
    const std::shared_ptr<State> state = m_state;
    for (const QString kind : {"vitrine", "retrait", "fidelite"}) {
        const QString path = "/event/menu/" + kind + "-config";
        backend.route("GET", path, [state, kind](const FakeRequest& r) {
            return FakeResponse::json(state->configs.value(kind + "|" + r.query.value("espaceId")));
        });
        backend.route("PUT", path, [state, kind](const FakeRequest& r) {
            const QJsonObject body = r.jsonObject();
            // The space comes from the body here, not from the query as in GET, and must be a JSON
            // string. The new record replaces the old one whole.
            state->configs.insert(kind + "|" + body.value("espaceId").toString(), body);
            return FakeResponse::json(body);
        });
    }
    backend.route("GET", "/event/menu/avis", [state](const FakeRequest& r) {
        return FakeResponse::json(state->avis.value(
            r.query.value("espaceId"), QJsonObject{{"moyenne", 0}, {"nombre", 0}, {"avis", QJsonArray{}}}));
    });
    backend.route("GET", "/event/menu/analytics", [state](const FakeRequest& r) {
        // The number of days is matched as text: figures set for 30 are found by days=30, not by
        // days=030.
        return FakeResponse::json(state->analytics.value(
            r.query.value("espaceId") + "|" + r.query.value("days"), QJsonObject{{"nbCommandes", 0}}));
    });
    FakeBackend* b = &backend;
    backend.route("POST", kPromos, [b](const FakeRequest& r) {
        QJsonObject promo = r.jsonObject();
        // Inserted after the body is read, these two override whatever the client sent for them.
        promo.insert("actif", true);
        promo.insert("usageCount", 0);
        return FakeResponse::json(b->add(kPromos, promo), 201);
    });
    if (backend.collection(kPromos).isEmpty())
        backend.setCollection(kPromos, {});
}

void FakeMenuSettings::setConfig(const QString& kind, const QString& espaceId, const QJsonObject& record) {
    m_state->configs.insert(kind + "|" + espaceId, record);
}

QJsonObject FakeMenuSettings::config(const QString& kind, const QString& espaceId) const {
    return m_state->configs.value(kind + "|" + espaceId);
}

void FakeMenuSettings::setAvis(const QString& espaceId, const QJsonObject& avis) {
    m_state->avis.insert(espaceId, avis);
}

void FakeMenuSettings::setAnalytics(const QString& espaceId, int days, const QJsonObject& figures) {
    m_state->analytics.insert(espaceId + "|" + QString::number(days), figures);
}
