#include "features/auth/register_join_session.h"

#include "core/api/api_exception.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/notifications/push_service.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

#include <QJsonObject>

namespace register_join {

const FailureTexts& registrationFailureTexts() {
    // A lost answer may have created the account. The same form sent again
    // in this run goes under the same key and gets the first answer; after a
    // restart the backend says the address is taken, and signing in is right.
    static const FailureTexts texts{
        .refusal = FailureTexts::Refusal::TextForm,
        .byStatus = {{409, QStringLiteral("Un compte existe déjà avec cet email. Connectez-vous.")}},
        .network = QStringLiteral("Le serveur met du temps à répondre (démarrage). Réessayez."),
        .uncertain = QStringLiteral("Création du compte incertaine : il a peut-être été créé. Réessayez "
                                    "sans rien changer, ou connectez-vous."),
    };
    return texts;
}

QString registrationFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        // The backend's own message, never the failure's text form.
        if (e.message().contains(QStringLiteral("existe déjà")))
            return registrationFailureTexts().byStatus.value(409);
    } catch (...) {
    }
    return userMessage(failure, registrationFailureTexts());
}

const FailureTexts& joinFailureTexts() {
    static const QString invalid = QStringLiteral("Code invalide, expiré ou désactivé.");
    static const QString connection =
        QStringLiteral("Connexion impossible. Vérifiez votre réseau et réessayez.");
    static const FailureTexts texts{
        .byStatus = {{400, invalid}, {404, invalid}},
        .network = connection,
        .other = connection,
    };
    return texts;
}

Tokens tokensOf(const QJsonValue& answer) {
    const QJsonObject object = answer.toObject();
    Tokens tokens{object.value(QLatin1String("accessToken")).toString(),
                  object.value(QLatin1String("refreshToken")).toString()};
    if (tokens.access.isEmpty())
        throw MissingSessionError();
    return tokens;
}

QCoro::Task<Tokens> storeSession(QString identifier, QJsonValue answer) {
    const Tokens tokens = tokensOf(answer);
    co_await session::openSession(identifier, tokens.access, tokens.refresh,
                                  session::accountIdOf(answer, tokens.access),
                                  session::accountNameOf(answer));
    co_return tokens;
}

QCoro::Task<> finish(QPointer<QWidget> screen) {
    co_await PushService::registerTokenNow();
    if (!screen)
        co_return;
    routes::replaceAll(route::main);
}

} // namespace register_join
