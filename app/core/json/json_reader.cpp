/*
 * Gives typed access to the members of one JSON object and parses a text that must hold a JSON
 * array, with a FormatError that starts with the record's name on bad input.
 */
#include "core/json/json_reader.h"

namespace json {

std::optional<QJsonValue> Reader::value(const QString& key) const {
    auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    return *it;
}

void Reader::fail(const QString& key, const char* what) const {
    // The three-argument arg() fills all places in one pass, so a key containing "%3" is not
    // expanded.
    throw FormatError(QStringLiteral("%1 : « %2 » %3")
                          .arg(QString::fromUtf8(m_record), key, QString::fromUtf8(what))
                          .toStdString());
}

std::optional<QString> Reader::optText(const QString& key) const {
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        fail(key, "n'est pas un texte");
    return v->toString();
}

QJsonArray parseArray(const QString& text, const char* record) {
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Tested before isArray(): a failed parse leaves a null document, which would otherwise be
    // reported as "not a list".
    if (error.error != QJsonParseError::NoError)
        throw FormatError(std::string(record) + " : JSON illisible (" + error.errorString().toStdString() +
                          ")");
    if (!doc.isArray())
        throw FormatError(std::string(record) + " : le texte n'est pas une liste");
    return doc.array();
}

} // namespace json
