#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

class FakeBackend;

// The digital menu's settings and figures on top of the fake backend:
// - the showcase ("vitrine"), pickup ("retrait") and loyalty ("fidelite")
//   settings of each space: GET "/event/menu/<kind>-config?espaceId=<id>"
//   answers the stored record ({} when none); PUT stores the body as sent and
//   answers it;
// - GET "/event/menu/avis?espaceId=<id>" answers the reviews set for the space
//   (none: average 0, no review);
// - GET "/event/menu/analytics?espaceId=<id>&days=<n>" answers the figures set
//   for the space and that number of days (none: no order);
// - the organisation's promo codes, the collection kPromos: a creation starts
//   active and unused.
class FakeMenuSettings {
public:
    explicit FakeMenuSettings(FakeBackend& backend);

    static inline const QString kPromos = QStringLiteral("/event/menu/promos");

    void setConfig(const QString& kind, const QString& espaceId, const QJsonObject& record);
    QJsonObject config(const QString& kind, const QString& espaceId) const;
    void setAvis(const QString& espaceId, const QJsonObject& avis);
    void setAnalytics(const QString& espaceId, int days, const QJsonObject& figures);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
