/*
 * Fetches guides through the API client's cached reads and turns the JSON into summaries or HTML
 * text. The list provider runs the same parser twice: once as the check handed to getCached, where
 * throwing marks an answer as unreadable, then on the answer it receives. The detail provider is
 * keyed by slug and extracts only the HTML.
 */
#include "features/academie/academie_providers.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/json/json_text.h"

#include <QJsonArray>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString guideText(const QJsonValue& value) {
    return value.isNull() || value.isUndefined() ? QString() : json_text::plain(value);
}

} // namespace

GuideSummary GuideSummary::fromJson(const QJsonObject& map) {
    GuideSummary guide{guideText(map.value(u"slug"_s)), guideText(map.value(u"title"_s)),
                       guideText(map.value(u"excerpt"_s)), std::nullopt, std::nullopt};
    // A null or missing category stays none, whereas a missing slug, title or excerpt becomes
    // empty text.
    if (const QJsonValue category = map.value(u"category"_s); !category.isNull() && !category.isUndefined())
        guide.category = json_text::plain(category);
    const QJsonValue minutes = map.value(u"readingMinutes"_s);
    // Fractions are cut towards zero, so 4.9 gives 4. A text such as "5" throws, and since
    // guidesOf catches nothing, one such guide fails the whole list.
    if (minutes.isDouble())
        guide.readingMinutes = static_cast<int>(std::trunc(minutes.toDouble()));
    else if (!minutes.isNull() && !minutes.isUndefined())
        throw FormatError(u"Réponse inattendue du serveur"_s);
    return guide;
}

namespace academie {

QList<GuideSummary> guidesOf(const QJsonValue& answer) {
    // A non-object answer, or one without items, counts as an empty list and so passes the check;
    // only items of another type throw.
    if (!answer.isObject())
        return {};
    const QJsonValue items = answer.toObject().value(u"items"_s);
    if (items.isNull() || items.isUndefined())
        return {};
    if (!items.isArray())
        throw FormatError(u"Réponse inattendue du serveur"_s);
    QList<GuideSummary> guides;
    // Entries that are not objects are skipped without failing the others.
    for (const QJsonValue& item : items.toArray())
        if (item.isObject())
            guides << GuideSummary::fromJson(item.toObject());
    return guides;
}

QString htmlOf(const QJsonValue& answer) {
    return answer.isObject() ? guideText(answer.toObject().value(u"contentHtml"_s)) : QString();
}

} // namespace academie

const FutureProvider<QList<GuideSummary>> academieGuidesProvider{
    [](Ref) -> QCoro::Task<QList<GuideSummary>> {
        QueryParams query;
        query.insert(u"type"_s, u"guide"_s);
        query.insert(u"site"_s, u"event"_s);
        query.insert(u"limit"_s, u"50"_s);
        // A list that cannot be read never replaces the stored copy.
        const QJsonValue answer = co_await apiClient().getCached(
            u"/blog/posts/list"_s, query, [](const QJsonValue& value) { academie::guidesOf(value); });
        co_return academie::guidesOf(answer);
    },
    {.autoDispose = true}};

const FutureProviderFamily<QString, QString> guideDetailProvider{
    [](Ref, QString slug) -> QCoro::Task<QString> {
        QueryParams query;
        query.insert(u"site"_s, u"event"_s);
        const QString path = u"/blog/posts/guide/"_s + pathSegment(slug);
        const QJsonValue answer = co_await apiClient().getCached(path, query);
        co_return academie::htmlOf(answer);
    },
    {.autoDispose = true}};
