#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/api/api_exception.h"
#include "core/cancellation.h"
#include "core/errors.h"
#include "core/session/session_generation.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kEspaces = QStringLiteral("/event/espaces");

QCoro::Task<QJsonValue> write(const QByteArray& method) {
    ApiClient& api = apiClient();
    if (method == "POST")
        return api.post(kEspaces, QJsonObject{{"nom", "Salle B"}});
    if (method == "PUT")
        return api.put(kEspaces + QStringLiteral("/1"), QJsonObject{{"nom", "Salle C"}});
    if (method == "PATCH")
        return api.patch(kEspaces + QStringLiteral("/1"), QJsonObject{{"nom", "Salle D"}});
    return api.del(kEspaces + QStringLiteral("/1"));
}
} // namespace

// What Qt's network layer does with a request whose connection the server
// closes, after carrying it out, before any byte of the answer; and that every
// write of the client carries the same key on each of its sendings.
class TstWriteKeys : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

private slots:
    void init() {
        QVERIFY(api.start());
        backend->setCollection(kEspaces, {QJsonObject{{"id", "1"}, {"nom", "Salle A"}}});
    }

    void cleanup() { api.stop(); }

    // The experiment: a bare QNetworkAccessManager's POST, without a key. Qt
    // sends it a second time by itself, and a backend records it twice.
    void qtResendsAPostOnAConnectionClosedUnanswered() {
        backend->closeUnansweredNext(kEspaces);
        QNetworkAccessManager nam;
        QNetworkRequest request(ApiClient::_uri(kEspaces));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(nam.post(request, QByteArray(R"({"nom":"Salle B"})")));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(backend->count(kEspaces, "POST"), 2);
        QCOMPARE(backend->collection(kEspaces).size(), 3); // recorded twice
    }

    // A second close gets no third sending: the reply fails with the remote
    // host's close, after the backend carried the request out twice.
    void qtResendsOnlyOnce() {
        backend->closeUnansweredNext(kEspaces, 2);
        QNetworkAccessManager nam;
        QNetworkRequest request(ApiClient::_uri(kEspaces));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(nam.post(request, QByteArray(R"({"nom":"Salle B"})")));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
        QCOMPARE(backend->count(kEspaces, "POST"), 2);
    }

    void everyWriteCarriesOneKeyOnEachSending_data() {
        QTest::addColumn<QByteArray>("method");
        for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
            QTest::newRow(method) << QByteArray(method);
    }
    // With the client, Qt's resend carries the call's key: the backend answers
    // it with the first answer and changes nothing more.
    void everyWriteCarriesOneKeyOnEachSending() {
        QFETCH(QByteArray, method);
        backend->closeUnansweredNext(kEspaces);
        await(write(method));
        const QList<FakeRequest> sent = backend->requestsTo(kEspaces, method);
        QCOMPARE(sent.size(), 2);
        QVERIFY(!sent[0].header("Idempotency-Key").isEmpty());
        QCOMPARE(sent[1].header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
        QCOMPARE(backend->collection(kEspaces).size(), method == "POST" ? 2 : method == "DELETE" ? 0 : 1);
        // Another call is another write, with a key of its own.
        backend->clearRequests();
        if (method == "POST") {
            await(write(method));
            QVERIFY(backend->lastRequest().header("Idempotency-Key") != sent[0].header("Idempotency-Key"));
        }
    }

    // The renewal's replay after a 401 carries the key of the call.
    void theRenewalsReplayKeepsTheKey() {
        backend->setRequireAuth(true);
        const FakeBackend::Tokens tokens = backend->signIn();
        backend->revokeAccess(tokens.access);
        await(write("POST"));
        const QList<FakeRequest> sent = backend->requestsTo(kEspaces, "POST");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].bearer(), tokens.access);
        QCOMPARE(sent[1].header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
    }

    // Lost twice (Qt's resend closed as well), the call fails as a write that
    // may have landed, and says so.
    void aLostAnswerIsUncertain() {
        backend->closeUnansweredNext(kEspaces, 2);
        const std::exception_ptr failure = failureOf(write("POST"));
        QVERIFY(failure);
        QVERIFY(mayHaveLanded(failure));
        QVERIFY(uncertainWrite(failure));
        QCOMPARE(userMessage(failure), kUncertainWrite);
    }

    // A write whose answer was lost, then another write of the resource
    // answered (the creation found in its list, then deleted), then the first
    // one's content written again: the user has seen where the resource
    // stands, so it is a new action, carried out.
    void aLaterActionOfTheSameContentLands_data() {
        QTest::addColumn<QByteArray>("between");
        QTest::newRow("PATCH false, PATCH true, PATCH false") << QByteArray("PATCH");
        QTest::newRow("POST, DELETE of it, POST") << QByteArray("DELETE");
    }
    void aLaterActionOfTheSameContentLands() {
        QFETCH(QByteArray, between);
        const bool toggle = between == "PATCH";
        const QString path = toggle ? kEspaces + QStringLiteral("/1") : kEspaces;
        const QJsonObject body = toggle ? QJsonObject{{"actif", false}} : QJsonObject{{"nom", "Salle B"}};
        auto again = [&] { return toggle ? apiClient().patch(path, body) : apiClient().post(path, body); };
        backend->loseAnswerNext(path);
        const std::exception_ptr lost = failureOf(again());
        QVERIFY(uncertainWrite(lost));
        if (toggle) {
            await(apiClient().patch(path, QJsonObject{{"actif", true}}));
        } else {
            // Found in the list (which shows the creation), then deleted.
            const QJsonArray all = await(apiClient().get(kEspaces)).toArray();
            await(apiClient().del(kEspaces + QLatin1Char('/') +
                                  all.last().toObject().value("id").toVariant().toString()));
        }
        await(again());
        if (toggle)
            QCOMPARE(backend->item(kEspaces, "1").value("actif").toBool(), false);
        else
            QCOMPARE(backend->collection(kEspaces).size(), 2);
    }

    // Two writes of the same content at once are two actions, each with its key.
    void twoIdenticalWritesInFlightAreTwo() {
        backend->delayNext(500, kEspaces);
        QCoro::Task<QJsonValue> a = write("POST");
        QCoro::Task<QJsonValue> b = write("POST");
        await(std::move(a));
        await(std::move(b));
        QCOMPARE(backend->collection(kEspaces).size(), 3);
    }

    // A 500, or a gateway's 502 or 504 (the backend may have written): said as
    // uncertain, its key kept for the retry, which lands once. A 503 turned it
    // away, a 400 refused it: a failure, and the retry is a new action.
    void anAnswerThatMayHideAWriteIsUncertain_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("carriedOut"); // the backend wrote before answering so
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("500") << 500 << false << true;
        QTest::newRow("500 after writing") << 500 << true << true;
        QTest::newRow("502") << 502 << false << true;
        QTest::newRow("504 after writing") << 504 << true << true;
        QTest::newRow("503") << 503 << false << false;
        QTest::newRow("400") << 400 << false << false;
    }
    void anAnswerThatMayHideAWriteIsUncertain() {
        QFETCH(int, status);
        QFETCH(bool, carriedOut);
        QFETCH(bool, uncertain);
        const qsizetype before = backend->collection(kEspaces).size();
        if (carriedOut)
            backend->landThenFailNext(status, kEspaces);
        else
            backend->failNext(status, kEspaces);
        const std::exception_ptr failure = failureOf(write("POST"));
        QCOMPARE(mayHaveLanded(failure), uncertain);
        QCOMPARE(uncertainWrite(failure), uncertain);
        QCOMPARE(erreurMessage(failure) == kUncertainWrite, uncertain);
        await(write("POST"));
        const QList<FakeRequest> sent = backend->requestsTo(kEspaces, "POST");
        QCOMPARE(sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key"), uncertain);
        QCOMPARE(backend->collection(kEspaces).size(), before + 1);
    }

    // A key kept on the device: the same until the action is settled, kept
    // after a failure that may have landed, and after a refusal of a retry
    // (it says nothing of the sending before), dropped after a refusal of its
    // only sending.
    void anActionKeyLivesUntilItsAnswerIsKnown() {
        ActionKey key = ActionKey::kept(QStringLiteral("essai"));
        QVERIFY(!key.pending());
        const QString first = key.take();
        QVERIFY(!first.isEmpty());
        QCOMPARE(ActionKey::kept(QStringLiteral("essai")).take(), first); // another holder, a restart
        (void)key.settleAfter(std::make_exception_ptr(NetworkException(QStringLiteral("coupé"), false)));
        QCOMPARE(key.take(), first);
        const std::exception_ptr retry =
            key.settleAfter(std::make_exception_ptr(ApiException(400, QStringLiteral("refusé"))));
        QVERIFY(uncertainWrite(retry));
        QCOMPARE(key.take(), first);
        key.settle();
        const QString fresh = key.take();
        QVERIFY(fresh != first);
        const std::exception_ptr refused =
            key.settleAfter(std::make_exception_ptr(ApiException(400, QStringLiteral("refusé"))));
        QVERIFY(!uncertainWrite(refused));
        QVERIFY(!key.pending());
        QVERIFY(!platform::preferences().contains(QStringLiteral("cle_action/essai")));
        QVERIFY(key.take() != fresh);
        // Another payment than the one pending is another action.
        const QString second = key.take();
        QVERIFY(key.take(QStringLiteral("50000 Acompte")) != second);
        QCOMPARE(ActionKey::kept(QStringLiteral("essai")).take(QStringLiteral("50000 Acompte")),
                 key.take(QStringLiteral("50000 Acompte")));
        ActionKey inMemory;
        const QString own = inMemory.take();
        QCOMPARE(inMemory.take(), own);
        inMemory.settle();
        QVERIFY(!inMemory.pending());
    }

    // The backend has the request, carried out, when the client cuts it: Qt's
    // network thread tells of the sending late (through the event queue), so a
    // cut request is never taken for unsent once it was handed over; only one
    // cut before (the token already cancelled) or never connected is.
    void aCutWriteIsUnsentOnlyWhenItNeverLeft_data() {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<bool>("mayHaveLanded");
        QTest::newRow("session boundary once received") << "session" << true;
        QTest::newRow("cancelled once received") << "cancel" << true;
        QTest::newRow("deadline once received") << "deadline" << true;
        QTest::newRow("cancelled before sending") << "before" << false;
        QTest::newRow("refused connection") << "refused" << false;
    }
    void aCutWriteIsUnsentOnlyWhenItNeverLeft() {
        QFETCH(QString, cut);
        QFETCH(bool, mayHaveLanded);
        const Cancellation cancel = Cancellation::create();
        std::optional<session::BoundaryScope> boundary;
        int carriedOut = 0;
        // The cut comes as the backend reads the request, before any answer.
        backend->route("POST", kEspaces, [&](const FakeRequest&) {
            ++carriedOut;
            if (cut == "session")
                boundary.emplace(session::Boundary::SignIn);
            if (cut == "cancel")
                cancel.cancel();
            return FakeResponse::json(QJsonObject{{"id", "2"}}, 201);
        });
        if (cut == "deadline")
            backend->delayNext(3000, kEspaces);
        if (cut == "before")
            cancel.cancel();
        if (cut == "refused") {
            const QUrl url = backend->baseUrl();
            backend.reset(); // nothing listens on that port any more
            ApiConfig::setBaseUrl(url);
        }
        const std::chrono::milliseconds deadline =
            cut == "deadline" ? std::chrono::milliseconds(300) : ApiClient::kDefaultTimeout;
        const std::exception_ptr failure =
            failureOf(apiClient().post(kEspaces, QJsonObject{{"nom", "Salle B"}}, deadline, {}, cancel));
        boundary.reset();
        QVERIFY(failure);
        QCOMPARE(carriedOut, cut == "before" || cut == "refused" ? 0 : 1);
        QCOMPARE(::mayHaveLanded(failure), mayHaveLanded);
        if (cut != "session")
            QCOMPARE(uncertainWrite(failure), mayHaveLanded);
    }

    // The server takes the request and goes, closing the connection
    // unanswered: Qt's own resend then meets a refused connection. The first
    // sending may have been carried out, and the write is said uncertain.
    void aResendRefusedAfterTheFirstSendingMayHaveLanded() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray received;
        connect(&server, &QTcpServer::newConnection, &server, [&server, &received] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&server, &received, socket] {
                received += socket->readAll();
                if (!received.contains("\r\n\r\n") || !received.endsWith('}'))
                    return;
                server.close(); // nothing listens any more: the resend is refused
                socket->disconnectFromHost();
            });
        });
        ApiConfig::setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(server.serverPort())));
        const std::exception_ptr failure =
            failureOf(apiClient().post(kEspaces, QJsonObject{{"nom", "Salle B"}}));
        QVERIFY(received.startsWith("POST "));
        QVERIFY(received.toLower().contains("idempotency-key: "));
        QVERIFY(::mayHaveLanded(failure));
        QVERIFY(uncertainWrite(failure));
    }

    // A key of a write whose outcome an earlier run never learnt, left on the
    // device, as this version stores it (what shows its outcome after the
    // key: the resource it updates) or as earlier ones did (its path after the
    // key, or in its name only): the same write sent again carries it; an
    // answered write of its resource or a read of its collection drops it, so
    // that the same content written again is a new action.
    void aKeyLeftByAnEarlierRun_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("then");
        const QList<std::pair<const char*, const char*>> forms{
            {"current", "stockée avec ce qui la montre"},
            {"withPath", "stockée avec son chemin (version antérieure)"},
            {"bare", "stockée sans chemin (version antérieure)"}};
        for (const auto& [form, label] : forms) {
            QTest::addRow("%s, la même écriture", label) << QString::fromLatin1(form) << "same";
            QTest::addRow("%s, une écriture répondue", label) << QString::fromLatin1(form) << "write";
            QTest::addRow("%s, une lecture répondue", label) << QString::fromLatin1(form) << "read";
        }
    }
    void aKeyLeftByAnEarlierRun() {
        QFETCH(QString, form);
        QFETCH(QString, then);
        // The key the client keeps for write("PATCH"), under no viewed account.
        const QString path = kEspaces + QStringLiteral("/1");
        const QByteArray patch = "PATCH " + path.toUtf8() + R"( {"nom":"Salle D"})";
        const QString left =
            QStringLiteral("cle_action/ecriture/%1 %2")
                .arg(QCryptographicHash::hash(patch, QCryptographicHash::Sha1).toHex(), path);
        const QString digest = QCryptographicHash::hash("\n", QCryptographicHash::Sha1).toHex();
        const QString now = QString::number(QDateTime::currentSecsSinceEpoch());
        QStringList stored{"cle-laissee", digest, now};
        if (form == "current")
            stored << QString() << QString() << path; // no list named, the account's own, updating `path`
        if (form == "withPath")
            stored << path;
        platform::preferences().setString(left, stored.join(' '));
        const QString other = QStringLiteral("cle_action/ecriture/4567 /event/produits");
        platform::preferences().setString(other, QStringLiteral("cle-autre abc %1").arg(now));

        if (then == "write")
            await(apiClient().patch(path, QJsonObject{{"nom", "Salle E"}}));
        if (then == "read")
            await(apiClient().get(kEspaces));
        QCOMPARE(platform::preferences().contains(left), then == "same");
        await(write("PATCH"));
        QCOMPARE(backend->lastRequest().header("Idempotency-Key") == "cle-laissee", then == "same");
        QVERIFY(!platform::preferences().contains(left));
        QVERIFY(platform::preferences().contains(other));
    }
};

QTEST_MAIN(TstWriteKeys)
#include "tst_write_keys.moc"
