#pragma once

#include "core/api/api_exception.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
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
//  - NetworkException: no network, connection refused or time-out;
//  - DecodeException: the answer is not JSON.
// An empty answer (204, or 200 with no body) gives an undefined QJsonValue.
class ApiClient : public QObject {
public:
    explicit ApiClient(QObject* parent = nullptr);
    ~ApiClient() override;

    QCoro::Task<QJsonValue> get(QString path, QueryParams query = {});
    // As get, and keeps the last good answer on the device; answers from that copy
    // when the request fails for any reason but a 401.
    QCoro::Task<QJsonValue> getCached(QString path, QueryParams query = {});
    QCoro::Task<QJsonValue> post(QString path, std::optional<QJsonObject> body = std::nullopt,
                                 std::chrono::milliseconds timeout = kDefaultTimeout);
    QCoro::Task<QJsonValue> put(QString path, QJsonObject body);
    QCoro::Task<QJsonValue> patch(QString path, std::optional<QJsonObject> body = std::nullopt);
    QCoro::Task<QJsonValue> del(QString path);

    // Sends one request built afresh by `send` each time it runs, renewing the
    // session once on a 401 when `retryOn401`. The offline queue replays through it.
    using RequestSender = std::function<QNetworkReply*(QNetworkAccessManager&, QNetworkRequest)>;
    QCoro::Task<QJsonValue> _requestWithRetry(QString path, RequestSender send, bool retryOn401 = true,
                                              std::chrono::milliseconds timeout = kDefaultTimeout);

    static QString _cacheKeyFor(const QString& path, const QueryParams& query);

    // Run (without waiting) after a refused renewal has cleared the session.
    static void setOnSessionExpired(std::function<void()> handler);

    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The shared client of the process (created on first use, never disposed).
ApiClient& apiClient();

// An id or token placed in a request path, percent-encoded as one path segment.
QString pathSegment(const QString& value);
