#pragma once

#include <QString>
#include <stdexcept>

// A document that cannot be built: a missing font file, a device that refuses
// to be painted, a code too long for a QR symbol.
class DocumentException : public std::runtime_error {
public:
    explicit DocumentException(const QString& message) : std::runtime_error(message.toStdString()) {}
};
