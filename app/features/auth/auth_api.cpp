/*
 * Signs an account in through two servers and turns the outcome into tokens or a message. signIn()
 * asks the marketplace for an app token and has the backend exchange it, or else tries the
 * backend's own login. tokensOf() then decides whether the result is a session and throws if not,
 * and failureMessage() words what was thrown.
 */
#include "features/auth/auth_api.h"

#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/api/api_exception.h"

#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace auth_api {

namespace {

const QString kCredentials = QStringLiteral("Identifiants Tavikplace incorrects");

// A default QJsonValue is null, so a request that was never sent reads the same as an answer
// without a result.
bool hasResult(const QJsonValue& v) {
    return !v.isUndefined() && !v.isNull();
}

QJsonObject credentialsBody(const QString& login, const QString& password) {
    return QJsonObject{{u"login"_s, login}, {u"password"_s, password}};
}

QJsonObject exchangeBody(const QString& token) {
    return QJsonObject{{u"token"_s, token}, {u"deviceName"_s, u"Tavik Event"_s}};
}

SessionTokens tokensOf(const QJsonValue& result) {
    // Reached without any backend request when the marketplace answers 400 or 401; the 401 thrown
    // here then reads as refused credentials.
    if (!hasResult(result))
        throw ApiException(401, kCredentials);
    // A success without an access token opens no session.
    const QJsonObject o = result.toObject();
    const QString access = o.value(u"accessToken"_s).toString();
    // A result that is not an object also ends here, since toObject() makes it empty. A missing
    // refresh token is accepted and stays empty.
    if (access.isEmpty())
        throw SignInFailure("Le serveur n'a pas ouvert de session. Réessayez dans un instant.");
    return SessionTokens{access, o.value(u"refreshToken"_s).toString(), o};
}

// The "token" of the marketplace's 200 answer (empty when absent).
QString appTokenOf(const ApiClient::Answer& site) {
    QJsonValue answer;
    try {
        answer = ApiClient::_decode(site);
    } catch (const DecodeException&) {
        // Not JSON: reported below as no object.
    }
    if (!answer.isObject())
        throw DecodeException("la réponse de Tavikplace n'est pas un objet JSON");
    const QJsonValue token = answer.toObject().value(u"token"_s);
    // Only an absent token is let through as empty; a null one is not a string and throws.
    if (!token.isUndefined() && !token.isString())
        throw DecodeException("le jeton de Tavikplace n'est pas un texte");
    return token.toString();
}

QUrl appTokenUrl() {
    QUrl url = ApiConfig::marketplaceHost();
    // Drops a trailing slash, because kAppTokenPath begins with one: "/shop/" becomes "/shop"
    // before the path is added.
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) +
                QString::fromLatin1(kAppTokenPath));
    return url;
}

} // namespace

// The texts are taken by value because they are used again after the first wait; api is a
// reference and must outlive the task.
QCoro::Task<SessionTokens> signIn(ApiClient& api, QString identifier, QString password) {
    // A direct request to the marketplace: no bearer token, no renewal, no cache.
    const ApiClient::Answer site = co_await api.exchange(
        appTokenUrl(), ApiClient::sender("POST", credentialsBody(identifier, password)), kMarketplaceTimeout);
    // Only a 200 is read: any other answer's body (often a web page) does not matter.
    const QString token = site.status == 200 ? appTokenOf(site) : QString();
    QJsonValue result;
    if (!token.isEmpty())
        result = co_await api.post(QStringLiteral("/auth/app-token-exchange"), exchangeBody(token),
                                   kBackendTimeout);
    // A marketplace status of 500, or a 200 whose token gave no result, goes on to the application
    // login; 400 and 401 do not. An exception from the exchange above leaves signIn() at once,
    // without this second attempt.
    if (!hasResult(result) && site.status != 400 && site.status != 401)
        result = co_await api.post(QStringLiteral("/auth/app-login"), credentialsBody(identifier, password),
                                   kBackendTimeout);
    co_return tokensOf(result);
}

std::optional<EmployeeRole> roleOf(const QJsonObject& answer) {
    // A missing or mistyped "user" or "role" becomes an empty object or text, so fromName() gets
    // an empty name.
    return employee_role::fromName(answer.value(u"user"_s).toObject().value(u"role"_s).toString());
}

const FailureTexts& failureTexts() {
    static const FailureTexts texts{
        .refusal = FailureTexts::Refusal::TextForm,
        .byStatus = {{401, kCredentials}},
        // The backend says "invalide" or "incorrect" (or 401) for refused credentials whatever its status.
        .byWords = FailureTexts::Words{{QStringLiteral("401"), QStringLiteral("incorrect"),
                                        QStringLiteral("invalide")},
                                       kCredentials},
        .network = QStringLiteral(
            "Le serveur met du temps à répondre (démarrage). Patientez quelques secondes puis réessayez."),
    };
    return texts;
}

QString failureMessage(const std::exception_ptr& failure) {
    return userMessage(failure, failureTexts());
}

} // namespace auth_api
