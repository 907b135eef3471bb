/*
 * Plays the application's servers in tests: the JSON API under /api/v1, the marketplace sign-in
 * and the image host, on one local port. The HTTP server hands each request to handle(), which
 * applies at most one injected fault, then checks the token and the administrator rule, then the
 * idempotency key, and then dispatches. Dispatch tries the registered routes from newest to oldest
 * and falls back to generic collections of JSON items. Each request is recorded and announced once
 * its answer is decided, even when that answer will be lost. One counter numbers items, tokens and
 * images, so numbers are unique but not consecutive within a kind.
 */
#include "support/fake_backend.h"

#include "core/api/api_config.h"
#include "core/api/token_storage.h"
#include "core/json/json_text.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QTest>
#include <optional>

namespace {

const QString kApiRoot = QStringLiteral("/api/v1");

// Splits before decoding, so an encoded slash stays inside its segment: "/a%2Fb/c" gives "a/b" and
// "c". Empty parts are skipped, so a trailing or doubled slash makes no difference.
QStringList segmentsOf(const QString& rawPath) {
    QStringList segments;
    for (const QString& part : rawPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << QUrl::fromPercentEncoding(part.toLatin1());
    return segments;
}

// Compares segment by segment: ":name" takes one segment and a final "*" takes the rest, even when
// nothing is left. For example "users/:id" on "users/7" gives id = "7". `params` is written only
// on a match, so a route that fails halfway leaves no values behind.
bool matches(const QStringList& pattern, const QStringList& path, QMap<QString, QString>& params) {
    QMap<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1String("*") && i == pattern.size() - 1) {
            found.insert(QStringLiteral("*"), path.mid(i).join(QLatin1Char('/')));
            params = found;
            return true;
        }
        if (i >= path.size())
            return false;
        if (pattern[i].startsWith(QLatin1Char(':')))
            found.insert(pattern[i].mid(1), path[i]);
        else if (pattern[i] != path[i])
            return false;
    }
    // The loop only proves that the pattern is a prefix; without this test "users/:id" would also
    // take "users/7/photo".
    if (pattern.size() != path.size())
        return false;
    params = found;
    return true;
}

// Ids and query values arrive as text from the URL, while the JSON may hold numbers; both are
// brought to text before they are compared.
QString textOf(const QJsonValue& value) {
    return value.isString() ? value.toString() : json_text::plain(value);
}

// Returns the first match, or -1 when no item has the id.
qsizetype indexOfId(const QJsonArray& items, const QString& id) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (textOf(items[i].toObject().value(QStringLiteral("id"))) == id)
            return i;
    }
    return -1;
}

// The parts of a multipart/form-data body by field name.
QMap<QString, QByteArray> formParts(const FakeRequest& request) {
    QMap<QString, QByteArray> parts;
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return parts;
    // Skips the nine characters of "boundary=". A quoted value loses its quotes: for "abc" in
    // quotes the closing one is at index 4, so three characters are taken from index 1.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype start = pos + delimiter.size();
        const qsizetype next = request.body.indexOf(delimiter, start);
        // The closing delimiter has none after it, so the loop ends there and whatever follows is
        // not read as a part.
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(start, next - start);
        // A blank line separates the part's headers from its content; a part without one is
        // skipped.
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const QByteArray head = part.left(headEnd);
            const qsizetype nameAt = head.indexOf("name=\"");
            if (nameAt >= 0) {
                const qsizetype nameEnd = head.indexOf('"', nameAt + 6);
                QByteArray content = part.mid(headEnd + 4);
                // The last line break belongs to the delimiter that follows. Only one is removed,
                // so a file that ends with its own line break keeps it.
                if (content.endsWith("\r\n"))
                    content.chop(2);
                parts.insert(QString::fromUtf8(head.mid(nameAt + 6, nameEnd - nameAt - 6)), content);
            }
        }
        pos = next;
    }
    return parts;
}

} // namespace

FakeBackend::FakeBackend(quint16 port, QObject* parent)
    : QObject(parent), m_server(new FakeHttpServer([this](FakeRequest& r) { return handle(r); }, this)) {
    m_listening = m_server->listen(port);
    // The built-in routes are registered first, and dispatch prefers the latest, so a route added
    // by a test replaces the built-in one for the same path.
    installBuiltIns();
}

FakeBackend::~FakeBackend() = default;

bool FakeBackend::isListening() const {
    return m_listening;
}

quint16 FakeBackend::port() const {
    return m_server->port();
}

QUrl FakeBackend::origin() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl FakeBackend::baseUrl() const {
    QUrl url = origin();
    url.setPath(kApiRoot);
    return url;
}

// Points the API, the marketplace and the image host at this one server. The last two use the bare
// origin because their routes are registered with routeAbsolute, outside /api/v1.
void FakeBackend::configureApp() const {
    ApiConfig::setBaseUrl(baseUrl());
    ApiConfig::setMarketplaceHost(origin());
    ApiConfig::setImageHostApi(origin());
    ApiConfig::setImageHost(QStringLiteral("tavik-test"), QStringLiteral("tavik_unsigned"));
}

// --- Data ---------------------------------------------------------------------

void FakeBackend::setCollection(const QString& path, const QJsonArray& items) {
    m_collections[path] = items;
}

QJsonArray FakeBackend::collection(const QString& path) const {
    // Looks up without creating, so that asking for an unknown path does not turn it into a
    // collection that requests could then reach.
    auto it = m_collections.find(path);
    return it == m_collections.end() ? QJsonArray() : it->second;
}

QStringList FakeBackend::collectionPaths() const {
    QStringList paths;
    for (const auto& collection : m_collections)
        paths.append(collection.first);
    return paths;
}

QJsonObject FakeBackend::item(const QString& path, const QString& id) const {
    const QJsonArray items = collection(path);
    const qsizetype index = indexOfId(items, id);
    return index < 0 ? QJsonObject() : items[index].toObject();
}

// Leaves an item's own id alone. Otherwise it draws numbers until one is free: with the counter at
// 4 and an item "5" already there, the new item gets "6".
QJsonObject FakeBackend::withId(QJsonObject item, const QJsonArray& items) {
    if (item.contains(QStringLiteral("id")))
        return item;
    QString id;
    do
        id = QString::number(++m_counter);
    while (indexOfId(items, id) >= 0);
    item.insert(QStringLiteral("id"), id);
    return item;
}

QJsonObject FakeBackend::add(const QString& path, QJsonObject item) {
    // Creates the collection when the path is new. Unlike a POST, this does not refuse an id that
    // is already present.
    QJsonArray& items = m_collections[path];
    item = withId(std::move(item), items);
    items.append(item);
    return item;
}

// --- Routes -------------------------------------------------------------------

void FakeBackend::route(const QByteArray& method, const QString& pattern, Handler handler) {
    routeAbsolute(method, kApiRoot + pattern, std::move(handler));
}

// The pattern is cut into segments once, here, and is not percent-decoded, while the segments of a
// request are.
void FakeBackend::routeAbsolute(const QByteArray& method, const QString& pattern, Handler handler) {
    m_routes.append({method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler)});
}

FakeHttpServer::Action FakeBackend::handle(FakeRequest& request) {
    FakeHttpServer::Action action;
    bool answered = false;
    bool carriedOut = false;             // a lost answer: the write is carried out, its answer never arrives
    std::optional<FakeResponse> failure; // LandThenFail: answered so once carried out
    // While cut off, a request is recorded but neither carried out nor counted against a fault, so
    // pending faults wait for the connection to return.
    if (m_cutOff) {
        action.drop = true;
        m_requests.append(request);
        emit requestReceived(request);
        return action;
    }
    // Faults are tried in the order they were injected, and the first that fits is the only one
    // applied. An empty pathContains fits any path and an empty method any method.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!request.path.contains(it->pathContains) ||
            (!it->method.isEmpty() && it->method != request.method))
            continue;
        action.delayMs = it->delayMs;
        const bool lost = it->kind == Fault::Kind::LoseAnswer || it->kind == Fault::Kind::HoldThenLose;
        action.drop = it->kind == Fault::Kind::Drop || lost;
        action.close = it->kind == Fault::Kind::CloseUnanswered;
        // Separates the two ways of getting no answer: Drop applies nothing, while LoseAnswer,
        // HoldThenLose and CloseUnanswered still run the request below.
        carriedOut = lost || action.close;
        action.dripMs = it->kind == Fault::Kind::Drip ? it->dripMs : 0;
        action.held = it->kind == Fault::Kind::Hold || it->kind == Fault::Kind::HoldThenLose;
        if (it->kind == Fault::Kind::Respond) {
            action.response = it->response;
            answered = true;
        }
        if (it->kind == Fault::Kind::LandThenFail)
            failure = it->response;
        // A count of 2 serves two requests and then goes. A count of 0 or less is never used up
        // and stays until clearFaults. The iterator is invalid after the erase, so the loop has to
        // stop here.
        if (it->count > 0 && --it->count == 0)
            m_faults.erase(it);
        break;
    }
    // A Respond fault skips this block altogether, so its request changes no data, stores no key
    // and passes no token check. Held, delayed and dripped requests do run now; only the sending
    // of their answer is affected.
    if (!answered && (!action.drop || carriedOut)) {
        // As a real backend: the caller is known before its key is looked up, and
        // only the answer of a write carried out is kept for its key; a refusal
        // (401, 400, 404...) or a failure applied nothing, so the same key may try again.
        // A key is its caller's, and stands for the one write (method and path)
        // it came with. Its body may differ: a write the backend takes only as a
        // full value (a product's stock) is sent again under its action's key
        // with a value read again, and the first outcome answers it.
        const QPair<QString, QByteArray> key{subjectOf(request.bearer()), request.header("idempotency-key")};
        const QByteArray asked =
            request.method + ' ' + request.rawPath.toUtf8() + '?' + request.rawQuery.toUtf8();
        if (std::optional<FakeResponse> refused = refusal(request)) {
            action.response = *refused;
        } else if (key.second.isEmpty()) {
            action.response = dispatch(request);
        } else if (auto it = m_idempotent.constFind(key); it != m_idempotent.constEnd()) {
            // A repeated write gets the stored answer and its handler does not run again, so a
            // POST sent twice under one key creates one item. The same key on another path, query
            // or method answers 422.
            action.response =
                it->request == asked
                    ? it->response
                    : FakeResponse::error(
                          422, QStringLiteral("Clé d'idempotence déjà utilisée pour une autre requête"));
        } else {
            action.response = dispatch(request);
            if (action.response.status >= 200 && action.response.status < 300)
                m_idempotent.insert(key, {asked, action.response});
        }
        // Carried out and kept (its key too), then failed before answering.
        if (failure && action.response.status >= 200 && action.response.status < 300)
            action.response = *failure;
    }
    // Recorded after dispatch so that the copy holds the path parameters filled in there, and
    // before the signal so that a slot calling lastRequest() gets this request.
    m_requests.append(request);
    emit requestReceived(request);
    return action;
}

// The token comes first: an unknown caller gets 401, and only an accepted one can get 403. The
// administrator rule applies when a check has been set and a whole segment is "admin", so
// "/administrators" is not concerned.
std::optional<FakeResponse> FakeBackend::refusal(const FakeRequest& request) const {
    if (std::optional<FakeResponse> refused = authenticationRefusal(request))
        return refused;
    if (m_isAdministrator && segmentsOf(request.apiPath).contains(QLatin1String("admin")) &&
        !m_isAdministrator(request))
        return FakeResponse::error(403, QStringLiteral("Accès réservé aux administrateurs"));
    return std::nullopt;
}

std::optional<FakeResponse> FakeBackend::authenticationRefusal(const FakeRequest& request) const {
    // Passes when tokens are not required, when the path is outside the API, when it is under
    // "/auth/", where the handlers check for themselves, or when the access token is known.
    if (!m_requireAuth || request.apiPath.isEmpty() || request.apiPath.startsWith(QLatin1String("/auth/")) ||
        m_access.contains(request.bearer()))
        return std::nullopt;
    // Uses the raw path with its /api/v1 prefix, because allowAnonymous stores its patterns with
    // that prefix.
    const QStringList segments = segmentsOf(request.rawPath);
    const bool anonymous = std::any_of(m_anonymous.cbegin(), m_anonymous.cend(), [&](const Route& r) {
        QMap<QString, QString> unused;
        return r.method == request.method && matches(r.segments, segments, unused);
    });
    if (anonymous)
        return std::nullopt;
    FakeResponse refused = FakeResponse::error(401, QStringLiteral("Token invalide ou expiré"));
    refused.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
    return refused;
}

FakeResponse FakeBackend::dispatch(FakeRequest& request) {
    const QStringList segments = segmentsOf(request.rawPath);
    // Goes from the newest route to the oldest, so the last one registered wins among those that
    // match. A general pattern must therefore be registered before the specific one it would
    // cover.
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if (it->method == request.method && matches(it->segments, segments, request.params))
            return it->handler(request);
    }
    if (!request.apiPath.isEmpty())
        return collections(request);
    return FakeResponse::error(
        404, QStringLiteral("Route inconnue : %1 %2").arg(QString::fromLatin1(request.method), request.path));
}

// Serves any collection without a route of its own. The whole path is tried as a collection first,
// then its last segment as an id in the parent: "/api/v1/properties/7" becomes "/properties/7",
// then item "7" of "/properties".
FakeResponse FakeBackend::collections(const FakeRequest& request) {
    const QStringList segments = segmentsOf(request.rawPath).mid(2); // below api/v1
    const QString path = QLatin1Char('/') + segments.join(QLatin1Char('/'));
    const QByteArray& method = request.method;

    if (auto it = m_collections.find(path); it != m_collections.end()) {
        QJsonArray& items = it->second;
        if (method == "GET") {
            QJsonArray listed;
            for (const QJsonValue& value : std::as_const(items)) {
                bool keep = true;
                for (auto q = request.query.cbegin(); q != request.query.cend() && keep; ++q) {
                    // A query key filters only when at least one item has that field; others are
                    // ignored. With items of status "paid" and "due", "?status=paid&page=2"
                    // returns the paid one, as no item has a "page".
                    const bool isField = std::any_of(items.begin(), items.end(), [&](const QJsonValue& v) {
                        return v.toObject().contains(q.key());
                    });
                    keep = !isField || textOf(value.toObject().value(q.key())) == q.value();
                }
                if (keep)
                    listed.append(value);
            }
            return FakeResponse::json(listed);
        }
        if (method == "POST") {
            // A real backend refuses a second item under an id it already holds.
            const QJsonValue asked = request.jsonObject().value(QStringLiteral("id"));
            if (!asked.isUndefined() && indexOfId(items, textOf(asked)) >= 0)
                return FakeResponse::error(409, QStringLiteral("Cet identifiant existe déjà"));
            // The created item, with the id it was given, is both stored and returned, so the
            // caller learns the id from the answer.
            const QJsonObject created = withId(request.jsonObject(), items);
            items.append(created);
            return FakeResponse::json(created, 201);
        }
    }
    if (segments.size() >= 2) {
        const QString parent = QLatin1Char('/') + segments.mid(0, segments.size() - 1).join(QLatin1Char('/'));
        if (auto it = m_collections.find(parent); it != m_collections.end()) {
            QJsonArray& items = it->second;
            const QString id = segments.last();
            const qsizetype index = indexOfId(items, id);
            if (index < 0)
                return FakeResponse::error(404, QStringLiteral("Ressource introuvable"));
            QJsonObject current = items[index].toObject();
            if (method == "GET")
                return FakeResponse::json(current);
            if (method == "DELETE") {
                items.removeAt(index);
                return FakeResponse::empty(204);
            }
            if (method == "PUT" || method == "PATCH") {
                // PUT starts from nothing and PATCH from the stored item. With {"id": 7, "a": 1,
                // "b": 2} and a body {"b": 3}, PUT leaves {"id": 7, "b": 3} and PATCH leaves
                // {"id": 7, "a": 1, "b": 3}.
                QJsonObject changed = method == "PUT" ? QJsonObject() : current;
                const QJsonObject body = request.jsonObject();
                for (auto field = body.begin(); field != body.end(); ++field)
                    changed.insert(field.key(), field.value());
                // Set after the body's fields, so a body cannot move the item to another id, and a
                // PUT without an id does not lose it.
                changed.insert(QStringLiteral("id"), current.value(QStringLiteral("id")));
                // `current` and `changed` are copies, so the result has to be stored back to last.
                items[index] = changed;
                return FakeResponse::json(changed);
            }
        }
    }
    return FakeResponse::error(
        404, QStringLiteral("Route inconnue : %1 %2").arg(QString::fromLatin1(method), request.path));
}

// --- Accounts and tokens ------------------------------------------------------

void FakeBackend::addAccount(const Account& account) {
    m_accounts.append(account);
}

// Returns the first account with this login, or null. The pointer leads into m_accounts, so it
// must not be kept across addAccount.
const FakeBackend::Account* FakeBackend::findAccount(const QString& login) const {
    for (const Account& account : m_accounts) {
        if (account.login == login)
            return &account;
    }
    return nullptr;
}

// Numbers both tokens alike, such as "access-5" and "refresh-5". With a subject, the access token
// gets three parts separated by dots, the middle one being base64url JSON with "sub", the layout
// of a JWT. Tokens issued earlier stay valid.
FakeBackend::Tokens FakeBackend::issueTokens(const QString& subject) {
    const int n = ++m_counter;
    Tokens tokens{QStringLiteral("access-%1").arg(n), QStringLiteral("refresh-%1").arg(n)};
    if (!subject.isEmpty()) {
        const QByteArray payload =
            QJsonDocument(QJsonObject{{QStringLiteral("sub"), subject}})
                .toJson(QJsonDocument::Compact)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        tokens.access += QLatin1Char('.') + QString::fromLatin1(payload) + QStringLiteral(".fake");
        // The token's full text is the key here and in m_access, so it must be complete before it
        // is inserted.
        m_subjects.insert(tokens.access, subject);
        m_subjects.insert(tokens.refresh, subject); // a renewal keeps the subject
    }
    m_access.insert(tokens.access);
    m_refresh.insert(tokens.refresh);
    return tokens;
}

// Issues tokens without a subject and waits for them to be saved, so the application finds them in
// its storage when this returns.
FakeBackend::Tokens FakeBackend::signIn() {
    const Tokens tokens = issueTokens();
    testenv::await(TokenStorage::save(tokens.access, tokens.refresh));
    return tokens;
}

// Refresh tokens are kept, so the next API call gets a 401 that the application can recover from
// by renewing. Revoking those as well makes the renewal fail too.
void FakeBackend::expireAccessTokens() {
    m_access.clear();
}

void FakeBackend::revokeRefreshTokens() {
    m_refresh.clear();
}

void FakeBackend::setRequireAuth(bool required) {
    m_requireAuth = required;
}

// Only lifts the token check for the pattern. The entry has no handler; the answer still comes
// from a route or a collection.
void FakeBackend::allowAnonymous(const QByteArray& method, const QString& pattern) {
    m_anonymous.append({method, (kApiRoot + pattern).split(QLatin1Char('/'), Qt::SkipEmptyParts), {}});
}

FakeResponse FakeBackend::tokensFor(const Account& account) {
    const QJsonValue id = account.user.value(QStringLiteral("id"));
    // The user's id becomes the subject, which later ties the token to its account; an id that is
    // not a string is turned into text first.
    const Tokens tokens = issueTokens(id.isString() ? id.toString() : json_text::plain(id));
    QJsonObject user = account.user;
    // An account declared without a user still answers with one, holding its login as the e-mail.
    if (user.isEmpty())
        user.insert(QStringLiteral("email"), account.login);
    return FakeResponse::json(QJsonObject{{QStringLiteral("accessToken"), tokens.access},
                                          {QStringLiteral("refreshToken"), tokens.refresh},
                                          {QStringLiteral("user"), user}});
}

void FakeBackend::installBuiltIns() {
    const QString login = QStringLiteral("login");
    const QString password = QStringLiteral("password");

    route("POST", QStringLiteral("/auth/refresh"), [this](const FakeRequest& request) {
        const QString refresh = request.jsonObject().value(QStringLiteral("refreshToken")).toString();
        // Removing the token makes it good for one renewal: sending it a second time gets 401. Its
        // subject is still known afterwards, so the new pair belongs to the same account.
        if (!m_refresh.remove(refresh))
            return FakeResponse::error(401, QStringLiteral("Session invalide"));
        const Tokens tokens = issueTokens(m_subjects.value(refresh));
        return FakeResponse::json(QJsonObject{{QStringLiteral("accessToken"), tokens.access},
                                              {QStringLiteral("refreshToken"), tokens.refresh}});
    });

    route("POST", QStringLiteral("/auth/app-login"), [this, login, password](const FakeRequest& request) {
        const QJsonObject body = request.jsonObject();
        const Account* account = findAccount(body.value(login).toString());
        // Marketplace accounts are refused here even with the right password; they go through
        // "app-token" and then "app-token-exchange".
        if (!account || account->marketplace || account->password != body.value(password).toString())
            return FakeResponse::error(401, QStringLiteral("Identifiants incorrects"));
        return tokensFor(*account);
    });

    route("POST", QStringLiteral("/auth/app-token-exchange"), [this](const FakeRequest& request) {
        const QString token = request.jsonObject().value(QStringLiteral("token")).toString();
        // Takes everything after the first colon, so "app-9:awa" gives "awa", and a login that
        // itself has a colon stays whole.
        const QString owner = token.section(QLatin1Char(':'), 1);
        const Account* account = findAccount(owner);
        // The removal is evaluated first, so a known token is used up by this call even when its
        // account is not found.
        if (!m_appTokens.remove(token) || !account)
            return FakeResponse::error(401, QStringLiteral("Jeton Tavikplace invalide"));
        return tokensFor(*account);
    });

    routeAbsolute(
        "POST", QStringLiteral("/wp-json/tavik-resi/v1/auth/app-token"),
        [this, login, password](const FakeRequest& request) {
            const QJsonObject body = request.jsonObject();
            const QString who = body.value(login).toString();
            // The checks go from missing fields (400) to unknown account (404) to wrong password
            // (401), each with its own "code". An account that is not a marketplace one is
            // answered as unknown.
            if (who.isEmpty() || body.value(password).toString().isEmpty())
                return FakeResponse::json(
                    QJsonObject{{QStringLiteral("code"), QStringLiteral("missing")},
                                {QStringLiteral("message"), QStringLiteral("Champs requis")}},
                    400);
            const Account* account = findAccount(who);
            if (!account || !account->marketplace)
                return FakeResponse::json(
                    QJsonObject{{QStringLiteral("code"), QStringLiteral("not_found")},
                                {QStringLiteral("message"), QStringLiteral("Compte inconnu")}},
                    404);
            if (account->password != body.value(password).toString())
                return FakeResponse::json(
                    QJsonObject{{QStringLiteral("code"), QStringLiteral("invalid_credentials")},
                                {QStringLiteral("message"), QStringLiteral("Identifiants incorrects")}},
                    401);
            const QString token = QStringLiteral("app-%1:%2").arg(++m_counter).arg(who);
            m_appTokens.insert(token);
            return FakeResponse::json(QJsonObject{{QStringLiteral("token"), token}});
        });

    routeAbsolute("POST", QStringLiteral("/v1_1/:account/image/upload"), [this](const FakeRequest& request) {
        // Both form fields must be present, but the preset's value is not compared with anything,
        // nor is the account in the path.
        const QMap<QString, QByteArray> parts = formParts(request);
        if (!parts.contains(QStringLiteral("file")) || !parts.contains(QStringLiteral("upload_preset")))
            return FakeResponse::error(400, QStringLiteral("Missing file or upload_preset"));
        const QString name = QStringLiteral("%1.jpg").arg(++m_counter);
        m_images.insert(name, parts.value(QStringLiteral("file")));
        // The URL leads to the "/images/:name" route below on this same server, so an uploaded
        // picture can be downloaded again with the bytes that were sent.
        return FakeResponse::json(QJsonObject{
            {QStringLiteral("secure_url"), origin().toString() + QStringLiteral("/images/") + name},
            {QStringLiteral("public_id"), name}});
    });

    routeAbsolute("GET", QStringLiteral("/images/:name"), [this](const FakeRequest& request) {
        const QString name = request.params.value(QStringLiteral("name"));
        if (!m_images.contains(name))
            return FakeResponse::error(404, QStringLiteral("Image introuvable"));
        return FakeResponse::raw(200, m_images.value(name), "image/jpeg");
    });
}

// --- Injected failures --------------------------------------------------------

void FakeBackend::inject(const Fault& fault) {
    m_faults.append(fault);
}

void FakeBackend::failNext(int status, const QString& pathContains, int count) {
    answerNext(FakeResponse::error(status, QStringLiteral("Erreur simulée")), pathContains, count);
}

namespace {
// Sets what the helpers below have in common. The method keeps its default unless a helper sets
// it, as holdNext does.
FakeBackend::Fault faultOf(FakeBackend::Fault::Kind kind, const QString& pathContains, int count) {
    FakeBackend::Fault fault;
    fault.kind = kind;
    fault.pathContains = pathContains;
    fault.count = count;
    return fault;
}
} // namespace

// The prepared answer takes the place of the real one: the request does not reach its handler and
// no data changes.
void FakeBackend::answerNext(const FakeResponse& response, const QString& pathContains, int count) {
    Fault fault = faultOf(Fault::Kind::Respond, pathContains, count);
    fault.response = response;
    inject(fault);
}

void FakeBackend::nonJsonNext(int status, const QString& pathContains, int count) {
    answerNext(FakeResponse::html(status), pathContains, count);
}

// The request is lost before it takes effect, so sending it again does the work for the first
// time.
void FakeBackend::dropNext(const QString& pathContains, int count) {
    inject(faultOf(Fault::Kind::Drop, pathContains, count));
}

// The request takes effect and only its answer is lost. Repeated under the same idempotency key, a
// successful write gives its first answer instead of being applied twice.
void FakeBackend::loseAnswerNext(const QString& pathContains, int count) {
    inject(faultOf(Fault::Kind::LoseAnswer, pathContains, count));
}

void FakeBackend::closeUnansweredNext(const QString& pathContains, int count) {
    inject(faultOf(Fault::Kind::CloseUnanswered, pathContains, count));
}

// The write is applied and its success kept for its idempotency key before the error goes out, so
// a retry with that key receives the success. When the write itself is refused, that refusal is
// sent and not this status.
void FakeBackend::landThenFailNext(int status, const QString& pathContains, int count) {
    Fault fault = faultOf(Fault::Kind::LandThenFail, pathContains, count);
    fault.response = FakeResponse::error(status, QStringLiteral("Erreur simulée"));
    inject(fault);
}

void FakeBackend::delayNext(int ms, const QString& pathContains, int count) {
    Fault fault = faultOf(Fault::Kind::Delay, pathContains, count);
    fault.delayMs = ms;
    inject(fault);
}

void FakeBackend::dripNext(int msPerByte, const QString& pathContains, int count) {
    Fault fault = faultOf(Fault::Kind::Drip, pathContains, count);
    fault.dripMs = msPerByte;
    inject(fault);
}

// Arms a failure for a GET on readPath once a write on writePath has been handled. The signal
// comes after the write's own fault was chosen, so the write is not affected and its answer stays
// as decided.
void FakeBackend::failReadAfterWrite(const QString& writePath, const QString& readPath, int status) {
    // Serves as the connection's context: deleting it ends the connection. As a child of the
    // backend it is freed with it if the write never comes.
    auto* once = new QObject(this);
    connect(this, &FakeBackend::requestReceived, once,
            [this, writePath, readPath, status, once](const FakeRequest& request) {
                if (request.method == "GET" || !request.path.contains(writePath))
                    return;
                inject({.kind = Fault::Kind::Respond,
                        .response = FakeResponse::error(status, QStringLiteral("Erreur simulée")),
                        .pathContains = readPath,
                        .method = "GET"});
                // Deletion is deferred because the slot running now belongs to the connection that
                // it ends.
                once->deleteLater();
            });
}

// The request is carried out at once and its answer waits for releaseHeld, which lets a test look
// at the application while a call is pending.
void FakeBackend::holdNext(const QString& pathContains, const QByteArray& method, int count) {
    Fault fault = faultOf(Fault::Kind::Hold, pathContains, count);
    fault.method = method;
    inject(fault);
}

void FakeBackend::releaseHeld() {
    m_server->releaseHeld();
}

int FakeBackend::heldCount() const {
    return m_server->heldCount();
}

// Forgets the faults not yet used; answers already held stay held until releaseHeld.
void FakeBackend::clearFaults() {
    m_faults.clear();
}

// --- Records ------------------------------------------------------------------

QList<FakeRequest> FakeBackend::requestsTo(const QString& pathContains, const QByteArray& method) const {
    return requestsMatching(m_requests, pathContains, method);
}

int FakeBackend::count(const QString& pathContains, const QByteArray& method) const {
    return static_cast<int>(requestsTo(pathContains, method).size());
}

// Needs at least one recorded request. The reference points into the list, so copy the request if
// it must outlast clearRequests or further traffic.
const FakeRequest& FakeBackend::lastRequest() const {
    Q_ASSERT(!m_requests.isEmpty());
    return m_requests.constLast();
}

void FakeBackend::clearRequests() {
    m_requests.clear();
    m_issued.clear();
}

// Waits for a total since the last clearRequests, not for n more: with 3 recorded, waiting for 2
// new ones takes n = 5. Requests that were dropped count too.
bool FakeBackend::waitForRequests(int n) const {
    return testenv::waitFor([&] { return m_requests.size() >= n; });
}

int FakeBackend::closedConnections() const {
    return m_server->closedConnections();
}
