#pragma once

#include "core/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// Strict reading of the till's stored JSON. A key holding null counts as absent;
// a required key that is absent, or any value of the wrong type, throws FormatError.
class JsonReader {
public:
    JsonReader(const QJsonObject& object, const char* record) : m_object(object), m_record(record) {}

    QString text(const QString& key) const { return required(key, &JsonReader::optText); }
    std::optional<QString> optText(const QString& key) const;
    double real(const QString& key) const { return required(key, &JsonReader::optReal); }
    std::optional<double> optReal(const QString& key) const;
    // A number with an integral value; a fractional one is a format error.
    int integer(const QString& key) const { return required(key, &JsonReader::optInteger); }
    std::optional<int> optInteger(const QString& key) const;
    bool flag(const QString& key) const { return required(key, &JsonReader::optFlag); }
    std::optional<bool> optFlag(const QString& key) const;
    QJsonObject object(const QString& key) const { return required(key, &JsonReader::optObject); }
    std::optional<QJsonObject> optObject(const QString& key) const;
    QJsonArray array(const QString& key) const { return required(key, &JsonReader::optArray); }
    std::optional<QJsonArray> optArray(const QString& key) const;
    // An ISO-8601 date-time, kept in its stored form.
    QString dateTime(const QString& key) const { return required(key, &JsonReader::optDateTime); }
    std::optional<QString> optDateTime(const QString& key) const;
    // The enumeration's value name, or none when absent or unknown.
    template <typename E> std::optional<E> optEnum(const QString& key) const;
    // As optEnum, with the enumeration's fallback value.
    template <typename E> E enumValue(const QString& key) const;

    [[noreturn]] void fail(const QString& key, const char* what) const;

private:
    std::optional<QJsonValue> value(const QString& key) const;
    template <typename T>
    T required(const QString& key, std::optional<T> (JsonReader::*read)(const QString&) const) const {
        auto v = (this->*read)(key);
        if (!v)
            fail(key, "manquant");
        return *v;
    }

    const QJsonObject& m_object;
    const char* m_record;
};

// Each element of the array read as an object by T::fromJson.
template <typename T> QList<T> readRecords(const QJsonArray& array, const char* record) {
    QList<T> out;
    out.reserve(array.size());
    for (const auto& v : array) {
        if (!v.isObject())
            throw FormatError(std::string(record) + " : élément qui n'est pas un objet");
        out.append(T::fromJson(v.toObject()));
    }
    return out;
}

template <typename T> QJsonArray writeRecords(const QList<T>& list) {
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
template <typename T> QList<T> parseRecords(const QString& text, const char* record) {
    return readRecords<T>(parseArray(text, record), record);
}

inline QString compactJson(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
