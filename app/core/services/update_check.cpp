/*
 * Finds out whether a newer build is on offer. fetchOffer() sends one GET to versionUrl(), parses
 * the answer as a JSON object and hands it to offerFor(), which reads its keys through code() and
 * text() and compares them with the running build. A key of the wrong kind throws there, and
 * fetchOffer() turns that, like a failed exchange, into no offer. Nothing is kept between calls:
 * each makes its own network manager.
 */
#include "core/services/update_check.h"

#include "core/api/api_config.h"
#include "core/api/network_access.h"
#include "core/errors.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::optional<QJsonValue> present(const QJsonObject& object, const QString& key) {
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

// A missing or null key gives 0, so an answer without codes offers nothing to a build of 0 or
// more.
int code(const QJsonObject& answer, const QString& key) {
    const auto v = present(answer, key);
    if (!v)
        return 0;
    if (!v->isDouble() || !std::isfinite(v->toDouble()))
        throw FormatError(u"« "_s + key + u" » n'est pas un nombre"_s);
    // Cut towards zero and clamped before the cast, since casting a double outside int's range is
    // undefined: 12.9 gives 12, 3e10 gives 2147483647.
    return int(std::clamp(std::trunc(v->toDouble()), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

QString text(const QJsonObject& answer, const QString& key) {
    const auto v = present(answer, key);
    if (!v)
        return {};
    if (!v->isString())
        throw FormatError(u"« "_s + key + u" » n'est pas un texte"_s);
    return v->toString();
}

} // namespace

namespace update_check {

// Text that is not a whole number, or does not fit an int, gives 0: " 42 " gives 42, "4.2" gives
// 0.
int buildNumberOf(const QString& text) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : 0;
}

int runningBuild() {
    return buildNumberOf(QStringLiteral(TAVIK_BUILD_NUMBER));
}

QUrl versionUrl() {
    QUrl url = ApiConfig::baseUrl();
    url.setPath(url.path() + u"/app-version"_s);
    url.setQuery(u"app=event"_s);
    return url;
}

// The keys are read before the decision, so a wrong kind throws even for a build that is up to
// date. With a download address, minCode 7 and latestCode 9, build 5 gets a forced offer, build 7
// an optional one and build 9 none.
std::optional<UpdateOffer> offerFor(const QJsonObject& answer, int build) {
    const int latest = code(answer, u"latestCode"_s);
    const int minimum = code(answer, u"minCode"_s);
    UpdateOffer offer{.forced = build < minimum,
                      .latestName = text(answer, u"latestName"_s),
                      .notes = text(answer, u"notes"_s),
                      .windowsUrl = text(answer, u"windowsUrl"_s)};
    if (offer.windowsUrl.isEmpty() || build >= latest)
        return std::nullopt;
    return offer;
}

namespace {
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};
} // namespace

QCoro::Task<std::optional<UpdateOffer>> fetchOffer(int build, std::chrono::milliseconds timeout) {
    try {
        // Deleted later, not in this frame: an abort resumes and ends this coroutine
        // from within the reply's own signal.
        const std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new NetworkAccess);
        QNetworkRequest request(versionUrl());
        request.setTransferTimeout(int(timeout.count()));
        // Declared after the manager, so it is released first: its deferred deletion is queued
        // ahead of its parent's.
        const std::unique_ptr<QNetworkReply, LaterDeleter> reply(manager->get(request));
        // The whole exchange ends within the time-out, even an answer that trickles in.
        QTimer::singleShot(timeout, reply.get(), [r = reply.get()] { r->abort(); });
        co_await reply.get();
        if (reply->error() != QNetworkReply::NoError ||
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            co_return std::nullopt;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            co_return std::nullopt;
        co_return offerFor(document.object(), build);
    } catch (...) {
        // Also takes in the FormatError of offerFor() and whatever versionUrl() throws.
        co_return std::nullopt;
    }
}

} // namespace update_check
