#include "core/api/api_client.h"
#include "support/api_fixture.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::failureOf;

// A password change whose answer was lost, then another change made and
// answered, then the first one typed again: the password is no longer the
// one the first change names, and the user is to be told so.
class TstTry75avAuthKeySuperseded : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;
    QString password;

    static QJsonObject change(const QString& from, const QString& to) {
        return QJsonObject{{"currentPassword", from}, {"newPassword", to}};
    }

private slots:
    void init() {
        QVERIFY(api.start());
        password = u"ancien-123"_s;
        backend->route("POST", u"/auth/change-password"_s, [this](const FakeRequest& r) {
            const QJsonObject body = r.jsonObject();
            if (body.value("currentPassword").toString() != password)
                return FakeResponse::json(QJsonObject{{"message", "Mot de passe actuel incorrect"}}, 400);
            password = body.value("newPassword").toString();
            return FakeResponse::json(QJsonObject{{"message", "Mot de passe modifié"}}, 200);
        });
    }
    void cleanup() { api.stop(); }

    // "between": whether another change is made and answered after the lost one.
    void theFirstChangeTypedAgain_data() {
        QTest::addColumn<bool>("between");
        QTest::newRow("nothing between") << false;
        QTest::newRow("another change answered between") << true;
    }
    void theFirstChangeTypedAgain() {
        QFETCH(bool, between);
        const QString path = u"/auth/change-password"_s;
        backend->loseAnswerNext(path);
        QVERIFY(failureOf(apiClient().post(path, change(u"ancien-123"_s, u"nouveau-123"_s))));
        QCOMPARE(password, u"nouveau-123"_s);
        if (between) {
            // The user, told to check, signs in with the new one and changes it again.
            QVERIFY(!failureOf(apiClient().post(path, change(u"nouveau-123"_s, u"autre-456"_s))));
            QCOMPARE(password, u"autre-456"_s);
        }
        const std::exception_ptr again =
            failureOf(apiClient().post(path, change(u"ancien-123"_s, u"nouveau-123"_s)));
        const QList<FakeRequest> sent = backend->requestsTo(path, "POST");
        const bool firstKey = sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
        if (!between) {
            // A plain retry: the first answer, under the first key.
            QVERIFY(!again);
            QVERIFY(firstKey);
            return;
        }
        // The password is now "autre-456": the change typed again from the old
        // one cannot be said done, which would have the user take
        // "nouveau-123" for the password in use.
        QVERIFY2(again, qPrintable(u"said done while the password is \"%1\"; sent under the %2 key"_s.arg(
                            password, firstKey ? u"first change's"_s : u"another"_s)));
    }
};

QTEST_MAIN(TstTry75avAuthKeySuperseded)
#include "tst_try75av_auth_key_superseded.moc"
