/*
 * Answers the dashboard's requests from public JSON objects that tests fill. Each handler captures
 * this and reads its object when a request comes, so a change shows in the next answer and this
 * object must still exist then.
 */
#include "support/fake_dashboard.h"

#include <QJsonArray>

FakeDashboard::FakeDashboard(FakeBackend& backend) {
    // Items put in a collection before construction are kept; only an empty one is set here.
    for (const char* collection : {"/event/menu/commandes", "/notifications/device-token"})
        if (backend.collection(QLatin1String(collection)).isEmpty())
            backend.setCollection(QLatin1String(collection), {});
    backend.route("GET", QStringLiteral("/event/reservations/dashboard"),
                  [this](const FakeRequest&) { return FakeResponse::json(dashboard); });
    backend.route("GET", QStringLiteral("/event/finance/summary"),
                  [this](const FakeRequest&) { return FakeResponse::json(finance); });
    backend.route("POST", QStringLiteral("/notifications/test"),
                  [this](const FakeRequest&) { return FakeResponse::json(pushTest); });
    backend.route("GET", QStringLiteral("/app-version"), [this](const FakeRequest& request) {
        if (request.query.value(QStringLiteral("app")) != QLatin1String("event"))
            return FakeResponse::error(400, QStringLiteral("Application inconnue"));
        return FakeResponse::json(version);
    });
    backend.allowAnonymous("GET", QStringLiteral("/app-version"));
}
