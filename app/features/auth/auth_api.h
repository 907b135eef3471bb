#pragma once

#include "core/errors.h"
#include "core/permissions/employee_role.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <exception>

class ApiClient;

// The two tokens of a new session, and the backend's whole answer.
struct SessionTokens {
    QString access;
    QString refresh;
    QJsonObject answer;
};

// Sign-in with a marketplace account (its app token exchanged by the backend),
// falling back to an application account when the marketplace does not refuse
// the credentials outright.
namespace auth_api {

inline constexpr auto kAppTokenPath = "/wp-json/tavik-resi/v1/auth/app-token";
inline constexpr std::chrono::milliseconds kMarketplaceTimeout{30000};
inline constexpr std::chrono::milliseconds kBackendTimeout{90000};

// Runs the requests in order and returns the new session's tokens. Throws
// ApiException, NetworkException, DecodeException or SignInFailure; nothing is stored.
QCoro::Task<SessionTokens> signIn(ApiClient& api, QString identifier, QString password);

// A sign-in that reached no session.
class SignInFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The role the answer gives the account ("role" of its "user" object, by exact
// name); none for the organisation's own account, and for a name that is no role.
std::optional<EmployeeRole> roleOf(const QJsonObject& answer);

// How a failed sign-in reads: refused credentials (a 401, a refusal whose
// message says "invalide", "incorrect" or "401", also when no step gave a
// session) "Identifiants Tavikplace incorrects"; no answer the slow-server
// text; another refusal its text form; anything else its own text.
const FailureTexts& failureTexts();
QString failureMessage(const std::exception_ptr& failure);

} // namespace auth_api
