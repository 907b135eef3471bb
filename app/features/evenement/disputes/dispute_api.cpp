/*
 * Exchanges a host's disputes with the backend and turns statuses, times, amounts and errors into
 * what the screens show. Failed requests leave the coroutines as exceptions, which a caller passes
 * to failureText() or failureLine(); both draw on one set of texts. Photos travel inside the
 * reply's JSON as the data URLs dataUrl() builds.
 */
#include "features/evenement/disputes/dispute_api.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "features/evenement/event_lists.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace dispute_api {

namespace {
// Shared by lire() and repondre(), so the path a reply names as its listing is exactly the one
// lire() reads.
QString disputePath(const QString& id) {
    return u"/host/disputes/"_s + pathSegment(id);
}
} // namespace

QCoro::Task<QJsonArray> lister(QString status) {
    QueryParams query;
    query.insert(u"status"_s, status);
    const QJsonValue answer = co_await apiClient().get(u"/host/disputes"_s, query);
    if (!answer.isObject())
        throw FormatError("réponse inattendue du serveur");
    const QJsonValue items = answer.toObject().value(u"items"_s);
    if (items.isUndefined() || items.isNull())
        co_return QJsonArray();
    if (!items.isArray())
        throw FormatError("réponse inattendue du serveur");
    co_return items.toArray();
}

QCoro::Task<QJsonObject> lire(QString id) {
    const QString path = disputePath(id);
    const QJsonValue answer = co_await apiClient().get(path);
    if (!answer.isObject())
        throw FormatError("réponse inattendue du serveur");
    co_return answer.toObject();
}

QCoro::Task<> repondre(QString id, QString body, QStringList files) {
    const QString path = disputePath(id) + u"/messages"_s;
    QJsonObject message;
    message.insert(u"body"_s, body);
    message.insert(u"files"_s, QJsonArray::fromStringList(files));
    // The dispute's read lists its messages: it ends the key of a reply whose
    // answer was lost. Named before the await (GCC 12).
    const QStringList listedIn{disputePath(id)};
    co_await apiClient().create(path, message, listedIn, std::chrono::seconds(60));
}

QString mimeOf(const QByteArray& bytes) {
    // The literal is the PNG signature. It holds no zero byte, so startsWith() compares it whole;
    // empty input counts as JPEG.
    return bytes.startsWith("\x89PNG\r\n\x1a\n") ? u"image/png"_s : u"image/jpeg"_s;
}

QString dataUrl(const QByteArray& bytes) {
    // Base64 is plain ASCII, so fromLatin1() loses nothing. It grows the data by a third: 300
    // bytes become 400 characters.
    return u"data:"_s + mimeOf(bytes) + u";base64,"_s + QString::fromLatin1(bytes.toBase64());
}

namespace {
const FailureTexts& failureTexts() {
    static const QString other = u"Connexion impossible. Réessayez."_s;
    static const FailureTexts texts{.network = other, .unreadable = other, .other = other};
    return texts;
}
} // namespace

QString failureText(std::exception_ptr error) {
    return userMessage(std::move(error), failureTexts());
}

QString failureLine(const QString& word, std::exception_ptr error) {
    return ::failureLine(word, std::move(error), failureTexts());
}

// Returns a pointer to a palette member, not a colour, so the caller can look it up in the current
// palette. An unknown status falls through to info.
QColor AppColorsData::*statusColour(const QString& status) {
    if (status == u"awaiting_host")
        return &AppColorsData::warning;
    if (status == u"resolved")
        return &AppColorsData::success;
    if (status == u"rejected" || status == u"withdrawn")
        return &AppColorsData::textMuted;
    return &AppColorsData::info;
}

} // namespace dispute_api

namespace disputes_screen {

QString _fmt(const QJsonValue& value, bool withTime) {
    // toString() gives an empty string for an absent value or one that is not a string.
    const std::optional<QDateTime> when = event_lists::readTime(value.toString());
    if (!when)
        return {};
    return QLocale(QLocale::French, QLocale::France)
        .toString(when->toLocalTime(), withTime ? u"d MMM yyyy · HH:mm"_s : u"d MMM yyyy"_s);
}

QString amount(const QJsonValue& value) {
    // A value that is not a number reads as 0, so callers test for an absent amount first.
    return fcfa(value.toDouble());
}

} // namespace disputes_screen
