/*
 * Checks how an account is recognised at sign-in and what that means for the lists kept on the
 * device. accountIdOf takes the identity from the sign-in answer or, failing that, from the
 * token's payload. beginSession then compares that identity, or the typed login when there is
 * none, with the previous session's, and its result says whether the held lists stay. A fresh
 * memory platform for each row keeps one row's session out of the next.
 */
#include "core/session/session_policy.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Builds the three dot-separated parts of a JWT, with header and payload in unpadded base64url as
// the format requires. The last part is a fixed text and not a computed signature, which is enough
// for reading the subject.
QString jwt(const QJsonObject& payload) {
    auto part = [](const QByteArray& bytes) {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256"})") + '.' + part(QJsonDocument(payload).toJson(QJsonDocument::Compact)) +
           ".sig";
}

} // namespace

class TstAccountIdentity : public QObject {
    Q_OBJECT

    testenv::Platform env;

private slots:
    void init() { env = testenv::installMemoryPlatform(); }

    void accountIdOf_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("id"); // empty: none
        // The id is trimmed, so " u-7 " becomes "u-7", and a number is turned into text. An id in
        // the answer wins over the token's subject.
        QTest::newRow("user id text") << QJsonObject{{"user", QJsonObject{{"id", " u-7 "}}}} << "opaque"
                                      << "u-7";
        QTest::newRow("user id number") << QJsonObject{{"user", QJsonObject{{"id", 42}}}} << "opaque"
                                        << "42";
        QTest::newRow("user id before token")
            << QJsonObject{{"user", QJsonObject{{"id", "u-1"}}}} << jwt({{"sub", "u-2"}}) << "u-1";
        // The expiry of 1 lies far in the past, yet the subject is still used: reading the
        // identity does not depend on the token being current.
        QTest::newRow("token subject") << QJsonObject{} << jwt({{"sub", "m-9"}, {"exp", 1}}) << "m-9";
        // An empty user id counts as none, so the search goes on to the token, whose numeric
        // subject 12 becomes "12".
        QTest::newRow("numeric subject")
            << QJsonObject{{"user", QJsonObject{{"id", ""}}}} << jwt({{"sub", 12}}) << "12";
        QTest::newRow("token without subject") << QJsonObject{} << jwt({{"exp", 1}}) << "";
        // A token without the three parts, or with a payload that cannot be read, gives no
        // identity and raises nothing.
        QTest::newRow("opaque token") << QJsonObject{} << "access-3"
                                      << "";
        QTest::newRow("broken payload") << QJsonObject{} << "a.!!!.c"
                                        << "";
        QTest::newRow("payload not json") << QJsonObject{} << "a.bm90IGpzb24.c"
                                          << "";
    }
    void accountIdOf() {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, token);
        QFETCH(QString, id);
        const std::optional<QString> found = session::accountIdOf(answer, token);
        QCOMPARE(found.value_or(QString()), id);
        // value_or makes "none" and an empty text look alike, so this second check is needed: an
        // optional holding "" would fail it.
        QCOMPARE(found.has_value(), !id.isEmpty());
    }

    // The device's lists belong to the account the backend names, whatever was typed.
    void listsFollowTheBackendsAccount_data() {
        QTest::addColumn<QString>("firstTyped");
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<QString>("nextTyped");
        QTest::addColumn<QString>("nextId");
        QTest::addColumn<bool>("kept");
        // The same identity keeps the lists although the typed text changed from a team code to a
        // login.
        QTest::newRow("joined by code, signs in") << "equipe:TAV-AB12"
                                                  << "m-1"
                                                  << "moussa"
                                                  << "m-1" << true;
        QTest::newRow("new code, same member") << "equipe:TAV-AB12"
                                               << "m-1"
                                               << "equipe:TAV-ZZ99"
                                               << "m-1" << true;
        // The reverse case: the same code was typed, but the backend names m-2 instead of m-1, so
        // the first member's lists must go.
        QTest::newRow("another member") << "equipe:TAV-AB12"
                                        << "m-1"
                                        << "equipe:TAV-AB12"
                                        << "m-2" << false;
        // With no identity on either side the typed logins are compared, without regard to case.
        QTest::newRow("no identity: typed rule") << "awa@tavik.ci"
                                                 << ""
                                                 << "AWA@tavik.ci"
                                                 << "" << true;
        QTest::newRow("no identity, another login") << "awa@tavik.ci"
                                                    << ""
                                                    << "moussa"
                                                    << "" << false;
        // The first session had no identity to compare, so the matching login decides and the
        // lists pass to u-1.
        QTest::newRow("held under the login, now named") << "awa@tavik.ci"
                                                         << ""
                                                         << "awa@tavik.ci"
                                                         << "u-1" << true;
    }
    void listsFollowTheBackendsAccount() {
        QFETCH(QString, firstTyped);
        QFETCH(QString, firstId);
        QFETCH(QString, nextTyped);
        QFETCH(QString, nextId);
        QFETCH(bool, kept);
        // The table writes "no identity" as an empty text, while beginSession expects nullopt for
        // it.
        auto id = [](const QString& text) {
            return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        };
        // Nothing is held on a fresh platform, so the first session has no earlier owner to
        // conflict with and must return true.
        QVERIFY(session::beginSession(firstTyped, id(firstId)));
        env.preferences->setString("offline_write_queue", "[]");
        // Ends the first session but leaves the device lists in place, so it is the next
        // beginSession that decides about them. The queue is written before this step, as work
        // left behind by the first account.
        session::clearPreferences(session::ClearMode::HoldDeviceLists);
        QCOMPARE(session::beginSession(nextTyped, id(nextId)), kept);
        // The returned flag must match what happened in the store: the queue is still there when
        // true and removed when false.
        QCOMPARE(env.preferences->contains("offline_write_queue"), kept);
    }
};

QTEST_MAIN(TstAccountIdentity)
#include "tst_account_identity.moc"
