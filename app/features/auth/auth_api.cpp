#include "features/auth/auth_api.h"

#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/api/api_exception.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

using namespace Qt::StringLiterals;

namespace auth_api {

namespace {

struct AppTokenAnswer {
    int status = 0;
    QString token;
};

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
    if (!hasResult(result))
        throw SignInFailure("401 Identifiants Tavikplace incorrects");
    // A success without an access token opens no session.
    const QJsonObject o = result.toObject();
    const QString access = o.value(u"accessToken"_s).toString();
    if (access.isEmpty())
        throw SignInFailure("Le serveur n'a pas ouvert de session. Réessayez dans un instant.");
    return SessionTokens{access, o.value(u"refreshToken"_s).toString()};
}

// The "token" of the marketplace's 200 answer (empty when absent).
QString appTokenOf(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw DecodeException("la réponse de Tavikplace n'est pas un objet JSON");
    const QJsonValue token = doc.object().value(u"token"_s);
    if (!token.isUndefined() && !token.isString())
        throw DecodeException("le jeton de Tavikplace n'est pas un texte");
    return token.toString();
}

// Outlives every reply it makes (a reply finishes inside its manager's care).
QNetworkAccessManager& marketplaceNetwork() {
    static QNetworkAccessManager* manager = new QNetworkAccessManager;
    return *manager;
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// One direct request to the marketplace: no bearer token, no renewal, no cache.
QCoro::Task<AppTokenAnswer> requestAppToken(QString login, QString password) {
    QUrl url = ApiConfig::marketplaceHost();
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) +
                QString::fromLatin1(kAppTokenPath));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(int(kMarketplaceTimeout.count()));
    const QByteArray body = QJsonDocument(credentialsBody(login, password)).toJson(QJsonDocument::Compact);

    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(marketplaceNetwork().post(request, body));
    co_await reply.get();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes below 200 are transport and proxy failures: whatever arrived is not an answer.
    if ((error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) || !status.isValid())
        throw NetworkException(reply->errorString(), error == QNetworkReply::OperationCanceledError ||
                                                         error == QNetworkReply::TimeoutError);
    AppTokenAnswer answer{status.toInt(), {}};
    if (answer.status == 200)
        answer.token = appTokenOf(reply->readAll());
    co_return answer;
}

} // namespace

QCoro::Task<SessionTokens> signIn(ApiClient& api, QString identifier, QString password) {
    const AppTokenAnswer site = co_await requestAppToken(identifier, password);
    QJsonValue result;
    if (site.status == 200 && !site.token.isEmpty())
        result = co_await api.post(QStringLiteral("/auth/app-token-exchange"), exchangeBody(site.token),
                                   kBackendTimeout);
    if (!hasResult(result) && site.status != 400 && site.status != 401)
        result = co_await api.post(QStringLiteral("/auth/app-login"), credentialsBody(identifier, password),
                                   kBackendTimeout);
    co_return tokensOf(result);
}

QString failureMessage(const std::exception_ptr& failure) {
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        text = e.toString();
    } catch (const NetworkException& e) {
        text = QStringLiteral("%1: %2").arg(e.timedOut() ? u"TimeoutException"_s : u"SocketException"_s,
                                            QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        text = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Exception: Une erreur est survenue");
    }
    if (text.contains(u"401"_s) || text.contains(u"incorrect"_s) || text.contains(u"invalide"_s))
        return QStringLiteral("Identifiants Tavikplace incorrects");
    if (text.contains(u"TimeoutException"_s) || text.contains(u"SocketException"_s))
        return QStringLiteral(
            "Le serveur met du temps à répondre (démarrage). Patientez quelques secondes puis réessayez.");
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    return at < 0 ? text : text.remove(at, 11);
}

} // namespace auth_api
