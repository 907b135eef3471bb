#include "core/api/api_client.h"
#include "features/auth/auth_api.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using testenv::failureOf;

// A sign-in with a wrong password, its connection closed before the answer
// and sent again by the network layer on its own: that copy is refused for
// the credentials, as the first was. A sign-in changes nothing on the backend
// and has no key: its refusal is the answer, and the user is told the
// credentials are wrong, never that the server is slow to answer.
class TstTry75afSignInResent : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start();
        f.backend().addAccount({"awa@tavik.ci", "bon-mot", true, {}});
        f.backend().addAccount({"CaisseDemo", "demo1234", false, {}});
    }
    void cleanup() { f.stop(); }

    // | account                        | closed unanswered          | told                     |
    // | Tavikplace ("app-token")        | the marketplace's answer   | credentials wrong        |
    // | application ("/auth/app-login") | the backend's answer       | credentials wrong        |
    void wrongPasswordResent_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("closed");
        QTest::newRow("compte Tavikplace") << u"awa@tavik.ci"_s << u"/auth/app-token"_s;
        QTest::newRow("compte de l'application") << u"CaisseDemo"_s << u"/auth/app-login"_s;
    }
    void wrongPasswordResent() {
        QFETCH(QString, login);
        QFETCH(QString, closed);
        const QString plain =
            auth_api::failureMessage(failureOf(auth_api::signIn(apiClient(), login, u"faux"_s)));
        f.backend().closeUnansweredNext(closed);
        const QString told =
            auth_api::failureMessage(failureOf(auth_api::signIn(apiClient(), login, u"faux"_s)));
        QVERIFY2(
            told == plain && !told.isEmpty(),
            qPrintable(u"told \"%1\", without the closed connection \"%2\"; %3 sendings"_s.arg(told, plain)
                           .arg(f.backend().requestsTo(closed, "POST").size())));
    }
};

QTEST_MAIN(TstTry75afSignInResent)
#include "tst_try75af_sign_in_resent.moc"
