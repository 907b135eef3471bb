/*
 * Reads typed fields out of a JSON object and parses stored text into an array, throwing
 * FormatError for anything of the wrong shape. The typed readers all go through value, so a
 * missing field and a null one both come back as nullopt, while a value of another type goes to
 * fail, whose message names the record and the key.
 */
#include "features/pos/pos_json.h"

#include <QDateTime>
#include <cmath>
#include <limits>

std::optional<QJsonValue> JsonReader::value(const QString& key) const {
    auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    return *it;
}

// Always throws, which is why callers go straight on to the conversion after it. The three texts
// are filled in at once, so a "%3" inside a key is not taken for a placeholder.
void JsonReader::fail(const QString& key, const char* what) const {
    throw FormatError(QStringLiteral("%1 : « %2 » %3")
                          .arg(QString::fromLatin1(m_record), key, QString::fromUtf8(what))
                          .toStdString());
}

std::optional<QString> JsonReader::optText(const QString& key) const {
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        fail(key, "n'est pas un texte");
    return v->toString();
}

std::optional<double> JsonReader::optReal(const QString& key) const {
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->isDouble())
        fail(key, "n'est pas un nombre");
    return v->toDouble();
}

std::optional<int> JsonReader::optInteger(const QString& key) const {
    auto d = optReal(key);
    if (!d)
        return std::nullopt;
    // JSON has a single number type, so 3.0 is accepted as 3 while 3.5 and 3000000000 are refused.
    // The range test must come before the cast, which is undefined for a double that does not fit
    // an int.
    if (std::trunc(*d) != *d || *d < std::numeric_limits<int>::min() || *d > std::numeric_limits<int>::max())
        fail(key, "n'est pas un entier");
    return static_cast<int>(*d);
}

std::optional<bool> JsonReader::optFlag(const QString& key) const {
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->isBool())
        fail(key, "n'est pas un booléen");
    return v->toBool();
}

std::optional<QJsonObject> JsonReader::optObject(const QString& key) const {
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->isObject())
        fail(key, "n'est pas un objet");
    return v->toObject();
}

std::optional<QJsonArray> JsonReader::optArray(const QString& key) const {
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->isArray())
        fail(key, "n'est pas une liste");
    return v->toArray();
}

std::optional<QString> JsonReader::optDateTime(const QString& key) const {
    auto text = optText(key);
    // The date is parsed only to check it, and the caller gets the text as stored. An empty string
    // is no valid date and fails too.
    if (text && !QDateTime::fromString(*text, Qt::ISODateWithMs).isValid())
        fail(key, "n'est pas une date");
    return text;
}

QJsonArray parseArray(const QString& text, const char* record) {
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(std::string(record) + " : JSON illisible (" + error.errorString().toStdString() +
                          ")");
    // Valid JSON with an object at the top is refused here; "[]" passes and gives an empty array.
    if (!doc.isArray())
        throw FormatError(std::string(record) + " : le texte n'est pas une liste");
    return doc.array();
}
