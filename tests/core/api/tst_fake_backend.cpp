/*
 * Tests the fake backend that other tests rely on, by sending it real HTTP requests through
 * ApiClient and comparing the answers with what it holds and has recorded. It covers the generic
 * collections, custom routes, sign-in and token renewal, injected faults, idempotency keys and the
 * record of requests. Tests start from a new backend with the same two reservations, and the sizes
 * asserted are counted from those two. The helpers turn a call into a status code, so that
 * refusals can be compared like answers.
 */
#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using testenv::await;

namespace {
// The collection init fills; most tests work on it.
const QString kReservations = QStringLiteral("/event/reservations");

// The marketplace's sign-in endpoint is reached directly, not through ApiClient.
QCoro::Task<QPair<int, QJsonObject>> marketplaceToken(QString login, QString password) {
    // Kept in the coroutine's frame, so it outlives the wait for the answer. Declared before the
    // reply, it is destroyed after it.
    QNetworkAccessManager nam;
    QUrl url = ApiConfig::marketplaceHost();
    url.setPath("/wp-json/tavik-resi/v1/auth/app-token");
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QJsonObject body{{"login", login}, {"password", password}};
    // post() hands the reply over to the caller to delete, hence the unique_ptr.
    std::unique_ptr<QNetworkReply> reply(nam.post(request, QJsonDocument(body).toJson()));
    co_await reply.get();
    // Without an HTTP answer the status is 0, and a body that is not a JSON object gives an empty
    // one.
    co_return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
               QJsonDocument::fromJson(reply->readAll()).object()};
}

// A success gives 200 whatever its real code, so a route answering 201 is compared with 200 below.
// Exceptions other than ApiException go through and fail the test.
int statusOf(QCoro::Task<QJsonValue> task) {
    try {
        await(std::move(task));
        return 200;
    } catch (const ApiException& e) {
        return e.statusCode();
    }
}
} // namespace

class TstFakeBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;

private slots:
    // A backend per test: accounts, faults, keys and recorded requests do not pass from one to the
    // next.
    void init() {
        testenv::installMemoryPlatform();
        backend = std::make_unique<FakeBackend>();
        backend->configureApp();
        backend->setCollection(kReservations,
                               QJsonArray{
                                   QJsonObject{{"id", "1"}, {"client", "Adjoua"}, {"statut", "confirmee"}},
                                   QJsonObject{{"id", "2"}, {"client", "Koffi"}, {"statut", "en_attente"}},
                               });
    }

    void genericRest() {
        ApiClient client;
        // The statut filter keeps one of the two reservations; page matches no field of theirs and
        // excludes nothing.
        QCOMPARE(await(client.get(kReservations, {{"statut", "confirmee"}, {"page", "1"}})).toArray().size(),
                 1);
        const QJsonObject created =
            await(client.post(kReservations, QJsonObject{{"client", "Awa"}, {"montant", 150000}})).toObject();
        const QString id = created.value("id").toString();
        // The body had no id: the backend chose one that is not in use.
        QVERIFY(id != "1" && id != "2" && !id.isEmpty());
        QCOMPARE(backend->lastRequest().method, QByteArray("POST"));

        // PATCH merges: client and montant stay, statut is added.
        await(client.patch(kReservations + "/" + id, QJsonObject{{"statut", "confirmee"}}));
        QCOMPARE(backend->item(kReservations, id),
                 (QJsonObject{{"id", id}, {"client", "Awa"}, {"montant", 150000}, {"statut", "confirmee"}}));
        // PUT replaces: montant and statut are gone, and the id is kept although the body does not
        // hold it.
        await(client.put(kReservations + "/" + id, QJsonObject{{"client", "Awa K."}}));
        QCOMPARE(await(client.get(kReservations + "/" + id)).toObject(),
                 (QJsonObject{{"id", id}, {"client", "Awa K."}}));
        await(client.del(kReservations + "/" + id));
        QCOMPARE(statusOf(client.get(kReservations + "/" + id)), 404);
        // A collection that was never set is unknown, not empty.
        QCOMPARE(statusOf(client.get("/event/inconnu")), 404);
        // Two at the start, one created, one deleted.
        QCOMPARE(backend->collection(kReservations).size(), 2);
    }

    // An item posted with an id the collection holds is refused, as a real
    // backend would, and the collection is left as it was; a new id is taken.
    void postOfAnIdHeldIsRefused_data() {
        // A QJsonValue column, so that a row can give its id as a string or as a number.
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<int>("status");
        QTest::newRow("id tenu") << QJsonValue("2") << 409;
        // The collection holds the string "2"; the number 2 is taken for the same id.
        QTest::newRow("id tenu, en nombre") << QJsonValue(2) << 409;
        QTest::newRow("id nouveau") << QJsonValue("r9") << 200;
    }
    void postOfAnIdHeldIsRefused() {
        QFETCH(QJsonValue, id);
        QFETCH(int, status);
        ApiClient client;
        const QJsonArray before = backend->collection(kReservations);
        QCOMPARE(statusOf(client.post(kReservations, QJsonObject{{"id", id}, {"client", "Awa"}})), status);
        if (status == 409) {
            // The whole array is compared, so an item changed in place would be seen as well as
            // one added.
            QCOMPARE(backend->collection(kReservations), before);
        } else {
            QCOMPARE(backend->collection(kReservations).size(), before.size() + 1);
            // toString() gives an empty string for a number; the one row that comes here has a
            // string id.
            QCOMPARE(backend->item(kReservations, id.toString()).value("client"), QJsonValue("Awa"));
        }
    }

    void customRoutes() {
        // The :id segment matches whatever stands there and reaches the handler in params: "2" for
        // the call below.
        backend->route("POST", "/event/reservations/:id/paiements", [](const FakeRequest& r) {
            return FakeResponse::json(
                QJsonObject{{"reservation", r.params.value("id")}, {"recu", r.jsonObject()}}, 201);
        });
        // Takes the place of the built-in reading of the collection, which still holds its two
        // items.
        backend->route("GET", kReservations,
                       [](const FakeRequest&) { return FakeResponse::json(QJsonArray()); });
        ApiClient client;
        const QJsonObject paid =
            await(client.post(kReservations + "/2/paiements", QJsonObject{{"montant", 5000}})).toObject();
        QCOMPARE(paid, (QJsonObject{{"reservation", "2"}, {"recu", QJsonObject{{"montant", 5000}}}}));
        QCOMPARE(await(client.get(kReservations)).toArray(), QJsonArray()); // later routes win
    }

    void signInRoutes() {
        // The third field decides whether the marketplace knows the account: caisse1, with false,
        // gets 404 there and signs in through /auth/app-login instead.
        backend->addAccount({"gerant@tavik.ci", "secret", true, QJsonObject{{"nom", "Yao"}}});
        backend->addAccount({"caisse1", "1234", false, {}});
        ApiClient client;

        // Three refusals told apart: a wrong password is 401, an empty login 400, an account the
        // marketplace does not know 404.
        QCOMPARE(await(marketplaceToken("gerant@tavik.ci", "faux")).first, 401);
        QCOMPARE(await(marketplaceToken("", "secret")).first, 400);
        QCOMPARE(await(marketplaceToken("caisse1", "1234")).first, 404);
        const auto [status, answer] = await(marketplaceToken("gerant@tavik.ci", "secret"));
        QCOMPARE(status, 200);
        // The marketplace's token is not a session: it is traded, once, for the application's own
        // tokens.
        const QJsonObject exchange{{"token", answer.value("token")}, {"deviceName", "Tavik Event"}};
        const QJsonObject session = await(client.post("/auth/app-token-exchange", exchange)).toObject();
        QVERIFY(!session.value("accessToken").toString().isEmpty());
        QCOMPARE(session.value("user").toObject().value("nom"), "Yao");
        QCOMPARE(statusOf(client.post("/auth/app-token-exchange", exchange)), 401); // spent

        QCOMPARE(
            statusOf(client.post("/auth/app-login", QJsonObject{{"login", "caisse1"}, {"password", "0000"}})),
            401);
        const QJsonObject app =
            await(client.post("/auth/app-login", QJsonObject{{"login", "caisse1"}, {"password", "1234"}}))
                .toObject();
        QVERIFY(!app.value("refreshToken").toString().isEmpty());
    }

    void tokensAndRenewal() {
        backend->setRequireAuth(true);
        ApiClient client;
        // Nobody has signed in yet. The same client is accepted after signIn(), without being
        // built again.
        QCOMPARE(statusOf(client.get(kReservations)), 401);
        const auto tokens = backend->signIn();
        QCOMPARE(await(client.get(kReservations)).toArray().size(), 2);
        const QJsonObject body{{"refreshToken", tokens.refresh}};
        QCOMPARE(statusOf(client.post("/auth/refresh", body)), 200);
        QCOMPARE(statusOf(client.post("/auth/refresh", body)), 401); // each refresh token serves once
    }

    void faults() {
        ApiClient client;
        // The two failures are for this path alone: the request to the spaces, sent between them,
        // does not use one up.
        backend->failNext(500, kReservations, 2);
        backend->delayNext(200, "/event/espaces");
        backend->setCollection("/event/espaces", {});
        QCOMPARE(statusOf(client.get(kReservations)), 500);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(statusOf(client.get("/event/espaces")), 200);
        // 10 ms of margin under the 200 ms asked for.
        QVERIFY(timer.elapsed() >= 190);
        QCOMPARE(statusOf(client.get(kReservations)), 500);
        QCOMPARE(statusOf(client.get(kReservations)), 200);
        // Failed requests are recorded too: two 500 and one 200.
        QCOMPARE(backend->count(kReservations, "GET"), 3);
    }

    // A write sent again with the same key is applied once and answered as the
    // first time it succeeded; another key is another write; a server failure keeps nothing.
    void idempotencyKeys() {
        ApiClient client;
        auto post = [&](const QString& name, const QString& key) {
            return await(client.post(kReservations, QJsonObject{{"client", name}}, ApiClient::kDefaultTimeout,
                                     key))
                .toObject();
        };
        const QJsonObject first = post("Awa", "k1");
        QCOMPARE(post("Awa", "k1"), first);
        // The key alone decides: the other body is ignored and the first answer comes back.
        QCOMPARE(post("Autre corps, même clé", "k1"), first);
        // Two at the start and one for three posts under k1.
        QCOMPARE(backend->collection(kReservations).size(), 3);
        QCOMPARE(backend->requestsTo(kReservations, "POST").at(1).header("Idempotency-Key"),
                 QByteArray("k1"));

        QVERIFY(post("Awa", "k2").value("id") != first.value("id"));
        QCOMPARE(backend->collection(kReservations).size(), 4);

        // The 503 is not kept under k3: the next post is carried out, and the one after it gets
        // that answer again. One item is added in all, from 4 to 5.
        backend->failNext(503, kReservations);
        QCOMPARE(statusOf(client.post(kReservations, QJsonObject{{"client", "Ali"}},
                                      ApiClient::kDefaultTimeout, "k3")),
                 503);
        post("Ali", "k3");
        post("Ali", "k3");
        QCOMPARE(backend->collection(kReservations).size(), 5);
        // Without a key, every write counts.
        post("Sans clé", {});
        // The same body twice and no key: both are added, from 5 to 7.
        post("Sans clé", {});
        QCOMPARE(backend->collection(kReservations).size(), 7);
    }

    // The caller is known before its key is looked up, and a refused write keeps
    // nothing under its key: sent again once it can be carried out, it is applied once.
    void refusedWriteKeepsNothingUnderItsKey_data() {
        QTest::addColumn<bool>("expiredToken"); // else refused for its body
        QTest::newRow("401 before a new sign-in") << true;
        QTest::newRow("400 before a corrected body") << false;
    }
    void refusedWriteKeepsNothingUnderItsKey() {
        QFETCH(bool, expiredToken);
        backend->setRequireAuth(true);
        backend->signIn();
        // Replaces the built-in creation by one that can refuse a body, which shows that keys work
        // for custom routes as well.
        backend->route("POST", kReservations, [this](const FakeRequest& r) {
            if (!r.jsonObject().contains("client"))
                return FakeResponse::error(400, "Client requis");
            return FakeResponse::json(backend->add(kReservations, r.jsonObject()), 201);
        });
        ApiClient client;
        const auto post = [&](const QJsonObject& body) {
            return statusOf(client.post(kReservations, body, ApiClient::kDefaultTimeout, "k1"));
        };
        if (expiredToken) {
            backend->expireAccessTokens();
            // Without this, a refresh token could still be traded for a new access token, and the
            // 401 might not reach the caller.
            backend->revokeRefreshTokens();
            QCOMPARE(post({{"client", "Awa"}}), 401);
            backend->signIn();
        } else {
            QCOMPARE(post({{"nom", "Awa"}}), 400);
        }
        // Same key as the refused post, and carried out: the refusal was not stored as its answer.
        // The next post is answered from the key and adds nothing.
        QCOMPARE(post({{"client", "Awa"}}), 200);
        QCOMPARE(post({{"client", "Awa"}}), 200);
        // Two at the start and one added. The three posts counted below are the refused one, the
        // one carried out and the one replayed.
        QCOMPARE(backend->collection(kReservations).size(), 3);
        QCOMPARE(backend->count(kReservations, "POST"), 3);
    }

    // A dripping answer goes out one byte at a time, whole in the end.
    void drippingAnswer() {
        backend->dripNext(5, kReservations);
        ApiClient client;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(await(client.get(kReservations)).toArray().size(), 2);
        // The two reservations alone take about 100 bytes as compact JSON, so at 5 ms a byte the
        // answer cannot be complete sooner.
        QVERIFY(timer.elapsed() >= 5 * 100);
    }

    // A request is recorded as issued when the client creates it, before the
    // server has read a byte of it; the server's record comes later, alike.
    void issuedRequestsAreSeenAtOnce() {
        backend->signIn();
        // The space in the id makes the encoded and the decoded path differ, so both forms are
        // checked.
        backend->add(kReservations, QJsonObject{{"id", "a b"}, {"statut", "confirmee"}});
        ApiClient client;
        const QString path = kReservations + QStringLiteral("/a b"); // as both records decode it
        // A QCoro task starts running when it is called, so the request is already created here.
        // The event loop has not turned since, so the server has read nothing: issued 1, received
        // 0.
        QCoro::Task<QJsonValue> call =
            client.patch(kReservations + '/' + pathSegment("a b"), QJsonObject{{"statut", "annulée"}});
        QCOMPARE(backend->issuedCount(path, "PATCH"), 1);
        QCOMPARE(backend->count(path, "PATCH"), 0);
        // A copy, taken before the wait, to be compared with what the server reads afterwards.
        const IssuedRequest issued = backend->issued().all().constLast();
        await(std::move(call));
        const FakeRequest& read = backend->lastRequest();
        QCOMPARE(issued.url.toString(QUrl::FullyEncoded),
                 backend->baseUrl().toString() + QStringLiteral("/event/reservations/a%20b"));
        QCOMPARE(issued.method, read.method);
        QCOMPARE(issued.path, read.path);
        QCOMPARE(issued.rawPath, read.rawPath);
        QCOMPARE(issued.apiPath, QStringLiteral("/event/reservations/a b"));
        QCOMPARE(issued.body, read.body);
        QCOMPARE(issued.jsonObject(), (QJsonObject{{"statut", "annulée"}}));
        // Checked first, as two empty tokens would also be equal.
        QVERIFY(!issued.bearer().isEmpty());
        QCOMPARE(issued.bearer(), read.bearer());

        // Each recorder alive sees every request; none sees one from before it.
        {
            // Starts empty although the PATCH was issued before it. After the GET it holds 1
            // request, while the backend's own recorder holds 2.
            IssuedRequests mine;
            QVERIFY(mine.isEmpty());
            await(client.get(kReservations, {{"statut", "confirmée"}}));
            QCOMPARE(mine.size(), 1);
            QCOMPARE(mine.all()[0].query, backend->lastRequest().query);
            QCOMPARE(mine.all()[0].rawQuery, backend->lastRequest().rawQuery);
            QCOMPARE(backend->issued().size(), 2);
        }
        // Clears both records, the issued requests and those the server has read.
        backend->clearRequests();
        QVERIFY(backend->issued().isEmpty());
        QVERIFY(backend->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstFakeBackend)
#include "tst_fake_backend.moc"
