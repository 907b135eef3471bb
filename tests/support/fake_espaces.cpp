/*
 * Plays the spaces' side of the backend. Each space is one record of the "/event/espaces"
 * collection, with its photos, tariffs and equipment nested inside; the routes that change a space
 * check the request first, then go through updateEspace, which stores the collection again.
 * Blocked periods are kept apart, in the blocages map by space id, and the calendar route joins
 * them with the "/event/reservations" collection. One counter numbers photos, tariffs, equipment
 * and blocks, so their ids share a sequence. The handlers capture this, which must still exist
 * when they run.
 */
#include "support/fake_espaces.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonObject>
#include <functional>

namespace {

const QString kEspaces = QStringLiteral("/event/espaces");

// Applies `change` to the space `id`; false when there is none.
bool updateEspace(FakeBackend& backend, const QString& id, const std::function<void(QJsonObject&)>& change) {
    QJsonArray items = backend.collection(kEspaces);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject record = items[i].toObject();
        // Comparing as text lets a record whose id is a number match the text taken from the
        // address.
        if (record.value(QLatin1String("id")).toVariant().toString() != id)
            continue;
        // The record is a copy: it must go back into the array, and the array into the backend, or
        // the change is lost. The change runs once at most, on the first match.
        change(record);
        items[i] = record;
        backend.setCollection(kEspaces, items);
        return true;
    }
    return false;
}

FakeResponse notFound() {
    return FakeResponse::error(404, QStringLiteral("Espace introuvable"));
}

// Looks at the prefix alone, not at the encoded data; an ordinary web address is refused.
bool isDataUrl(const QJsonValue& v) {
    return v.isString() && v.toString().startsWith(QLatin1String("data:image/"));
}

// Whether [start, end] touches the month.
bool touchesMonth(const QJsonObject& entry, int year, int month) {
    const QDateTime start =
        QDateTime::fromString(entry.value(QLatin1String("dateDebut")).toString(), Qt::ISODate);
    const QDateTime end =
        QDateTime::fromString(entry.value(QLatin1String("dateFin")).toString(), Qt::ISODate);
    // An entry with a missing or malformed date touches no month.
    if (!start.isValid() || !end.isValid())
        return false;
    const QDate first(year, month, 1);
    // One month on and one day back gives the last day whatever the month's length: for February
    // 2024, 1 March less a day is 29 February.
    const QDate last = first.addMonths(1).addDays(-1);
    // Two ranges meet when each starts no later than the other ends. Both end days count, so 30
    // January to 2 February touches both months. Days are local ones, so a UTC time near midnight
    // can fall in the neighbouring month.
    return start.toLocalTime().date() <= last && end.toLocalTime().date() >= first;
}

} // namespace

FakeEspaces::FakeEspaces(FakeBackend& backend) : m_backend(backend) {
    if (backend.collection(kEspaces).isEmpty())
        backend.setCollection(kEspaces, {});

    backend.route("POST", kEspaces, [this](const FakeRequest& request) {
        QJsonObject body = request.jsonObject();
        if (body.value(QLatin1String("nom")).toString().isEmpty() ||
            body.value(QLatin1String("canal")).toString().isEmpty())
            return FakeResponse::error(400, QStringLiteral("Nom et canal requis"));
        QJsonArray photos;
        // The body gives plain addresses, stored here as objects. Each object is built before it
        // is appended, so the list is empty just for the first: two addresses give "estPrincipale"
        // true, then false.
        for (const QJsonValue& url : body.value(QLatin1String("photos")).toArray())
            photos.append(QJsonObject{{"id", QStringLiteral("ph-%1").arg(++m_counter)},
                                      {"url", url},
                                      {"estPrincipale", photos.isEmpty()}});
        body.insert(QStringLiteral("photos"), photos);
        // These inserts replace what the body sent: a new space starts hidden, with no
        // reservations and no equipment. Tariffs differ, as those sent are kept.
        body.insert(QStringLiteral("visibleSurTavik"), false);
        body.insert(QStringLiteral("_count"), QJsonObject{{"reservations", 0}});
        if (!body.contains(QLatin1String("tarifs")))
            body.insert(QStringLiteral("tarifs"), QJsonArray());
        body.insert(QStringLiteral("equipements"), QJsonArray());
        return FakeResponse::json(m_backend.add(kEspaces, body), 201);
    });

    backend.route("PUT", kEspaces + QStringLiteral("/:id"), [this](const FakeRequest& request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const QJsonObject current = m_backend.item(kEspaces, id);
        if (current.isEmpty())
            return notFound();
        const QJsonObject body = request.jsonObject();
        // The check reads the space as stored before this request. A description sent together
        // with "visibleSurTavik" does not count yet, so the content has to be saved first and the
        // space made visible by a later request.
        if (body.value(QLatin1String("visibleSurTavik")).toBool()) {
            bool priced = false;
            // One price above 0 is enough: prices 0 and 500 pass. A missing price, or one held as
            // text, reads as 0.
            for (const QJsonValue& t : current.value(QLatin1String("tarifs")).toArray())
                priced = priced || t.toObject().value(QLatin1String("prixBase")).toDouble() > 0;
            if (current.value(QLatin1String("photos")).toArray().isEmpty() ||
                current.value(QLatin1String("description")).toString().trimmed().isEmpty() || !priced)
                return FakeResponse::error(
                    400, QStringLiteral("Annonce incomplète : au moins une photo, une description et une "
                                        "formule avec un prix"));
        }
        // Keys left out of the body keep their stored value, while a key that is sent replaces it
        // whole, nested arrays included. The id is skipped, so an update cannot detach the space
        // from its address.
        updateEspace(m_backend, id, [&](QJsonObject& space) {
            for (auto it = body.begin(); it != body.end(); ++it)
                if (it.key() != QLatin1String("id"))
                    space.insert(it.key(), it.value());
        });
        return FakeResponse::json(m_backend.item(kEspaces, id));
    });

    backend.route("POST", kEspaces + QStringLiteral("/:id/photos"), [this](const FakeRequest& request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const QJsonValue image = request.jsonObject().value(QLatin1String("image"));
        if (m_backend.item(kEspaces, id).isEmpty())
            return notFound();
        if (!isDataUrl(image))
            return FakeResponse::error(400, QStringLiteral("Image invalide"));
        // Declared outside the lambda so that the answer is the very object stored, with its new
        // id.
        QJsonObject photo;
        updateEspace(m_backend, id, [&](QJsonObject& space) {
            QJsonArray photos = space.value(QLatin1String("photos")).toArray();
            // A photo becomes the main one just when the space has none yet; later ones leave the
            // main photo as it is.
            photo = {{"id", QStringLiteral("ph-%1").arg(++m_counter)},
                     {"url", image},
                     {"estPrincipale", photos.isEmpty()}};
            photos.append(photo);
            space.insert(QStringLiteral("photos"), photos);
        });
        return FakeResponse::json(photo, 201);
    });

    backend.route("POST", kEspaces + QStringLiteral("/:id/tarifs"), [this](const FakeRequest& request) {
        const QString id = request.params.value(QStringLiteral("id"));
        QJsonObject tarif = request.jsonObject();
        if (m_backend.item(kEspaces, id).isEmpty())
            return notFound();
        // The price must be a JSON number, so a text "500" is refused. A price of 0 is accepted
        // here, though it does not count towards making the space visible.
        if (tarif.value(QLatin1String("libelle")).toString().isEmpty() ||
            !tarif.value(QLatin1String("prixBase")).isDouble())
            return FakeResponse::error(400, QStringLiteral("Libellé et prix de base requis"));
        // Set after the checks, so a refused request uses no number, and over any id the body
        // carried.
        tarif.insert(QStringLiteral("id"), QStringLiteral("t-%1").arg(++m_counter));
        updateEspace(m_backend, id, [&](QJsonObject& space) {
            QJsonArray list = space.value(QLatin1String("tarifs")).toArray();
            list.append(tarif);
            space.insert(QStringLiteral("tarifs"), list);
        });
        return FakeResponse::json(tarif, 201);
    });

    backend.route("POST", kEspaces + QStringLiteral("/:id/equipements"), [this](const FakeRequest& request) {
        const QString id = request.params.value(QStringLiteral("id"));
        QJsonObject item = request.jsonObject();
        if (m_backend.item(kEspaces, id).isEmpty())
            return notFound();
        if (item.value(QLatin1String("nom")).toString().isEmpty() ||
            item.value(QLatin1String("categorie")).toString().isEmpty() ||
            !item.value(QLatin1String("quantiteTotale")).isDouble())
            return FakeResponse::error(400, QStringLiteral("Nom, catégorie et quantité requis"));
        item.insert(QStringLiteral("id"), QStringLiteral("eq-%1").arg(++m_counter));
        // All units start available: a total of 12 gives 12 available, whatever the body said.
        item.insert(QStringLiteral("quantiteDisponible"), item.value(QLatin1String("quantiteTotale")));
        updateEspace(m_backend, id, [&](QJsonObject& space) {
            QJsonArray list = space.value(QLatin1String("equipements")).toArray();
            list.append(item);
            space.insert(QStringLiteral("equipements"), list);
        });
        return FakeResponse::json(item, 201);
    });

    backend.route("GET", kEspaces + QStringLiteral("/:id/calendrier"), [this](const FakeRequest& request) {
        const QString id = request.params.value(QStringLiteral("id"));
        if (m_backend.item(kEspaces, id).isEmpty())
            return notFound();
        bool yearOk = false, monthOk = false;
        // A missing or non-numeric parameter fails the conversion and ends in the 400 below,
        // before a date is built from it.
        const int year = request.query.value(QStringLiteral("annee")).toInt(&yearOk);
        const int month = request.query.value(QStringLiteral("mois")).toInt(&monthOk);
        if (!yearOk || !monthOk || month < 1 || month > 12)
            return FakeResponse::error(400, QStringLiteral("Mois invalide"));
        QJsonArray reservations;
        for (const QJsonValue& v : m_backend.collection(QStringLiteral("/event/reservations"))) {
            const QJsonObject r = v.toObject();
            // A reservation may name its space in "espaceId" or in a nested "espace" object. The
            // direct one wins unless it is empty, missing or not text.
            const QString espace =
                r.value(QLatin1String("espaceId")).toString().isEmpty()
                    ? r.value(QLatin1String("espace")).toObject().value(QLatin1String("id")).toString()
                    : r.value(QLatin1String("espaceId")).toString();
            // Just the id and the dates go into the calendar, not the rest of the reservation.
            if (espace == id && touchesMonth(r, year, month))
                reservations.append(QJsonObject{{"id", r.value(QLatin1String("id"))},
                                                {"dateDebut", r.value(QLatin1String("dateDebut"))},
                                                {"dateFin", r.value(QLatin1String("dateFin"))}});
        }
        QJsonArray blocked;
        // A space that was never blocked gives an empty list here, so "blocages" is still present
        // in the answer.
        for (const QJsonValue& v : blocages.value(id))
            if (touchesMonth(v.toObject(), year, month))
                blocked.append(v);
        return FakeResponse::json(QJsonObject{{"reservations", reservations}, {"blocages", blocked}});
    });

    backend.route("POST", kEspaces + QStringLiteral("/:id/blocages"), [this](const FakeRequest& request) {
        const QString id = request.params.value(QStringLiteral("id"));
        QJsonObject block = request.jsonObject();
        if (m_backend.item(kEspaces, id).isEmpty())
            return notFound();
        const QDateTime start =
            QDateTime::fromString(block.value(QLatin1String("dateDebut")).toString(), Qt::ISODate);
        const QDateTime end =
            QDateTime::fromString(block.value(QLatin1String("dateFin")).toString(), Qt::ISODate);
        // An end equal to the start is accepted. Overlap with reservations or other blocks is not
        // looked at, so such a block is stored too.
        if (!start.isValid() || !end.isValid() || end < start)
            return FakeResponse::error(400, QStringLiteral("Dates invalides"));
        block.insert(QStringLiteral("id"), QStringLiteral("bl-%1").arg(++m_counter));
        // The subscript creates the space's list at its first block.
        blocages[id].append(block);
        return FakeResponse::json(block, 201);
    });
}
