/*
 * Simulates booking links, per-space deposit settings, occupations and deposits on the fake
 * backend. The constructor installs routes whose handlers look up collections when a request
 * arrives, so data set on the backend after construction counts too. Changes to stored items go
 * through one helper that copies a collection, edits the copy and stores it again. Occupations are
 * also checked against the reservations collection, and space names come from the spaces
 * collection, both of which the test has to fill.
 */
#include "support/fake_booking_links.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

// Ids may be stored as JSON numbers or strings: 12 and "12" both give "12". Other kinds, such as
// null or a missing value, give an empty text.
QString idText(const QJsonValue& value) {
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

// Replaces the item `id` of `path` by what `change` makes of it; false when absent.
bool updateItem(FakeBackend& backend, const QString& path, const QString& id,
                const std::function<QJsonObject(QJsonObject)>& change, QJsonObject* changed = nullptr) {
    // Works on a copy, so nothing changes in the backend until setCollection below. The search
    // ends at the first item with a matching id.
    QJsonArray items = backend.collection(path);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (idText(items[i].toObject().value(QLatin1String("id"))) != id)
            continue;
        const QJsonObject next = change(items[i].toObject());
        // An empty object from `change` means removal; the occupation delete route relies on this.
        // A callback that edits must therefore return at least one field.
        if (next.isEmpty())
            items.removeAt(i);
        else
            items[i] = next;
        backend.setCollection(path, items);
        // Left untouched when no item matches, so callers look at the return value before using
        // it.
        if (changed)
            *changed = next;
        return true;
    }
    return false;
}

// An unknown space gives an empty name and no error, so links and occupations can still be created
// for it.
QString spaceName(FakeBackend& backend, const QString& espaceId) {
    return backend.item(QStringLiteral("/event/espaces"), espaceId).value(QLatin1String("nom")).toString();
}

// The space's id doubles as the config's own id. This keeps one config per space and lets the GET
// route find it with a plain item lookup.
void storeConfig(FakeBackend& backend, const QString& espaceId, bool required) {
    const QString configs = QLatin1String(FakeBookingLinks::kConfigs);
    const QJsonObject config{{QStringLiteral("id"), espaceId},
                             {QStringLiteral("espaceId"), espaceId},
                             {QStringLiteral("acompteObligatoire"), required}};
    // Replaces an existing config as a whole, or adds the first one for that space.
    if (!updateItem(backend, configs, espaceId, [&](QJsonObject) { return config; }))
        backend.add(configs, config);
}

} // namespace

FakeBookingLinks::FakeBookingLinks(FakeBackend& backend) {
    const QString links = QLatin1String(kLinks);
    const QString configs = QLatin1String(kConfigs);
    const QString occupations = QLatin1String(kOccupations);
    const QString deposits = QLatin1String(kDeposits);
    // Collections that already hold items are left as they are.
    for (const QString& path : {links, configs, occupations, deposits})
        if (backend.collection(path).isEmpty())
            backend.setCollection(path, {});

    backend.route("GET", links, [&backend, links](const FakeRequest&) {
        return FakeResponse::json(backend.collection(links));
    });
    backend.route("POST", links, [&backend, links](const FakeRequest& request) {
        QJsonObject link = request.jsonObject();
        const QString espaceId = link.value(QLatin1String("espaceId")).toString();
        // Refused before anything is stored. A numeric "espaceId" is refused as well, because
        // toString() yields text only for a JSON string.
        if (espaceId.isEmpty())
            return FakeResponse::error(400, QStringLiteral("Espace requis"));
        link.insert(QStringLiteral("status"), QStringLiteral("ACTIVE"));
        link.insert(QStringLiteral("viewCount"), 0);
        link.insert(QStringLiteral("usageCount"), 0);
        link.insert(QStringLiteral("espaceNom"), spaceName(backend, espaceId));
        // The add has to come first, since the url is built from the id it may assign: id 7 gives
        // the backend's origin followed by "/r/7".
        link = backend.add(links, link);
        link.insert(QStringLiteral("url"), backend.origin().toString() + QStringLiteral("/r/") +
                                               idText(link.value(QLatin1String("id"))));
        // Stores the link a second time, now with its url, so that later GET requests list it too.
        updateItem(backend, links, idText(link.value(QLatin1String("id"))),
                   [&](QJsonObject) { return link; });
        return FakeResponse::json(link, 201);
    });
    backend.route("PATCH", links + QStringLiteral("/:id/disable"),
                  [&backend, links](const FakeRequest& request) {
                      QJsonObject changed;
                      // The link stays in the collection with its new status. Disabling it again
                      // succeeds with the same result.
                      if (!updateItem(
                              backend, links, request.params.value(QStringLiteral("id")),
                              [](QJsonObject link) {
                                  link.insert(QStringLiteral("status"), QStringLiteral("DISABLED"));
                                  return link;
                              },
                              &changed))
                          return FakeResponse::error(404, QStringLiteral("Lien introuvable"));
                      return FakeResponse::json(changed);
                  });

    backend.route("GET", configs, [&backend, configs](const FakeRequest& request) {
        const QString espaceId = request.query.value(QStringLiteral("espaceId"));
        // A space without a stored config yields an empty object, so the answer is false for the
        // deposit and not a 404.
        QJsonObject config = backend.item(configs, espaceId);
        return FakeResponse::json(QJsonObject{{QStringLiteral("espaceId"), espaceId},
                                              {QStringLiteral("acompteObligatoire"),
                                               config.value(QLatin1String("acompteObligatoire")).toBool()}});
    });
    backend.route("PATCH", configs, [&backend](const FakeRequest& request) {
        const QJsonObject body = request.jsonObject();
        storeConfig(backend, body.value(QLatin1String("espaceId")).toString(),
                    body.value(QLatin1String("acompteObligatoire")).toBool());
        // Echoes the request body, not the stored config; a body without "acompteObligatoire" has
        // been stored as false.
        return FakeResponse::json(body);
    });

    backend.route("GET", occupations, [&backend, occupations](const FakeRequest&) {
        const QJsonArray items = backend.collection(occupations);
        // Counted afresh on each request from the stored flags: three occupations of which one is
        // flagged give 1.
        int anomalies = 0;
        for (const QJsonValue& item : items)
            anomalies += item.toObject().value(QLatin1String("anomalie")).toBool() ? 1 : 0;
        return FakeResponse::json(
            QJsonObject{{QStringLiteral("anomalies"), anomalies}, {QStringLiteral("occupations"), items}});
    });
    backend.route("POST", occupations, [&backend, occupations](const FakeRequest& request) {
        QJsonObject occupation = request.jsonObject();
        const QString espaceId = occupation.value(QLatin1String("espaceId")).toString();
        // Both this date and the reservation's start are reduced to a UTC day before they are
        // compared. For example, 2025-03-01T00:30:00+02:00 falls on 28 February.
        const QDate day =
            QDateTime::fromString(occupation.value(QLatin1String("date")).toString(), Qt::ISODateWithMs)
                .toUTC()
                .date();
        occupation.insert(QStringLiteral("espaceNom"), spaceName(backend, espaceId));
        // Presumed an anomaly until a reservation for the same space and day clears the flag in
        // the loop below.
        occupation.insert(QStringLiteral("anomalie"), true);
        for (const QJsonValue& value : backend.collection(QStringLiteral("/event/reservations"))) {
            const QJsonObject reservation = value.toObject();
            const QJsonValue espace = reservation.value(QLatin1String("espace"));
            // A reservation may carry its space as a nested "espace" object or as a flat
            // "espaceId"; the nested form wins.
            const QString reservedSpace = espace.isObject()
                                              ? idText(espace.toObject().value(QLatin1String("id")))
                                              : idText(reservation.value(QLatin1String("espaceId")));
            const QDate start =
                QDateTime::fromString(reservation.value(QLatin1String("dateDebut")).toString(),
                                      Qt::ISODateWithMs)
                    .toUTC()
                    .date();
            // Compares the start day alone: an occupation on 11 March does not match a reservation
            // starting on 10 March.
            if (reservedSpace == espaceId && start == day) {
                occupation.insert(QStringLiteral("anomalie"), false);
                occupation.insert(QStringLiteral("reservation"),
                                  QJsonObject{{QStringLiteral("reference"),
                                               reservation.value(QLatin1String("reference"))}});
                // The first match in collection order supplies the reference.
                break;
            }
        }
        // The flag is stored with the occupation, so a reservation added later does not change it.
        return FakeResponse::json(backend.add(occupations, occupation), 201);
    });
    backend.route("PATCH", occupations + QStringLiteral("/:id/delete"),
                  [&backend, occupations](const FakeRequest& request) {
                      // Returning an empty object makes updateItem remove the occupation, so a
                      // second delete of the same id gets the 404.
                      if (!updateItem(backend, occupations, request.params.value(QStringLiteral("id")),
                                      [](QJsonObject) { return QJsonObject(); }))
                          return FakeResponse::error(404, QStringLiteral("Occupation introuvable"));
                      return FakeResponse::empty();
                  });

    backend.route("GET", deposits, [&backend, deposits](const FakeRequest&) {
        return FakeResponse::json(backend.collection(deposits));
    });
    // The pattern accepts any last segment, so the handler checks the action itself. What
    // m_settled points to is read on each request, so a callback put there after construction is
    // still called.
    backend.route("PATCH", deposits + QStringLiteral("/:id/:action"),
                  [&backend, deposits, settled = m_settled](const FakeRequest& request) {
                      const QString id = request.params.value(QStringLiteral("id"));
                      const QString action = request.params.value(QStringLiteral("action"));
                      const QJsonObject deposit = backend.item(deposits, id);
                      if (deposit.isEmpty())
                          return FakeResponse::error(404, QStringLiteral("Acompte introuvable"));
                      if (action != QLatin1String("release") && action != QLatin1String("refund"))
                          return FakeResponse::error(404, QStringLiteral("Action inconnue"));
                      // A deposit is settled once: after a release, a further release or refund
                      // gets 409, and the callback is not run again.
                      if (deposit.value(QLatin1String("status")).toString() != QLatin1String("HELD"))
                          return FakeResponse::error(409, QStringLiteral("Acompte déjà traité"));
                      QJsonObject changed;
                      updateItem(
                          backend, deposits, id,
                          [&](QJsonObject d) {
                              d.insert(QStringLiteral("status"), action == QLatin1String("release")
                                                                     ? QStringLiteral("RELEASED")
                                                                     : QStringLiteral("REFUNDED"));
                              return d;
                          },
                          &changed);
                      // Runs after the new status is stored and before the answer is returned, so
                      // a callback reading the collection sees the settled deposit.
                      if (*settled)
                          (*settled)(changed);
                      return FakeResponse::json(changed);
                  });
    m_backend = &backend;
}

// Stores the setting as the PATCH route does but without a request, so the backend records none.
// The backend must still be alive.
void FakeBookingLinks::setDepositRequired(const QString& espaceId, bool required) {
    storeConfig(*m_backend, espaceId, required);
}
