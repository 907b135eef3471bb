#pragma once

#include <QByteArray>
#include <QByteArrayView>

// PBKDF2 with HMAC-SHA256 as its pseudo-random function; gives `length` bytes.
QByteArray pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, int iterations, int length);

// Equality whose running time does not depend on where the inputs differ.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b);
