#pragma once

#include "support/fake_http.h"
#include "support/issued_requests.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

// A fake of the maker's backend, the marketplace's sign-in endpoint and the
// image host, on 127.0.0.1. Paths given to it are below "/api/v1" unless a
// method says otherwise.
//
//   FakeBackend backend;                 // listens on a free port
//   backend.configureApp();              // ApiConfig now points at it
//   backend.setCollection("/event/espaces", QJsonArray{QJsonObject{{"id", "1"}, {"nom", "Salle A"}}});
//   backend.setRequireAuth(true);
//   backend.signIn();                    // stores a valid token pair in TokenStorage
//   backend.failNext(500, {}, "/event/espaces");
//   ... run the code under test ...
//   QCOMPARE(backend.count("/event/espaces", "GET"), 1);
//   QCOMPARE(backend.issuedCount("/event/espaces", "POST"), 0); // nothing sent, not even on its way
//
// Generic REST, for each collection set with setCollection (P its path):
//   GET P (fields filtered by the query), POST P (201, assigns "id" when absent;
//   409 when an item holds the "id" it carries),
//   GET/PUT/PATCH/DELETE P/<id> (PUT replaces, PATCH merges, DELETE answers 204).
// Query keys that are no item's field ("page", "limit") do not filter.
// A request with an "Idempotency-Key" header is applied once: once it has
// succeeded (2xx), a later request with the same key gets that answer again and
// changes nothing. A key is the caller's (the subject of its token) and stands
// for that write: the same key with another method or path is refused (422),
// with another body it gets the first answer (a full value sent again with a
// value read again), and another caller's same key is its own. The token is checked first,
// and a refused or failed request keeps nothing, so the same key may be sent again.
// Built-in routes (each may be replaced with route()):
//   POST /auth/refresh {"refreshToken"}           -> a new pair (the old refresh token is spent) or 401
//   POST /auth/app-login {"login","password"}     -> {"accessToken","refreshToken","user"} or 401
//   POST /auth/app-token-exchange {"token",...}   -> as app-login for a marketplace app token, or 401
//   POST /wp-json/tavik-resi/v1/auth/app-token    -> 200 {"token"} for a marketplace account,
//        401 for a wrong password, 400 without login or password, 404 for an unknown login
//   POST /v1_1/<account>/image/upload (multipart "file", "upload_preset") -> {"secure_url"}
//   GET /images/<name>                            -> the uploaded bytes
class FakeBackend : public QObject {
    Q_OBJECT
public:
    explicit FakeBackend(quint16 port = 0, QObject* parent = nullptr);
    ~FakeBackend() override;

    bool isListening() const;
    quint16 port() const;
    QUrl origin() const;  // http://127.0.0.1:<port>
    QUrl baseUrl() const; // origin + "/api/v1"
    // Points ApiConfig's backend, marketplace and image host at this fake.
    void configureApp() const;

    // --- Data -----------------------------------------------------------------
    void setCollection(const QString& path, const QJsonArray& items);
    QJsonArray collection(const QString& path) const;
    // The path of every collection, in order.
    QStringList collectionPaths() const;
    // The item whose "id" reads as `id`; an empty object when none.
    QJsonObject item(const QString& path, const QString& id) const;
    // Adds to a collection (created when missing), assigning an "id" when absent.
    QJsonObject add(const QString& path, QJsonObject item);

    // --- Routes ---------------------------------------------------------------
    // A pattern is a path whose "/:name" segments match any one segment (given in
    // FakeRequest::params) and whose final "/*" matches the rest. Later routes win
    // over earlier ones and over the built-in routes and collections.
    using Handler = std::function<FakeResponse(const FakeRequest&)>;
    void route(const QByteArray& method, const QString& pattern, Handler handler);
    void routeAbsolute(const QByteArray& method, const QString& pattern, Handler handler);

    // --- Accounts and tokens --------------------------------------------------
    struct Account {
        QString login;
        QString password;
        bool marketplace = false; // a Tavikplace account (app-token), else an application account (app-login)
        QJsonObject user;         // answered as "user"
    };
    struct Tokens {
        QString access;
        QString refresh;
    };
    void addAccount(const Account& account);
    // With a subject, the access token is shaped as a JWT whose payload carries
    // it as "sub" (accounts get their user's "id").
    Tokens issueTokens(const QString& subject = {});
    // Issues a pair and stores it with TokenStorage::save.
    Tokens signIn();
    QList<Account>& accounts() { return m_accounts; }
    // Whether `access` is an access token the backend accepts now.
    bool acceptsToken(const QString& access) const { return m_access.contains(access); }
    // The subject a token was issued for; empty when none.
    QString subjectOf(const QString& access) const { return m_subjects.value(access); }
    // This access token is refused from now on (a sign-out).
    void revokeAccess(const QString& access) { m_access.remove(access); }
    // Every access token issued so far is refused from now on (refresh tokens stay valid).
    void expireAccessTokens();
    void revokeRefreshTokens();
    // When set, a route below "/api/v1" other than "/auth/..." answers 401 without a
    // valid bearer token. Off by default.
    void setRequireAuth(bool required);
    // Who administers the platform (FakeAccounts says it): a request below "/api/v1" to a path with an
    // "admin" segment from anyone else is refused with 403 before it is carried out. Unset: no check.
    void setAdministrators(std::function<bool(const FakeRequest&)> isAdministrator) {
        m_isAdministrator = std::move(isAdministrator);
    }
    // A route below "/api/v1" that answers without a bearer token even when
    // authentication is required (a pattern as for route()).
    void allowAnonymous(const QByteArray& method, const QString& pattern);

    // --- Injected failures ----------------------------------------------------
    // A fault applies to the next `count` requests (-1: all until cleared) whose full
    // path contains `pathContains` (empty: any) and whose method is `method` (empty: any).
    struct Fault {
        // Drop: the connection breaks off before the request is carried out;
        // LoseAnswer: it is carried out (and its key kept), then the connection breaks off;
        // CloseUnanswered: carried out, then the connection is closed before any byte of
        // the answer, which makes Qt's network layer send the request again by itself;
        // LandThenFail: carried out (and its key kept with its normal answer, which the
        // same key gets again), then answered `response` (a backend failing after it wrote);
        // Hold: carried out, its answer kept back until releaseHeld() (a read whose
        // answer comes after what the test does next); HoldThenLose: so, then the
        // connection breaks off instead of the answer.
        enum class Kind {
            Respond,
            Drop,
            Delay,
            Drip,
            LoseAnswer,
            CloseUnanswered,
            LandThenFail,
            Hold,
            HoldThenLose
        };
        Kind kind = Kind::Respond;
        FakeResponse response; // Respond, LandThenFail: the answer given instead of the normal one
        int delayMs = 0;       // waited before answering (Delay: then the normal answer)
        QString pathContains;
        QByteArray method;
        int count = 1;
        int dripMs = 0; // Drip: the normal answer's body goes out one byte every dripMs
    };
    void inject(const Fault& fault);
    // Answers `status` with the backend's error shape and the message "Erreur simulée".
    void failNext(int status, const QString& pathContains = {}, int count = 1);
    void answerNext(const FakeResponse& response, const QString& pathContains = {}, int count = 1);
    void nonJsonNext(int status = 502, const QString& pathContains = {}, int count = 1);
    void dropNext(const QString& pathContains = {}, int count = 1);
    // Carries the next matching request out, then cuts the connection before answering.
    void loseAnswerNext(const QString& pathContains = {}, int count = 1);
    // Carries the next matching request out, then closes the connection without a byte.
    void closeUnansweredNext(const QString& pathContains = {}, int count = 1);
    // Carries the next matching request out, then answers `status` with the error shape.
    void landThenFailNext(int status, const QString& pathContains = {}, int count = 1);
    void delayNext(int ms, const QString& pathContains = {}, int count = 1);
    void dripNext(int msPerByte, const QString& pathContains = {}, int count = 1);
    // Once the next write (not a GET) to `writePath` has arrived, the next read of
    // `readPath` answers `status` with the error shape: a read-back after it that fails
    // (a read before it, the screen's own, is answered).
    void failReadAfterWrite(const QString& writePath, const QString& readPath, int status = 500);
    // Carries the next matching request out and keeps its answer back until releaseHeld().
    void holdNext(const QString& pathContains, const QByteArray& method = {}, int count = 1);
    void releaseHeld();
    // Answers kept back and not released yet.
    int heldCount() const;
    void clearFaults();
    // The client is gone (its program stopped): from now on every request breaks
    // off before it is carried out, ahead of any fault still waiting.
    void setCutOff(bool cutOff) { m_cutOff = cutOff; }

    // --- Records --------------------------------------------------------------
    // What this server has read, request by request: a request is here once its
    // bytes have arrived, turns of the event loop after the application issued it.
    const QList<FakeRequest>& requests() const { return m_requests; }
    QList<FakeRequest> requestsTo(const QString& pathContains, const QByteArray& method = {}) const;
    int count(const QString& pathContains, const QByteArray& method = {}) const;
    // The requests read that ask for a change (any method but GET).
    int writeCount() const {
        return int(std::count_if(m_requests.begin(), m_requests.end(),
                                 [](const FakeRequest& r) { return r.method != "GET"; }));
    }
    const FakeRequest& lastRequest() const;
    // Clears both records: what was read and what was issued.
    void clearRequests();
    // Every request the process has issued while this backend lives (to any host),
    // recorded as the application creates it: what a check that nothing was sent,
    // or nothing sent again, counts (IssuedRequests).
    const IssuedRequests& issued() const { return m_issued; }
    int issuedCount(const QString& pathContains, const QByteArray& method = {}) const {
        return m_issued.count(pathContains, method);
    }
    // Runs the event loop until `n` requests are recorded; false on time-out.
    bool waitForRequests(int n) const;
    // Client connections that have ended so far, whichever side closed them.
    int closedConnections() const;
    QByteArray uploadedImage(const QString& name) const { return m_images.value(name); }

signals:
    void requestReceived(const FakeRequest& request);

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    FakeHttpServer::Action handle(FakeRequest& request);
    // The 401 a request without a valid token gets when authentication is required.
    std::optional<FakeResponse> refusal(const FakeRequest& request) const;
    std::optional<FakeResponse> authenticationRefusal(const FakeRequest& request) const;
    FakeResponse dispatch(FakeRequest& request);
    FakeResponse collections(const FakeRequest& request);
    FakeResponse tokensFor(const Account& account);
    const Account* findAccount(const QString& login) const;
    void installBuiltIns();
    QJsonObject withId(QJsonObject item, const QJsonArray& items);

    IssuedRequests m_issued;
    FakeHttpServer* m_server;
    bool m_listening = false;
    bool m_requireAuth = false;
    std::function<bool(const FakeRequest&)> m_isAdministrator;
    bool m_cutOff = false;
    std::map<QString, QJsonArray> m_collections;
    QList<Route> m_routes;
    QList<Route> m_anonymous;
    QList<Account> m_accounts;
    QSet<QString> m_access;
    QMap<QString, QString> m_subjects; // access or refresh token -> subject
    QSet<QString> m_refresh;
    QSet<QString> m_appTokens;
    QMap<QString, QByteArray> m_images;
    QList<Fault> m_faults;
    QList<FakeRequest> m_requests;
    // A write carried out under a key: what was asked, and the answer given.
    struct Keyed {
        QByteArray request; // method and path
        FakeResponse response;
    };
    QMap<QPair<QString, QByteArray>, Keyed> m_idempotent; // by caller's subject and key
    int m_counter = 0;
};
