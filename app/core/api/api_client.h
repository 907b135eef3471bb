#pragma once

#include "core/api/action_key.h"
#include "core/api/api_exception.h"
#include "core/cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Query parameters of a GET; QMap keeps them sorted by key.
using QueryParams = QMap<QString, QString>;

// The one road to the backend. Every call builds its request afresh (so a
// replay carries a renewed token), decodes the JSON answer or throws:
//  - ApiException: the backend answered with an error status (or the renewal ended the session);
//  - NetworkException: no network, connection refused or dropped, time-out, or a
//    read given up because the computation that started it was dropped;
//  - DecodeException: the answer is not JSON (AnswerTooLargeException: larger than
//    maxAnswerBytes(), refused without being read);
//  - ConfigException: the backend address setting is unusable;
//  - CredentialException: the stored token cannot be read.
// An empty answer (204, or 200 with no body) gives an undefined QJsonValue.
// A call's time-out is a deadline for the whole call, renewal and replay
// included: a server that answers slowly, byte by byte, fails at it too.
// A 401 renews the session once and replays the call once. One renewal runs at
// a time in the process: a 401 that arrives meanwhile waits for it and replays.
// Reads (get, getCached) started inside a provider's computation end when that
// computation is dropped (see Cancellation). A client must outlive the calls it runs.
// Every call belongs to the session generation of the moment it starts
// (session::generation()): once that moves, its answer, a 401 included, is given
// up (SessionMovedException), never applied nor replayed, and a renewal under
// way stores nothing.
class ApiClient : public QObject {
public:
    explicit ApiClient(QObject* parent = nullptr);
    ~ApiClient() override;

    QCoro::Task<QJsonValue> get(QString path, QueryParams query = {});
    // Checks that an answer has the shape its reader expects; throws FormatError when not.
    using ShapeCheck = std::function<void(const QJsonValue&)>;
    // As get, and keeps the last good answer on the device; answers from that copy
    // when the request fails for any reason but a 401. With `check`, an answer of
    // another shape counts as a failure: it never replaces the copy.
    QCoro::Task<QJsonValue> getCached(QString path, QueryParams query = {}, ShapeCheck check = {});
    // The check of reads that answer a list.
    static void expectList(const QJsonValue& answer);
    // Every write (POST, PUT, PATCH, DELETE) carries an "Idempotency-Key", so
    // that a backend applies it once however often it arrives: `idempotencyKey`
    // when given (the user's action's, see ActionKey), else one made for the
    // call, the same on the renewal's replay and on the network layer's own resend.
    // Posts to paths under "/auth/" are never renewed: their 401 is an answer.
    // A write given a `cancel` token is given up when it is cancelled, its
    // renewal's replay included (a background run whose session has ended).
    QCoro::Task<QJsonValue> post(QString path, std::optional<QJsonObject> body = std::nullopt,
                                 std::chrono::milliseconds timeout = kDefaultTimeout,
                                 QString idempotencyKey = {}, Cancellation cancel = {});
    // A POST that creates a record which the reads of `listedIn` list too
    // (paths, "<path>?<query>" for a filtered list): besides its collection,
    // their answer shows whether a creation whose answer was lost is there.
    QCoro::Task<QJsonValue> create(QString path, QJsonObject body, QStringList listedIn,
                                   std::chrono::milliseconds timeout = kDefaultTimeout,
                                   Cancellation cancel = {});
    // `listedIn`, as for create: the reads that list the record written (a
    // filtered list holding it), whose answer shows where a write of it whose
    // answer was lost stands, besides its own path and its collection, whole.
    // A read of the path itself with a query names which of the path's
    // resources the body writes: no other query of it shows the write.
    QCoro::Task<QJsonValue> put(QString path, QJsonObject body, QString idempotencyKey = {},
                                QStringList listedIn = {});
    QCoro::Task<QJsonValue> patch(QString path, std::optional<QJsonObject> body = std::nullopt,
                                  Cancellation cancel = {}, QString idempotencyKey = {},
                                  QStringList listedIn = {});
    QCoro::Task<QJsonValue> del(QString path, QString idempotencyKey = {}, QStringList listedIn = {});

    // Sends one request built afresh by `send` each time it runs, renewing the
    // session once on a 401 when `retryOn401`. The offline queue replays through
    // it with `sender`.
    using RequestSender = std::function<QNetworkReply*(QNetworkAccessManager&, QNetworkRequest)>;
    QCoro::Task<QJsonValue> _requestWithRetry(QString path, RequestSender send, bool retryOn401 = true,
                                              std::chrono::milliseconds timeout = kDefaultTimeout);
    // Sends `method` ("GET", "POST", "PUT", "PATCH", "DELETE") with the JSON text of
    // `body` when there is one. A write gets a key made here, once, unless the
    // request already carries one (withIdempotencyKey).
    static RequestSender sender(QByteArray method, std::optional<QJsonObject> body = std::nullopt);
    // `send` with the "Idempotency-Key" header set to `key`.
    static RequestSender withIdempotencyKey(RequestSender send, QString key);
    // A new key, unique to one write (a UUID).
    static QString newIdempotencyKey();

    enum class RefreshResult { ok, invalid, transient };
    // One renewal attempt with the stored refresh token; stores the new pair on success.
    QCoro::Task<RefreshResult> _tryRefresh();

    // One HTTP answer as received.
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };
    // One request and its answer, whatever the status, without bearer token or
    // renewal: the exchange every call of this client makes, offered to hosts
    // other than the backend (the marketplace's sign-in). A failure without an
    // HTTP answer throws NetworkException.
    QCoro::Task<Answer> exchange(QUrl url, RequestSender send, std::chrono::milliseconds timeout);
    // The body's JSON, read in the charset its Content-Type names; undefined
    // when empty. Throws DecodeException when it is not JSON.
    static QJsonValue _decode(const Answer& answer);
    // The decoded JSON of a 2xx answer; throws ApiException for any other status,
    // DecodeException when a non-empty body is not JSON (whatever the status).
    static QJsonValue _handle(const Answer& answer);

    // The backend address of `path`, with the query encoded.
    static QUrl _uri(const QString& path, const QueryParams& query = {});
    // "path", or "path?k1=v1&k2=v2" with keys sorted and values as they are.
    static QString _cacheKeyFor(const QString& path, const QueryParams& query);

    // Run (without waiting) after a refused renewal has cleared the session.
    static void setOnSessionExpired(std::function<void()> handler);

    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    // The largest answer read into memory, far above any real list; a larger
    // one is refused (AnswerTooLargeException). Process-wide; tests lower it.
    static constexpr qint64 kDefaultMaxAnswerBytes = 64 * 1024 * 1024;
    static qint64 maxAnswerBytes();
    static void setMaxAnswerBytes(qint64 bytes);

private:
    struct Private;
    struct Write {
        QByteArray method;
        QString path;
        std::optional<QJsonObject> body;
        QString key;               // the caller's; empty: the client's own
        QStringList listedIn = {}; // the reads that list what it writes, besides its path's and collection's
    };
    // Sends a write with its key. A write sent without an answer throws
    // UncertainWrite (a NetworkException), never a plain network failure.
    QCoro::Task<QJsonValue> write(const Write& w, bool renewable, std::chrono::milliseconds timeout,
                                  Cancellation cancel = {});
    // The key kept for a write the caller does not key itself, while the
    // outcome of an earlier sending of the same write is unknown: until what
    // shows the user where it stands (ActionKey::kept): for a creation, a read
    // of its collection, whole, or of a list it names, answered after that
    // sending; for any other write, such a read of its resource or of a list
    // holding it, an answered write of the resource, or the same write of it
    // with another content (the user's later choice). A key a write in
    // flight holds is its own: the same write sent meanwhile gets another.
    static ActionKey unsettledKey(const Write& w);
    // How long such a key is sent again: a retry comes within minutes; the
    // same write made on purpose later is another one.
    static constexpr qint64 kUnsettledKeyMaxAgeSecs = 3600;
    // `send` by reference, kept alive by the caller across the await: GCC 12
    // destroys a std::function passed by value to a coroutine twice.
    // `key`: the write's kept key, stored as turned away while a 401's renewal runs.
    QCoro::Task<QJsonValue> run(QUrl url, const RequestSender& send, bool retryOn401,
                                std::chrono::milliseconds timeout, Cancellation cancel = {},
                                QString key = {});
    // The answer that run decodes, after the renewal a 401 may call for.
    QCoro::Task<Answer> answerOf(QUrl url, const RequestSender& send, bool retryOn401,
                                 std::chrono::milliseconds timeout, Cancellation cancel = {},
                                 QString key = {});
    QCoro::Task<RefreshResult> renewAfter401(QString tokenSent, quint64 generation);
    QCoro::Task<RefreshResult> renew();

    std::unique_ptr<Private> d;
};

// The shared client of the process (created on first use, never disposed).
ApiClient& apiClient();

// An id or token placed in a request path, percent-encoded as one path segment.
// Throws std::invalid_argument for "", "." and "..", which cannot stay one segment.
QString pathSegment(const QString& value);
