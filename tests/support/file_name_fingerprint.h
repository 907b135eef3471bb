#pragma once

#include <QCryptographicHash>
#include <QString>

namespace testenv {

// What follows a file name's stem when the name could not be shown as given:
// "-" and the first eight hexadecimal digits of the SHA-256 of `whole`, the
// name as given; sixteen when the name was cut.
inline QString fileNameFingerprint(const QString& whole, qsizetype digits = 8) {
    return QStringLiteral("-") +
           QString::fromLatin1(
               QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha256).toHex().left(digits));
}

inline QString cutFileNameFingerprint(const QString& whole) {
    return fileNameFingerprint(whole, 16);
}

} // namespace testenv
