#pragma once

#include <QJsonValue>
#include <QString>

// JSON text of any value, scalars included. An undefined value (no answer)
// is written as the empty text and read back as undefined.
namespace json_text {

QString write(const QJsonValue& value);
// Throws DecodeException when the text is not JSON.
QJsonValue read(const QString& text);
QJsonValue read(const QByteArray& utf8);

// A value as a person reads it: a text as itself, a number by its digits,
// a list as its elements joined by ", ", an object as its JSON text.
QString plain(const QJsonValue& value);

} // namespace json_text
