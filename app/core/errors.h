#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// Data that does not have the expected shape (a JSON answer or a stored record
// that is not what the reader needs). It is a fault of the program or of the
// data, not of the moment, so loading again cannot mend it.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
    using std::runtime_error::runtime_error;
};

// The text of a failure, as screens show it after "Erreur : ": the exception's
// own text, or a generic sentence when it carries none.
QString errorMessage(std::exception_ptr error);
