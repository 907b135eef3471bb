/*
 * Serves customer disputes from one backend collection, which the handlers read afresh on each
 * request; a reply changes a copy of the dispute and then stores it back. Attached files live
 * apart, in a map shared by this object and the routes, where a running number is both the key and
 * the last part of the served address. The reply route fills that map from data URLs, and addFile
 * fills it directly with the same numbering. The list and the count both rely on isClosed, so they
 * agree on what is open.
 */
#include "support/fake_disputes.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

// Callers take an empty object to mean that no dispute has this id, and answer 404.
QJsonObject findDispute(const FakeBackend& backend, const QString& id) {
    return backend.item(QLatin1String(FakeDisputes::kPath), id);
}

// Ids are compared as text, so a number 7 and a text "7" match. The array is a copy: nothing
// changes in the backend until setCollection stores it, and an id that matches no item leaves the
// content as it was.
void replaceDispute(FakeBackend& backend, const QJsonObject& dispute) {
    const QString path = QLatin1String(FakeDisputes::kPath);
    QJsonArray all = backend.collection(path);
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].toObject().value(QLatin1String("id")).toVariant().toString() ==
            dispute.value(QLatin1String("id")).toVariant().toString())
            all[i] = dispute;
    backend.setCollection(path, all);
}

} // namespace

// A dispute with a missing status counts as open, since it reads as an empty text.
bool FakeDisputes::isClosed(const QString& status) {
    return status == QLatin1String("resolved") || status == QLatin1String("rejected") ||
           status == QLatin1String("withdrawn");
}

FakeDisputes::FakeDisputes(FakeBackend& backend)
    : m_backend(backend), m_files(std::make_shared<QMap<QString, File>>()) {
    const QString path = QLatin1String(kPath);
    if (backend.collection(path).isEmpty())
        backend.setCollection(path, {});

    backend.route("GET", path, [&backend, path](const FakeRequest& request) {
        // Just the exact value "closed" selects closed disputes; a request with no status, or an
        // unknown one, gets the open list.
        const bool closed = request.query.value(QStringLiteral("status")) == QLatin1String("closed");
        QJsonArray items;
        for (const QJsonValue& v : backend.collection(path))
            if (isClosed(v.toObject().value(QLatin1String("status")).toString()) == closed)
                items.append(v);
        return FakeResponse::json(QJsonObject{{QStringLiteral("items"), items}});
    });
    backend.route("GET", path + QStringLiteral("/:id"), [&backend](const FakeRequest& request) {
        const QJsonObject dispute = findDispute(backend, request.params.value(QStringLiteral("id")));
        return dispute.isEmpty() ? FakeResponse::error(404, QStringLiteral("Litige introuvable"))
                                 : FakeResponse::json(dispute);
    });
    backend.route("GET", path + QStringLiteral("/count"), [&backend, path](const FakeRequest&) {
        int awaiting = 0;
        int open = 0;
        for (const QJsonValue& v : backend.collection(path)) {
            const QString status = v.toObject().value(QLatin1String("status")).toString();
            // A dispute awaiting the host is also open, so it adds to both counters: the statuses
            // awaiting_host, in_review and resolved give awaitingReply 1 and open 2.
            awaiting += status == QLatin1String("awaiting_host") ? 1 : 0;
            open += isClosed(status) ? 0 : 1;
        }
        return FakeResponse::json(
            QJsonObject{{QStringLiteral("awaitingReply"), awaiting}, {QStringLiteral("open"), open}});
    });
    backend.route("POST", path + QStringLiteral("/:id/messages"),
                  [&backend, files = m_files](const FakeRequest& request) {
                      // The dispute is looked up before the files are read, so a reply to an
                      // unknown id leaves no file in the map.
                      QJsonObject dispute = findDispute(backend, request.params.value(QStringLiteral("id")));
                      if (dispute.isEmpty())
                          return FakeResponse::error(404, QStringLiteral("Litige introuvable"));
                      const QJsonObject body = request.jsonObject();
                      QJsonArray attached;
                      for (const QJsonValue& file : body.value(QLatin1String("files")).toArray()) {
                          const QString url = file.toString();
                          const qsizetype comma = url.indexOf(QLatin1Char(','));
                          // Size plus one is a free name because entries are added and not
                          // removed: with two files held, the next is "3".
                          const QString name = QString::number(files->size() + 1);
                          // For "data:image/png;base64,AAEC", 5 skips "data:" and the semicolon is
                          // at 14, so nine characters give the type "image/png"; the text after
                          // the comma decodes to the bytes 0, 1, 2.
                          files->insert(name, File{url.mid(5, url.indexOf(QLatin1Char(';')) - 5).toLatin1(),
                                                   QByteArray::fromBase64(url.mid(comma + 1).toLatin1())});
                          attached.append(
                              QJsonObject{{QStringLiteral("url"), backend.origin().toString() +
                                                                      QStringLiteral("/fichiers/") + name}});
                      }
                      QJsonArray messages = dispute.value(QLatin1String("messages")).toArray();
                      messages.append(QJsonObject{{QStringLiteral("mine"), true},
                                                  {QStringLiteral("author"), QStringLiteral("host")},
                                                  {QStringLiteral("authorName"), QStringLiteral("Vous")},
                                                  {QStringLiteral("createdAt"),
                                                   QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                                  {QStringLiteral("body"), body.value(QLatin1String("body"))},
                                                  {QStringLiteral("files"), attached}});
                      dispute.insert(QStringLiteral("messages"), messages);
                      // A dispute in any other status, a closed one included, takes the message
                      // and keeps its status. The label and the flags are stored beside the
                      // status, not computed from it, so they have to change together here.
                      if (dispute.value(QLatin1String("status")) == QLatin1String("awaiting_host")) {
                          dispute.insert(QStringLiteral("status"), QStringLiteral("in_review"));
                          dispute.insert(QStringLiteral("statusLabel"), QStringLiteral("En examen"));
                          dispute.insert(QStringLiteral("replyExpected"), false);
                          dispute.insert(QStringLiteral("overdue"), false);
                      }
                      // Until this call the message and the new status exist in the local copy
                      // alone.
                      replaceDispute(backend, dispute);
                      return FakeResponse::json(QJsonObject{{QStringLiteral("ok"), true}}, 201);
                  });
    backend.routeAbsolute("GET", QStringLiteral("/fichiers/:name"),
                          [files = m_files](const FakeRequest& request) {
                              // constFind adds no entry for an unknown name. An inserting lookup
                              // would grow the map, and the next file's number comes from its
                              // size.
                              const auto it = files->constFind(request.params.value(QStringLiteral("name")));
                              if (it == files->constEnd())
                                  return FakeResponse::error(404, QStringLiteral("Fichier introuvable"));
                              return FakeResponse::raw(200, it->bytes, it->type);
                          });
}

QJsonObject FakeDisputes::add(QJsonObject dispute) {
    return m_backend.add(QLatin1String(kPath), std::move(dispute));
}

// Takes the raw bytes, not base64, and touches no dispute: the caller puts the returned address in
// a message where one is needed. The map is shared with the routes, so the file can be fetched at
// once.
QString FakeDisputes::addFile(const QByteArray& type, const QByteArray& bytes) {
    const QString name = QString::number(m_files->size() + 1);
    m_files->insert(name, File{type, bytes});
    return m_backend.origin().toString() + QStringLiteral("/fichiers/") + name;
}
