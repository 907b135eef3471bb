/*
 * Sends the requests about ticketed events to the server and turns an event's JSON into the texts
 * and links shown or shared. Events stay plain QJsonObjects from end to end, so the
 * billetterie_event helpers read them by key and supply the fallbacks. The list is reached through
 * billetterieEventsProvider, which calls listEvents; the methods that create or change an event do
 * not refresh it, so their caller must invalidate it to see the change.
 */
#include "features/evenement/billetterie/billetterie_api.h"

#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/session/session_providers.h"
#include "platform/platform.h"
#include "platform/share_service.h"
#include "ui/widgets/snack_bar.h"

using namespace Qt::StringLiterals;

namespace {

const QString kEvents = u"/billetterie/events"_s;

// Refuses an array, a null or a bare value, so a malformed answer raises an error instead of
// passing for an event with no fields.
QJsonObject objectOf(const QJsonValue& answer) {
    if (!answer.isObject())
        throw FormatError("réponse inattendue du serveur");
    return answer.toObject();
}

} // namespace

QCoro::Task<QList<QJsonObject>> BilletterieApi::listEvents() {
    const QJsonObject answer = objectOf(co_await m_client->get(kEvents));
    const QJsonValue items = answer.value(u"items"_s);
    // A missing or null "items" means no events; any other value that is not an array is an error.
    if (items.isUndefined() || items.isNull())
        co_return QList<QJsonObject>();
    if (!items.isArray())
        throw FormatError("réponse inattendue du serveur");
    QList<QJsonObject> events;
    for (const QJsonValue& item : items.toArray())
        events << item.toObject();
    co_return events;
}

QCoro::Task<QJsonObject> BilletterieApi::getEvent(QString id) {
    const QString path = kEvents + u'/' + pathSegment(id);
    co_return objectOf(co_await m_client->get(path));
}

QCoro::Task<QJsonObject> BilletterieApi::setActive(QString id, bool actif) {
    const QString path = kEvents + u'/' + pathSegment(id) + u"/active"_s;
    QJsonObject body;
    body.insert(u"actif"_s, actif);
    co_return objectOf(co_await m_client->patch(path, body));
}

QCoro::Task<QJsonObject> BilletterieApi::createEvent(QString titre, QString lieu,
                                                     std::optional<QDate> dateEvent,
                                                     QList<NouveauType> types) {
    QJsonObject body{{u"titre"_s, titre}};
    if (!lieu.isEmpty())
        body.insert(u"lieu"_s, lieu);
    // The day is sent as midnight in local time, written as T00:00:00.000 without an offset.
    // Without a date the key is left out, as it is for an empty place.
    if (dateEvent)
        body.insert(u"dateEvent"_s, QDateTime(*dateEvent, QTime(0, 0)).toString(Qt::ISODateWithMs));
    QJsonArray list;
    for (const NouveauType& t : types)
        list.append(QJsonObject{{u"nom"_s, t.nom}, {u"prix"_s, t.prix}, {u"quota"_s, t.quota}});
    body.insert(u"types"_s, list);
    const QJsonValue answer = co_await m_client->post(kEvents, body);
    // Unlike the methods above, an answer that is not an object becomes an empty object here, not
    // an error.
    co_return answer.toObject();
}

const Provider<BilletterieApi> billetterieApiProvider{
    [](Ref ref) { return BilletterieApi(*ref.read(apiClientProvider)); }};

const FutureProvider<QList<QJsonObject>> billetterieEventsProvider{
    [](Ref ref) -> QCoro::Task<QList<QJsonObject>> {
        // The local keeps the API object alive in this coroutine's frame while listEvents is
        // suspended.
        BilletterieApi api = ref.read(billetterieApiProvider);
        co_return co_await api.listEvents();
    },
    {.autoDispose = true}};

namespace billetterie_event {

// Keeps the scheme, host and port of the API address and drops the rest: a base path of /api/v1 is
// replaced by /billet/.
QString publicTicketPage() {
    QUrl origin = ApiConfig::baseUrl();
    origin.setPath(QString());
    origin.setQuery(QString());
    origin.setFragment(QString());
    return origin.toString(QUrl::StripTrailingSlash) + u"/billet/"_s;
}

QString publicLink(const QJsonObject& event) {
    const QJsonValue url = event.value(u"url"_s);
    if (!url.isUndefined() && !url.isNull())
        return url.toVariant().toString();
    // Going through QVariant also accepts a number: a token of 42 gives "42", where
    // QJsonValue::toString would give an empty text.
    return publicTicketPage() + event.value(u"token"_s).toVariant().toString();
}

// Only a literal false takes an event off sale; a missing or null "actif" counts as on sale.
bool enVente(const QJsonObject& event) {
    return event.value(u"actif"_s) != QJsonValue(false);
}

QString titre(const QJsonObject& event) {
    const QJsonValue t = event.value(u"titre"_s);
    return t.isUndefined() || t.isNull() ? u"—"_s : t.toVariant().toString();
}

QString shareText(const QJsonObject& event) {
    return u"Achetez votre ticket pour « "_s + isolated(titre(event)) + u" » : "_s + publicLink(event);
}

QString montant(double amount) {
    return moneyFormatter(u"F"_s).format(amount);
}

void share(const QJsonObject& event) {
    // A desktop has no share sheet: the text goes to the clipboard.
    platform::share().shareText(shareText(event));
    showSnackBar(u"Lien copié dans le presse-papiers"_s, SnackKind::Success);
}

} // namespace billetterie_event
