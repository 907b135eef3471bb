/*
 * Exercises the HTTP client against a fake backend: decoding and error texts, the copies behind
 * getCached, deadlines and size limits, and the renewal of an expired sign-in with the replay that
 * follows. A test first programs the backend with routes or faults, then runs client coroutines to
 * their end through await, and last examines the requests the backend recorded and what the
 * credential and preference stores hold. Order matters: a fault applies to requests still to come,
 * so it is set after the reads that prepare the ground, and tokens are expired after the sign-in
 * that issues them. Row-driven tests take their values from the method of the same name ending in
 * _data.
 */
#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/api/token_storage.h"
#include "core/errors.h"
#include "core/providers/provider.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/api_fixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using testenv::await;
using namespace std::chrono_literals;

namespace {
// Relative to the client's base URL: on the wire it gains the "/api/v1" prefix that pathSegments()
// sees in rawPath.
const QString kEspaces = QStringLiteral("/event/espaces");

// Several tests count on these exact rows: parallel401sShareOneRenewal() expects two in the list,
// "Jardin" at id 2 and one match when filtering on that name.
QJsonArray espaces() {
    return {QJsonObject{{"id", "1"}, {"nom", "Salle Akwaba"}}, QJsonObject{{"id", "2"}, {"nom", "Jardin"}}};
}

// What the spaces' reader accepts: a list of objects.
void listOfRecords(const QJsonValue& answer) {
    // An empty answer reaches this point as an undefined value, which is no array either, so it is
    // refused like any other wrong shape.
    if (!answer.isArray())
        throw FormatError(QStringLiteral("liste attendue"));
    // An empty list passes, since there is no item to object to.
    for (const QJsonValue& item : answer.toArray())
        if (!item.isObject())
            throw FormatError(QStringLiteral("élément qui n'est pas un objet"));
}

// A read of "/lent/<n>" by a provider that drops its value when nothing listens.
const FutureProviderFamily<QJsonValue, int> slowReadProvider{[](Ref, int n) -> QCoro::Task<QJsonValue> {
                                                                 // Uses the shared apiClient(), not a client of its
                                                                 // own, so the reads started through this provider
                                                                 // and a later apiClient().get() go through the same
                                                                 // object.
                                                                 co_return co_await apiClient().get(
                                                                     QStringLiteral("/lent/%1").arg(n));
                                                             },
                                                             {.autoDispose = true}};
// A stuck read's connection is freed either at once, when its page goes, or at
// the read's deadline; a wait shorter than the deadline tells the two apart,
// and is long enough for a loaded machine to close a connection.
constexpr qint64 kBeforeTheDeadline = ApiClient::kDefaultTimeout.count() * 2 / 3;

} // namespace

// Holds the fixture and the two values recorded by the session-expired handler. The slots run one
// after the other on a single instance, so whatever a test changes here lasts until init() sets it
// back.
class TstApiClient : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    // A reference to the fixture's own pointer, so the reset() in networkFailures() really stops
    // the fixture's backend. It must stay declared after api, because members are initialised in
    // the order of declaration.
    std::unique_ptr<FakeBackend>& backend = api.backend;
    testenv::Platform& env = api.env;
    // Runs of the handler since init(): 0 means the session was kept, 1 that it ended once.
    int expiredRuns = 0;
    bool tokenAtExpiry = false; // the handler runs after the session is cleared

    // Looks straight into the credential store, past the client, so it can differ from the token
    // the client is using, as renewalRefusedByTheKeychainGoesOn() shows. Check or be sure of a
    // value before dereferencing the result.
    std::optional<QString> stored(const QString& key) { return env.credentials->peek(key); }

private slots:
    // Qt Test calls this before each test function and again before each data row. If a check
    // fails here, the test itself is not run.
    void init() {
        QVERIFY(api.start());
        backend->setCollection(kEspaces, espaces());
        expiredRuns = 0;
        tokenAtExpiry = false;
        // The handler is static state of ApiClient, shared by every client a test creates; setting
        // it again here ties it to the counters just reset.
        ApiClient::setOnSessionExpired([this] {
            ++expiredRuns;
            tokenAtExpiry = env.credentials->peek("access_token").has_value();
        });
    }

    void emptyAnswerIsNone_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("204") << 204;
        QTest::newRow("200 without body") << 200;
    }
    // Both forms of "nothing" must give undefined, not null or an error: a 204, and a 200 whose
    // body has no bytes. Trying to parse the empty body as JSON would make the call fail.
    void emptyAnswerIsNone() {
        QFETCH(int, status);
        backend->route("POST", "/vide", [status](const FakeRequest&) { return FakeResponse::empty(status); });
        ApiClient client;
        QVERIFY(await(client.post("/vide")).isUndefined());
    }

    // The body is read in the charset the answer names, else UTF-8 for JSON, else Latin-1;
    // the stored copy of a cached read, on the device's real store, holds that text and
    // reads back the same.
    void charset_data() {
        // The first two columns are what the server sends; "text" is the string the caller gets,
        // and "stored" the whole JSON text kept as the copy, quotes and brackets included.
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        const QString cafe = QStringLiteral("café");
        // In UTF-8 é is the two bytes c3 a9, in Latin-1 the single byte e9. A wrong choice of
        // charset shows at once: c3 a9 read as Latin-1 would give "Ã©".
        QTest::newRow("json without charset")
            << QByteArray("application/json") << QByteArray("\"caf\xc3\xa9\"") << cafe << "\"café\"";
        QTest::newRow("named latin-1") << QByteArray("application/json; charset=ISO-8859-1")
                                       << QByteArray("\"caf\xe9\"") << cafe << "\"café\"";
        // The charset's name may come in quotes; they have to be taken off before the name is
        // looked up.
        QTest::newRow("quoted utf-8") << QByteArray("text/plain; charset=\"utf-8\"")
                                      << QByteArray("\"caf\xc3\xa9\"") << cafe << "\"café\"";
        QTest::newRow("other type without charset")
            << QByteArray("text/plain") << QByteArray("\"caf\xe9\"") << cafe << "\"café\"";
        // A name that matches no known charset must not fail the read: the text falls back to
        // Latin-1, where e9 is é.
        QTest::newRow("unknown charset")
            << QByteArray("text/html; charset=x-nope") << QByteArray("\"caf\xe9\"") << cafe << "\"café\"";
        // The mark ef bb bf is dropped before parsing, and the stored copy begins directly with
        // the bracket.
        QTest::newRow("utf-8 after a byte-order mark")
            << QByteArray("application/json; charset=utf-8") << QByteArray("\xef\xbb\xbf[\"caf\xc3\xa9\"]")
            << cafe << "[\"café\"]";
        // The byte c3 announces a second byte, but a quote follows. The broken byte alone becomes
        // U+FFFD and the quote survives; if it were swallowed, the string would not end and the
        // JSON would not parse.
        QTest::newRow("broken utf-8 sequence")
            << QByteArray("application/json; charset=utf-8") << QByteArray("[\"caf\xc3\"]")
            << QStringLiteral("caf\uFFFD") << QStringLiteral("[\"caf\uFFFD\"]");
        // The bytes f0 9f 8e 89 are U+1F389, which a QString holds as two UTF-16 units. The row
        // shows that the pair goes through decoding, SQLite and back without being split.
        QTest::newRow("outside the basic plane")
            << QByteArray("application/json; charset=utf-8")
            << QByteArray("[\"f\xc3\xaate \xf0\x9f\x8e\x89\"]") << QStringLiteral("fête \U0001F389")
            << QStringLiteral("[\"fête \U0001F389\"]");
    }
    void charset() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        // From here the client's copies go to this store, which is why the check below asks
        // platform::preferences() and not env.preferences.
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(dir.filePath("prefs.sqlite")));
        backend->route("GET", "/texte",
                       [=](const FakeRequest&) { return FakeResponse::raw(200, body, contentType); });
        ApiClient client;
        // Some rows send a bare string and others a list of one string; this takes the text out of
        // either.
        const auto read = [](const QJsonValue& value) {
            return value.isArray() ? value.toArray().first().toString() : value.toString();
        };
        QCOMPARE(read(await(client.get("/texte"))), text);
        QCOMPARE(read(await(client.getCached("/texte"))), text);
        QCOMPARE(platform::preferences().getString("apicache_/texte"), std::optional<QString>(stored));
        // With the connection dropped, the last read can only be answered from the text in SQLite,
        // which proves that the copy decodes to the same string.
        backend->dropNext("/texte");
        QCOMPARE(read(await(client.getCached("/texte"))), text);
    }

    // The rows fix an order of preference: error.message, then the top-level message, then a
    // general sentence. Lists are joined with ", " and numbers turned into text.
    void errorMessage_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Both places hold a message here; the nested one wins, so "non" is not shown.
        QTest::newRow("nested") << QByteArray(R"({"error":{"message":"Espace introuvable"},"message":"non"})")
                                << "Espace introuvable";
        QTest::newRow("nested list") << QByteArray(R"({"error":{"message":["nom requis","prix requis"]}})")
                                     << "nom requis, prix requis";
        QTest::newRow("top level") << QByteArray(R"({"message":"Accès refusé"})") << "Accès refusé";
        // The items are converted one by one, so ["a",2] gives "a, 2" although the second is a
        // number.
        QTest::newRow("top level list") << QByteArray(R"({"message":["a",2]})") << "a, 2";
        QTest::newRow("number") << QByteArray(R"({"message":42})") << "42";
        // An "error" that is not an object, or in the next row has no message, does not stop the
        // search: the top-level message is still used.
        QTest::newRow("error not an object") << QByteArray(R"({"error":"x","message":"M"})") << "M";
        QTest::newRow("error without message") << QByteArray(R"({"error":{"code":7},"message":"M"})") << "M";
        QTest::newRow("empty object") << QByteArray("{}") << "Une erreur est survenue";
        QTest::newRow("array") << QByteArray(R"(["message"])") << "Une erreur est survenue";
        // The raw literal keeps its inner quotes, so the body is a valid JSON string, not an
        // object with a key of that name.
        QTest::newRow("text") << QByteArray(R"("message")") << "Une erreur est survenue";
        // An empty body on a failure status is still an ApiException with its status, not a
        // decoding failure.
        QTest::newRow("empty body") << QByteArray() << "Une erreur est survenue";
    }
    void errorMessage() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        backend->route("GET", "/refus",
                       [=](const FakeRequest&) { return FakeResponse::raw(422, body, "application/json"); });
        ApiClient client;
        try {
            await(client.get("/refus"));
            // Reached when the call did not throw; without it such a run would pass with none of
            // the checks below made.
            QFAIL("no exception");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 422);
            QCOMPARE(e.message(), message);
            QCOMPARE(e.toString(), QStringLiteral("ApiException(422): ") + message);
        }
    }

    // Decoding comes before the status: a non-JSON page is a decoding failure, even on a
    // success status, and getCached then answers from its copy.
    void nonJsonAnswer() {
        ApiClient client;
        // The status is 200, so nothing but the body can be the cause of the failure. Plain get
        // has no copy to turn to and raises it.
        backend->nonJsonNext(200, kEspaces);
        QVERIFY_THROWS_EXCEPTION(DecodeException, await(client.get(kEspaces)));

        // The fault above is used up, so this read succeeds and makes the copy that the next one
        // needs.
        QCOMPARE(await(client.getCached(kEspaces)).toArray(), espaces());
        backend->nonJsonNext(500, kEspaces);
        QCOMPARE(await(client.getCached(kEspaces)).toArray(), espaces());
        // Three requests for three calls: getCached asks the server first even when it holds a
        // copy, and turns to the copy after the failure.
        QCOMPARE(backend->count(kEspaces), 3);
    }

    void cacheKey_data() {
        QTest::addColumn<QueryParams>("query");
        QTest::addColumn<QString>("key");
        QTest::newRow("none") << QueryParams() << "apicache_/event/espaces";
        // The pairs are given as mois, annee but the key has annee first. As the order in the key
        // is by name, the same filters written in another order find the same copy.
        QTest::newRow("sorted") << QueryParams{{"mois", "3"}, {"annee", "2025"}}
                                << "apicache_/event/espaces?annee=2025&mois=3";
        // The key is a plain label, not a URL: the & and + inside the value stay as they are.
        QTest::newRow("values unencoded")
            << QueryParams{{"q", "a&b c+é"}, {"b", "2"}} << "apicache_/event/espaces?b=2&q=a&b c+é";
    }
    void cacheKey() {
        QFETCH(QueryParams, query);
        QFETCH(QString, key);
        ApiClient client;
        await(client.getCached(kEspaces, query));
        // Comparing the whole list of keys also shows that one read writes one entry and nothing
        // beside it.
        QCOMPARE(env.preferences->keys(), QStringList{key});
        // On the wire the same values are encoded and reach the server intact.
        QCOMPARE(backend->lastRequest().query, query);
    }

    void getCachedFallsBack_data() {
        QTest::addColumn<int>("status"); // 0: dropped connection
        QTest::addColumn<bool>("fromCopy");
        QTest::newRow("server error") << 500 << true;
        QTest::newRow("not found") << 404 << true;
        QTest::newRow("network failure") << 0 << true;
        // With a 401 the copy is not used: it concerns the session, and hiding it behind old data
        // would keep the caller from learning of it.
        QTest::newRow("401 is raised") << 401 << false;
    }
    void getCachedFallsBack() {
        QFETCH(int, status);
        QFETCH(bool, fromCopy);
        // Needed for the 401 row. With a refresh token the client can renew, replay and then raise
        // the server's own "Erreur simulée"; with none it would end the session and raise the
        // expiry message instead.
        backend->signIn();
        ApiClient client;
        QCOMPARE(await(client.getCached(kEspaces)).toArray(), espaces());
        // The server's list is emptied once the copy is made. From now on a fresh answer would be
        // an empty list, so getting espaces() back proves that it came from the copy.
        backend->setCollection(kEspaces, {});
        // A dropped connection has no HTTP status, hence the 0 in its row and a fault of its own.
        // The 401 has to outlast one request, because the replay after the renewal must meet it
        // too.
        if (status == 0)
            backend->dropNext(kEspaces);
        else
            backend->failNext(status, kEspaces, -1);
        if (fromCopy) {
            QCOMPARE(await(client.getCached(kEspaces)).toArray(), espaces());
        } else {
            try {
                await(client.getCached(kEspaces));
                QFAIL("no exception");
            } catch (const ApiException& e) {
                QCOMPARE(e.statusCode(), 401);
                QCOMPARE(e.message(), QStringLiteral("Erreur simulée"));
            }
        }
        // A fresh answer replaces the copy.
        backend->clearFaults();
        QCOMPARE(await(client.getCached(kEspaces)).toArray(), QJsonArray());
    }

    // With nothing stored, getCached lets the original failure through with its type: first the
    // network's, then the server's. The second half also shows that the first failure left nothing
    // behind that could pass for a copy.
    void failureWithoutCopyIsRaised() {
        ApiClient client;
        backend->dropNext(kEspaces);
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(client.getCached(kEspaces)));
        backend->clearFaults();
        backend->failNext(500, kEspaces);
        QVERIFY_THROWS_EXCEPTION(ApiException, await(client.getCached(kEspaces)));
    }

    void networkFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("timedOut");
        QTest::newRow("dropped") << "drop" << false;
        QTest::newRow("refused") << "refused" << false;
        QTest::newRow("time-out") << "slow" << true;
    }
    void networkFailures() {
        QFETCH(QString, kind);
        QFETCH(bool, timedOut);
        if (kind == "drop") {
            backend->dropNext();
        } else if (kind == "refused") {
            // The address is read while the backend still exists and configured again once it is
            // gone, so the client calls a port that was open a moment ago.
            const QUrl url = backend->baseUrl();
            backend.reset(); // nothing listens on that port any more
            ApiConfig::setBaseUrl(url);
        } else {
            // Ten times the 300 ms deadline of this row, so the answer cannot come in time even if
            // the timer fires late.
            backend->delayNext(3000);
        }
        // Only the slow answer is to meet the short deadline: on a busy machine
        // a dropped connection may take longer than it to be seen.
        const std::chrono::milliseconds deadline =
            timedOut ? std::chrono::milliseconds(300) : std::chrono::milliseconds(testenv::waitTimeout());
        ApiClient client;
        try {
            await(client.post(kEspaces, QJsonObject{{"nom", "Terrasse"}}, deadline));
            QFAIL("no exception");
        } catch (const NetworkException& e) {
            // A caller can tell a time-out from a lost connection in two ways: by this flag and by
            // the word that begins what().
            QCOMPARE(e.timedOut(), timedOut);
            QVERIFY(
                QString::fromUtf8(e.what()).startsWith(timedOut ? "TimeoutException" : "SocketException"));
        }
    }

    // --- Deadline, cancellation, size ------------------------------------------

    // An answer that comes one byte at a time never counts as silence, yet the
    // call fails at its deadline with the network error, long before the whole
    // answer could have come.
    void drippingAnswerFailsAtTheDeadline() {
        constexpr int bytes = 2000;
        constexpr int msPerByte = 50;
        // The lambda can use bytes without capturing it because it is constexpr and read by value.
        backend->route("GET", "/lent", [](const FakeRequest&) {
            return FakeResponse::json(QJsonObject{{"texte", QString(bytes, QLatin1Char('x'))}});
        });
        backend->dripNext(msPerByte, "/lent");
        ApiClient client;
        QElapsedTimer clock;
        clock.start();
        try {
            // Called directly, not through get(), so that the test can give its own deadline of
            // 600 ms.
            await(client._requestWithRetry("/lent", ApiClient::sender("GET"), true,
                                           std::chrono::milliseconds(600)));
            QFAIL("no exception");
        } catch (const NetworkException& e) {
            QVERIFY(e.timedOut());
            // Said without the name of the failure's kind.
            QCOMPARE(::errorMessage(std::current_exception()),
                     QStringLiteral("le serveur n'a pas répondu à temps"));
        }
        // The lower bound leaves 50 ms for a timer that fires a little early. The upper one is
        // 2000 × 50 / 2 = 50,000 ms, half the time the text alone would take to arrive.
        QVERIFY2(clock.elapsed() >= 550 && clock.elapsed() < bytes * msPerByte / 2,
                 qPrintable(QString::number(clock.elapsed())));
    }

    // The replay after a renewal is a request of its own: a slow first answer
    // leaves it its whole deadline, and only its own slowness times it out.
    void replayHasItsOwnDeadline_data() {
        QTest::addColumn<int>("replayDelay");
        QTest::addColumn<bool>("answered");
        // Together the delays are 1800 + 300 + 1800 = 3900 ms, more than the 3000 ms deadline, yet
        // no single request exceeds it. A deadline shared by the whole call would fail this row.
        QTest::newRow("slow first answer") << 1800 << true;
        // 5000 ms is over the deadline of 3000, so here the replay itself times out.
        QTest::newRow("replay slower than its deadline") << 5000 << false;
    }
    void replayHasItsOwnDeadline() {
        QFETCH(int, replayDelay);
        QFETCH(bool, answered);
        backend->setRequireAuth(true);
        backend->signIn();
        // The client's stored token stays in place but the server now refuses it, which forces the
        // 401, renewal and replay.
        backend->expireAccessTokens();
        // Delays for the same path are used up in order: this one goes to the first request, the
        // one two lines below to its replay.
        backend->delayNext(1800, kEspaces);
        backend->delayNext(300, "/auth/refresh");
        backend->delayNext(replayDelay, kEspaces);
        ApiClient client;
        auto call = client._requestWithRetry(kEspaces, ApiClient::sender("GET"), true,
                                             std::chrono::milliseconds(3000));
        if (answered)
            QCOMPARE(await(std::move(call)).toArray(), espaces());
        else
            QVERIFY_THROWS_EXCEPTION(NetworkException, await(std::move(call)));
        // Two in both rows: a replay that times out is not sent a third time.
        QCOMPARE(backend->issuedCount(kEspaces), 2);
        QCOMPARE(backend->issuedCount("/auth/refresh"), 1);
    }

    // A read whose provider is dropped ends at once: its connection closes.
    void disposedReadIsAborted() {
        // The provider container is global, so a value left by an earlier test could answer in
        // place of a new request.
        ProviderContainer::resetGlobal();
        backend->route("GET", "/lent/:n",
                       [](const FakeRequest&) { return FakeResponse::json(QJsonArray()); });
        backend->delayNext(60000, "/lent");
        // A bare QObject plays the page: the listener is tied to it and ends when it is destroyed.
        auto screen = std::make_unique<QObject>();
        providers().listen(slowReadProvider(1), screen.get(), [](const AsyncValue<QJsonValue>&) {});
        // The request must have reached the server before the page goes; otherwise there would be
        // no open connection whose closing could be seen.
        QVERIFY(backend->waitForRequests(1));
        // Compared as a difference, since connections may have closed before this point.
        const int closedBefore = backend->closedConnections();
        QElapsedTimer clock;
        clock.start();
        screen.reset(); // the page goes
        // The closing is noticed while events are processed, so the check is repeated for a while
        // instead of made once.
        QTRY_COMPARE(backend->closedConnections(), closedBefore + 1);
        QVERIFY2(clock.elapsed() < kBeforeTheDeadline, qPrintable(QString::number(clock.elapsed())));
        // The provider drops its value along with its last listener, so the container must no
        // longer know it.
        QVERIFY(!providers().exists(slowReadProvider(1)));
    }

    // Six stuck reads hold every connection to the host; once their pages are
    // gone, a new read goes through at once.
    void readAfterSixStuckReadsGoesThrough() {
        ProviderContainer::resetGlobal();
        backend->route("GET", "/lent/:n",
                       [](const FakeRequest&) { return FakeResponse::json(QJsonArray()); });
        // The third argument holds back six requests, one for each read below. Six is the number
        // of parallel connections that QNetworkAccessManager opens to one host over HTTP/1.1.
        backend->delayNext(60000, "/lent", 6);
        auto screens = std::make_unique<QObject>();
        for (int n = 1; n <= 6; ++n)
            providers().listen(slowReadProvider(n), screens.get(), [](const AsyncValue<QJsonValue>&) {});
        // All six must be under way first; with fewer, a connection would be free and the last
        // read would prove nothing.
        QVERIFY(backend->waitForRequests(6));
        screens.reset();
        QElapsedTimer clock;
        clock.start();
        // The path has no delay of its own, so a slow answer here means that the read was waiting
        // for a connection.
        QCOMPARE(await(apiClient().get(kEspaces)).toArray(), espaces());
        QVERIFY2(clock.elapsed() < kBeforeTheDeadline, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(backend->closedConnections() >= 6);
    }

    // An answer larger than the limit is refused, also when its size is not
    // announced; the limit is far above any real list.
    void oversizedAnswerIsRefused_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("drip");
        QTest::addColumn<bool>("refused");
        // The limit itself is allowed: 2000 bytes pass and 2001 are refused.
        QTest::newRow("at the limit") << 2000 << false << false;
        QTest::newRow("above, announced") << 2001 << false << true;
        // Sent a byte at a time, so the excess is found by counting what has arrived; the refusal
        // has to come while the answer is being read.
        QTest::newRow("above, arriving slowly") << 2400 << true << true;
    }
    void oversizedAnswerIsRefused() {
        QFETCH(int, bytes);
        QFETCH(bool, drip);
        QFETCH(bool, refused);
        // Checked before the limit is lowered: it shows the default in force, and that an earlier
        // row put it back.
        QCOMPARE(ApiClient::maxAnswerBytes(), qint64(64) * 1024 * 1024);
        ApiClient::setMaxAnswerBytes(2000);
        // The limit is static and a failed check leaves the function early, so a guard restores it
        // on every way out; otherwise later tests would run with 2000 bytes.
        auto restore = qScopeGuard([] { ApiClient::setMaxAnswerBytes(ApiClient::kDefaultMaxAnswerBytes); });
        const QString text(bytes - 2, QLatin1Char('a')); // with its quotes, `bytes` long
        backend->route("GET", "/gros", [text](const FakeRequest&) { return FakeResponse::json(text); });
        if (drip)
            backend->dripNext(1, "/gros");
        ApiClient client;
        try {
            QCOMPARE(await(client.get("/gros")).toString(), text);
            // The body came through whole, which is right for the first row alone; a row that
            // expects a refusal fails here.
            QVERIFY(!refused);
        } catch (const AnswerTooLargeException& e) {
            QVERIFY(refused);
            QCOMPARE(
                QString::fromUtf8(e.what()),
                QStringLiteral(
                    "Réponse du serveur trop volumineuse (plus de 2000 octets) : elle n'a pas été lue."));
        }
        // The unit follows the size: the small limit above is told in octets, the default one in
        // Mo.
        QCOMPARE(
            QString::fromUtf8(AnswerTooLargeException(ApiClient::kDefaultMaxAnswerBytes).what()),
            QStringLiteral("Réponse du serveur trop volumineuse (plus de 64 Mo) : elle n'a pas été lue."));
    }

    // --- Cached copies --------------------------------------------------------

    // An answer of another shape than its reader expects never replaces the
    // good copy: the read answers from the copy, now and offline later.
    void wrongShapeKeepsTheCopy_data() {
        QTest::addColumn<QByteArray>("body");
        // Each row is an answer that a plain getCached would accept, so the reader's check is what
        // turns it into a failure: no list, a list whose items are not objects, and no value at
        // all.
        QTest::newRow("object instead of a list") << QByteArray(R"({"statut":"maintenance"})");
        QTest::newRow("list of texts") << QByteArray(R"(["Salle Akwaba","Jardin"])");
        QTest::newRow("empty answer") << QByteArray();
    }
    void wrongShapeKeepsTheCopy() {
        QFETCH(QByteArray, body);
        ApiClient client;
        // The first read fills the copy. The check is passed with each call, so a call without it
        // would let the wrong shape in.
        QCOMPARE(await(client.getCached(kEspaces, {}, listOfRecords)).toArray(), espaces());
        const QString key = "apicache_/event/espaces";
        const std::optional<QString> copy = env.preferences->getString(key);

        backend->answerNext(body.isEmpty() ? FakeResponse::empty(200)
                                           : FakeResponse::raw(200, body, "application/json"),
                            kEspaces);
        // The server did answer, and with a success status, yet the result is the earlier list: a
        // failed check is handled like a failed request.
        QCOMPARE(await(client.getCached(kEspaces, {}, listOfRecords)).toArray(), espaces());
        QCOMPARE(env.preferences->getString(key), copy);
        backend->dropNext(kEspaces);
        QCOMPARE(await(client.getCached(kEspaces, {}, listOfRecords)).toArray(), espaces());

        // Without a copy, the shape's failure is the caller's.
        env.preferences->remove(key);
        // An object where a list is due. The FormatError thrown by listOfRecords reaches the
        // caller unchanged, as there is no longer a copy to hide it.
        backend->answerNext(FakeResponse::raw(200, R"({"a":1})", "application/json"), kEspaces);
        QVERIFY_THROWS_EXCEPTION(FormatError, await(client.getCached(kEspaces, {}, listOfRecords)));
        // The check runs before the write, so a refused answer leaves no entry.
        QVERIFY(!env.preferences->contains(key));
    }

    // An empty answer to a cached read replaces the copy on the device's real
    // store: a later failed read gives that empty answer, not the stale list.
    void emptyAnswerReplacesTheCopy_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("204") << 204;
        QTest::newRow("200 without body") << 200;
    }
    // The counterpart of the "empty answer" row above: with no reader's check passed, emptiness is
    // a valid answer and is stored like one.
    void emptyAnswerReplacesTheCopy() {
        QFETCH(int, status);
        QTemporaryDir dir;
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(dir.filePath("prefs.sqlite")));
        const QString key = "apicache_/event/espaces";
        ApiClient client;
        QCOMPARE(await(client.getCached(kEspaces)).toArray(), espaces());
        backend->answerNext(FakeResponse::empty(status), kEspaces);
        QVERIFY(await(client.getCached(kEspaces)).isUndefined());
        QCOMPARE(platform::preferences().getString(key), std::optional<QString>(QStringLiteral("")));
        backend->dropNext(kEspaces);
        // The connection was dropped, so this undefined comes from the device's store; had the old
        // list been kept, an array would come back.
        QVERIFY(await(client.getCached(kEspaces)).isUndefined());
    }

    // The same read is made before and after signing in. The two JSON headers are sent even on a
    // GET without a body, while the bearer token appears once there is one to send.
    void headers() {
        ApiClient client;
        await(client.get(kEspaces));
        FakeRequest request = backend->lastRequest();
        QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));

        backend->signIn();
        await(client.get(kEspaces));
        QCOMPARE(backend->lastRequest().header("Authorization"),
                 QByteArray("Bearer ") + stored("access_token")->toUtf8());
    }

    // The bare exchange (the marketplace's sign-in uses it): no bearer token, no
    // renewal on a 401, any status and body handed back as received.
    void exchangeCarriesNoTokenAndKeepsTheAnswer() {
        // Signed in on purpose: a token is at hand, so its absence from the request shows that
        // exchange() leaves it out.
        backend->signIn();
        // The route lies outside the API's prefix, which is why the address is built from origin()
        // and passed whole.
        backend->routeAbsolute("POST", "/ailleurs", [](const FakeRequest&) {
            return FakeResponse::raw(401, "<html>non</html>", "text/html; charset=utf-8");
        });
        QUrl url = backend->origin();
        url.setPath("/ailleurs");
        ApiClient client;
        const ApiClient::Answer answer =
            await(client.exchange(url, ApiClient::sender("POST", QJsonObject{{"login", "a"}}), 5s));
        QCOMPARE(answer.status, 401);
        QCOMPARE(answer.body, QByteArray("<html>non</html>"));
        QVERIFY(!backend->lastRequest().hasHeader("Authorization"));
        QCOMPARE(backend->lastRequest().jsonObject(), (QJsonObject{{"login", "a"}}));
        QCOMPARE(backend->issuedCount("/auth/refresh"), 0);
        // The body is HTML with status 401, and the decoding failure wins over the status, the
        // order nonJsonAnswer() relies on.
        QVERIFY_THROWS_EXCEPTION(DecodeException, ApiClient::_decode(answer));
    }

    void methodsAndBodies() {
        backend->route("POST", "/auth/logout", [](const FakeRequest&) { return FakeResponse::empty(); });
        ApiClient client;
        const QJsonObject created = await(client.post(kEspaces, QJsonObject{{"nom", "Terrasse"}})).toObject();
        // The backend chooses the id; the calls that follow address the new record with it.
        const QString id = created.value("id").toString();
        QCOMPARE(backend->lastRequest().jsonObject(), (QJsonObject{{"nom", "Terrasse"}}));
        await(client.patch(kEspaces + "/" + pathSegment(id), QJsonObject{{"capacite", 80}}));
        await(client.put(kEspaces + "/" + pathSegment(id), QJsonObject{}));
        // An empty object is still a body and travels as "{}", unlike the logout below, which is
        // given none and sends no bytes.
        QCOMPARE(backend->lastRequest().body, QByteArray("{}"));
        QVERIFY(await(client.del(kEspaces + "/" + pathSegment(id))).isUndefined());
        await(client.post("/auth/logout"));

        QStringList seen;
        for (const FakeRequest& r : backend->requests())
            seen << QString::fromLatin1(r.method) + ' ' + r.apiPath;
        QCOMPARE(seen,
                 (QStringList{"POST /event/espaces", "PATCH /event/espaces/" + id, "PUT /event/espaces/" + id,
                              "DELETE /event/espaces/" + id, "POST /auth/logout"}));
        QVERIFY(backend->lastRequest().body.isEmpty());
        // The record created above was deleted again, so the collection is back to its first two
        // rows.
        QCOMPARE(backend->collection(kEspaces), espaces());
    }

    // An outside id stays one path segment.
    void pathSegments() {
        // The id contains each character that would cut or alter a path: a slash, a space, the
        // marks of a query and a fragment, and the percent sign.
        backend->add(kEspaces, QJsonObject{{"id", "a/b ?#%"}, {"nom", "Bizarre"}});
        ApiClient client;
        QCOMPARE(
            await(client.get(kEspaces + "/" + pathSegment("a/b ?#%"))).toObject().value("nom").toString(),
            QStringLiteral("Bizarre"));
        // Encoded one by one: / is %2F, space %20, ? %3F, # %23 and % %25. With a bare slash the
        // server would see two segments, "a" and the rest.
        QCOMPARE(backend->lastRequest().rawPath, QStringLiteral("/api/v1/event/espaces/a%2Fb%20%3F%23%25"));
        // Encoding cannot help these three: an empty segment would address the list itself, and
        // dot segments are resolved away in a URL. They are refused before a request is made.
        for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral("..")})
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pathSegment(bad));
    }

    // --- Renewal --------------------------------------------------------------

    void authPostsAreNeverRenewed() {
        // A refresh token is present, so a renewal would be possible; the 401 here means a wrong
        // password, and the server's message must reach the login form as it is.
        backend->signIn();
        ApiClient client;
        try {
            await(client.post("/auth/app-login", QJsonObject{{"login", "x"}, {"password", "y"}}));
            QFAIL("no exception");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 401);
            QCOMPARE(e.message(), QStringLiteral("Identifiants incorrects"));
        }
        QCOMPARE(backend->issuedCount("/auth/refresh"), 0);
    }

    void renewalThenReplay_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("get") << QByteArray("GET");
        QTest::newRow("post") << QByteArray("POST");
    }
    void renewalThenReplay() {
        QFETCH(QByteArray, method);
        backend->setRequireAuth(true);
        // Keeps the first pair, to be compared with what is sent and stored after the renewal.
        const auto old = backend->signIn();
        backend->expireAccessTokens();
        ApiClient client;
        if (method == "GET")
            QCOMPARE(await(client.get(kEspaces)).toArray(), espaces());
        else
            QCOMPARE(await(client.post(kEspaces, QJsonObject{{"nom", "Terrasse"}})).toObject().value("nom"),
                     "Terrasse");

        QCOMPARE(backend->count("/auth/refresh"), 1);
        const FakeRequest refresh = backend->requestsTo("/auth/refresh").first();
        // The renewal identifies itself by the refresh token in its body; it carries no bearer
        // header, as the access token is the very thing that was refused.
        QCOMPARE(refresh.jsonObject(), (QJsonObject{{"refreshToken", old.refresh}}));
        QVERIFY(!refresh.hasHeader("Authorization"));
        const QList<FakeRequest> calls = backend->requestsTo(kEspaces, method);
        QCOMPARE(calls.size(), 2);
        // The first request went out with the old token, the replay with the one now stored.
        QCOMPARE(calls[0].bearer(), old.access);
        QCOMPARE(calls[1].bearer(), *stored("access_token"));
        QVERIFY(*stored("access_token") != old.access);
        // Both tokens change. Storing the new access token alone would leave a spent refresh token
        // for the next renewal.
        QVERIFY(*stored("refresh_token") != old.refresh);
    }

    // The keychain refusing the renewed pair (locked meanwhile) keeps the session: the new pair is
    // held in memory, used by the replay and the next calls, and never reaches the keychain.
    void renewalRefusedByTheKeychainGoesOn() {
        backend->setRequireAuth(true);
        const auto old = backend->signIn();
        backend->expireAccessTokens();
        // Set after the sign-in, so the first pair is in the keychain and just the renewed one is
        // refused.
        env.credentials->failWrites = true;
        ApiClient client;
        QCOMPARE(await(client.get(kEspaces)).toArray(), espaces());
        QCOMPARE(backend->count("/auth/refresh"), 1);
        const QList<FakeRequest> calls = backend->requestsTo(kEspaces, "GET");
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls[1].bearer() != old.access);
        QVERIFY(backend->acceptsToken(calls[1].bearer()));
        // The keychain still holds the old pair, which the server no longer takes; from here on
        // the client works from memory.
        QCOMPARE(stored("access_token"), std::optional<QString>(old.access));
        QCOMPARE(stored("refresh_token"), std::optional<QString>(old.refresh));

        // If this call read its token from the keychain, it would send the expired one, meet
        // another 401 and add a second renewal to the count below.
        QCOMPARE(await(client.get(kEspaces)).toArray(), espaces());
        QCOMPARE(backend->count("/auth/refresh"), 1);
        QCOMPARE(backend->requestsTo(kEspaces, "GET").last().bearer(), calls[1].bearer());
        QCOMPARE(expiredRuns, 0);
    }

    void replayRefusedAgainIsRaised() {
        backend->signIn();
        // Two answers, one for the first request and one for the replay, so the token is good and
        // the refusal concerns the space itself.
        backend->answerNext(FakeResponse::json(QJsonObject{{"message", "Accès interdit à cet espace"}}, 401),
                            kEspaces, 2);
        ApiClient client;
        try {
            await(client.get(kEspaces));
            QFAIL("no exception");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 401);
            QCOMPARE(e.message(), QStringLiteral("Accès interdit à cet espace"));
        }
        // One renewal and two reads: a 401 on the replay is final, which keeps the client from
        // renewing and replaying without end.
        QCOMPARE(backend->issuedCount("/auth/refresh"), 1);
        QCOMPARE(backend->issuedCount(kEspaces), 2);
        // The renewal itself succeeded, so the user stays signed in although the space is refused.
        QCOMPARE(expiredRuns, 0);
    }

    void renewalOutcomes_data() {
        QTest::addColumn<QString>("refresh"); // how the renewal goes
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ended");
        const QString unstable = "Connexion instable. Réessayez dans un instant.";
        const QString expired = "Session expirée. Veuillez vous reconnecter.";
        // In the first four rows the renewal's outcome is unclear, so the caller gets a 503 that
        // invites a retry and both tokens are kept.
        QTest::newRow("500") << "500" << 503 << unstable << false;
        QTest::newRow("dropped") << "drop" << 503 << unstable << false;
        QTest::newRow("not JSON") << "html" << 503 << unstable << false;
        // The answer does hold an accessToken but no refreshToken. Half a pair counts as a failed
        // renewal, and the "a" must not be stored.
        QTest::newRow("no token in answer") << "partial" << 503 << unstable << false;
        // A clear refusal of the renewal, 403 or 401, ends the session, as does having no refresh
        // token to send.
        QTest::newRow("403") << "403" << 401 << expired << true;
        QTest::newRow("401") << "401" << 401 << expired << true;
        QTest::newRow("no refresh token") << "none" << 401 << expired << true;
    }
    void renewalOutcomes() {
        QFETCH(QString, refresh);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, ended);
        backend->setRequireAuth(true);
        const auto tokens = backend->signIn();
        backend->expireAccessTokens();
        const QString path = "/auth/refresh";
        if (refresh == "drop")
            backend->dropNext(path);
        else if (refresh == "html")
            backend->nonJsonNext(200, path);
        else if (refresh == "partial")
            backend->answerNext(FakeResponse::json(QJsonObject{{"accessToken", "a"}}), path);
        else if (refresh == "none")
            await(platform::credentials().remove("refresh_token"));
        else
            backend->failNext(refresh.toInt(), path);
        // One setting and one cached copy, so the count at the end shows whether ending the
        // session touched the preferences.
        env.preferences->setBool("app_theme_dark", true);
        env.preferences->setString("apicache_/event/espaces", "[]");

        ApiClient client;
        try {
            await(client.get(kEspaces));
            QFAIL("no exception");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), status);
            QCOMPARE(e.message(), message);
        }
        // Without a refresh token the session ends on the spot, with no request to the server.
        QCOMPARE(backend->issuedCount("/auth/refresh"), refresh == "none" ? 0 : 1);
        // The read is not replayed after a failed renewal.
        QCOMPARE(backend->issuedCount(kEspaces), 1);
        QCOMPARE(expiredRuns, ended ? 1 : 0);
        // Also holds when the handler did not run, as init() sets it to false; where it ran, it
        // found the access token already gone.
        QVERIFY(!tokenAtExpiry);
        QCOMPARE(stored("access_token").has_value(), !ended);
        if (!ended) {
            QCOMPARE(*stored("access_token"), tokens.access);
            QCOMPARE(*stored("refresh_token"), tokens.refresh);
        }
        // An ended session removes one of the two entries written above; a kept one leaves both.
        // The plain get adds none.
        QCOMPARE(env.preferences->keys().size(), ended ? 1 : 2);
    }

    // Reads that all meet an expired token share one renewal and all succeed.
    // Clients of their own (services) share the renewal too: the backend spends a
    // refresh token on use, so a second renewal with it would end the session.
    void parallel401sShareOneRenewal_data() {
        QTest::addColumn<int>("refreshDelay");
        QTest::addColumn<bool>("twoClients");
        // 300 ms give the other reads time to meet their own 401 while the renewal is still under
        // way, so they have to join it.
        QTest::newRow("slow renewal") << 300 << false;
        // Here a 401 may come in after the renewal has finished; that read must use the new token,
        // not start another renewal.
        QTest::newRow("quick renewal") << 0 << false;
        QTest::newRow("slow renewal, two clients") << 300 << true;
    }
    void parallel401sShareOneRenewal() {
        QFETCH(int, refreshDelay);
        QFETCH(bool, twoClients);
        backend->setRequireAuth(true);
        backend->signIn();
        backend->expireAccessTokens();
        if (refreshDelay)
            backend->delayNext(refreshDelay, "/auth/refresh");
        ApiClient client;
        ApiClient other;
        // A QCoro task starts when it is created, so all three reads are in flight before the
        // first co_await. Awaiting each one as it is created would run them in turn and test
        // nothing shared.
        auto both = [](ApiClient& c, ApiClient& o) -> QCoro::Task<int> {
            auto a = c.get(kEspaces);
            auto b = o.get(kEspaces + "/2");
            auto c3 = c.getCached(kEspaces, {{"nom", "Jardin"}});
            const QJsonValue first = co_await a;
            const QJsonValue second = co_await b;
            const QJsonValue third = co_await c3;
            co_return int(first.toArray().size() + (second.toObject().value("nom") == "Jardin") +
                          third.toArray().size());
        };
        // 2 rows in the list, 1 for the name found at id 2, and 1 row left by the filter: 2 + 1 +
        // 1 = 4. A wrong answer from one read changes the sum.
        QCOMPARE(await(both(client, twoClients ? other : client)), 4);
        QCOMPARE(backend->count("/auth/refresh"), 1);
        QCOMPARE(expiredRuns, 0);
    }

    // A refused renewal ends the session once, however many calls waited for it.
    void parallel401sWithRefusedRenewal() {
        backend->setRequireAuth(true);
        backend->signIn();
        backend->expireAccessTokens();
        backend->revokeRefreshTokens();
        // The delay keeps the renewal open until the second read has had time to meet its 401 and
        // wait too.
        backend->delayNext(200, "/auth/refresh");
        ApiClient client;
        auto both = [](ApiClient& c) -> QCoro::Task<QStringList> {
            QStringList messages;
            auto a = c.get(kEspaces);
            auto b = c.get(kEspaces + "/1");
            // The catch is inside the loop, so the failure of the first task does not keep the
            // second from being awaited and recorded.
            for (auto* task : {&a, &b}) {
                try {
                    co_await *task;
                } catch (const ApiException& e) {
                    messages << e.toString();
                }
            }
            co_return messages;
        };
        const QString expired = "ApiException(401): Session expirée. Veuillez vous reconnecter.";
        // Both callers are told of the expiry, though one request was refused on behalf of the
        // two.
        QCOMPARE(await(both(client)), (QStringList{expired, expired}));
        QCOMPARE(backend->count("/auth/refresh"), 1);
        QCOMPARE(expiredRuns, 1);
    }
};

// Supplies main() with a QCoreApplication, enough for networking and timers without a display. The
// class is declared in a .cpp file, so its generated meta-object code has to be included below.
QTEST_GUILESS_MAIN(TstApiClient)
#include "tst_api_client.moc"
