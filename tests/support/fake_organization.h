#pragma once

#include "support/fake_account.h"
#include "support/fake_backend.h"
#include "support/fake_reservations.h"

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

// The organisation side of the fake backend: registration, the team and its
// invitation codes, the module switches and the business sectors. It installs
// its routes on the backend and must outlive its use.
//
//   POST /auth/register {"email","password","firstName",...} -> 201 tokens, 409 when the e-mail exists
//   GET  /organization/features                           -> the switch map
//   PUT  /organization/features {key: bool}                -> merged, answers the whole map
//   GET  /organization/sectors                            -> {"sectors": [...]}
//   PUT  /organization/sectors {"sectors": [...]}          -> the same; 400 for an unknown or empty list
//   GET  /event/equipe, PATCH and DELETE /event/equipe/<id> (the "/event/equipe" collection)
//   POST /event/equipe/invitations {"nom","role",...}      -> {"code": "TAV-XXXX", ...}, a PENDING member
//   POST /event/equipe/rejoindre {"code","telephone"?}     -> tokens and "role" (no bearer needed), the
//                                                            access token's "sub" the member's id;
//                                                            404 for an unknown or used code
class FakeOrganization {
public:
    explicit FakeOrganization(FakeBackend& backend);

    QJsonObject features;
    QStringList sectors;
    QSet<QString> emails; // registered e-mails, lower case

    // A pending member with a fresh code; returns the code.
    QString invite(const QString& nom, const QString& role);

private:
    QString nextCode();

    FakeBackend& m_backend;
    int m_codes = 0;
};

// A fake backend with its organisation and the signed-in account's routes,
// which the application now talks to, requiring a bearer token as the real
// backend does.
// With `signedIn`, a valid token pair is stored as after a sign-in.
struct FakeOrganizationBackend {
    explicit FakeOrganizationBackend(bool signedIn = false) {
        backend.configureApp();
        backend.setRequireAuth(true);
        if (signedIn)
            backend.signIn();
    }
    FakeBackend backend;
    FakeOrganization org{backend};
    FakeAccounts accounts{backend};
    FakeReservations reservations{backend};
};
