/*
 * Serves ticketing events from the fake backend by installing handlers that read and write one of
 * its collections. The events live in that collection and not in this class, so items set directly
 * on the backend and items created through POST show up in the same answers. Handlers capture the
 * backend and the path but not the object that installed them.
 */
#include "support/fake_billetterie.h"

#include "support/fake_backend.h"

#include <QJsonArray>

FakeBilletterie::FakeBilletterie(FakeBackend& backend) : m_backend(backend) {
    const QString path = QLatin1String(kPath);
    // Events seeded before construction are kept; otherwise an empty collection is set.
    if (backend.collection(path).isEmpty())
        backend.setCollection(path, {});
    backend.route("GET", path, [&backend, path](const FakeRequest&) {
        return FakeResponse::json(QJsonObject{{QStringLiteral("items"), backend.collection(path)}});
    });
    backend.route("GET", path + QStringLiteral("/:id"), [&backend, path](const FakeRequest& request) {
        const QJsonObject event = backend.item(path, request.params.value(QStringLiteral("id")));
        return event.isEmpty() ? FakeResponse::error(404, QStringLiteral("Événement introuvable"))
                               : FakeResponse::json(event);
    });
    backend.route("PATCH", path + QStringLiteral("/:id/active"),
                  [&backend, path](const FakeRequest& request) {
                      const QString id = request.params.value(QStringLiteral("id"));
                      // This is a copy, so the edited event goes back into the array and the array
                      // back into the backend, or the change would be lost.
                      QJsonArray all = backend.collection(path);
                      for (qsizetype i = 0; i < all.size(); ++i) {
                          QJsonObject event = all[i].toObject();
                          // Going through QVariant lets a stored number 7 and a stored "7" both
                          // match the path text "7".
                          if (event.value(QLatin1String("id")).toVariant().toString() != id)
                              continue;
                          // A missing or non-boolean "actif" reads as false and so deactivates the
                          // event.
                          event.insert(QStringLiteral("actif"),
                                       request.jsonObject().value(QLatin1String("actif")).toBool());
                          all[i] = event;
                          backend.setCollection(path, all);
                          return FakeResponse::json(event);
                      }
                      return FakeResponse::error(404, QStringLiteral("Événement introuvable"));
                  });
    backend.route("POST", path, [&backend, path](const FakeRequest& request) {
        QJsonObject event = request.jsonObject();
        QJsonArray types;
        // Sales start at zero for each type, whatever the request carried; without "types" the
        // stored list is empty.
        for (const QJsonValue& t : event.value(QLatin1String("types")).toArray()) {
            QJsonObject type = t.toObject();
            type.insert(QStringLiteral("vendus"), 0);
            types.append(type);
        }
        event.insert(QStringLiteral("types"), types);
        // Numbered from the collection size before the add: with two events stored, the new one
        // gets "tk0003".
        event.insert(QStringLiteral("token"), QStringLiteral("tk%1").arg(backend.collection(path).size() + 1,
                                                                         4, 10, QLatin1Char('0')));
        event.insert(QStringLiteral("actif"), true);
        event.insert(QStringLiteral("vendus"), 0);
        event.insert(QStringLiteral("revenu"), 0);
        event.insert(QStringLiteral("tickets"), QJsonArray());
        return FakeResponse::json(backend.add(path, event), 201);
    });
}

// Bypasses the POST handler, so no token, "actif" or sales counts are filled in; the caller
// supplies those it needs.
QJsonObject FakeBilletterie::add(QJsonObject event) {
    return m_backend.add(QLatin1String(kPath), std::move(event));
}
