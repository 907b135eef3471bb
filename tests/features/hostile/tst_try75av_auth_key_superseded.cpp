#include "core/api/api_client.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/write_faults.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::failureOf;

// A password change whose answer was lost, then the first change typed again:
// as a plain retry, after a renewal, after a first sending refused for its
// token, and after another change made and answered, when the password is no
// longer the one the first change names and the user is to be told so.
class TstTry75avAuthKeySuperseded : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    QString password;
    const QString path = u"/auth/change-password"_s;

    static QJsonObject change(const QString& from, const QString& to) {
        return QJsonObject{{"currentPassword", from}, {"newPassword", to}};
    }

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        password = u"ancien-123"_s;
        f.backend().route("POST", path, [this](const FakeRequest& r) {
            const QJsonObject body = r.jsonObject();
            if (body.value("currentPassword").toString() != password)
                return FakeResponse::json(QJsonObject{{"message", "Mot de passe actuel incorrect"}}, 400);
            password = body.value("newPassword").toString();
            return FakeResponse::json(QJsonObject{{"message", "Mot de passe modifié"}}, 200);
        });
        f.backend().route("GET", u"/event/ping"_s,
                          [](const FakeRequest&) { return FakeResponse::json(QJsonObject{}); });
    }
    void cleanup() { f.stop(); }

    // "fault": how the first answer is lost (write_faults::arm); "between":
    // what happens before it is typed again.
    void theFirstChangeTypedAgain_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("between");
        QTest::newRow("nothing between") << u"retry"_s << QString();
        QTest::newRow("a renewal between") << u"retry"_s << u"renewal"_s;
        QTest::newRow("first refused for its token") << u"renewal"_s << QString();
        QTest::newRow("another change answered between") << u"retry"_s << u"change"_s;
    }
    void theFirstChangeTypedAgain() {
        QFETCH(QString, fault);
        QFETCH(QString, between);
        write_faults::arm(f.backend(), fault, path);
        const std::exception_ptr first =
            failureOf(apiClient().post(path, change(u"ancien-123"_s, u"nouveau-123"_s)));
        QVERIFY(first);
        QVERIFY2(password == u"nouveau-123"_s, qPrintable(u"%1 sending(s), %2 renewal(s); said \"%3\""_s
                                                              .arg(f.backend().count(path, "POST"))
                                                              .arg(f.backend().count(u"/auth/refresh"_s))
                                                              .arg(userMessage(first))));
        if (between == u"change"_s) {
            // The user, told to check, signs in with the new one and changes it again.
            QVERIFY(!failureOf(apiClient().post(path, change(u"nouveau-123"_s, u"autre-456"_s))));
            QCOMPARE(password, u"autre-456"_s);
        }
        if (between == u"renewal"_s) {
            const int renewals = f.backend().count(u"/auth/refresh"_s);
            f.backend().expireAccessTokens();
            QVERIFY(!failureOf(apiClient().get(u"/event/ping"_s)));
            QVERIFY(f.backend().count(u"/auth/refresh"_s) > renewals);
        }
        const std::exception_ptr again =
            failureOf(apiClient().post(path, change(u"ancien-123"_s, u"nouveau-123"_s)));
        const QList<FakeRequest> sent = f.backend().requestsTo(path, "POST");
        const bool lastKey =
            sent.last().header("Idempotency-Key") == sent[sent.size() - 2].header("Idempotency-Key");
        if (between != u"change"_s) {
            // A retry: the first change's answer, under its key.
            QVERIFY2(!again, qPrintable(u"the password is \"%1\"; sent under the %2 key"_s.arg(
                                 password, lastKey ? u"same"_s : u"another"_s)));
            QCOMPARE(password, u"nouveau-123"_s);
            return;
        }
        // The password is now "autre-456": the change typed again from the old
        // one cannot be said done, which would have the user take
        // "nouveau-123" for the password in use.
        QVERIFY2(again, qPrintable(u"said done while the password is \"%1\""_s.arg(password)));
    }
};

QTEST_MAIN(TstTry75avAuthKeySuperseded)
#include "tst_try75av_auth_key_superseded.moc"
