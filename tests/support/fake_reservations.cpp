/*
 * Keeps the reservations, the ledger and the guest badges of the backend in step with one another.
 * Routes that change a record read its collection, edit a copy and store it back; changes to a
 * reservation go through updateReservation(). A payment added to or removed from the ledger also
 * moves the reservation's own payment list and paid amount, and a badge issued or revoked moves
 * its badge count. A badge is granted entry by one scan and refused afterwards, or refused once
 * revoked. The state lives in the backend's collections, so seeded and posted records are treated
 * alike.
 */
#include "support/fake_reservations.h"

#include "support/fake_backend.h"
#include "ui/documents/qr_code.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <functional>

namespace {

const QString kReservations = QStringLiteral("/event/reservations");
const QString kTransactions = QStringLiteral("/event/finance/transactions");
const QString kBadges = QStringLiteral("/event/qr/badges");

// The badge's QR code as a PNG data URI, as the backend draws it.
QString qrPicture(const QString& code) {
    const QImage image = QrCode::encode(code.toUtf8(), QrCode::Level::M).image(8, 4);
    QByteArray png;
    // The buffer writes straight into `png`, so the picture is built in memory without a file.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Applies `change` to the reservation `id`; false when there is none.
bool updateReservation(FakeBackend& backend, const QString& id,
                       const std::function<void(QJsonObject&)>& change) {
    // This is a copy: what `change` does reaches the backend only through setCollection() below.
    // `change` runs once, on the first record with that id, and not at all when there is none.
    QJsonArray items = backend.collection(kReservations);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject record = items[i].toObject();
        if (record.value(QLatin1String("id")).toString() != id)
            continue;
        change(record);
        items[i] = record;
        backend.setCollection(kReservations, items);
        return true;
    }
    return false;
}

// A payment of a reservation: an income of the category its "Paiements" tab
// records. Other entries that name a reservation (a till sale) stay in the
// ledger only.
bool isPayment(const QJsonObject& transaction) {
    return !transaction.value(QLatin1String("reservationId")).toString().isEmpty() &&
           transaction.value(QLatin1String("type")).toString() == QLatin1String("ENTREE") &&
           transaction.value(QLatin1String("categorie")).toString() == QLatin1String("reservation");
}

// Moves the amount paid so far; a negative `amount` takes a payment back. A missing "acompteVerse"
// reads as 0, so a first payment of 20000 gives 20000, and removing it gives 0 again.
void addPaid(QJsonObject& reservation, double amount) {
    reservation.insert(QStringLiteral("acompteVerse"),
                       reservation.value(QLatin1String("acompteVerse")).toDouble() + amount);
}

// Moves the reservation's badge count by `change`.
void countBadges(FakeBackend& backend, const QString& reservationId, int change) {
    // "_count" is an object inside the record and is read as a copy, so it has to be inserted
    // again after the change. An unknown reservation is passed over silently.
    updateReservation(backend, reservationId, [change](QJsonObject& r) {
        QJsonObject count = r.value(QLatin1String("_count")).toObject();
        count.insert(QStringLiteral("badges"), count.value(QLatin1String("badges")).toInt() + change);
        r.insert(QStringLiteral("_count"), count);
    });
}

} // namespace

// The handlers capture `this`, so this object must live as long as its routes can be called.
// Records already seeded in the ledger or the badges are kept.
FakeReservations::FakeReservations(FakeBackend& backend) : m_backend(backend) {
    if (backend.collection(kTransactions).isEmpty())
        backend.setCollection(kTransactions, {});

    backend.route(
        "PATCH", QStringLiteral("/event/reservations/:id/statut"), [this](const FakeRequest& request) {
            static const QStringList statuts{QStringLiteral("OPTION"), QStringLiteral("CONFIRME"),
                                             QStringLiteral("TERMINE"), QStringLiteral("ANNULE")};
            const QString statut = request.jsonObject().value(QLatin1String("statut")).toString();
            // The status is checked before the reservation is looked up, so an invalid one answers
            // 400 even for an unknown id.
            if (!statuts.contains(statut))
                return FakeResponse::error(400, QStringLiteral("Statut invalide"));
            const QString id = request.params.value(QStringLiteral("id"));
            if (!updateReservation(m_backend, id,
                                   [&](QJsonObject& r) { r.insert(QStringLiteral("statut"), statut); }))
                return FakeResponse::error(404, QStringLiteral("Réservation introuvable"));
            return FakeResponse::json(m_backend.item(kReservations, id));
        });

    backend.route("POST", kTransactions, [this](const FakeRequest& request) {
        const QJsonObject body = request.jsonObject();
        // The amount must be a JSON number: "5000" in quotes is refused like a missing one.
        if (body.value(QLatin1String("libelle")).toString().isNull() ||
            !body.value(QLatin1String("montant")).isDouble())
            return FakeResponse::error(400, QStringLiteral("Libellé et montant requis"));
        const QString reservation = body.value(QLatin1String("reservationId")).toString();
        // An entry that names no reservation is accepted. One that names an unknown reservation is
        // refused before anything is stored, so the ledger and the reservations stay in step.
        if (!reservation.isEmpty() && m_backend.item(kReservations, reservation).isEmpty())
            return FakeResponse::error(404, QStringLiteral("Réservation introuvable"));
        const QJsonObject created = m_backend.add(kTransactions, body);
        if (isPayment(created)) {
            updateReservation(m_backend, reservation, [&](QJsonObject& r) {
                QJsonArray list = r.value(QLatin1String("transactions")).toArray();
                // The reservation keeps its own short copy of the payment. It carries the id the
                // ledger entry got, by which the DELETE route finds it again.
                list.append(QJsonObject{{"id", created.value(QLatin1String("id"))},
                                        {"libelle", body.value(QLatin1String("libelle"))},
                                        {"montant", body.value(QLatin1String("montant"))},
                                        {"modePaiement", body.value(QLatin1String("modePaiement"))},
                                        {"datePaiement", body.value(QLatin1String("datePaiement"))}});
                r.insert(QStringLiteral("transactions"), list);
                addPaid(r, body.value(QLatin1String("montant")).toDouble());
            });
        }
        return FakeResponse::json(created, 201);
    });

    // Removing a payment from the ledger takes it back from its reservation.
    backend.route("DELETE", kTransactions + QStringLiteral("/:id"), [this](const FakeRequest& request) {
        const QString id = request.params.value(QStringLiteral("id"));
        // The whole entry is read before it is removed: its type, reservation and amount are
        // needed afterwards to undo the payment.
        const QJsonObject removed = m_backend.item(kTransactions, id);
        if (removed.isEmpty())
            return FakeResponse::error(404, QStringLiteral("Transaction introuvable"));
        // The id is taken from the stored entry rather than the path, where it is text, because
        // JSON values compare equal only when their types match too.
        const QJsonValue removedId = removed.value(QLatin1String("id"));
        QJsonArray ledger = m_backend.collection(kTransactions);
        for (qsizetype i = 0; i < ledger.size(); ++i)
            if (ledger[i].toObject().value(QLatin1String("id")) == removedId) {
                ledger.removeAt(i);
                break;
            }
        m_backend.setCollection(kTransactions, ledger);
        // The same test as on creation, so only an entry that would have been added to a
        // reservation is taken back from one.
        if (isPayment(removed)) {
            updateReservation(m_backend, removed.value(QLatin1String("reservationId")).toString(),
                              [&](QJsonObject& r) {
                                  QJsonArray list = r.value(QLatin1String("transactions")).toArray();
                                  for (qsizetype i = 0; i < list.size(); ++i)
                                      if (list[i].toObject().value(QLatin1String("id")) == removedId) {
                                          list.removeAt(i);
                                          break;
                                      }
                                  r.insert(QStringLiteral("transactions"), list);
                                  // Undoes the addPaid() of the creation: with 70000 paid,
                                  // removing a payment of 20000 leaves 50000.
                                  addPaid(r, -removed.value(QLatin1String("montant")).toDouble());
                              });
        }
        return FakeResponse::empty(204);
    });

    if (backend.collection(kBadges).isEmpty())
        backend.setCollection(kBadges, {});

    // The id in this path is the reservation's, not a badge's. A reservation without badges gets
    // an empty list rather than a 404.
    backend.route("GET", QStringLiteral("/event/qr/badges/:id"), [this](const FakeRequest& request) {
        const QString reservation = request.params.value(QStringLiteral("id"));
        QJsonArray list;
        for (const QJsonValue& badge : m_backend.collection(kBadges))
            if (badge.toObject().value(QLatin1String("reservationId")).toString() == reservation)
                list.append(badge);
        return FakeResponse::json(list);
    });

    backend.route("POST", QStringLiteral("/event/qr/badge"), [this](const FakeRequest& request) {
        QJsonObject body = request.jsonObject();
        if (body.value(QLatin1String("reservationId")).toString().isEmpty())
            return FakeResponse::error(400, QStringLiteral("Réservation requise"));
        // A new badge starts active and not yet scanned, whatever the body says, since these
        // inserts replace its values.
        body.insert(QStringLiteral("statut"), QStringLiteral("ACTIF"));
        body.insert(QStringLiteral("checkedIn"), false);
        // Numbered from the count of stored badges: with two in the collection the next is 3.
        // Revoking leaves a badge in the collection, so it does not free its number for reuse.
        const QString code = QStringLiteral("TAVIK-B-%1").arg(m_backend.collection(kBadges).size() + 1);
        body.insert(QStringLiteral("codeQr"), code);
        const QJsonObject badge = m_backend.add(kBadges, body);
        countBadges(m_backend, body.value(QLatin1String("reservationId")).toString(), 1);
        return FakeResponse::json(QJsonObject{{"qrImage", qrPicture(code)}, {"badge", badge}}, 201);
    });

    backend.route(
        "PATCH", QStringLiteral("/event/qr/badge/:id/revoquer"), [this](const FakeRequest& request) {
            const QString id = request.params.value(QStringLiteral("id"));
            QJsonArray items = m_backend.collection(kBadges);
            for (qsizetype i = 0; i < items.size(); ++i) {
                QJsonObject badge = items[i].toObject();
                if (badge.value(QLatin1String("id")).toString() != id)
                    continue;
                // Has to be tested before the status is overwritten. Only the first revocation
                // lowers the count: 3 becomes 2, and a repeated request leaves it at 2 while
                // answering with the same badge. countBadges() stores the reservations, a
                // collection apart from `items`, so storing the badges below does not undo it.
                if (badge.value(QLatin1String("statut")).toString() != QLatin1String("REVOQUE"))
                    countBadges(m_backend, badge.value(QLatin1String("reservationId")).toString(), -1);
                badge.insert(QStringLiteral("statut"), QStringLiteral("REVOQUE"));
                items[i] = badge;
                m_backend.setCollection(kBadges, items);
                return FakeResponse::json(badge);
            }
            return FakeResponse::error(404, QStringLiteral("Badge introuvable"));
        });

    // The gate's online check of a guest badge: granted once, then refused.
    backend.route("POST", QStringLiteral("/event/qr/scanner"), [this](const FakeRequest& request) {
        const QString code = request.jsonObject().value(QLatin1String("codeQr")).toString();
        QJsonArray items = m_backend.collection(kBadges);
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject badge = items[i].toObject();
            if (badge.value(QLatin1String("codeQr")).toString() != code)
                continue;
            // The answer starts as a refusal and only the last branch below turns it into a
            // success, so both refusals still name the guest and the badge type.
            QJsonObject answer{{"succes", false},
                               {"nom", badge.value(QLatin1String("nomInvite"))},
                               {"typeBadge", badge.value(QLatin1String("typeBadge"))}};
            // Revocation is tested first: a badge that was scanned and later revoked is reported
            // as revoked, not as already entered.
            if (badge.value(QLatin1String("statut")).toString() == QLatin1String("REVOQUE")) {
                answer.insert(QStringLiteral("details"), QStringLiteral("Badge révoqué"));
            } else if (badge.value(QLatin1String("checkedIn")).toBool()) {
                answer.insert(QStringLiteral("details"), QStringLiteral("Déjà entré"));
            } else {
                // The entry is stored before the answer goes out; without it the next scan of the
                // same code would be granted again.
                badge.insert(QStringLiteral("checkedIn"), true);
                items[i] = badge;
                m_backend.setCollection(kBadges, items);
                answer.insert(QStringLiteral("succes"), true);
                // The table is told only when the badge has one: "4" gives "Table 4", and
                // otherwise the granted answer has no "details".
                if (badge.contains(QLatin1String("tableAssignee")))
                    answer.insert(QStringLiteral("details"),
                                  QStringLiteral("Table ") +
                                      badge.value(QLatin1String("tableAssignee")).toString());
            }
            return FakeResponse::json(answer);
        }
        // An unknown code is a refusal in the usual answer form, not an error response, and
        // carries no guest name or badge type.
        return FakeResponse::json(
            QJsonObject{{"succes", false}, {"details", QStringLiteral("Badge inconnu")}});
    });
}
