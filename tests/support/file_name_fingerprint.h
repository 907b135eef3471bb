#pragma once

#include <QCryptographicHash>
#include <QString>

namespace testenv {

// What follows a file name's stem when the name was cut or could not be shown
// as given: "-" and the first eight hexadecimal digits of the SHA-256 of
// `whole`, the name as given.
inline QString fileNameFingerprint(const QString& whole) {
    return QStringLiteral("-") +
           QString::fromLatin1(
               QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

} // namespace testenv
