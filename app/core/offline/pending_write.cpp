#include "core/offline/pending_write.h"

#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QJsonDocument>

namespace {

qint64 nextId() {
    static qint64 last = 0;
    const qint64 now = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
    last = std::max(now, last + 1);
    return last;
}

std::optional<QString> requiredText(const QJsonObject& o, const char* name) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

} // namespace

PendingWrite PendingWrite::create(QString method, QString path, std::optional<QJsonObject> body,
                                  QString label, QString kind) {
    return PendingWrite{QString::number(nextId()),
                        std::move(method),
                        std::move(path),
                        std::move(body),
                        std::move(label),
                        std::move(kind),
                        QDateTime::currentDateTime()};
}

QJsonObject PendingWrite::toJson() const {
    QJsonObject o{{"id", id},       {"method", method}, {"path", path},
                  {"label", label}, {"kind", kind},     {"createdAt", createdAt.toString(Qt::ISODateWithMs)}};
    if (body)
        o.insert("body", *body);
    return o;
}

std::optional<PendingWrite> PendingWrite::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto id = requiredText(o, "id");
    const auto method = requiredText(o, "method");
    const auto path = requiredText(o, "path");
    const auto created = requiredText(o, "createdAt");
    if (!id || !method || !path || !created)
        return std::nullopt;
    QDateTime createdAt = QDateTime::fromString(*created, Qt::ISODateWithMs);
    if (!createdAt.isValid())
        return std::nullopt;
    std::optional<QJsonObject> body;
    if (o.contains("body")) {
        const QJsonValue b = o.value("body");
        if (b.isObject())
            body = b.toObject();
        else if (!b.isNull())
            return std::nullopt;
    }
    const QJsonValue label = o.value("label");
    const QJsonValue kind = o.value("kind");
    if ((!label.isUndefined() && !label.isString()) || (!kind.isUndefined() && !kind.isString()))
        return std::nullopt;
    return PendingWrite{*id,
                        *method,
                        *path,
                        std::move(body),
                        label.toString(),
                        kind.isString() ? kind.toString() : QStringLiteral("autre"),
                        std::move(createdAt)};
}

namespace pending_queue {

QJsonArray parse(const std::optional<QString>& stored) {
    if (!stored)
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && doc.isArray())
        return doc.array();
    return QJsonArray{*stored};
}

QList<PendingWrite> readable(const QJsonArray& stored) {
    QList<PendingWrite> writes;
    writes.reserve(stored.size());
    for (const QJsonValue& v : stored)
        if (auto w = PendingWrite::fromJson(v))
            writes.append(std::move(*w));
    return writes;
}

std::optional<QString> serialise(const QJsonArray& array) {
    if (array.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

namespace {
// Applies `change` to the stored array in one transaction and returns the
// readable writes of the result.
template <typename Change> QList<PendingWrite> edit(Change change) {
    QJsonArray result;
    platform::preferences().update(QString::fromLatin1(kKey), [&](const std::optional<QString>& stored) {
        result = parse(stored);
        if (!change(result))
            return stored;
        return serialise(result);
    });
    return readable(result);
}
} // namespace

QList<PendingWrite> load() {
    return readable(parse(platform::preferences().getString(QString::fromLatin1(kKey))));
}

QList<PendingWrite> append(const PendingWrite& write) {
    return edit([&](QJsonArray& array) {
        array.append(write.toJson());
        return true;
    });
}

QList<PendingWrite> remove(const QSet<QString>& ids) {
    return edit([&](QJsonArray& array) {
        const qsizetype before = array.size();
        for (qsizetype i = array.size() - 1; i >= 0; --i) {
            const auto w = PendingWrite::fromJson(array.at(i));
            if (w && ids.contains(w->id))
                array.removeAt(i);
        }
        return array.size() != before;
    });
}

} // namespace pending_queue
