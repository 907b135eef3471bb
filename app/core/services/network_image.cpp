#include "core/services/network_image.h"

#include "core/api/network_access.h"

#include <QCoroNetworkReply>
#include <QHash>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace network_image {

namespace {

QNetworkAccessManager& network() {
    static QNetworkAccessManager* manager = new NetworkAccess; // lives as long as the process
    return *manager;
}

QHash<QUrl, QImage>& cache() {
    static QHash<QUrl, QImage> images;
    return images;
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

} // namespace

QCoro::Task<QImage> load(QUrl url) {
    return load(std::move(url), std::chrono::seconds(30));
}

QCoro::Task<QImage> load(QUrl url, std::chrono::milliseconds timeout) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return QImage();
    if (const auto it = cache().constFind(url); it != cache().cend())
        co_return *it;
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network().get(request));
    QNetworkReply* r = reply.get();
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [r](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes)
            r->abort();
    });
    // The transfer time-out counts from the last byte; a slow trickle still ends at `timeout`.
    // Not a timer in this frame: the abort resumes this coroutine, which would end
    // and destroy the timer while it is still signalling.
    QTimer::singleShot(timeout, r, [r] { r->abort(); });
    co_await r;
    if (r->error() != QNetworkReply::NoError ||
        r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return QImage();
    QImage image;
    if (!image.loadFromData(r->readAll()))
        co_return QImage();
    cache().insert(url, image);
    co_return image;
}

QCoro::Task<QImage> loadLogo(QString address) {
    // Made outside the co_await: GCC 12 may destroy a temporary of an awaited call twice.
    QCoro::Task<QImage> loading = load(QUrl(address.trimmed(), QUrl::StrictMode), std::chrono::seconds(10));
    co_return co_await std::move(loading);
}

void clearCache() {
    cache().clear();
}

} // namespace network_image
