#include "core/api/api_client.h"

#include "core/api/action_key.h"
#include "core/api/api_config.h"
#include "core/api/network_access.h"
#include "core/api/token_storage.h"
#include "core/errors.h"
#include "core/json/json_text.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/signal_wait.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <stdexcept>

namespace {

const QString kSessionExpired = QStringLiteral("Session expirée. Veuillez vous reconnecter.");
const QString kUnstable = QStringLiteral("Connexion instable. Réessayez dans un instant.");
const QString kImpersonationEnded =
    QStringLiteral("La session consultée a pris fin : retour à votre compte administrateur.");
const QString kDefaultMessage = QStringLiteral("Une erreur est survenue");

std::function<void()>& sessionExpiredHandler() {
    static std::function<void()> handler;
    return handler;
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// The answer's text in the charset its Content-Type names; JSON without one is
// UTF-8, anything else without a usable one Latin-1.
QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        if (!param.toLower().startsWith("charset="))
            continue;
        QByteArray charset = param.mid(8).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    if (mediaType == "application/json")
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

// Whether decodeBody reads this answer as UTF-8.
bool isUtf8(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed().toLower();
        if (param.startsWith("charset="))
            return param == "charset=utf-8" || param == "charset=\"utf-8\"" || param == "charset=utf8";
    }
    return parts.value(0).trimmed().toLower() == "application/json";
}

bool present(const QJsonValue& value) {
    return !value.isUndefined() && !value.isNull();
}

QString errorMessage(const QJsonValue& value) {
    if (!value.isObject())
        return kDefaultMessage;
    const QJsonObject object = value.toObject();
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (error.isObject()) {
        const QJsonValue nested = error.toObject().value(QStringLiteral("message"));
        if (present(nested))
            return json_text::plain(nested);
    }
    const QJsonValue message = object.value(QStringLiteral("message"));
    return present(message) ? json_text::plain(message) : kDefaultMessage;
}

// The renewal in progress. One for the whole process, not one per client: the
// backend spends a refresh token when it renews it, so two clients renewing at
// once with the same token would end the session.
class Renewal : public QObject {
    Q_OBJECT
public:
    static Renewal& instance() {
        static Renewal* renewal = new Renewal; // lives as long as the process
        return *renewal;
    }
    bool running = false;
    // The session generation the running (or last) renewal was for, and its result.
    quint64 generation = 0;
    int result = 0;
    // The access token of the impersonated session that a refusal ended: a call
    // sent with it is never replayed with the administrator's token.
    QString endedToken;

signals:
    void finished(int result);
};

qint64& answerLimit() {
    static qint64 limit = ApiClient::kDefaultMaxAnswerBytes;
    return limit;
}

// Why a reply was cut short by the client itself.
enum class CutShort { No, Deadline, Cancelled, SessionMoved, TooLarge };

// Whether a request answered `status` may have been carried out: a success
// says it was, and so may a failure of the backend (answerMayHaveLanded).
bool landedOrMay(int status) {
    return status < 400 || answerMayHaveLanded(status);
}

NetworkException timedOutError(bool neverSent = false) {
    return NetworkException(QStringLiteral("le serveur n'a pas répondu à temps"), true, neverSent);
}

NetworkException cancelledError(bool neverSent = false) {
    return NetworkException(QStringLiteral("requête abandonnée"), false, neverSent);
}

// An impersonated session carries no refresh token: its refusal ends the
// impersonation and gives the administrator's session back instead of ending
// the session. Gives the viewed session's access token it ended; none when no
// impersonation runs or it could not be ended.
QCoro::Task<std::optional<QString>> endImpersonation() {
    try {
        if (!(co_await ImpersonationService::active()))
            co_return std::nullopt;
        const QString viewed = (co_await TokenStorage::getAccess()).value_or(QString());
        co_await ImpersonationNotifier::instance().endAfterRefusal();
        co_return viewed;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace

struct ApiClient::Private {
    NetworkAccess nam;

    struct Sent {
        Answer answer;
        QString token; // the access token the request carried
    };

    // Sends once and waits for the answer, until `deadline` at most, under the
    // session generation `generation`: a request of another generation is not
    // sent, and one under way when it moves is given up (SessionMovedException).
    // A failure without an HTTP answer throws NetworkException.
    // `send` by reference: every caller keeps it alive across the await, and
    // GCC 12 destroys a by-value std::function parameter of a coroutine twice.
    // `untilSessionEnds`: cut only when the session itself is over, not when
    // "Voir comme" sets it aside (a renewal of its own tokens).
    QCoro::Task<Sent> exchange(QUrl url, const RequestSender& send, QDeadlineTimer deadline, bool withToken,
                               Cancellation cancel, quint64 generation, bool untilSessionEnds = false) {
        const Cancellation session = untilSessionEnds ? session::sessionCancellation(generation)
                                                      : session::generationCancellation(generation);
        Sent sent;
        if (withToken)
            sent.token = co_await tokenOf(generation);
        if (session.isCancelled())
            throw SessionMovedException(false);
        if (cancel.isCancelled())
            throw cancelledError(true);
        if (deadline.hasExpired())
            throw timedOutError(true);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Accept", "application/json");
        if (!sent.token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + sent.token.toUtf8());
        std::unique_ptr<QNetworkReply, DeleteLater> reply(send(nam, request));

        // Shared with the handlers below, which the reply may outlive this frame to run.
        auto cut = std::make_shared<CutShort>(CutShort::No);
        QNetworkReply* raw = reply.get();
        auto stop = [raw, cut](CutShort why) {
            if (*cut == CutShort::No && !raw->isFinished()) {
                *cut = why;
                raw->abort();
            }
        };
        if (!deadline.isForever()) {
            auto* timer = new QTimer(raw);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, raw, [stop] { stop(CutShort::Deadline); });
            timer->start(std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
        }
        // The session's cut first: a caller's token that is the session's own
        // (a write confirmed under it) is cancelled by the same boundary, which
        // is what to say of it.
        session.onCancel(raw, [stop] { stop(CutShort::SessionMoved); });
        cancel.onCancel(raw, [stop] { stop(CutShort::Cancelled); });
        // Proof that it left, when it comes: Qt's own resend may then meet a
        // refused connection after the first sending was carried out.
        // Counted: Qt's own resend tells of itself so too.
        auto written = std::make_shared<int>(0);
        QObject::connect(raw, &QNetworkReply::requestSent, raw, [written] { ++*written; });
        const qint64 limit = answerLimit();
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, stop, limit] {
            if (raw->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
                stop(CutShort::TooLarge);
        });
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                         [stop, limit](qint64 received, qint64 total) {
                             if (received > limit || total > limit)
                                 stop(CutShort::TooLarge);
                         });
        co_await raw;

        // Cut once the request was handed to the network layer, it may have left:
        // the layer works on a thread of its own and tells of its progress
        // (requestSent) through this thread's event queue, so the bytes can be
        // out, even carried out, before any sign of it arrives here, and abort()
        // reaches that thread late too. Only a request that was never handed
        // over (above) or never got a connection (below) is known not to have left.
        switch (*cut) {
        case CutShort::Deadline:
            throw timedOutError();
        case CutShort::Cancelled:
            throw cancelledError();
        case CutShort::SessionMoved:
            throw SessionMovedException(true);
        case CutShort::TooLarge:
            throw AnswerTooLargeException(limit);
        case CutShort::No:
            break;
        }
        const QNetworkReply::NetworkError error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Codes below 200 are transport and proxy failures: whatever arrived is not an answer.
        const bool transport = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
        if (transport || !status.isValid()) {
            if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
                throw timedOutError();
            // No connection was made: the request went nowhere, unless an
            // earlier sending of it did (the layer's signals come in order).
            const bool neverSent = *written == 0 && (error == QNetworkReply::ConnectionRefusedError ||
                                                     error == QNetworkReply::HostNotFoundError);
            throw NetworkException(QStringLiteral("serveur injoignable (%1)").arg(reply->errorString()),
                                   false, neverSent);
        }
        sent.answer.status = status.toInt();
        // A write Qt sent again by itself (its connection closed unanswered)
        // answered so: the first sending may have been carried out, and this
        // answer says nothing of it. It is an answer lost.
        // A sign-in's refusal is its answer: it changes nothing.
        const bool write = reply->operation() != QNetworkAccessManager::GetOperation &&
                           reply->operation() != QNetworkAccessManager::HeadOperation &&
                           !url.path().contains(QLatin1String("/auth/"));
        if (write && *written > 1 && saysNothingOfAnEarlierSending(sent.answer.status))
            throw NetworkException(
                QStringLiteral("serveur injoignable (%1 au second envoi)").arg(sent.answer.status), false,
                false);
        // In one piece: reading a long answer bit by bit copies it over and over.
        sent.answer.body = reply->read(reply->bytesAvailable());
        sent.answer.body += reply->readAll();
        sent.answer.contentType = reply->rawHeader("Content-Type");
        // Answered, but under another session: given up all the same.
        if (session.isCancelled())
            throw SessionMovedException(landedOrMay(sent.answer.status));
        co_return sent;
    }

    // The access token of `generation`, once the boundary that opened it has
    // stored it; none for a generation that has moved.
    static QCoro::Task<QString> tokenOf(quint64 generation) {
        co_await session::untilSettled();
        if (!session::isCurrent(generation))
            co_return QString();
        co_return (co_await TokenStorage::getAccess()).value_or(QString());
    }
};

ApiClient::ApiClient(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}

ApiClient::~ApiClient() = default;

QCoro::Task<QJsonValue> ApiClient::get(QString path, QueryParams query) {
    // Taken before the first suspension, while the computation that reads runs.
    const Cancellation cancel = Cancellation::current();
    const RequestSender send = sender("GET");
    const quint64 started = ActionKey::exchangeStarting();
    QJsonValue answer = co_await run(_uri(path, query), send, true, kDefaultTimeout, cancel);
    ActionKey::outcomeSeen(_cacheKeyFor(path, query), started, answer);
    co_return answer;
}

QCoro::Task<QJsonValue> ApiClient::getCached(QString path, QueryParams query, ShapeCheck check) {
    const Cancellation cancel = Cancellation::current();
    const QString key = QStringLiteral("apicache_") + _cacheKeyFor(path, query);
    const RequestSender send = sender("GET");
    const quint64 started = ActionKey::exchangeStarting();
    std::exception_ptr failure;
    try {
        const Answer answer = co_await answerOf(_uri(path, query), send, true, kDefaultTimeout, cancel);
        const QJsonValue result = _handle(answer);
        if (check)
            check(result);
        ActionKey::outcomeSeen(_cacheKeyFor(path, query), started, result);
        try {
            // The answer's own text: writing the value out again would cost more
            // than reading it did; UTF-8 goes to the store as it came, after
            // the caller has shown the answer. An empty answer is stored as the
            // empty text and replaces the copy too.
            if (isUtf8(answer.contentType))
                platform::preferences().setUtf8Later(key, answer.body);
            else
                platform::preferences().setString(key, decodeBody(answer.body, answer.contentType));
        } catch (const StorageException&) {
            // The copy is a convenience; the fresh answer stands.
        }
        co_return result;
    } catch (const ApiException& e) {
        if (e.statusCode() == 401)
            throw;
        failure = std::current_exception();
    } catch (const SessionMovedException&) {
        throw; // the caller belongs to a session that is over: no copy stands in
    } catch (...) {
        failure = std::current_exception();
    }
    if (!cancel.isCancelled()) {
        try {
            if (const std::optional<QString> copy = platform::preferences().getString(key)) {
                const QJsonValue stored = json_text::read(*copy);
                if (check)
                    check(stored);
                co_return stored;
            }
        } catch (const std::exception&) {
            // An unreadable copy counts as none.
        }
    }
    std::rethrow_exception(failure);
}

void ApiClient::expectList(const QJsonValue& answer) {
    if (!answer.isArray())
        throw FormatError(QStringLiteral("Réponse inattendue du serveur"));
}

QCoro::Task<QJsonValue> ApiClient::post(QString path, std::optional<QJsonObject> body,
                                        std::chrono::milliseconds timeout, QString idempotencyKey,
                                        Cancellation cancel) {
    // Of the "/auth/" writes only the password change is made in a session: a
    // 401 to it is renewed as any write's. The others open, renew or end a
    // session, or make an account: a 401 is their answer.
    const bool renewable =
        !path.startsWith(QLatin1String("/auth/")) || path == QLatin1String("/auth/change-password");
    // Named, never a braced list in the await: GCC 12 destroys such a temporary twice.
    const Write w{"POST", std::move(path), std::move(body), std::move(idempotencyKey)};
    co_return co_await write(w, renewable, timeout, std::move(cancel));
}

QCoro::Task<QJsonValue> ApiClient::create(QString path, QJsonObject body, QStringList listedIn,
                                          std::chrono::milliseconds timeout, Cancellation cancel) {
    const Write w{"POST", std::move(path), std::move(body), {}, std::move(listedIn)};
    co_return co_await write(w, true, timeout, std::move(cancel));
}

QCoro::Task<QJsonValue> ApiClient::put(QString path, QJsonObject body, QString idempotencyKey,
                                       QStringList listedIn) {
    const Write w{"PUT", std::move(path), std::move(body), std::move(idempotencyKey), std::move(listedIn)};
    co_return co_await write(w, true, kDefaultTimeout);
}

QCoro::Task<QJsonValue> ApiClient::patch(QString path, std::optional<QJsonObject> body, Cancellation cancel,
                                         QString idempotencyKey, QStringList listedIn) {
    const Write w{"PATCH", std::move(path), std::move(body), std::move(idempotencyKey), std::move(listedIn)};
    co_return co_await write(w, true, kDefaultTimeout, std::move(cancel));
}

QCoro::Task<QJsonValue> ApiClient::del(QString path, QString idempotencyKey, QStringList listedIn) {
    const Write w{"DELETE", std::move(path), std::nullopt, std::move(idempotencyKey), std::move(listedIn)};
    co_return co_await write(w, true, kDefaultTimeout);
}

// A write of a content on its way, and its outcome once known, which the
// writes of the same content waiting for it may be given.
struct Sending {
    quint64 number = 0; // ContentsSending::writes when it was made
    std::optional<QJsonValue> answer;
    std::exception_ptr failure;
};

// A write that may have changed its record (made, and not known refused or
// unsent): when, and what it sent (empty: a queued write, unread here).
struct Mark {
    quint64 number = 0;
    QByteArray digest;
};

// The writes on their way, by the name of their content's key
// (contentKeyName), the latest write of each resource written, and the writes
// that may have changed each record: a write of the same content waits for the
// one on its way, and is not sent once a later write of its resource was made
// meanwhile; it is told that one's answer only when nothing else may have
// changed the record since.
class ContentsSending : public QObject {
    Q_OBJECT
public:
    static ContentsSending& instance() {
        static ContentsSending* sending = new ContentsSending; // lives as long as the process
        return *sending;
    }
    QHash<QString, std::shared_ptr<Sending>> byContent;
    quint64 writes = 0;
    // A write of `record` (ActionKey::recordOf) is made: its number.
    quint64 noteWrite(const QString& record, const QByteArray& digest) {
        const quint64 number = ++writes;
        marks[record].append({number, digest});
        return number;
    }
    // The write `number` cannot have changed `record` (refused, never sent).
    void unmark(const QString& record, quint64 number) {
        const auto it = marks.find(record);
        if (it == marks.end())
            return;
        it->removeIf([number](const Mark& m) { return m.number == number; });
        if (it->isEmpty())
            marks.erase(it);
    }
    // Whether a write of `record` made after `after` with another content
    // than `digest` (any content, when empty) may have changed it: an order
    // paid between two taps of its status.
    bool changedSince(const QString& record, quint64 after, const QByteArray& digest = {}) const {
        const QList<Mark> kept = marks.value(record);
        return std::any_of(kept.begin(), kept.end(), [&](const Mark& m) {
            return m.number > after && (digest.isEmpty() || m.digest != digest);
        });
    }
    // The marks after `number` are looked at while it is pinned: a write on
    // its way (a later one may wait for it) or one a waiting write waited
    // for. Older ones go.
    void pin(quint64 number) { ++pinned[number]; }
    void unpin(quint64 number) {
        const auto it = pinned.find(number);
        if (it != pinned.end() && --*it <= 0)
            pinned.erase(it);
        prune();
    }
    // A write of `record` (number `number`, made at `made` in ActionKey's
    // count) ended. One that may have landed stays a change of its record and
    // puts the kept keys of that record behind it (`changes`: not a
    // creation); one refused or never sent changed nothing.
    void writeEnded(const QString& record, quint64 number, bool mayHaveLanded, bool changes,
                    const QString& resource, quint64 made) {
        if (!mayHaveLanded)
            unmark(record, number);
        else if (changes)
            ActionKey::written(resource, made);
        prune();
    }
    // Lets go of the marks no write on its way or waiting looks at.
    void prune() {
        const quint64 oldest = pinned.isEmpty() ? writes : pinned.firstKey();
        for (auto r = marks.begin(); r != marks.end();) {
            r->removeIf([oldest](const Mark& m) { return m.number <= oldest; });
            r = r->isEmpty() ? marks.erase(r) : std::next(r);
        }
    }
signals:
    void ended();

private:
    QHash<QString, QList<Mark>> marks; // by record
    QMap<quint64, int> pinned;
};

namespace {

// What a write sends, to tell two writes of a resource apart.
QByteArray contentDigest(const QByteArray& method, const QString& path,
                         const std::optional<QJsonObject>& body) {
    const QByteArray text = method + ' ' + path.toUtf8() + ' ' +
                            (body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray());
    return QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex();
}

// The name below ActionKey's prefix of the key kept for a write the caller
// does not key itself; none for "/auth/" (a password in the body: AuthKeys
// holds those in memory) or a write whose caller keys its own action. The
// path is in the name too: keys stored by earlier versions held it there only.
QString contentKeyName(const QByteArray& method, const QString& path, const std::optional<QJsonObject>& body,
                       const QString& callerKey) {
    if (!callerKey.isEmpty() || path.startsWith(QLatin1String("/auth/")))
        return {};
    return QLatin1String(ActionKey::kWritePrefix) + QString::fromLatin1(contentDigest(method, path, body)) +
           QLatin1Char(' ') + path;
}

// A sign-in or a sign-out writes no record of the account: a sign-in sent
// again opens a fresh session (its first answer given again would hand back
// tokens spent or revoked since), and a sign-out ends the session of the
// token it carries, whose body, the same for every session, names nothing.
bool startsOrEndsSession(const QString& path) {
    return path == QLatin1String("/auth/app-login") || path == QLatin1String("/auth/app-token-exchange") ||
           path == QLatin1String("/auth/refresh") || path == QLatin1String("/auth/logout");
}

// The keys of the "/auth/" writes that change the account (its creation, its
// password) whose outcome is unknown. Their body holds a password: kept in
// memory only, by a digest keyed with a secret of this process, so that
// nothing of it is ever stored nor recoverable from a plain digest. A retry
// in this run goes under the same key; after a restart, under another.
class AuthKeys {
public:
    static AuthKeys& instance() {
        static AuthKeys keys;
        return keys;
    }
    // The name of the write's key, in the session (account and viewed account) it
    // is made in; empty for a write that keeps none.
    QByteArray nameOf(const QByteArray& method, const QString& path, const std::optional<QJsonObject>& body) {
        if (!path.startsWith(QLatin1String("/auth/")) || startsOrEndsSession(path))
            return {};
        const QByteArray slot = slotOf(method, path);
        QMessageAuthenticationCode mac(QCryptographicHash::Sha256, m_secret);
        mac.addData(slot);
        if (body)
            mac.addData(QJsonDocument(*body).toJson(QJsonDocument::Compact));
        return slot + mac.result();
    }
    // The key held for `name`, unless it is past its age: the same write made
    // on purpose later is another action. The same route written with another
    // content is the user's later choice: the keys held for earlier contents
    // go, never to answer a later retry of theirs with their first answer.
    ActionKey take(const QByteArray& name, qint64 maxAgeSecs) {
        const QByteArray slot = name.first(kSlotSize);
        for (auto held = m_held.begin(); held != m_held.end();)
            held = held.key() != name && held.key().startsWith(slot) ? m_held.erase(held) : std::next(held);
        const auto it = m_held.constFind(name);
        if (it == m_held.cend())
            return {};
        if (it->since.hasExpired(maxAgeSecs * 1000)) {
            m_held.remove(name);
            return {};
        }
        return it->key;
    }
    // Held while its outcome is unknown; dropped once it is known.
    void keep(const QByteArray& name, const ActionKey& key) {
        if (name.isEmpty())
            return;
        if (!key.pending()) {
            m_held.remove(name);
            return;
        }
        Held& held = m_held[name];
        if (!held.since.isValid())
            held.since.start();
        held.key = key;
    }

private:
    static constexpr qsizetype kSlotSize = 32; // a SHA-256 code
    // The route written, in the session (account and viewed account) it is made in.
    QByteArray slotOf(const QByteArray& method, const QString& path) const {
        QMessageAuthenticationCode mac(QCryptographicHash::Sha256, m_secret);
        const QString account = session::noAccount() ? QString() : session::storeAccount();
        mac.addData((account + QLatin1Char('\n') +
                     ImpersonationNotifier::instance().viewed().value_or(QString()) + QLatin1Char('\n'))
                        .toUtf8());
        mac.addData(method + ' ' + path.toUtf8());
        return mac.result();
    }

    AuthKeys() {
        QRandomGenerator* random = QRandomGenerator::system();
        for (int i = 0; i < 8; ++i)
            m_secret.append(QByteArray::number(random->generate(), 16));
    }
    struct Held {
        ActionKey key;
        QElapsedTimer since;
    };
    QByteArray m_secret;
    QHash<QByteArray, Held> m_held;
};

} // namespace

ActionKey ApiClient::unsettledKey(const Write& w) {
    const QString name = contentKeyName(w.method, w.path, w.body, w.key);
    if (name.isEmpty())
        return {};
    // A creation shows in its collection, read whole, and in the lists the
    // caller names; any other write changes the resource of its path, and
    // shows there, in its collection and in the lists holding it. Such a
    // write with another content is the user's later choice of it.
    if (w.method == "POST")
        return ActionKey::kept(name, kUnsettledKeyMaxAgeSecs, QStringList{w.path} + w.listedIn);
    return ActionKey::kept(name, kUnsettledKeyMaxAgeSecs, w.listedIn, w.path, QString::fromLatin1(w.method));
}

QCoro::Task<QJsonValue> ApiClient::write(const Write& w, bool renewable, std::chrono::milliseconds timeout,
                                         Cancellation cancel) {
    // The same content already on its way (the same action from another
    // window, a second tap before the answer) is waited for: this one then
    // takes the key as it stands, a new one once that one was answered, its
    // key when it went unanswered, and each is carried out once. Waiting, it
    // stays its session's and keeps its deadline; and once a later write of
    // its resource was made meanwhile (the user's later choice, or the same
    // again), it is not sent, which would come after that one: it is told
    // the outcome of the one it waited for, its own content's.
    const QDeadlineTimer deadline(timeout);
    const QString content = contentKeyName(w.method, w.path, w.body, w.key);
    const quint64 generation = session::generation();
    ContentsSending& contents = ContentsSending::instance();
    const QString resource =
        w.method == "POST" || w.path.startsWith(QLatin1String("/auth/"))
            ? QString()
            : QString::fromLatin1(w.method) + QLatin1Char(' ') + ActionKey::resourceOf(w.path, w.listedIn);
    const QByteArray digest = contentDigest(w.method, w.path, w.body);
    const QString changed = ActionKey::resourceOf(w.path, w.listedIn);
    const QString record = ActionKey::recordOf(changed);
    const quint64 number = contents.noteWrite(record, digest);
    // When it was made, for the kept keys of its record it is later than: a
    // key taken again keeps when it was first taken (its replay changes
    // nothing since), a caller's key counts from now.
    quint64 made = ActionKey::exchangeStarting();
    // Kept as a change of its record only while it may have landed (an
    // earlier uncertain write of the record is then behind the user: the same
    // content written again is a new action; another record created in a
    // collection shows nothing of an earlier creation).
    bool mayHaveChanged = false;
    auto ended = qScopeGuard(
        [&] { contents.writeEnded(record, number, mayHaveChanged, w.method != "POST", changed, made); });
    // Written under the caller's own key, another content of the resource is
    // the later choice of it too.
    if (!resource.isEmpty() && !w.key.isEmpty())
        ActionKey::chosen(QString::fromLatin1(w.method), changed);
    while (!content.isEmpty() && contents.byContent.contains(content)) {
        const std::shared_ptr<Sending> earlier = contents.byContent.value(content);
        contents.pin(earlier->number);
        auto unpin = qScopeGuard([&contents, &earlier] { contents.unpin(earlier->number); });
        while (contents.byContent.value(content) == earlier && !deadline.hasExpired())
            co_await platform::signalledWithin(
                &contents, &ContentsSending::ended,
                std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
        if (!session::isCurrent(generation))
            throw SessionMovedException(false);
        if (contents.byContent.value(content) == earlier)
            throw timedOutError(true); // its deadline passed while it waited, unsent
        // An update answered, with nothing else that may have changed its
        // record since, is done as this one asks (a deletion sent twice would
        // say "introuvable"); a creation is another record, sent.
        if (!resource.isEmpty() && earlier->answer && !contents.changedSince(record, earlier->number, digest))
            co_return *earlier->answer;
        // A later write of its record made meanwhile (the user's later
        // choice, or the same again) is never undone by this one landing after.
        if (!resource.isEmpty() && contents.changedSince(record, number)) {
            if (earlier->answer)
                co_return *earlier->answer;
            if (earlier->failure)
                std::rethrow_exception(earlier->failure);
            throw UncertainWrite(); // given up without an outcome: it may have landed
        }
        if (deadline.hasExpired())
            throw timedOutError(true);
    }
    // The same write sent again while the outcome of an earlier one is unknown
    // (the user's retry after a lost answer, also after a restart) carries the
    // earlier one's key: the backend carries it out once.
    const QByteArray authName =
        w.key.isEmpty() ? AuthKeys::instance().nameOf(w.method, w.path, w.body) : QByteArray();
    ActionKey unsettled =
        authName.isEmpty() ? unsettledKey(w) : AuthKeys::instance().take(authName, kUnsettledKeyMaxAgeSecs);
    const QString key = w.key.isEmpty() ? unsettled.take() : w.key;
    auto heldAuth = qScopeGuard([&authName, &unsettled] { AuthKeys::instance().keep(authName, unsettled); });
    if (w.key.isEmpty())
        made = unsettled.taken();
    const auto outcome = std::make_shared<Sending>(Sending{number, std::nullopt, nullptr});
    if (!content.isEmpty()) {
        contents.byContent.insert(content, outcome);
        contents.pin(number);
    }
    auto release = qScopeGuard([content, outcome] {
        ContentsSending& ended = ContentsSending::instance();
        if (content.isEmpty() || ended.byContent.value(content) != outcome)
            return;
        ended.unpin(outcome->number);
        ended.byContent.remove(content);
        // Posted: the waiters go on once this write's outcome is kept.
        QMetaObject::invokeMethod(&ended, &ContentsSending::ended, Qt::QueuedConnection);
    });
    // Named before the await, and kept to its end (see run).
    const QUrl url = _uri(w.path);
    const RequestSender send = withIdempotencyKey(sender(w.method, w.body), key);
    std::exception_ptr failure;
    try {
        const QJsonValue answer = co_await run(
            url, send, renewable, std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)),
            std::move(cancel), key);
        unsettled.settle();
        mayHaveChanged = true;
        outcome->answer = answer;
        co_return answer;
    } catch (const UncertainWrite&) {
        failure = std::current_exception();
    } catch (const SessionMovedException&) {
        // Given up at a session boundary: its classification stands, and the
        // run that sent it stops on its kind.
        failure = std::current_exception();
    } catch (const NetworkException& e) {
        // Sent without an answer: it may have landed, and says so.
        failure = e.neverSent() ? std::current_exception() : std::make_exception_ptr(UncertainWrite(e));
    } catch (const ApiException& e) {
        // A 500, or a gateway's 502 or 504: the backend may have carried it out.
        // A sign-in's own 502 relays the identity provider's refusal: its words stand.
        failure = !w.path.startsWith(QLatin1String("/auth/")) && mayHaveLanded(std::current_exception())
                      ? std::make_exception_ptr(UncertainWrite(NetworkException(e.message(), false)))
                      : std::current_exception();
    } catch (const AnswerTooLargeException&) {
        // An answer came and was refused unread for its size: that is what to
        // say, and retrying will not change it. The key stays (the write may
        // have landed), so the same write sent again is carried out once.
        failure = std::current_exception();
    } catch (const DecodeException& e) {
        // Cut after its first bytes or garbled: the write may have landed.
        failure = std::make_exception_ptr(
            UncertainWrite(NetworkException(QString::fromStdString(e.what()), false)));
    } catch (...) {
        failure = std::current_exception();
    }
    outcome->failure = unsettled.settleAfter(failure);
    mayHaveChanged = mayHaveLanded(outcome->failure);
    std::rethrow_exception(outcome->failure);
}

QCoro::Task<QJsonValue> ApiClient::_requestWithRetry(QString path, RequestSender send, bool retryOn401,
                                                     std::chrono::milliseconds timeout) {
    // Only the offline queue sends its writes through here: each may change
    // its record as any other write.
    ContentsSending& contents = ContentsSending::instance();
    const QString record = ActionKey::recordOf(path);
    const quint64 number = contents.noteWrite(record, {});
    const quint64 made = ActionKey::exchangeStarting();
    // Its creations name a collection, which no kept update is.
    bool mayHaveChanged = true;
    auto ended = qScopeGuard([&] { contents.writeEnded(record, number, mayHaveChanged, true, path, made); });
    try {
        co_return co_await run(_uri(path), send, retryOn401, timeout);
    } catch (...) {
        mayHaveChanged = mayHaveLanded(std::current_exception());
        throw;
    }
}

ApiClient::RequestSender ApiClient::withIdempotencyKey(RequestSender send, QString key) {
    return [send = std::move(send), key = key.toUtf8()](QNetworkAccessManager& nam,
                                                        QNetworkRequest request) -> QNetworkReply* {
        request.setRawHeader("Idempotency-Key", key);
        return send(nam, std::move(request));
    };
}

QString ApiClient::newIdempotencyKey() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {
// A write's key, made once with its sender: the renewal's replay and the
// network layer's own resend carry the same. A key set before (the action's,
// the queued write's) stands.
void keyWrite(QNetworkRequest& request, const QByteArray& key) {
    if (!key.isEmpty() && !request.hasRawHeader("Idempotency-Key"))
        request.setRawHeader("Idempotency-Key", key);
}
} // namespace

ApiClient::RequestSender ApiClient::sender(QByteArray method, std::optional<QJsonObject> body) {
    const QByteArray bytes = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
    const QByteArray key = method == "GET" ? QByteArray() : newIdempotencyKey().toUtf8();
    return [method, bytes, key](QNetworkAccessManager& nam, QNetworkRequest request) -> QNetworkReply* {
        keyWrite(request, key);
        if (method == "GET")
            return nam.get(request);
        if (method == "POST")
            return nam.post(request, bytes);
        if (method == "PUT")
            return nam.put(request, bytes);
        if (method == "DELETE" && bytes.isEmpty())
            return nam.deleteResource(request);
        return nam.sendCustomRequest(request, method, bytes);
    };
}

QCoro::Task<QJsonValue> ApiClient::run(QUrl url, const RequestSender& send, bool retryOn401,
                                       std::chrono::milliseconds timeout, Cancellation cancel, QString key) {
    co_return _handle(co_await answerOf(std::move(url), send, retryOn401, timeout, cancel, std::move(key)));
}

QCoro::Task<ApiClient::Answer> ApiClient::answerOf(QUrl url, const RequestSender& send, bool retryOn401,
                                                   std::chrono::milliseconds timeout, Cancellation cancel,
                                                   QString key) {
    // Taken when the call starts: the call belongs to the session of this moment.
    const quint64 generation = session::generation();
    const QDeadlineTimer deadline(timeout);
    Private::Sent sent = co_await d->exchange(url, send, deadline, true, cancel, generation);
    // A cancelled call is not replayed: the token now stored may be another session's.
    if (sent.answer.status == 401 && retryOn401 && !cancel.isCancelled()) {
        // Carried out nowhere yet: a program stopped during the renewal finds
        // its key as such.
        if (!key.isEmpty())
            ActionKey::turnedAway(key, true);
        const RefreshResult renewed = co_await renewAfter401(sent.token, generation);
        // The 401 said the call was not carried out; another session's token never replays it.
        // A refusal that ended this very session is said as such (below).
        if (renewed != RefreshResult::invalid && !session::isCurrent(generation))
            throw SessionMovedException(false);
        switch (renewed) {
        case RefreshResult::ok:
            // The replay's answer stands, whatever its status: one renewal per
            // call. It is a request of its own, with a deadline of its own.
            if (!key.isEmpty())
                ActionKey::turnedAway(key, false);
            sent = co_await d->exchange(url, send, QDeadlineTimer(timeout), true, cancel, generation);
            break;
        case RefreshResult::invalid:
            throw ApiException(401, !sent.token.isEmpty() && sent.token == Renewal::instance().endedToken
                                        ? kImpersonationEnded
                                        : kSessionExpired);
        case RefreshResult::transient:
            throw ApiException(503, kUnstable);
        }
    }
    co_return std::move(sent.answer);
}

// One renewal at a time: a 401 that arrives while one runs waits for it, and a
// 401 to a request that left before the token was renewed just replays.
// A renewal is for one session generation: once it has moved, the caller
// gives its call up (answerOf), whatever this gives.
QCoro::Task<ApiClient::RefreshResult> ApiClient::renewAfter401(QString tokenSent, quint64 generation) {
    Renewal& renewal = Renewal::instance();
    // One of another generation (a session that has ended) tells nothing of this one's: its end is awaited.
    while (renewal.running) {
        co_await qCoro(&renewal, &Renewal::finished);
        if (renewal.generation == generation)
            co_return static_cast<RefreshResult>(renewal.result);
        if (!session::isCurrent(generation))
            co_return RefreshResult::transient;
    }
    QString current;
    try {
        current = (co_await TokenStorage::getAccess()).value_or(QString());
    } catch (const std::exception&) {
        // Unreadable store: the renewal below reports it.
    }
    if (!tokenSent.isEmpty() && tokenSent == renewal.endedToken)
        co_return RefreshResult::invalid; // sent by an impersonation that has ended
    if (!session::isCurrent(generation))
        co_return RefreshResult::transient;
    if (renewal.running)
        co_return co_await renewAfter401(tokenSent, generation);
    if (!current.isEmpty() && current != tokenSent)
        co_return RefreshResult::ok;
    co_return co_await renew();
}

QCoro::Task<ApiClient::RefreshResult> ApiClient::renew() {
    Renewal& renewal = Renewal::instance();
    renewal.running = true;
    const quint64 generation = session::generation();
    renewal.generation = generation;
    const RefreshResult result = co_await _tryRefresh();
    // A refusal ends only the session it was asked for: a later one is not touched.
    const bool refused = result == RefreshResult::invalid && session::isCurrent(generation);
    // The session is over from the refusal on, before any keychain job.
    std::optional<session::BoundaryScope> ending;
    if (refused)
        ending.emplace(session::Boundary::Ended);
    std::optional<QString> ended;
    if (refused)
        ended = co_await endImpersonation();
    if (ended)
        renewal.endedToken = *ended;
    if (refused && !ended) {
        // Device data first, then the handler, then the callers' 401. Lists that
        // may hold unsent work wait for the next session.
        try {
            co_await TokenStorage::clear(session::ClearMode::HoldDeviceLists);
        } catch (const std::exception&) {
            // The session is over whatever could not be removed.
        }
        if (const std::function<void()> handler = sessionExpiredHandler())
            handler();
    }
    ending.reset();
    renewal.running = false;
    renewal.result = static_cast<int>(result);
    emit renewal.finished(static_cast<int>(result));
    co_return result;
}

QCoro::Task<ApiClient::RefreshResult> ApiClient::_tryRefresh() {
    const quint64 generation = session::generation();
    try {
        co_await session::untilSettled();
        const QString refresh = (co_await TokenStorage::getRefresh()).value_or(QString());
        if (!session::isCurrent(generation))
            co_return RefreshResult::transient;
        if (refresh.isEmpty())
            co_return RefreshResult::invalid;
        const QJsonObject body{{QStringLiteral("refreshToken"), refresh}};
        const RequestSender send = sender("POST", body);
        const Private::Sent sent =
            co_await d->exchange(_uri(QStringLiteral("/auth/refresh")), send, QDeadlineTimer(kDefaultTimeout),
                                 false, Cancellation(), generation, true);
        const int status = sent.answer.status;
        if (status == 401 || status == 403)
            co_return RefreshResult::invalid;
        if (status < 200 || status > 299)
            co_return RefreshResult::transient;
        const QJsonValue tokens = _handle(sent.answer);
        const QJsonValue access = tokens[QStringLiteral("accessToken")];
        const QJsonValue renewed = tokens[QStringLiteral("refreshToken")];
        if (!tokens.isObject() || !access.isString() || !renewed.isString())
            co_return RefreshResult::transient;
        // Stored only for the session that asked: after a sign-out the device keeps no token.
        if (!(co_await TokenStorage::saveFor(generation, access.toString(), renewed.toString())))
            co_return RefreshResult::transient;
        co_return RefreshResult::ok;
    } catch (const std::exception&) {
        co_return RefreshResult::transient;
    }
}

QCoro::Task<ApiClient::Answer> ApiClient::exchange(QUrl url, RequestSender send,
                                                   std::chrono::milliseconds timeout) {
    const quint64 generation = session::generation();
    co_return (co_await d->exchange(std::move(url), send, QDeadlineTimer(timeout), false, Cancellation(),
                                    generation))
        .answer;
}

QJsonValue ApiClient::_decode(const Answer& answer) {
    try {
        // UTF-8, what the backend sends, is read as it came, without a copy in
        // UTF-16 and back; a byte-order mark or a broken sequence takes the
        // decoder's road.
        if (isUtf8(answer.contentType)) {
            try {
                return json_text::read(answer.body);
            } catch (const DecodeException&) {
            }
        }
        return json_text::read(decodeBody(answer.body, answer.contentType));
    } catch (const DecodeException&) {
        throw DecodeException(
            QStringLiteral("Réponse du serveur illisible (HTTP %1)").arg(answer.status).toStdString());
    }
}

QJsonValue ApiClient::_handle(const Answer& answer) {
    const QJsonValue value = _decode(answer);
    if (answer.status >= 200 && answer.status <= 299)
        return value;
    throw ApiException(answer.status, errorMessage(value));
}

QUrl ApiClient::_uri(const QString& path, const QueryParams& query) {
    QUrl url = ApiConfig::baseUrl();
    url.setPath(url.path() + path, QUrl::TolerantMode);
    if (!query.isEmpty()) {
        QStringList pairs;
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' +
                                         QUrl::toPercentEncoding(it.value()));
        url.setQuery(pairs.join(QLatin1Char('&')), QUrl::TolerantMode);
    }
    return url;
}

QString ApiClient::_cacheKeyFor(const QString& path, const QueryParams& query) {
    if (query.isEmpty())
        return path;
    QStringList pairs;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value();
    return path + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

qint64 ApiClient::maxAnswerBytes() {
    return answerLimit();
}

void ApiClient::setMaxAnswerBytes(qint64 bytes) {
    answerLimit() = bytes;
}

void ApiClient::setOnSessionExpired(std::function<void()> handler) {
    sessionExpiredHandler() = std::move(handler);
}

ApiClient& apiClient() {
    static ApiClient* client = new ApiClient; // lives as long as the process
    return *client;
}

QString pathSegment(const QString& value) {
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        throw std::invalid_argument("identifiant vide ou réservé dans une adresse");
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

#include "api_client.moc"
