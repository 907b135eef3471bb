#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::failureOf;

// The "/auth/" writes, whose body may hold a password, sent again after a
// lost answer: an account's creation and a password change go under their
// first key, which the device never stores; a sign-in and a sign-out are
// sent afresh.
class TstAuthWriteKeys : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

    static QStringList keptKeys() {
        QStringList kept;
        PreferenceStore& store = platform::preferences();
        for (const QString& name : store.keys())
            if (name.startsWith(QLatin1String(ActionKey::kPrefix)))
                kept << name;
        return kept;
    }

private slots:
    void init() { QVERIFY(api.start()); }
    void cleanup() { api.stop(); }

    void retriedAfterALostAnswer_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("sameKey");
        QTest::newRow("création du compte")
            << u"/auth/register"_s << QJsonObject{{"email", "awa@tavik.ci"}, {"password", "secret1"}} << true;
        QTest::newRow("mot de passe changé")
            << u"/auth/change-password"_s
            << QJsonObject{{"currentPassword", "secret1"}, {"newPassword", "nouveau-123"}} << true;
        QTest::newRow("connexion") << u"/auth/app-login"_s
                                   << QJsonObject{{"login", "awa"}, {"password", "secret1"}} << false;
        QTest::newRow("déconnexion") << u"/auth/logout"_s << QJsonObject{} << false;
    }
    void retriedAfterALostAnswer() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(bool, sameKey);
        backend->route("POST", path,
                       [](const FakeRequest&) { return FakeResponse::json(QJsonObject{}, 200); });
        backend->loseAnswerNext(path);
        QVERIFY(failureOf(apiClient().post(path, body)));
        // Nothing of the write is kept on the device: no key, no password.
        QCOMPARE(keptKeys(), QStringList());
        PreferenceStore& store = platform::preferences();
        for (const QString& name : store.keys())
            QVERIFY2(!store.getString(name).value_or(QString()).contains(u"secret1"_s), qPrintable(name));
        QVERIFY(!failureOf(apiClient().post(path, body)));
        const QList<FakeRequest> sent = backend->requestsTo(path, "POST");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].header("Idempotency-Key") == sent[0].header("Idempotency-Key"), sameKey);
        // Answered: the next one is another action.
        QVERIFY(!failureOf(apiClient().post(path, body)));
        QVERIFY(backend->requestsTo(path, "POST").last().header("Idempotency-Key") !=
                sent[1].header("Idempotency-Key"));
    }
};

QTEST_MAIN(TstAuthWriteKeys)
#include "tst_auth_write_keys.moc"
