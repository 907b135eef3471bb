#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "features/profile/account_api.h"
#include "support/api_fixture.h"
#include "support/fake_account.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <memory>

using testenv::await;
using testenv::failureOf;

// The user's name set on this device, its answer lost; the same account
// changes it on another device; this device reads the profile and sets the
// name again.
class TstProfileSetAgainAfterRead : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeAccounts> accounts;
    FakeBackend::Tokens tokens;

    static QJsonObject awaDiop() { return {{"firstName", "Awa"}, {"lastName", "Diop"}}; }
    QString shownFirstName() {
        return await(AccountApi(apiClient()).me()).value("user").toObject().value("firstName").toString();
    }
    // The other device: the same account, its own client.
    void renameElsewhere(const QString& firstName) {
        QNetworkAccessManager nam;
        QNetworkRequest request(
            QUrl(api.backend->baseUrl().toString() + QStringLiteral("/users/me/profile")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + tokens.access.toUtf8());
        request.setRawHeader("Idempotency-Key", ApiClient::newIdempotencyKey().toUtf8());
        std::unique_ptr<QNetworkReply> reply(
            nam.put(request, QJsonDocument(QJsonObject{{"firstName", firstName}}).toJson()));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

private slots:
    void init() {
        QVERIFY(api.start());
        accounts = std::make_unique<FakeAccounts>(*api.backend);
        tokens = api.backend->signIn();
    }
    void cleanup() {
        accounts.reset();
        api.stop();
    }

    // Schedule: "Awa Diop" saved, carried out, its answer lost ("Enregistrement
    // incertain"); on the phone, the same account renames itself "Fatou"; the
    // profile read here ("/auth/me") shows "Fatou"; the user saves "Awa Diop"
    // again. Expected: the profile read showed the name the backend holds, so
    // the save is a new action and the backend ends with "Awa". Found: the
    // profile's read is not taken for a read of what "/users/me/profile"
    // writes: the save goes under the first one's key, the backend answers the
    // first save again, the screen is told it is saved and the backend keeps
    // "Fatou".
    void theNameSavedAgainAfterTheProfileShowedAnotherIsSaved() {
        AccountApi account(apiClient());
        api.backend->loseAnswerNext(QStringLiteral("/users/me/profile"));
        QVERIFY(uncertainWrite(failureOf(account.updateProfile(awaDiop()))));
        QCOMPARE(shownFirstName(), QStringLiteral("Awa"));

        renameElsewhere(QStringLiteral("Fatou"));
        QCOMPARE(shownFirstName(), QStringLiteral("Fatou"));

        const std::exception_ptr again = failureOf(account.updateProfile(awaDiop()));
        QVERIFY2(!again, qPrintable(again ? userMessage(again) : QString()));
        QCOMPARE(shownFirstName(), QStringLiteral("Awa"));
    }
};

QTEST_MAIN(TstProfileSetAgainAfterRead)
#include "tst_profile_set_again_after_read.moc"
