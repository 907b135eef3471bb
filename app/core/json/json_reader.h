#pragma once

#include "core/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// Strict reading of JSON records: the one reader behind every record's field
// table (json_fields.h). A key holding null counts as absent; a required key
// that is absent, or a value of the wrong type, throws FormatError.
namespace json {

class Reader {
public:
    Reader(const QJsonObject& object, const char* record) : m_object(object), m_record(record) {}

    // The value at `key`; none when absent or null.
    std::optional<QJsonValue> value(const QString& key) const;
    // A text; none when absent, FormatError when it holds anything else.
    std::optional<QString> optText(const QString& key) const;
    [[noreturn]] void fail(const QString& key, const char* what) const;

private:
    const QJsonObject& m_object;
    const char* m_record;
};

// Each element of the array read as an object by T::fromJson.
template <typename T> QList<T> readList(const QJsonArray& array, const char* record) {
    QList<T> out;
    out.reserve(array.size());
    for (const auto& v : array) {
        if (!v.isObject())
            throw FormatError(std::string(record) + " : élément qui n'est pas un objet");
        out.append(T::fromJson(v.toObject()));
    }
    return out;
}

// The records of a backend's answer that must be an array (FormatError
// otherwise), each element read by `read` (T::fromJson unless given);
// elements that are not objects are left out.
template <typename T, typename Read> QList<T> answerList(const QJsonValue& answer, Read&& read) {
    if (!answer.isArray())
        throw FormatError(QStringLiteral("Réponse inattendue du serveur"));
    const QJsonArray array = answer.toArray();
    QList<T> out;
    out.reserve(array.size());
    for (const QJsonValue& v : array)
        if (v.isObject())
            out.append(read(v.toObject()));
    return out;
}
template <typename T> QList<T> answerList(const QJsonValue& answer) {
    return answerList<T>(answer, [](const QJsonObject& object) { return T::fromJson(object); });
}

template <typename T> QJsonArray writeList(const QList<T>& list) {
    QJsonArray out;
    for (const auto& r : list)
        out.append(r.toJson());
    return out;
}

// Sets the key only when the value is present.
template <typename T> void putIfSet(QJsonObject& object, const QString& key, const std::optional<T>& value) {
    if (value)
        object.insert(key, *value);
}

// A stored text holding a JSON array.
QJsonArray parseArray(const QString& text, const char* record);

// A stored text holding a JSON array of records.
template <typename T> QList<T> parseList(const QString& text, const char* record) {
    return readList<T>(parseArray(text, record), record);
}

inline QString compact(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace json
