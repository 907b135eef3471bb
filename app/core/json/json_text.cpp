#include "core/json/json_text.h"

#include "core/api/api_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace json_text {

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

QString write(const QJsonValue& value) {
    if (value.isUndefined())
        return {};
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // The document writer only takes containers: write a one-element array and unwrap it.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QJsonValue read(const QByteArray& utf8) {
    if (utf8.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error;
    // An object or a list is read as it is: no copy of a long answer.
    const qsizetype first = std::find_if_not(utf8.cbegin(), utf8.cend(), isJsonSpace) - utf8.cbegin();
    if (first < utf8.size() && (utf8[first] == '{' || utf8[first] == '[')) {
        const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
        if (error.error != QJsonParseError::NoError)
            throw DecodeException("Réponse du serveur illisible (JSON invalide)");
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    // Wrapping lets the parser accept a scalar at the top level; a text such as
    // "1,2" becomes a two-element array and is refused below.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + utf8 + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw DecodeException("Réponse du serveur illisible (JSON invalide)");
    return doc.array().first();
}

QJsonValue read(const QString& text) {
    return read(text.toUtf8());
}

QString plain(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::abs(number) < 1e18)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: {
        QStringList parts;
        for (const QJsonValue& element : value.toArray())
            parts << plain(element);
        return parts.join(QStringLiteral(", "));
    }
    case QJsonValue::Object:
        return write(value);
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

} // namespace json_text
