#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

// One request as the fake server received it.
struct FakeRequest {
    QByteArray method;
    QString path;                         // percent-decoded, e.g. "/api/v1/event/espaces/12"
    QString rawPath;                      // as sent (segments still percent-encoded)
    QString apiPath;                      // below "/api/v1" ("/event/espaces/12"); empty for other roots
    QString rawQuery;                     // as sent, without "?"
    QMap<QString, QString> query;         // decoded ("+" as space); the last value of a key wins
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QMap<QString, QString> params; // ":name" segments of the matched route

    // Sets the path and query fields from a request target ("/api/v1/x?a=b", as sent).
    void setTarget(const QByteArray& target);
    // Whether the decoded path contains `pathContains` and the method is `method` (empty: any).
    bool matches(const QString& pathContains, const QByteArray& method = {}) const {
        return path.contains(pathContains) && (method.isEmpty() || this->method == method);
    }
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    // The token of "Authorization: Bearer <token>", or empty.
    QString bearer() const;
    // The body as JSON: undefined when empty or not JSON.
    QJsonValue json() const;
    QJsonObject jsonObject() const { return json().toObject(); }
};

// The requests of `all` that match (FakeRequest::matches), in order.
template <class Request>
QList<Request> requestsMatching(const QList<Request>& all, const QString& pathContains,
                                const QByteArray& method) {
    QList<Request> found;
    for (const Request& request : all) {
        if (request.matches(pathContains, method))
            found << request;
    }
    return found;
}

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;

    static FakeResponse json(const QJsonValue& value, int status = 200);
    // The backend's error shape: {"error": {"message": <message>}}.
    static FakeResponse error(int status, const QString& message);
    static FakeResponse empty(int status = 204);
    static FakeResponse raw(int status, QByteArray body, QByteArray contentType);
    // An HTML error page, as a proxy in front of the backend would send.
    static FakeResponse html(int status = 500);
};

// A small HTTP/1.1 server on 127.0.0.1 with keep-alive, Content-Length bodies,
// and answers that can be delayed or replaced by a dropped connection.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Action {
        FakeResponse response;
        int delayMs = 0;
        bool drop = false;  // break the connection off in the middle of the answer
        bool close = false; // close the connection before any byte of the answer
        int dripMs = 0;     // when set, the body goes out one byte every dripMs
        bool held = false;  // answered only once releaseHeld() is called
    };
    using Handler = std::function<Action(FakeRequest&)>;

    explicit FakeHttpServer(Handler handler, QObject* parent = nullptr);
    ~FakeHttpServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    // Connections that have ended so far, whichever side closed them.
    int closedConnections() const { return m_closed; }
    // Answers every request held so far (Action::held), in the order they came.
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }

signals:
    void connectionClosed();

private:
    struct Connection;
    void accept();
    void serve(Connection* connection);
    void drop(QTcpSocket* socket, Connection* connection, bool silently);
    void answer(QTcpSocket* socket, Connection* connection, const FakeResponse& response, bool keepAlive,
                int dripMs);

    Handler m_handler;
    QTcpServer* m_server;
    QList<std::function<void()>> m_held;
    int m_closed = 0;
};
