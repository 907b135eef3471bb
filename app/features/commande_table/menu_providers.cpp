/*
 * Turns the reads of MenuApi into providers that screens can watch. Each read takes the MenuApi
 * held by menuApiProvider through its Ref, awaits one call on it and hands the result, or the
 * exception, to the provider. Reads that need just a space id are built by perSpace(); those that
 * need a filter or a second argument have their own lambda. The analytics family packs its two
 * arguments into one string key, which analyticsKey() writes and parseAnalyticsKey() reads back.
 */
#include "features/commande_table/menu_providers.h"

#include "core/api/api_client.h"
#include "core/errors.h"

using namespace Qt::StringLiterals;

namespace {

MenuApi api(Ref ref) {
    return ref.read(menuApiProvider);
}

// A kept family of one MenuApi read per space id.
template <class T>
FutureProviderFamily<T, QString> perSpace(QCoro::Task<T> (MenuApi::*read)(QString),
                                          bool autoDispose = false) {
    return FutureProviderFamily<T, QString>{[read](Ref ref, QString espaceId) -> QCoro::Task<T> {
                                                // A local of the coroutine, so the object the call
                                                // runs on lives until the awaited answer is in.
                                                MenuApi menu = api(ref);
                                                co_return co_await (menu.*read)(espaceId);
                                            },
                                            {.autoDispose = autoDispose}};
}

} // namespace

const Provider<MenuApi> menuApiProvider{[](Ref) { return MenuApi(apiClient()); }};

const FutureProviderFamily<QList<QJsonObject>, QString> menuProduitsProvider = perSpace(&MenuApi::produits);

const FutureProviderFamily<QList<QJsonObject>, QString> menuCommandesProvider{
    [](Ref ref, QString espaceId) -> QCoro::Task<QList<QJsonObject>> {
        // Written out because commandes() takes a filter, not the plain id perSpace() passes; with
        // no "statut" the orders are not narrowed by state.
        MenuApi menu = api(ref);
        // Named, not a braced temporary: GCC 12 destroys those twice inside co_await.
        const MenuApi::CommandesFilter filter{.espaceId = espaceId, .statut = std::nullopt};
        co_return co_await menu.commandes(filter);
    }};

const FutureProviderFamily<QJsonObject, QString> menuStatsJourProvider = perSpace(&MenuApi::statsJournee);
const FutureProviderFamily<QJsonObject, QString> menuLienProvider = perSpace(&MenuApi::menuLien);
const FutureProviderFamily<QList<QJsonObject>, QString> menuTablesProvider = perSpace(&MenuApi::tables);
const FutureProviderFamily<QJsonObject, QString> menuAvisProvider = perSpace(&MenuApi::avis);
const FutureProviderFamily<QJsonObject, QString> menuRetraitConfigProvider =
    perSpace(&MenuApi::retraitConfig);

const FutureProvider<QList<QJsonObject>> menuPromosProvider{[](Ref ref) -> QCoro::Task<QList<QJsonObject>> {
                                                                MenuApi menu = api(ref);
                                                                co_return co_await menu.promos();
                                                            },
                                                            {.autoDispose = true}};

const FutureProvider<QList<QJsonObject>> menuCommandesEnAttenteProvider{
    [](Ref ref) -> QCoro::Task<QList<QJsonObject>> {
        MenuApi menu = api(ref);
        const MenuApi::CommandesFilter filter{.espaceId = std::nullopt, .statut = u"EN_ATTENTE"_s};
        co_return co_await menu.commandes(filter);
    },
    {.autoDispose = true}};

const FutureProviderFamily<QJsonObject, QString> menuAnalyticsProvider{
    [](Ref ref, QString key) -> QCoro::Task<QJsonObject> {
        // Parsed inside the coroutine, so a malformed key becomes this member's failure before a
        // request is sent.
        const menu_providers::AnalyticsArgs args = menu_providers::parseAnalyticsKey(key);
        MenuApi menu = api(ref);
        co_return co_await menu.analytics(args.espaceId, args.days);
    },
    {.autoDispose = true}};

namespace menu_providers {

// "abc" and 7 give "abc|7". The id must hold no "|", since the parser cuts at the first one.
QString analyticsKey(const QString& espaceId, int days) {
    return espaceId + u'|' + QString::number(days);
}

AnalyticsArgs parseAnalyticsKey(const QString& key) {
    const qsizetype bar = key.indexOf(u'|');
    if (bar < 0)
        throw FormatError(u"Clé d'analyse sans « | » : "_s + key);
    AnalyticsArgs args{key.left(bar), 30};
    // Takes the piece up to a further "|" if there is one: "abc|7|x" gives 7, while "abc|" and
    // "abc|x" keep the 30 set above.
    const QString daysText = key.mid(bar + 1).section(u'|', 0, 0);
    bool ok = false;
    const int days = daysText.toInt(&ok);
    if (ok)
        args.days = days;
    return args;
}

} // namespace menu_providers
