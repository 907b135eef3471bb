/*
 * Answers the account routes of a FakeBackend from the members of this object, so what a test sets
 * there shows in the next answer. userOf turns a request's bearer token into a user record, `me`
 * for an empty subject or an entry of m_users, and hands out a pointer so that a profile change is
 * still there for later requests. Passwords are kept apart from these records, in mePassword or in
 * the backend's accounts. The administrator check is shared by "/auth/me" and the backend's guard
 * on "admin" routes.
 */
#include "support/fake_account.h"

namespace {

FakeResponse refused() {
    return FakeResponse::error(401, QStringLiteral("Token invalide ou expiré"));
}

} // namespace

FakeAccounts::FakeAccounts(FakeBackend& backend) : m_backend(backend) {
    backend.setAdministrators([this](const FakeRequest& request) { return isPlatformAdmin(request); });
    backend.route("GET", QStringLiteral("/auth/me"), [this](const FakeRequest& request) {
        // The backend lets paths under "/auth/" through without a token, so this handler has to
        // refuse the caller itself.
        const QJsonObject* user = userOf(request);
        if (!user)
            return refused();
        const bool admin = isPlatformAdmin(request);
        QJsonObject answer = meAnswer;
        // Inserted after the copy of meAnswer, so these two members win over any of the same name
        // in it.
        answer.insert("user", *user);
        answer.insert("isPlatformAdmin", admin);
        return FakeResponse::json(answer);
    });

    backend.route("PUT", QStringLiteral("/users/me/profile"), [this](const FakeRequest& request) {
        QJsonObject* user = userOf(request);
        if (!user)
            return refused();
        const QJsonObject body = request.jsonObject();
        const QString email = body.value(QLatin1String("email")).toString();
        // A missing or empty e-mail passes, which lets a body change other fields alone. The check
        // comes before the merge, so a refused body changes nothing.
        if (!email.isEmpty() && !email.contains(QLatin1Char('@')))
            return FakeResponse::error(400, QStringLiteral("Adresse e-mail invalide"));
        for (auto it = body.begin(); it != body.end(); ++it)
            user->insert(it.key(), it.value());
        return FakeResponse::json(QJsonObject{{"user", *user}});
    });

    backend.route("POST", QStringLiteral("/auth/change-password"), [this](const FakeRequest& request) {
        if (!userOf(request))
            return refused();
        const QJsonObject body = request.jsonObject();
        const QString current = body.value(QLatin1String("currentPassword")).toString();
        const QString next = body.value(QLatin1String("newPassword")).toString();
        const QString subject = m_backend.subjectOf(request.bearer());
        // Points at the password to compare and replace. Through the pointer, a change for a
        // backend account reaches the value that "/auth/app-login" compares.
        QString* stored = &mePassword;
        for (FakeBackend::Account& account : m_backend.accounts())
            if (!subject.isEmpty() && account.user.value(QLatin1String("id")).toString() == subject)
                stored = &account.password;
        if (current != *stored)
            return FakeResponse::error(400, QStringLiteral("Mot de passe actuel incorrect"));
        // Seven characters are refused and eight accepted. A wrong current password is reported
        // first, whatever the length of the new one.
        if (next.size() < 8)
            return FakeResponse::error(
                400, QStringLiteral("Le nouveau mot de passe doit contenir au moins 8 caractères"));
        *stored = next;
        return FakeResponse::json(QJsonObject{{"message", "Mot de passe modifié"}});
    });

    backend.route("POST", QStringLiteral("/auth/logout"), [this](const FakeRequest& request) {
        if (!m_backend.acceptsToken(request.bearer()))
            return refused();
        m_backend.revokeAccess(request.bearer());
        return FakeResponse::json(QJsonObject{});
    });

    backend.route("GET", QStringLiteral("/organization/branding"),
                  [this](const FakeRequest&) { return FakeResponse::json(branding); });
    backend.route("PUT", QStringLiteral("/organization/branding"), [this](const FakeRequest& request) {
        const QJsonObject body = request.jsonObject();
        // Keys missing from the body keep their value: {"a": 1, "b": 2} with {"b": 3} gives {"a":
        // 1, "b": 3}.
        for (auto it = body.begin(); it != body.end(); ++it)
            branding.insert(it.key(), it.value());
        return FakeResponse::json(branding);
    });
}

QJsonObject* FakeAccounts::userOf(const FakeRequest& request) {
    if (!m_backend.acceptsToken(request.bearer()))
        return nullptr;
    const QString subject = m_backend.subjectOf(request.bearer());
    if (subject.isEmpty())
        return &me;
    // The account's user is copied once. Later profile changes touch this copy and not the
    // backend's account; a subject without an account gets a record holding just its id.
    auto it = m_users.find(subject);
    if (it == m_users.end()) {
        QJsonObject user{{"id", subject}};
        for (const FakeBackend::Account& account : m_backend.accounts())
            if (account.user.value(QLatin1String("id")).toString() == subject)
                user = account.user;
        it = m_users.insert(subject, user);
    }
    return &it.value();
}

bool FakeAccounts::isPlatformAdmin(const FakeRequest& request) const {
    // Does not check that the token is still accepted; "/auth/me" does so through userOf before it
    // asks.
    const QString subject = m_backend.subjectOf(request.bearer());
    return subject.isEmpty() ? meIsPlatformAdmin : platformAdmins.contains(subject);
}
