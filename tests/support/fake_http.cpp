/*
 * Cuts the bytes of local TCP connections into requests, passes each to a single handler and
 * carries out the Action it returns: answer at once, late, byte by byte or on release, or break
 * off. accept() gives each socket its own buffer, readyRead fills it, and serve() takes complete
 * requests out of it. The busy flag keeps answers in request order: while it is set, new bytes
 * only pile up, and the code that clears it calls serve() again for what was buffered. All of this
 * runs on Qt signals and timers, so it needs a running event loop.
 */
#include "support/fake_http.h"

#include "core/json/json_text.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <utility>

// The scheme is matched with its exact case and one space, 7 characters in all; "bearer x" gives
// an empty token.
QString FakeRequest::bearer() const {
    const QByteArray value = header("authorization");
    if (!value.startsWith("Bearer "))
        return {};
    return QString::fromUtf8(value.mid(7));
}

// Turning the parse error into Undefined lets jsonObject() give an empty object, so handlers can
// read fields without catching anything.
QJsonValue FakeRequest::json() const {
    try {
        return json_text::read(body);
    } catch (const std::exception&) {
        return QJsonValue(QJsonValue::Undefined);
    }
}

FakeResponse FakeResponse::json(const QJsonValue& value, int status) {
    return {status, json_text::write(value).toUtf8(), "application/json; charset=utf-8", {}};
}

FakeResponse FakeResponse::error(int status, const QString& message) {
    return json(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message}}}},
                status);
}

// With no content type set, answer() leaves the Content-Type header out.
FakeResponse FakeResponse::empty(int status) {
    return {status, {}, {}, {}};
}

FakeResponse FakeResponse::raw(int status, QByteArray body, QByteArray contentType) {
    return {status, std::move(body), std::move(contentType), {}};
}

FakeResponse FakeResponse::html(int status) {
    return raw(status, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
}

namespace {

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// "+" must be replaced before the percent-decoding, or an encoded plus would be lost: "a+b%2Bc"
// becomes "a b+c".
QString decodeComponent(QByteArray text, bool plusIsSpace) {
    if (plusIsSpace)
        text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

// Parses one complete request at the start of `buffer` and removes it; false
// while the request is incomplete.
bool takeRequest(QByteArray& buffer, FakeRequest& request, bool& keepAlive) {
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Splitting on "\n" leaves a "\r" on each line, which trimmed() takes off. A header sent twice
    // keeps its last value.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    QMap<QByteArray, QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Without a readable Content-Length the body counts as empty. A head of 100 bytes with a
    // length of 20 needs 124 bytes in the buffer, the blank-line separator taking 4.
    const qsizetype length = headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return false;

    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.setTarget(requestLine.value(1));
    const QByteArray version = requestLine.value(2);
    request.headers = headers;
    request.body = buffer.mid(headEnd + 4, length);
    // Only this request is removed; the start of a following one stays for the next turn of
    // serve().
    buffer.remove(0, headEnd + 4 + length);
    const QByteArray connection = headers.value("connection").toLower();
    // HTTP/1.1 keeps the connection unless told to close it; other versions close it unless told
    // to keep it.
    keepAlive = version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
    return true;
}

} // namespace

// `query` and `apiPath` are not reset here, so call it on a fresh request.
void FakeRequest::setTarget(const QByteArray& target) {
    const qsizetype question = target.indexOf('?');
    rawPath = QString::fromLatin1(question < 0 ? target : target.left(question));
    path = decodeComponent(rawPath.toLatin1(), false);
    rawQuery = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
    if (!rawQuery.isEmpty()) {
        // Pairs are split before they are decoded, so an encoded "&" or "=" stays inside its
        // value. "a=1&b" gives a = "1" and b = "".
        for (const QByteArray& pair : target.mid(question + 1).split('&')) {
            const qsizetype eq = pair.indexOf('=');
            query.insert(decodeComponent(eq < 0 ? pair : pair.left(eq), true),
                         eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1), true));
        }
    }
    // The root is 7 characters long, so "/api/v1/x" gives "/x" and the bare root gives an empty
    // string. The slash in the test keeps "/api/v10" out.
    if (path.startsWith(QLatin1String("/api/v1/")) || path == QLatin1String("/api/v1"))
        apiPath = path.mid(7);
}

struct FakeHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool busy = false; // an answer is still to be written
};

FakeHttpServer::FakeHttpServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listen(quint16 port) {
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeHttpServer::port() const {
    return m_server->serverPort();
}

void FakeHttpServer::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        // This lambda holds the lasting reference to the Connection, which therefore goes away
        // with the socket. The raw Connection pointers used elsewhere are valid only while the
        // socket exists.
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] {
            connection->buffer += connection->socket->readAll();
            serve(connection.get());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            ++m_closed;
            emit connectionClosed();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeHttpServer::releaseHeld() {
    // The list is emptied first because finish() can go on to serve a buffered request that is
    // held in turn; that one waits for the next release.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const std::function<void()>& finish : held)
        finish();
}

void FakeHttpServer::serve(Connection* connection) {
    // One answer at a time per connection, in the order of the requests.
    while (!connection->busy && connection->socket) {
        FakeRequest request;
        bool keepAlive = true;
        if (!takeRequest(connection->buffer, request, keepAlive))
            return;
        const Action action = m_handler(request);
        QTcpSocket* socket = connection->socket;
        if (action.delayMs <= 0 && !action.held) {
            if (action.drop || action.close) {
                drop(socket, connection, action.close);
                return;
            }
            answer(socket, connection, action.response, keepAlive, action.dripMs);
            // The loop condition decides what follows: answer() leaves `busy` set when it drips
            // the body or closes the connection.
            continue;
        }
        // Set before returning to the event loop, so that readyRead meanwhile only adds to the
        // buffer.
        connection->busy = true;
        auto finish = [this, socket = QPointer<QTcpSocket>(socket), connection, action, keepAlive] {
            if (!socket)
                return; // the client gave up: the connection is gone with its socket
            connection->busy = false;
            if (action.drop || action.close) {
                drop(socket, connection, action.close);
                return;
            }
            answer(socket, connection, action.response, keepAlive, action.dripMs);
            serve(connection);
        };
        // A held answer ignores delayMs and goes out as soon as it is released.
        if (action.held)
            m_held.append(finish);
        else
            // The socket is the timer's context: a client that gives up cancels the answer.
            QTimer::singleShot(action.delayMs, socket, finish);
        return;
    }
}

// The answer breaks off after its first bytes, which the client takes as a
// lost answer. Closed `silently`, before any byte, the connection looks to the
// client like a kept-alive one the server had closed: Qt sends the request again
// on its own, once.
void FakeHttpServer::drop(QTcpSocket* socket, Connection* connection, bool silently) {
    connection->busy = true; // nothing more on this connection
    // The head promises 1000 bytes and one follows, so the client sees a truncated body.
    // disconnectFromHost() still sends what is waiting to be written before it closes.
    if (!silently)
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{");
    socket->disconnectFromHost();
}

void FakeHttpServer::answer(QTcpSocket* socket, Connection* connection, const FakeResponse& response,
                            bool keepAlive, int dripMs) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (dripMs <= 0 || response.body.isEmpty()) {
        socket->write(head + response.body);
        if (!keepAlive) {
            connection->busy = true; // nothing more on this connection
            socket->disconnectFromHost();
        }
        return;
    }
    // The head at once, then the body byte by byte; the connection waits meanwhile.
    socket->write(head);
    connection->busy = true;
    // As child and context of the socket, the timer dies with it, so a client that leaves midway
    // never causes a tick on a dead Connection.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket,
            [this, socket, connection, timer, sent, body = response.body, keepAlive] {
                // Each tick sends one byte and the last one also finishes: 3 bytes with dripMs 10
                // go out at about 10, 20 and 30 ms.
                socket->write(body.mid((*sent)++, 1));
                if (*sent < body.size())
                    return;
                // The timer is in the middle of its own signal here, so it can't be deleted
                // directly.
                timer->deleteLater();
                if (!keepAlive) {
                    socket->disconnectFromHost();
                    return;
                }
                connection->busy = false;
                serve(connection);
            });
    timer->start(dripMs);
}
