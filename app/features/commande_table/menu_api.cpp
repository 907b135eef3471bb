/*
 * Turns each action on the menu, its orders, tables, promo codes and settings into one HTTP
 * request. A method builds a path under a common root, adds a query or a JSON body, awaits the
 * client and hands back the answer. object() and list() check the answer's shape and throw a
 * FormatError on another one; methods that return a QJsonValue pass it on unchecked. Creating
 * products or tables and saving settings also name the read that would show the result, for the
 * case where the answer is lost. scan() reports what it has read for the same purpose.
 */
#include "features/commande_table/menu_api.h"

#include "core/api/api_client.h"
#include "core/errors.h"

using namespace Qt::StringLiterals;

namespace {

const QString kRoot = u"/event/menu/"_s;

// The tail is appended without encoding, so it has to be fixed text such as "stats/tables", whose
// slash must survive. Ids go through itemPath().
QString path(const QString& tail) {
    return kRoot + tail;
}

// "<root><collection>/<id>[/<action>]", the id as one encoded segment.
QString itemPath(const QString& collection, const QString& id, const QString& action = {}) {
    // "commandes", "42" and "payer" give "/event/menu/commandes/42/payer"; without an action the
    // path ends at the id, with no trailing slash.
    QString p = kRoot + collection + u'/' + pathSegment(id);
    if (!action.isEmpty())
        p += u'/' + action;
    return p;
}

QueryParams forSpace(const QString& espaceId) {
    return {{u"espaceId"_s, espaceId}};
}

// The space's list of `collection`, as its read is named: it shows a creation
// there whose answer was lost.
QStringList listedForSpace(const QString& collection, const QString& espaceId) {
    // The key must be built from the same path and query as the read itself, for example
    // produits(). If one changes without the other, the creation is no longer matched to the list
    // that shows it.
    return {ApiClient::_cacheKeyFor(path(collection), forSpace(espaceId))};
}

// Null is refused like any other value that is not an object. The check runs after the server has
// answered, so after a write this error does not mean that nothing was changed.
QJsonObject object(const QJsonValue& answer) {
    if (!answer.isObject())
        throw FormatError(u"Réponse inattendue du serveur : un objet était attendu"_s);
    return answer.toObject();
}

// Strict about the list, lenient about its items: [{…}, null, 3] gives a single object, while an
// object in place of the list throws.
QList<QJsonObject> list(const QJsonValue& answer) {
    if (!answer.isArray())
        throw FormatError(u"Réponse inattendue du serveur : une liste était attendue"_s);
    QList<QJsonObject> items;
    const QJsonArray array = answer.toArray();
    items.reserve(array.size());
    for (const QJsonValue& item : array)
        if (item.isObject())
            items.append(item.toObject());
    return items;
}

// An absent value leaves the key out of the body altogether, which is not the same as sending
// null.
template <class T> void insertIf(QJsonObject& body, const QString& key, const std::optional<T>& value) {
    if (value)
        body.insert(key, *value);
}

} // namespace

QCoro::Task<QList<QJsonObject>> MenuApi::produits(QString espaceId) {
    co_return list(co_await m_client->get(path(u"produits"_s), forSpace(espaceId)));
}

QCoro::Task<QJsonObject> MenuApi::createProduit(ProduitCreation produit) {
    QJsonObject body{{u"espaceId"_s, produit.espaceId}, {u"nom"_s, produit.nom}, {u"prix"_s, produit.prix}};
    insertIf(body, u"description"_s, produit.description);
    body.insert(u"categorie"_s, produit.categorie);
    body.insert(u"images"_s, QJsonArray::fromStringList(produit.images));
    body.insert(u"disponible"_s, produit.disponible);
    // A new product is sent with 0 here whatever the caller gives, as ProduitCreation's values are
    // not consulted for it.
    body.insert(u"ordre"_s, 0);
    insertIf(body, u"options"_s, produit.options);
    body.insert(u"typeArticle"_s, produit.typeArticle);
    body.insert(u"caution"_s, produit.caution);
    // Unlike the description and the options, an absent stock is sent as an explicit null and not
    // left out.
    body.insert(u"stock"_s, produit.stock ? QJsonValue(*produit.stock) : QJsonValue(QJsonValue::Null));
    // Named before the await (GCC 12).
    const QString at = path(u"produits"_s);
    const QStringList listedIn = listedForSpace(u"produits"_s, produit.espaceId);
    co_return object(co_await m_client->create(at, body, listedIn));
}

QCoro::Task<QJsonObject> MenuApi::updateProduit(QString id, QJsonObject produit) {
    // The caller's map is sent as it stands, so it decides which fields are part of the change.
    co_return object(co_await m_client->patch(itemPath(u"produits"_s, id), produit));
}

QCoro::Task<QJsonValue> MenuApi::deleteProduit(QString id) {
    co_return co_await m_client->del(itemPath(u"produits"_s, id));
}

QCoro::Task<QList<QJsonObject>> MenuApi::commandes(CommandesFilter filter) {
    // A filter left empty adds no parameter, so the default filter asks for the orders without
    // narrowing them.
    QueryParams query;
    if (filter.espaceId)
        query.insert(u"espaceId"_s, *filter.espaceId);
    if (filter.statut)
        query.insert(u"statut"_s, *filter.statut);
    co_return list(co_await m_client->get(path(u"commandes"_s), query));
}

QCoro::Task<QJsonValue> MenuApi::setCommandeStatut(QString id, QString statut) {
    const QJsonObject body{{u"statut"_s, statut}};
    co_return co_await m_client->patch(itemPath(u"commandes"_s, id, u"statut"_s), body);
}

QCoro::Task<QJsonValue> MenuApi::payerCommande(QString id) {
    // No body: the action at the end of the path says it all.
    co_return co_await m_client->patch(itemPath(u"commandes"_s, id, u"payer"_s));
}

QCoro::Task<QJsonObject> MenuApi::setLivraison(QString id, QString statut, Livraison details) {
    // The status is sent in every case, the details only when given: "EN_ROUTE" with just a
    // `livreurNom` makes a body of two keys.
    QJsonObject body{{u"statut"_s, statut}};
    insertIf(body, u"livreurNom"_s, details.livreurNom);
    insertIf(body, u"livreurTel"_s, details.livreurTel);
    insertIf(body, u"livreurPhoto"_s, details.livreurPhoto);
    insertIf(body, u"livreurPlaque"_s, details.livreurPlaque);
    insertIf(body, u"livreurMoto"_s, details.livreurMoto);
    insertIf(body, u"tempsPreparationMin"_s, details.tempsPreparationMin);
    co_return object(co_await m_client->patch(itemPath(u"commandes"_s, id, u"livraison"_s), body));
}

QCoro::Task<QJsonObject> MenuApi::setLocation(QString id, QString statut) {
    const QJsonObject body{{u"statut"_s, statut}};
    // The answer has to be an object, the type that commande::sendStep() awaits from its `send`
    // function to read the new step.
    co_return object(co_await m_client->patch(itemPath(u"commandes"_s, id, u"location"_s), body));
}

QCoro::Task<QJsonObject> MenuApi::statsJournee(QString espaceId) {
    co_return object(co_await m_client->get(path(u"stats/tables"_s), forSpace(espaceId)));
}

QCoro::Task<QJsonObject> MenuApi::menuLien(QString espaceId) {
    co_return object(co_await m_client->get(path(u"lien"_s), forSpace(espaceId)));
}

QCoro::Task<QList<QJsonObject>> MenuApi::tables(QString espaceId) {
    co_return list(co_await m_client->get(path(u"tables"_s), forSpace(espaceId)));
}

QCoro::Task<QJsonValue> MenuApi::createTables(int count, QString espaceId) {
    // One request creates the whole batch, so a lost answer leaves the creation of all `count`
    // tables in doubt, not that of one.
    const QJsonObject body{{u"espaceId"_s, espaceId}, {u"count"_s, count}};
    const QString at = path(u"tables"_s);
    const QStringList listedIn = listedForSpace(u"tables"_s, espaceId);
    co_return co_await m_client->create(at, body, listedIn);
}

QCoro::Task<QJsonValue> MenuApi::deleteTable(QString id) {
    co_return co_await m_client->del(itemPath(u"tables"_s, id));
}

QCoro::Task<QJsonObject> MenuApi::cloturerTable(QString id) {
    co_return object(co_await m_client->patch(itemPath(u"tables"_s, id, u"cloturer"_s)));
}

QCoro::Task<QJsonObject> MenuApi::scan(QString token) {
    // Taken before the request leaves, since a mark taken after the wait would no longer tell when
    // this exchange began. Both reports below use it.
    const quint64 started = ActionKey::exchangeStarting();
    const QJsonObject answer = object(co_await m_client->get(itemPath(u"scan"_s, token)));
    // The scan reads the table and its orders: a closing of it, or a status of
    // one of them, whose answer was lost is behind the waiter now, and the next
    // one is another action.
    const QString table = answer.value(u"table"_s).toObject().value(u"id"_s).toVariant().toString();
    // The id was read through toVariant(), so one sent as a number becomes text too. Without an id
    // there is no table to name, and itemPath() would end in a bare slash.
    if (!table.isEmpty())
        ActionKey::outcomeSeen(itemPath(u"tables"_s, table), started, answer.value(u"table"_s));
    // The orders of one table: a list filtered, which shows no deletion.
    ActionKey::outcomeSeen(ApiClient::_cacheKeyFor(path(u"commandes"_s), {{u"table"_s, table}}), started,
                           answer.value(u"commandes"_s));
    co_return answer;
}

QCoro::Task<QList<QJsonObject>> MenuApi::promos() {
    // No space is sent, unlike the products and tables.
    co_return list(co_await m_client->get(path(u"promos"_s)));
}

QCoro::Task<QJsonObject> MenuApi::createPromo(PromoCreation promo) {
    QJsonObject body{{u"code"_s, promo.code},
                     {u"type"_s, promo.type},
                     {u"valeur"_s, promo.valeur},
                     {u"minCommande"_s, promo.minCommande}};
    // Left out when not given, while the four fields above are sent every time.
    insertIf(body, u"usageMax"_s, promo.usageMax);
    co_return object(co_await m_client->post(path(u"promos"_s), body));
}

QCoro::Task<QJsonValue> MenuApi::togglePromo(QString id, bool actif) {
    // Only this field is sent, on the same path that deletePromo() uses.
    const QJsonObject body{{u"actif"_s, actif}};
    co_return co_await m_client->patch(itemPath(u"promos"_s, id), body);
}

QCoro::Task<QJsonValue> MenuApi::deletePromo(QString id) {
    co_return co_await m_client->del(itemPath(u"promos"_s, id));
}

QCoro::Task<QJsonObject> MenuApi::avis(QString espaceId) {
    co_return object(co_await m_client->get(path(u"avis"_s), forSpace(espaceId)));
}

QCoro::Task<QJsonObject> MenuApi::analytics(QString espaceId, int days) {
    QueryParams query = forSpace(espaceId);
    // Query values are texts, hence the conversion: 7 days are sent as "7".
    query.insert(u"days"_s, QString::number(days));
    co_return object(co_await m_client->get(path(u"analytics"_s), query));
}

QCoro::Task<QJsonObject> MenuApi::fideliteConfig(QString espaceId) {
    co_return object(co_await m_client->get(path(u"fidelite-config"_s), forSpace(espaceId)));
}

QCoro::Task<QJsonObject> MenuApi::setFideliteConfig(FideliteConfig config) {
    // The whole configuration goes out on each save, with no optional field, so the caller must
    // also fill in the values it does not mean to change.
    const QJsonObject body{{u"espaceId"_s, config.espaceId},
                           {u"active"_s, config.active},
                           {u"seuil"_s, config.seuil},
                           {u"recompensePct"_s, config.recompensePct},
                           {u"parrainageActive"_s, config.parrainageActive},
                           {u"parrainageBonusPct"_s, config.parrainageBonusPct}};
    // The read named here is the one fideliteConfig() makes, with the same path and space; a
    // change to either must be made in both.
    co_return object(co_await m_client->put(path(u"fidelite-config"_s), body, {},
                                            listedForSpace(u"fidelite-config"_s, config.espaceId)));
}

QCoro::Task<QJsonObject> MenuApi::retraitConfig(QString espaceId) {
    co_return object(co_await m_client->get(path(u"retrait-config"_s), forSpace(espaceId)));
}

QCoro::Task<QJsonObject> MenuApi::setRetraitConfig(RetraitConfig config) {
    // `zones` and `whatsapps` are sent as complete lists, not as additions to what the server has.
    const QJsonObject body{{u"espaceId"_s, config.espaceId},
                           {u"surPlaceActive"_s, config.surPlaceActive},
                           {u"emporterActive"_s, config.emporterActive},
                           {u"livraisonActive"_s, config.livraisonActive},
                           {u"fraisLivraison"_s, config.fraisLivraison},
                           {u"zones"_s, config.zones},
                           {u"whatsapps"_s, config.whatsapps}};
    co_return object(co_await m_client->put(path(u"retrait-config"_s), body, {},
                                            listedForSpace(u"retrait-config"_s, config.espaceId)));
}

QCoro::Task<QJsonObject> MenuApi::vitrineConfig(QString espaceId) {
    co_return object(co_await m_client->get(path(u"vitrine-config"_s), forSpace(espaceId)));
}

QCoro::Task<QJsonValue> MenuApi::setVitrineConfig(QString espaceId, QString videoUrl) {
    // An empty address is still sent, as an empty text, so the server can tell it from a missing
    // field.
    const QJsonObject body{{u"espaceId"_s, espaceId}, {u"videoUrl"_s, videoUrl}};
    co_return co_await m_client->put(path(u"vitrine-config"_s), body, {},
                                     listedForSpace(u"vitrine-config"_s, espaceId));
}
