/*
 * Wraps the booking-link endpoints as coroutines over one ApiClient. The reads and create() pass
 * their answer through objectItems or objectAnswer, which check its outer shape; the other writes
 * discard theirs. Exceptions reach the caller, except in spacesOrNone. Arguments are taken by
 * value so that they live in the coroutine frame across each wait.
 */
#include "features/reservations/online/booking_links_api.h"

#include "core/api/api_client.h"
#include "core/errors.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

const QString kLinks = u"/event/booking-links"_s;

// Items that are not objects are skipped without an error, so the result can be shorter than the
// answer: [{}, 3, {}] gives two.
QList<QJsonObject> objectItems(const QJsonValue& answer) {
    if (!answer.isArray())
        throw FormatError(u"Réponse inattendue du serveur"_s);
    QList<QJsonObject> items;
    for (const QJsonValue& item : answer.toArray())
        if (item.isObject())
            items << item.toObject();
    return items;
}

QJsonObject objectAnswer(const QJsonValue& answer) {
    if (!answer.isObject())
        throw FormatError(u"Réponse inattendue du serveur"_s);
    return answer.toObject();
}

} // namespace

QCoro::Task<QList<QJsonObject>> BookingLinksApi::links() {
    co_return objectItems(co_await m_client.get(kLinks));
}

QCoro::Task<QJsonObject> BookingLinksApi::create(QJsonObject body) {
    co_return objectAnswer(co_await m_client.post(kLinks, body));
}

QCoro::Task<> BookingLinksApi::disable(QString id) {
    co_await m_client.patch(kLinks + u'/' + pathSegment(id) + u"/disable"_s);
}

QCoro::Task<bool> BookingLinksApi::depositRequired(QString espaceId) {
    QueryParams query;
    query.insert(u"espaceId"_s, espaceId);
    const QJsonObject config = objectAnswer(co_await m_client.get(kLinks + u"/espace-config"_s, query));
    // Only the JSON boolean true counts; an absent key, null, 1 or the text "true" gives false.
    co_return config.value("acompteObligatoire"_L1) == QJsonValue(true);
}

QCoro::Task<> BookingLinksApi::setDepositRequired(QString espaceId, bool required) {
    QJsonObject body;
    body.insert(u"espaceId"_s, espaceId);
    body.insert(u"acompteObligatoire"_s, required);
    // The space is named in the body: its own read shows the rule, another space's does not.
    QueryParams query;
    query.insert(u"espaceId"_s, espaceId);
    // The cache key is built from the path and query that depositRequired reads with, and must
    // stay in step with them.
    co_await m_client.patch(kLinks + u"/espace-config"_s, body, {}, {},
                            {ApiClient::_cacheKeyFor(kLinks + u"/espace-config"_s, query)});
}

QCoro::Task<QJsonObject> BookingLinksApi::occupations() {
    co_return objectAnswer(co_await m_client.get(kLinks + u"/occupations"_s));
}

QCoro::Task<> BookingLinksApi::addOccupation(QJsonObject body) {
    co_await m_client.post(kLinks + u"/occupations"_s, body);
}

QCoro::Task<> BookingLinksApi::deleteOccupation(QString id) {
    co_await m_client.patch(kLinks + u"/occupations/"_s + pathSegment(id) + u"/delete"_s);
}

// An empty list can mean no spaces, a failed request or an answer of the wrong shape; the caller
// cannot tell which.
QCoro::Task<QList<QJsonObject>> BookingLinksApi::spacesOrNone() {
    try {
        co_return objectItems(co_await m_client.get(u"/event/espaces"_s));
    } catch (...) {
        co_return {};
    }
}

QCoro::Task<QList<QJsonObject>> BookingLinksApi::deposits() {
    co_return objectItems(co_await m_client.get(kLinks + u"/deposits"_s));
}

// `action` goes into the path as it stands, so it must be one of the backend's own words.
QCoro::Task<> BookingLinksApi::depositAction(QString id, QString action) {
    co_await m_client.patch(kLinks + u"/deposits/"_s + pathSegment(id) + u'/' + action);
}
