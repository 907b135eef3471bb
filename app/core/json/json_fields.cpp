/*
 * The parts of the field tables that need no template: codecs that check or convert a value, and
 * the walk along a key's path through nested objects. A codec gives none for a value it refuses,
 * and the field calling it decides whether that is a fault or an absent key. Table::readInto
 * fetches values through detail::find, and Table::write places them through detail::insert.
 */
#include "core/json/json_fields.h"

#include "core/json/json_text.h"
#include "core/json/local_stamps.h"

#include <cmath>
#include <limits>

namespace json {

namespace {

bool fitsInt(double d) {
    return d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max();
}

} // namespace

std::optional<int> Integer::read(const QJsonValue& v) const {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The range is checked before the cast, which is undefined for a double no int can hold. 2.0
    // reads as 2, while 2.5 is refused.
    if (std::trunc(d) != d || !fitsInt(d))
        return std::nullopt;
    return static_cast<int>(d);
}

std::optional<QString> IsoText::read(const QJsonValue& v) const {
    if (!v.isString())
        return std::nullopt;
    QString text = v.toString();
    // A stored list holds thousands of stamps: each day's clock changes are looked up once.
    if (!LocalStamps::readable(text))
        return std::nullopt;
    return text;
}

std::optional<QDateTime> LocalDateTime::read(const QJsonValue& v) const {
    if (!v.isString())
        return std::nullopt;
    const QDateTime when = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    return when.toLocalTime();
}

QJsonValue LocalDateTime::write(const QDateTime& when) const {
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QString> PlainText::read(const QJsonValue& v) const {
    return json_text::plain(v);
}

std::optional<double> Amount::read(const QJsonValue& v) const {
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double parsed = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    return std::nullopt;
}

std::optional<int> Count::read(const QJsonValue& v) const {
    const std::optional<double> d = Amount().read(v);
    // Strictly inside the range: the integer part of anything else is not a count.
    if (!d || *d >= std::numeric_limits<int>::max() || *d <= std::numeric_limits<int>::min())
        return std::nullopt;
    // The cast drops the decimals towards zero: 12.9 gives 12 and -12.9 gives -12.
    return static_cast<int>(*d);
}

QString Key::text() const {
    return m_path.join(QLatin1Char('.'));
}

void Where::fail(const char* what) const {
    throw FormatError(QStringLiteral("%1 : « %2 » %3")
                          .arg(QString::fromUtf8(record), key->text(), QString::fromUtf8(what))
                          .toStdString());
}

namespace detail {

const QJsonValue* find(const QJsonObject& object, const Key& key, const char* record, Mode mode,
                       QJsonValue& slot) {
    const QList<QString>& path = key.path();
    const QJsonObject* current = &object;
    QJsonObject nested;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const auto it = current->constFind(path[i]);
        if (it == current->constEnd() || it->isNull() || it->isUndefined())
            return nullptr;
        if (i + 1 == path.size()) {
            // Copied out because `nested` dies on return; the pointer given back holds until the
            // caller's next use of the slot.
            slot = *it;
            return &slot;
        }
        if (!it->isObject()) {
            if (mode == Mode::Strict)
                Where{record, &key}.fail("n'est pas dans un objet");
            return nullptr;
        }
        nested = it->toObject();
        current = &nested;
    }
    return nullptr;
}

void insert(QJsonObject& object, const QList<QString>& path, qsizetype at, const QJsonValue& value) {
    if (at + 1 == path.size()) {
        object.insert(path[at], value);
        return;
    }
    // toObject() gives a copy, empty when the key is absent, so the changed copy has to be put
    // back. Writing client.nom then client.tel takes {nom}, adds tel and stores both.
    QJsonObject nested = object.value(path[at]).toObject();
    insert(nested, path, at + 1, value);
    object.insert(path[at], nested);
}

} // namespace detail

} // namespace json
