#pragma once

#include "core/errors.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <chrono>
#include <stdexcept>

class QWidget;

// What registration and joining a team share once the backend has answered
// with a session.
namespace register_join {

inline constexpr std::chrono::milliseconds kRegisterTimeout{90000};

// A 2xx answer that carries no access token: no session was opened.
class MissingSessionError : public std::runtime_error {
public:
    MissingSessionError() : std::runtime_error("Réponse du serveur sans session. Réessayez.") {}
};

// How a failed registration reads: an account already there (a 409, or a
// refusal whose backend message says "existe déjà"), a slow or missing
// server, another refusal as its text form, anything else its own text.
const FailureTexts& registrationFailureTexts();
QString registrationFailureText(std::exception_ptr failure);
// How a failed joining reads: a code refused (400, 404), another refusal's
// message, anything else the connection text.
const FailureTexts& joinFailureTexts();

struct Tokens {
    QString access;
    QString refresh; // may be empty
};
// Throws MissingSessionError when the answer holds no non-empty "accessToken".
Tokens tokensOf(const QJsonValue& answer);

// Starts the session of `identifier` on the device and stores its tokens; the
// account is known by the id the answer gives when it gives one.
QCoro::Task<Tokens> storeSession(QString identifier, QJsonValue answer);

// Registers the device for push messages, then, when `screen` is still shown,
// opens the main screen in place of every page.
QCoro::Task<> finish(QPointer<QWidget> screen);

} // namespace register_join
