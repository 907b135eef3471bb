/*
 * Serves a host's promotions, with their targets and titles, from three collections of the
 * backend. The constructor sets the collections, then installs routes that read all three at once,
 * create a promotion and change one. What is created or changed is stored in the collection, so
 * the next reading shows it.
 */
#include "support/fake_promotions.h"

#include "support/fake_backend.h"

#include <QJsonObject>

FakePromotions::FakePromotions(FakeBackend& backend) {
    const QString items = QLatin1String(kItems);
    const QString targets = QLatin1String(kTargets);
    const QString titles = QLatin1String(kTitles);
    // Promotions, targets or titles stored before this object was built are kept.
    for (const QString& path : {items, targets, titles})
        if (backend.collection(path).isEmpty())
            backend.setCollection(path, {});
    // The paths are captured by value because these locals end with the constructor.
    backend.route("GET", items, [&backend, items, targets, titles](const FakeRequest& request) {
        if (request.query.value(QStringLiteral("app")) != QLatin1String("event"))
            return FakeResponse::error(400, QStringLiteral("Application inconnue"));
        return FakeResponse::json(QJsonObject{{QStringLiteral("items"), backend.collection(items)},
                                              {QStringLiteral("targets"), backend.collection(targets)},
                                              {QStringLiteral("titles"), backend.collection(titles)}});
    });
    backend.route("POST", items, [&backend, items](const FakeRequest& request) {
        QJsonObject p = request.jsonObject();
        const QString title = p.value(QLatin1String("title")).toString();
        const QJsonValue pct = p.value(QLatin1String("discountPct"));
        // A discount of 20 on "Gala" gives "−20 % · Gala"; without a number the title stands
        // alone. The title is filled in last, so a "%1" inside it stays plain text.
        p.insert(QStringLiteral("preview"),
                 pct.isDouble() ? QStringLiteral("−%1 % · %2").arg(pct.toInteger()).arg(title) : title);
        // These values replace any the body sent under the same names.
        p.insert(QStringLiteral("live"), true);
        p.insert(QStringLiteral("active"), true);
        p.insert(QStringLiteral("editable"), true);
        p.insert(QStringLiteral("views"), 0);
        return FakeResponse::json(backend.add(items, p), 201);
    });
    backend.route("PATCH", items + QStringLiteral("/:id"), [&backend, items](const FakeRequest& request) {
        const QString id = request.params.value(QStringLiteral("id"));
        QJsonArray all = backend.collection(items);
        for (qsizetype i = 0; i < all.size(); ++i) {
            QJsonObject p = all[i].toObject();
            if (p.value(QLatin1String("id")).toVariant().toString() != id)
                continue;
            const QJsonObject change = request.jsonObject();
            for (auto it = change.begin(); it != change.end(); ++it)
                p.insert(it.key(), it.value());
            // Runs after the merge, so "active" decides "live" even when the body sends both.
            if (change.contains(QLatin1String("active")))
                p.insert(QStringLiteral("live"), change.value(QLatin1String("active")).toBool());
            all[i] = p;
            backend.setCollection(items, all);
            return FakeResponse::json(p);
        }
        return FakeResponse::error(404, QStringLiteral("Promotion introuvable"));
    });
}
