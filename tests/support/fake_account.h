#pragma once

#include "support/fake_backend.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

// The signed-in account's side of the fake backend: who it is, its profile,
// its password, its sign-out, and the organisation's branding. It installs its
// routes on the backend and must outlive its use. The account is the one the
// bearer token was issued for (its subject, an account's user "id"); a token
// without a subject (FakeBackend::signIn) is the default account `me`.
//
//   GET  /auth/me                       -> {"user": ..., "isPlatformAdmin": bool} and the members of
//                                          `meAnswer`; 401 without a valid token
//   PUT  /users/me/profile {fields}     -> merged into the user; 400 for an e-mail without "@"
//   POST /auth/change-password {"currentPassword","newPassword"}
//                                       -> {}; 400 when the current one is wrong or the new one is
//                                          shorter than 8 characters
//   POST /auth/logout {}                -> {}; the token is refused from then on
//   GET  /organization/branding         -> the branding object
//   PUT  /organization/branding {...}   -> merged, answers the whole object
class FakeAccounts {
public:
    explicit FakeAccounts(FakeBackend& backend);

    QJsonObject me{{"id", "me"}, {"firstName", "Awa"}, {"lastName", "Koné"}, {"email", "awa@tavik.ci"}};
    QString mePassword = QStringLiteral("secret123");
    bool meIsPlatformAdmin = false;
    QJsonObject meAnswer;         // more members of the answer of "/auth/me" (the landlord's "nom")
    QSet<QString> platformAdmins; // subjects (user ids) of the platform's administrators
    QJsonObject branding;

    // Whether the caller administers the platform ("isPlatformAdmin" of "/auth/me"); the backend
    // refuses its "admin" routes to anyone else.
    bool isPlatformAdmin(const FakeRequest& request) const;

private:
    // The user record of the token's account, created from the backend's
    // accounts on first use; null without a valid token.
    QJsonObject* userOf(const FakeRequest& request);

    FakeBackend& m_backend;
    QMap<QString, QJsonObject> m_users; // by subject
};
