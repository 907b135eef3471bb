#include "features/pos/pos_storage.h"

#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/device_data/device_data_events.h"
#include "core/device_data/stored_lists.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/json/json_fields.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "features/pos/pos_stored_lists.h"
#include "features/pos/stock_sync.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <map>

namespace pos_models {

namespace {

const QString kCaisses = QStringLiteral("pos_caisses");
const QString kServeurs = QStringLiteral("pos_serveurs");
const QString kClients = QStringLiteral("pos_clients");
const QString kTables = QStringLiteral("pos_tables");
const QString kVentesLegacy = QStringLiteral("pos_ventes");
const QString kProduitsLegacy = QStringLiteral("pos_produits");
const QString kProduitsPath = QStringLiteral("/event/pos/produits");
const QString kInstallation = QStringLiteral("installation_id");
const QString kCompteurVentes = QStringLiteral("installation_compteur_ventes");
const QString kImportesPrefix = QStringLiteral("pos_import_ids_");

QString ventesKey(const QString& caisseId) {
    return QStringLiteral("pos_ventes_") + caisseId;
}
QString produitsKey(const QString& caisseId) {
    return QStringLiteral("pos_produits_") + caisseId;
}
QString migratedKey(const QString& caisseId) {
    return QStringLiteral("pos_migrated_") + caisseId;
}
QString importRefuseKey(const QString& caisseId) {
    return QStringLiteral("pos_import_refuse_") + caisseId;
}
QString importAbandonneKey(const QString& caisseId) {
    return QStringLiteral("pos_import_abandonne_") + caisseId;
}
QString importesKey(const QString& caisseId) {
    return kImportesPrefix + caisseId;
}

template <typename T> QList<T> loadList(const QString& key, const char* record) {
    const auto text = platform::preferences().getString(key);
    return text ? json::parseList<T>(*text, record) : QList<T>();
}

template <typename T> void saveList(const QString& key, const QList<T>& list) {
    platform::preferences().setString(key, json::compact(json::writeList(list)));
}

// The stored text of a till's sales; for till "default" without its own list,
// the legacy list, which the caller then stores under the till's key.
std::optional<QString> ventesText(const QString& caisseId, const std::optional<QString>& current) {
    if (current || caisseId != kCaisseDefautId)
        return current;
    return platform::preferences().getString(kVentesLegacy);
}

QList<Produit> produitsDemo() {
    auto p = [](const char* id, const char* nom, CategorieProduit c, double prix, int stock) {
        return Produit{QString::fromLatin1(id), QString::fromUtf8(nom), c, prix, stock, std::nullopt};
    };
    return {p("p1", "Ticket VIP", CategorieProduit::ticket, 5000, 100),
            p("p2", "Ticket Standard", CategorieProduit::ticket, 2000, 200),
            p("p3", "Bière", CategorieProduit::boisson, 1000, 50),
            p("p4", "Eau minérale", CategorieProduit::boisson, 500, 100)};
}

// The device copy alone.
QList<Produit> produitsLocaux(const QString& caisseId) {
    auto& prefs = platform::preferences();
    auto text = prefs.getUtf8(produitsKey(caisseId));
    if (!text && caisseId == kCaisseDefautId)
        text = prefs.getUtf8(kProduitsLegacy);
    if (!text)
        return caisseId == kCaisseDefautId ? produitsDemo() : QList<Produit>();
    return Produit::listFromStored(*text);
}

QString compactObject(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A stored record's text; FormatError when it holds no object.
QJsonObject storedObject(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        throw FormatError("ImportRefuse : le texte stocké n'est pas un objet");
    return document.object();
}

std::optional<ImportRefuse> importStocke(const QString& key) {
    const std::optional<QString> text = platform::preferences().getString(key);
    if (!text)
        return std::nullopt;
    return ImportRefuse::fromJson(storedObject(*text));
}

// A refused import the user dropped while a resend of it may have landed: kept until
// a resend under that one's key tells whether the backend took it.
std::optional<ImportRefuse> importAbandonne(const QString& caisseId) {
    return importStocke(importAbandonneKey(caisseId));
}

// The refused import whose products are known as none of the backend's: kept for the
// user, or dropped while its outcome is unknown.
std::optional<ImportRefuse> importEnSuspens(const QString& caisseId) {
    std::optional<ImportRefuse> refus = importRefuse(caisseId);
    return refus ? refus : importAbandonne(caisseId);
}

QString clientKey(const PosClient& c) {
    return c.tel.isEmpty() ? c.nom.toLower() : c.tel;
}

Produit produitFromAnswer(const QJsonValue& answer) {
    if (!answer.isObject())
        throw FormatError("Produit : la réponse n'est pas un objet");
    return Produit::fromJson(answer.toObject());
}

// Bodies and queries are built outside the coroutines: GCC 12 rejects braced
// lists whose temporaries would live across a suspension.
QJsonObject bulkImportBody(const QString& caisseId, const QList<Produit>& produits) {
    return {{QStringLiteral("caisseId"), caisseId}, {QStringLiteral("produits"), json::writeList(produits)}};
}

QueryParams caisseQuery(const QString& caisseId) {
    return {{QStringLiteral("caisseId"), caisseId}};
}

QString produitPath(const QString& produitId) {
    return kProduitsPath + QLatin1Char('/') + pathSegment(produitId);
}

QJsonObject createBody(const QString& caisseId, const Produit& produit) {
    QJsonObject body{{QStringLiteral("caisseId"), caisseId},
                     {QStringLiteral("nom"), produit.nom},
                     {QStringLiteral("categorie"), enumName(produit.categorie)},
                     {QStringLiteral("prix"), produit.prix}};
    json::putIfSet(body, QStringLiteral("stock"), produit.stock);
    json::putIfSet(body, QStringLiteral("imageUrl"), produit.imageUrl);
    return body;
}

// The backend's product list; elements that are not objects are skipped.
QList<Produit> produitsFromAnswer(const QJsonValue& answer) {
    if (!answer.isArray())
        throw FormatError("Produit : la réponse n'est pas une liste");
    QList<Produit> produits;
    for (const auto& v : answer.toArray())
        if (v.isObject())
            produits.append(Produit::fromJson(v.toObject()));
    return produits;
}

} // namespace

QString installationId() {
    auto& prefs = platform::preferences();
    if (const std::optional<QString> kept = prefs.getString(kInstallation); kept && !kept->isEmpty())
        return *kept;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    prefs.setString(kInstallation, made);
    return made;
}

QString nouvelIdVente() {
    const QString installation = installationId();
    // A counter kept in the store moves forward whatever the clock does: the ids
    // of this installation never repeat, after a restart with the clock set back too.
    qint64 numero = 0;
    platform::preferences().update(kCompteurVentes, [&](const std::optional<QString>& current) {
        bool ok = false;
        const qint64 dernier = current ? current->toLongLong(&ok) : 0;
        // A damaged counter starts past any counter this installation could have reached.
        numero = ok || !current ? dernier + 1 : QDateTime::currentMSecsSinceEpoch();
        return std::optional<QString>(QString::number(numero));
    });
    return installation + QLatin1Char('-') + QString::number(numero);
}

QList<Caisse> loadCaisses() {
    auto& prefs = platform::preferences();
    if (auto text = prefs.getString(kCaisses))
        return json::parseList<Caisse>(*text, "Caisse");
    const QList<Caisse> defaut{{kCaisseDefautId, QStringLiteral("Caisse principale"), maintenant()}};
    const auto stored = prefs.update(kCaisses, [&](const std::optional<QString>& current) {
        return current ? current : std::optional<QString>(json::compact(json::writeList(defaut)));
    });
    return json::parseList<Caisse>(stored.value_or(QString()), "Caisse");
}

void saveCaisses(const QList<Caisse>& caisses) {
    session::requireAccount();
    saveList(kCaisses, caisses);
}

QList<Serveur> loadServeurs() {
    auto& prefs = platform::preferences();
    const auto text = prefs.getString(kServeurs);
    if (!text)
        return {};
    auto decode = [](const QString& stored, bool* clair) {
        QList<Serveur> out;
        for (const auto& v : json::parseArray(stored, "Serveur")) {
            if (!v.isObject())
                throw FormatError("Serveur : élément qui n'est pas un objet");
            out.append(Serveur::fromJson(v.toObject(), clair));
        }
        return out;
    };
    bool clair = false;
    auto serveurs = decode(*text, &clair);
    if (!clair)
        return serveurs;
    // Hash the clear PINs against the list as stored now and keep only that form.
    prefs.update(kServeurs, [&](const std::optional<QString>& current) -> std::optional<QString> {
        bool ignored = false;
        serveurs = current ? decode(*current, &ignored) : QList<Serveur>();
        return json::compact(json::writeList(serveurs));
    });
    return serveurs;
}

void saveServeurs(const QList<Serveur>& serveurs) {
    session::requireAccount();
    saveList(kServeurs, serveurs);
}

QList<PosClient> loadClients() {
    return loadList<PosClient>(kClients, "PosClient");
}

void saveClients(const QList<PosClient>& clients) {
    session::requireAccount();
    saveList(kClients, clients);
}

void upsertClient(const QString& nom, const std::optional<QString>& tel) {
    session::requireAccount();
    const PosClient client{nom.trimmed(), tel.value_or(QString()).trimmed()};
    if (client.nom.isEmpty() && client.tel.isEmpty())
        return;
    const QString key = clientKey(client);
    platform::preferences().update(
        kClients, [&](const std::optional<QString>& current) -> std::optional<QString> {
            auto clients = current ? json::parseList<PosClient>(*current, "PosClient") : QList<PosClient>();
            clients.removeIf([&](const PosClient& c) { return clientKey(c) == key; });
            clients.prepend(client);
            return json::compact(json::writeList(clients));
        });
}

namespace {

QList<TableResto> tablesParDefaut() {
    QList<TableResto> tables;
    for (int n = 1; n <= 12; ++n)
        tables.append(TableResto{n, StatutTable::libre, std::nullopt, {}});
    return tables;
}

} // namespace

QList<TableResto> loadTables() {
    if (platform::preferences().contains(kTables))
        return loadList<TableResto>(kTables, "TableResto");
    return tablesParDefaut();
}

QList<TableResto> modifierTables(const std::function<void(QList<TableResto>&)>& change) {
    session::requireAccount();
    QList<TableResto> tables;
    platform::preferences().update(kTables, [&](const std::optional<QString>& current) {
        tables = current ? json::parseList<TableResto>(*current, "TableResto") : tablesParDefaut();
        change(tables);
        return std::optional<QString>(json::compact(json::writeList(tables)));
    });
    return tables;
}

void saveTables(const QList<TableResto>& tables) {
    session::requireAccount();
    saveList(kTables, tables);
}

namespace {

// A till's stored sales that do not all read back (a damaged text, one bad element).
class UnreadableSales : public FormatError {
public:
    using FormatError::FormatError;
};

// The text of each till's sales list as this process last found it whole and
// readable, or wrote it so: a sale appended onto exactly that text is known to
// land in a list that reads back, without reading the list again.
QString& knownReadable(const QString& key) {
    static std::map<QString, QString> texts;
    return texts[key];
}

// The stored list, every element of which reads as a sale. A text that is no
// list at all fails with FormatError and is left as it is (the check of the
// device's lists at start deals with it).
QJsonArray readableArray(const QString& key, const QString& text) {
    QJsonArray array = json::parseArray(text, "Vente");
    if (text == knownReadable(key))
        return array;
    for (const QJsonValue& v : std::as_const(array))
        if (!venteLisible(v))
            throw UnreadableSales("Vente : élément illisible");
    return array;
}

// The stored list's sales, each element read once: UnreadableSales as soon as
// one does not read as a sale.
QList<Vente> readableVentes(const QString& text) {
    const QJsonArray array = json::parseArray(text, "Vente");
    QList<Vente> ventes;
    ventes.reserve(array.size());
    for (const QJsonValue& v : array) {
        if (!v.isObject())
            throw UnreadableSales("Vente : élément illisible");
        try {
            ventes.append(Vente::fromJson(v.toObject()));
        } catch (const std::exception&) {
            throw UnreadableSales("Vente : élément illisible");
        }
    }
    return ventes;
}

// Runs `work` (which throws UnreadableSales on a list that does not read back
// whole); on such a list, sets its text aside under a key of its own, keeps its
// readable sales, tells the user, and runs `work` again.
template <typename Work> auto onReadableVentes(const QString& caisseId, Work work) {
    try {
        return work();
    } catch (const UnreadableSales&) {
        const QString key = ventesKey(caisseId);
        if (!platform::preferences().contains(key) && caisseId == kCaisseDefautId)
            loadVentesCaisse(caisseId); // the legacy list moves under the till's key first
        if (stored_lists::recoverList(key, {key, false, venteLisible}))
            DeviceDataEvents::instance().report(DeviceDataEvents::Loss::Lists);
        return work();
    }
}

} // namespace

QList<Vente> loadVentesCaisse(const QString& caisseId) {
    auto& prefs = platform::preferences();
    const QString key = ventesKey(caisseId);
    return onReadableVentes(caisseId, [&] {
        auto text = prefs.getString(key);
        if (!text && caisseId == kCaisseDefautId && prefs.contains(kVentesLegacy))
            text = prefs.update(
                key, [&](const std::optional<QString>& current) { return ventesText(caisseId, current); });
        if (!text)
            return QList<Vente>();
        QList<Vente> ventes = readableVentes(*text);
        knownReadable(key) = *text;
        return ventes;
    });
}

QJsonArray ventesCaisseStockees(const QString& caisseId) {
    const auto text = ventesText(caisseId, platform::preferences().getString(ventesKey(caisseId)));
    return text ? json::parseArray(*text, "Vente") : QJsonArray();
}

std::optional<QByteArray> ventesCaisseUtf8(const QString& caisseId) {
    auto& prefs = platform::preferences();
    std::optional<QByteArray> text = prefs.getUtf8(ventesKey(caisseId));
    if (!text && caisseId == kCaisseDefautId)
        text = prefs.getUtf8(kVentesLegacy);
    return text;
}

std::function<std::optional<QByteArray>()> ventesCaisseUtf8Apart(const QString& caisseId) {
    const auto& prefs = platform::preferences();
    auto own = prefs.utf8ReadApart(ventesKey(caisseId));
    if (!own || caisseId != kCaisseDefautId)
        return own;
    auto legacy = prefs.utf8ReadApart(kVentesLegacy);
    if (!legacy)
        return {};
    return [own = std::move(own), legacy = std::move(legacy)] {
        std::optional<QByteArray> text = own();
        return text ? text : legacy();
    };
}

QStringList caissesAvecVentes() {
    const QString prefix = ventesKey(QString());
    QStringList ids;
    for (const QString& key : platform::preferences().keys())
        if (key.startsWith(prefix) && key.size() > prefix.size())
            ids << key.mid(prefix.size());
    ids.sort();
    return ids;
}

void saveVentesCaisse(const QString& caisseId, const QList<Vente>& ventes) {
    session::requireAccount();
    const QString key = ventesKey(caisseId);
    const QString text = json::compact(json::writeList(ventes));
    platform::preferences().updateDurably(key, [&](const std::optional<QString>&) { return text; });
    knownReadable(key) = text;
}

namespace {

// The stored array with one more element, without reading the others again: a
// till's list grows with every sale and reading it whole would cost each sale
// more than the write itself. None when the text is not shaped as an array.
std::optional<QString> appendToArray(const QString& array, const QString& element) {
    auto nextNonSpace = [&](qsizetype i) {
        while (i < array.size() && array.at(i).isSpace())
            ++i;
        return i;
    };
    const qsizetype first = nextNonSpace(0);
    qsizetype last = array.size() - 1;
    while (last > first && array.at(last).isSpace())
        --last;
    if (last <= first || array.at(first) != u'[' || array.at(last) != u']')
        return std::nullopt;
    const bool empty = nextNonSpace(first + 1) == last;
    QString out;
    out.reserve(array.size() + element.size() + 1);
    out.append(QStringView(array).left(last));
    if (!empty)
        out.append(u',');
    out.append(element);
    out.append(QStringView(array).mid(last));
    return out;
}

} // namespace

void ajouterVente(const QString& caisseId, const Vente& vente) {
    session::requireAccount();
    const QString key = ventesKey(caisseId);
    const QString element = QString::fromUtf8(QJsonDocument(vente.toJson()).toJson(QJsonDocument::Compact));
    onReadableVentes(caisseId, [&] {
        platform::preferences().updateDurably(key, [&](const std::optional<QString>& current) {
            const auto text = ventesText(caisseId, current);
            QString& known = knownReadable(key);
            if (!text)
                known = QLatin1Char('[') + element + QLatin1Char(']');
            else if (*text == known && !known.isEmpty())
                known = appendToArray(*text, element).value();
            else {
                // Changed elsewhere since: read back whole before a sale is added to it.
                QJsonArray array = readableArray(key, *text);
                array.append(vente.toJson());
                known = json::compact(array);
            }
            return std::optional<QString>(known);
        });
    });
}

QSet<QString> marquerVentes(const QString& caisseId, const QHash<QString, Vente::Changes>& changes,
                            const std::function<bool(const Vente&)>& applicable, bool durable) {
    const QString key = ventesKey(caisseId);
    QSet<QString> changed;
    onReadableVentes(caisseId, [&] {
        PreferenceStore& prefs = platform::preferences();
        const PreferenceStore::TextUpdate change = [&](const std::optional<QString>& current) {
            changed.clear(); // what the list as finally read takes
            const auto text = ventesText(caisseId, current);
            if (!text)
                return text;
            QJsonArray ventes = readableArray(key, *text);
            for (qsizetype i = 0; i < ventes.size(); ++i) {
                const QString id = ventes[i].toObject().value(QStringLiteral("id")).toString();
                const auto it = changes.constFind(id);
                if (it == changes.constEnd())
                    continue;
                const Vente vente = Vente::fromJson(ventes[i].toObject());
                if (applicable && !applicable(vente))
                    continue;
                ventes[i] = vente.copyWith(*it).toJson();
                changed.insert(id);
            }
            if (changed.isEmpty())
                return text;
            knownReadable(key) = json::compact(ventes);
            return std::optional<QString>(knownReadable(key));
        };
        if (durable)
            prefs.updateDurably(key, change);
        else
            prefs.update(key, change);
    });
    return changed;
}

namespace {

// The order in which the device's reads of a till's products left and its
// writes' answers came back, and where in it what each device copy holds stands:
// a read that left before a write's answer came may not hold that write.
quint64 nouvelInstant() {
    static quint64 instant = 0;
    return ++instant;
}
QHash<QString, quint64>& instantsDesCopies() {
    static QHash<QString, quint64> instants;
    return instants;
}

// Every writer of a till's device copy goes through here: the copy becomes what
// `change` makes of the stored one's text (none when none is stored), at
// `instant`, unless the copy already holds later than that (a read that left
// before another write's answer came).
void changerCopie(const QString& caisseId, quint64 instant,
                  const std::function<QList<Produit>(const std::optional<QString>&)>& change) {
    quint64& tenu = instantsDesCopies()[caisseId];
    if (instant < tenu)
        return;
    auto& prefs = platform::preferences();
    prefs.update(produitsKey(caisseId), [&](const std::optional<QString>& current) {
        std::optional<QString> text = current;
        if (!text && caisseId == kCaisseDefautId)
            text = prefs.getString(kProduitsLegacy);
        return std::optional<QString>(json::compact(json::writeList(change(text))));
    });
    tenu = instant;
}

} // namespace

void saveProduitsCaisse(const QList<Produit>& produits) {
    session::requireAccount();
    changerCopie(kCaisseDefautId, nouvelInstant(), [&](const std::optional<QString>&) { return produits; });
}

void ecrireDansCopie(const QString& caisseId, const Produit& produit) {
    session::requireAccount();
    changerCopie(caisseId, nouvelInstant(), [&](const std::optional<QString>& text) {
        QList<Produit> copie = text ? Produit::listFromStored(text->toUtf8()) : QList<Produit>();
        const auto it =
            std::find_if(copie.begin(), copie.end(), [&](const Produit& p) { return p.id == produit.id; });
        if (it != copie.end())
            *it = produit;
        else
            copie.append(produit);
        return copie;
    });
}

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<QList<Produit>> loadProduitsCaisse(QString caisseId) {
    std::optional<QList<Produit>> distants;
    try {
        QList<Produit> produits = co_await loadProduitsBackend(caisseId);
        distants = std::move(produits);
    } catch (const std::exception&) {
    }
    if (distants)
        co_return std::move(*distants);
    co_return produitsLocaux(caisseId);
}

namespace {

// Sends `produits` to the till in one bulk import under the key kept on the device as `cle` until
// the answer is known: a resend of the same action (a lost answer, a sign-out and back, a
// restart) is carried out once. Once answered, taken (a null refusal) or refused for good
// (stock_sync::refusDefinitif), `noter` records it before the key goes: a crash between them
// keeps a key that is never sent again, never a settled key with the import still to do. Throws
// any other failure, the key kept when the import may have landed. Nothing is noted once the
// generation has moved: the store may be another account's by then.
QCoro::Task<> envoyerImport(QString caisseId, QList<Produit> produits, QString cle, quint64 generation,
                            Cancellation cancel, std::function<void(std::exception_ptr refus)> noter) {
    if (!session::isCurrent(generation))
        throw SessionMovedException(false);
    ActionKey key = ActionKey::kept(cle);
    const QString path = kProduitsPath + QStringLiteral("/bulk-import");
    const QJsonObject body = bulkImportBody(caisseId, produits);
    const QString idempotencyKey = key.take();
    std::exception_ptr failure;
    try {
        co_await apiClient().post(path, body, ApiClient::kDefaultTimeout, idempotencyKey, cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    // A 500 may hide an import carried out (mayHaveLanded): its key stays. Refused for
    // certain (a 401 that ended the session), nothing of it landed: its key goes, if the
    // store is still the one that holds it. Answered or not, it is no longer on its way.
    if (!session::isCurrent(generation)) {
        const SessionMovedException moved(!failure || mayHaveLanded(failure));
        (void)key.settleAfter(failure ? failure : std::make_exception_ptr(moved));
        throw moved;
    }
    // Turned away after an earlier sending went without an answer: as unknown as that one.
    if (failure && !stock_sync::refusDefinitif(failure))
        std::rethrow_exception(key.settleAfter(failure));
    noter(failure);
    key.settle();
}

// What the till's import carried, kept once its answer is known (a refusal stored by an
// earlier version gets it when its resend is taken); what a read found of them stays.
void noterImportes(const QString& caisseId, const QList<Produit>& produits) {
    QList<ProduitImporte> importes;
    for (const Produit& p : produits)
        importes.append({p.id, p.nom, p.categorie, std::nullopt});
    const QString text = json::compact(json::writeList(importes));
    platform::preferences().update(importesKey(caisseId), [&](const std::optional<QString>& current) {
        return current ? current : std::optional<QString>(text);
    });
}

QList<ProduitImporte> importesDe(const QString& caisseId) {
    return loadList<ProduitImporte>(importesKey(caisseId), "ProduitImporte");
}

// Each imported product not known yet takes the one product of its name and
// category the backend lists, if there is exactly one.
void reconnaitreImportes(const QString& caisseId, const QList<Produit>& produits) {
    // A product of that name while the import is refused, or may be, is another device's.
    if (importEnSuspens(caisseId))
        return;
    const QList<ProduitImporte> connus = importesDe(caisseId);
    if (std::none_of(connus.cbegin(), connus.cend(), [](const ProduitImporte& i) { return !i.produitId; }))
        return;
    platform::preferences().update(
        importesKey(caisseId), [&](const std::optional<QString>& current) -> std::optional<QString> {
            if (!current)
                return current;
            QList<ProduitImporte> importes = json::parseList<ProduitImporte>(*current, "ProduitImporte");
            bool trouve = false;
            for (ProduitImporte& i : importes) {
                if (i.produitId)
                    continue;
                const auto same = [&i](const Produit& p) {
                    return p.nom == i.nom && p.categorie == i.categorie;
                };
                const auto it = std::find_if(produits.cbegin(), produits.cend(), same);
                if (it != produits.cend() && std::find_if(it + 1, produits.cend(), same) == produits.cend()) {
                    i.produitId = it->id;
                    trouve = true;
                }
            }
            return trouve ? std::optional<QString>(json::compact(json::writeList(importes))) : current;
        });
}

QString cleReprise(const QString& caisseId) {
    return QStringLiteral("import_produits_reprise/") + caisseId;
}

// The refused import is dropped: never sent again, and its products are on no backend product,
// so a later one of the same name is another's.
void oublierImport(const QString& caisseId) {
    auto& prefs = platform::preferences();
    prefs.setBool(migratedKey(caisseId), true);
    prefs.remove(importRefuseKey(caisseId));
    prefs.remove(importesKey(caisseId));
    prefs.remove(importAbandonneKey(caisseId));
}

// A resend of the refused import is answered: taken (`refusal` null) or refused again.
void noterReprise(const QString& caisseId, ImportRefuse refus, const std::exception_ptr& refusal) {
    auto& prefs = platform::preferences();
    if (!refusal) {
        // The till is on the backend, never imported again, whether or not it was dropped meanwhile.
        noterImportes(caisseId, refus.produits);
        prefs.setBool(migratedKey(caisseId), true);
        prefs.remove(importRefuseKey(caisseId));
        prefs.remove(importAbandonneKey(caisseId));
        return;
    }
    // Dropped while this answer was unknown: nothing of it was filed, the drop is carried out.
    if (importAbandonne(caisseId)) {
        oublierImport(caisseId);
        return;
    }
    // Kept, with the backend's words this time, unless the user dropped it meanwhile.
    refus.raison = userMessage(refusal);
    const QString garde = compactObject(refus.toJson());
    prefs.update(importRefuseKey(caisseId), [&](const std::optional<QString>& current) {
        return current ? std::optional<QString>(garde) : current;
    });
}

// The device's values are the signed-in account's own: never sent or changed under a viewed user.
QCoro::Task<> exigerSonCompte() {
    session::requireAccount();
    if (co_await ImpersonationService::active())
        throw session::ViewingError();
}

// Sends the till's device products once, under the session generation the read started in.
// Returns once the backend holds them (or there were none), or once it has refused them for good
// (importRefuse, kept for the user to send again or drop); throws otherwise, the device copy
// untouched. An import dropped with its outcome unknown sends nothing.
QCoro::Task<> importerProduitsLocaux(QString caisseId, quint64 generation, Cancellation cancel) {
    // Dropped after a resend left without an answer: nothing is ever sent for it; only that
    // resend's own answer, should it still come, says whether the backend took it.
    if (importAbandonne(caisseId)) {
        if (!ActionKey::kept(cleReprise(caisseId)).pending())
            oublierImport(caisseId);
        co_return;
    }
    // Refused for good: sent again on its own it would be refused again; the user decides.
    if (importRefuse(caisseId))
        co_return;
    const QList<Produit> locaux = produitsLocaux(caisseId);
    if (locaux.isEmpty()) {
        platform::preferences().setBool(migratedKey(caisseId), true); // nothing to move
        co_return;
    }
    co_await envoyerImport(
        caisseId, locaux, QStringLiteral("import_produits/") + caisseId, generation, cancel,
        [&](const std::exception_ptr& refus) {
            // Refused: kept with the products it carried, and the read goes on with
            // the backend's products, so that the till's stock writes do not wait.
            // None of its products is on the backend: none is known there by its name.
            if (refus) {
                platform::preferences().setString(
                    importRefuseKey(caisseId),
                    compactObject(ImportRefuse{userMessage(refus), locaux, false}.toJson()));
                return;
            }
            noterImportes(caisseId, locaux);
            platform::preferences().setBool(migratedKey(caisseId), true);
        });
}

} // namespace

namespace {
const json::Table<ImportRefuse> kImportRefuse{"ImportRefuse",
                                              {TAVIK_FIELDS(ImportRefuse, raison, produits, signale)}};
const json::Table<ProduitImporte> kProduitImporte{
    "ProduitImporte",
    {TAVIK_FIELDS(ProduitImporte, id, nom),
     json::enumField(QStringLiteral("categorie"), &ProduitImporte::categorie, enumCodec<CategorieProduit>()),
     TAVIK_FIELDS(ProduitImporte, produitId)}};
} // namespace
TAVIK_JSON_IO(ImportRefuse, kImportRefuse)
TAVIK_JSON_IO(ProduitImporte, kProduitImporte)

std::optional<ProduitImporte> produitImporte(const QString& caisseId, const QString& id) {
    // Refused, or maybe, its products are on no backend product, whatever a list stored before says.
    if (const std::optional<ImportRefuse> refus = importEnSuspens(caisseId)) {
        for (const Produit& p : refus->produits)
            if (p.id == id)
                return ProduitImporte{p.id, p.nom, p.categorie, std::nullopt};
    }
    for (const ProduitImporte& i : importesDe(caisseId))
        if (i.id == id)
            return i;
    return std::nullopt;
}

std::optional<ImportRefuse> importRefuse(const QString& caisseId) {
    return importStocke(importRefuseKey(caisseId));
}

void importRefusSignale(const QString& caisseId) {
    platform::preferences().update(importRefuseKey(caisseId),
                                   [](const std::optional<QString>& current) -> std::optional<QString> {
                                       if (!current)
                                           return current;
                                       ImportRefuse refus = ImportRefuse::fromJson(storedObject(*current));
                                       refus.signale = true;
                                       return compactObject(refus.toJson());
                                   });
}

QCoro::Task<bool> reprendreImportRefuse(QString caisseId) {
    const quint64 generation = session::generation();
    const Cancellation cancel = Cancellation::current();
    co_await exigerSonCompte();
    if (!session::isCurrent(generation))
        throw SessionMovedException(false);
    std::optional<ImportRefuse> refus = importRefuse(caisseId);
    if (!refus)
        co_return !importesDe(caisseId).isEmpty(); // taken meanwhile, or dropped
    std::exception_ptr encore;
    try {
        co_await envoyerImport(caisseId, refus->produits, cleReprise(caisseId), generation, cancel,
                               [&](const std::exception_ptr& refusal) {
                                   encore = refusal;
                                   noterReprise(caisseId, *refus, refusal);
                               });
    } catch (const SessionMovedException&) {
        throw; // said as such, whatever it carried
    } catch (const NetworkException& lost) {
        // Its key stays: sent again, it is carried out once.
        if (mayHaveLanded(std::current_exception()))
            throw UncertainWrite(lost);
        throw;
    } catch (const ApiException&) {
        if (mayHaveLanded(std::current_exception()))
            throw UncertainWrite();
        throw;
    }
    if (encore)
        std::rethrow_exception(encore);
    co_return true;
}

void abandonnerImportRefuse(const QString& caisseId) {
    session::requireAccount();
    auto& prefs = platform::preferences();
    ActionKey reprise = ActionKey::kept(cleReprise(caisseId));
    const std::optional<QString> refus = prefs.getString(importRefuseKey(caisseId));
    // Nothing refused any more: taken meanwhile (the drop cannot take it back), or dropped
    // already (another catalogue's), maybe waiting for a resend's answer: it stays so.
    if (!refus)
        return;
    // A resend without an answer may have filed the products: they stay known as none of the
    // backend's, their changes named as not written, unless that resend's answer still comes.
    if (refus && reprise.pending()) {
        prefs.setString(importAbandonneKey(caisseId), *refus);
        prefs.remove(importRefuseKey(caisseId));
        return;
    }
    oublierImport(caisseId);
    reprise.settle();
}

bool repriseSansReponse(const QString& caisseId) {
    return ActionKey::kept(cleReprise(caisseId)).pending();
}

QString texteImportRefuse(const ImportRefuse& refus) {
    // The backend's words quote a product's name: isolated, its marks never turn the text around it.
    return QStringLiteral("Import des produits de l'appareil refusé par le serveur : ") +
           isolated(refus.raison);
}

QCoro::Task<QList<Produit>> loadProduitsBackend(QString caisseId) {
    // Taken before the first suspension, as the read itself does.
    const Cancellation cancel = Cancellation::current();
    const quint64 generation = session::generation();
    // Signed out, the store is no account's: nothing is read into it.
    if (session::noAccount())
        throw session::NoAccountError();
    // The device's copy and its import are the signed-in account's, never a
    // viewed user's: that user's products are read and shown, nothing stored.
    bool viewing = session::viewingAs();
    if (!viewing)
        viewing = co_await ImpersonationService::active();
    if (!session::isCurrent(generation))
        throw SessionMovedException(false);
    if (!viewing && !platform::preferences().getBool(migratedKey(caisseId)).value_or(false))
        co_await importerProduitsLocaux(caisseId, generation, cancel);
    const QueryParams query = caisseQuery(caisseId);
    // Taken as the read leaves: a write answered after that may be missing from its answer.
    const quint64 envoi = nouvelInstant();
    std::optional<QCoro::Task<QJsonValue>> read;
    {
        const CancellationScope scope(cancel);
        read = apiClient().get(kProduitsPath, query);
    }
    const QJsonValue answer = co_await std::move(*read);
    QList<Produit> produits = produitsFromAnswer(answer);
    if (viewing || !session::isCurrent(generation))
        co_return produits;
    changerCopie(caisseId, envoi, [&](const std::optional<QString>&) { return produits; });
    reconnaitreImportes(caisseId, produits);
    co_return produits;
}

QString produitsCaisseRead(const QString& caisseId) {
    return ApiClient::_cacheKeyFor(kProduitsPath, caisseQuery(caisseId));
}

QCoro::Task<Produit> createProduitBackend(QString caisseId, Produit produit) {
    const QJsonObject body = createBody(caisseId, produit);
    const QStringList listedIn{produitsCaisseRead(caisseId)};
    const QJsonValue answer = co_await apiClient().create(kProduitsPath, body, listedIn);
    co_return produitFromAnswer(answer);
}

namespace {
// The till's products' read, which holds each of its products; none for no till.
QStringList tillListOf(const QString& caisseId) {
    return caisseId.isEmpty() ? QStringList() : QStringList{produitsCaisseRead(caisseId)};
}
} // namespace

QCoro::Task<Produit> updateProduitBackend(QString produitId, QJsonObject champs, Cancellation cancel,
                                          QString cle, QString caisseId) {
    const QString path = produitPath(produitId);
    const QStringList listedIn = tillListOf(caisseId);
    const QJsonValue answer =
        co_await apiClient().patch(path, champs, std::move(cancel), std::move(cle), listedIn);
    co_return produitFromAnswer(answer);
}

QCoro::Task<Produit> updateStockBackend(QString produitId, qint64 stock, Cancellation cancel, QString cle,
                                        QString caisseId) {
    const QJsonObject champs{{QStringLiteral("stock"), int(std::clamp<qint64>(stock, 0, kStockMax))}};
    Produit produit = co_await updateProduitBackend(produitId, champs, std::move(cancel), std::move(cle),
                                                    std::move(caisseId));
    co_return produit;
}

Tour::~Tour() {
    if (!m_tour)
        return;
    m_registre.remove(m_cle);
    m_tour->finish(); // the waiting one goes on from the event loop, not from here
}

QCoro::Task<> Tour::attendre() {
    while (m_registre.contains(m_cle)) {
        const QFuture<void> autre = m_registre.value(m_cle);
        co_await autre;
    }
    m_tour.emplace();
    m_tour->start();
    m_registre.insert(m_cle, m_tour->future());
}

namespace {
Tour::Registre& toursStock() {
    static Tour::Registre tours;
    return tours;
}
quint64& instantStock() {
    static quint64 instant = 0;
    return instant;
}
// When each product's last stock write on this device ended.
QHash<QString, quint64>& finsEcritures() {
    static QHash<QString, quint64> fins;
    return fins;
}
} // namespace

quint64 TourStock::avantLecture() {
    return instantStock();
}

TourStock::TourStock(const QString& produitId) : m_tour(toursStock(), produitId) {}

TourStock::~TourStock() {
    // A write may have been sent under the turn: a read begun before now may not hold it.
    if (m_tour.tenu())
        finsEcritures().insert(m_tour.cle(), ++instantStock());
}

bool TourStock::ecritDepuis(quint64 marque) const {
    return finsEcritures().value(m_tour.cle(), 0) > marque;
}

QCoro::Task<QList<Produit>> loadProduitsSous(Cancellation session, QString caisseId) {
    std::optional<QCoro::Task<QList<Produit>>> lecture;
    {
        // The read takes the token as it starts; the scope must not span the wait.
        const CancellationScope scope(session);
        lecture = loadProduitsBackend(caisseId);
    }
    QList<Produit> produits = co_await std::move(*lecture);
    if (session.isCancelled())
        throw SessionMovedException(false);
    co_return produits;
}

QCoro::Task<QList<Produit>>
loadProduitsSousTour(std::optional<TourStock>& tour, Cancellation session, QString caisseId,
                     std::function<std::optional<QString>(const QList<Produit>&)> vise) {
    const quint64 marque = TourStock::avantLecture();
    QList<Produit> produits = co_await loadProduitsSous(session, caisseId);
    const std::optional<QString> produitId = vise(produits);
    if (!produitId)
        co_return produits;
    tour.emplace(*produitId);
    co_await tour->attendre();
    // The session ended while the turn was awaited: nothing goes under another.
    if (session.isCancelled())
        throw SessionMovedException(false);
    // Written meanwhile by another hand: the stock read may not hold its change.
    if (tour->ecritDepuis(marque)) {
        QList<Produit> relus = co_await loadProduitsSous(session, caisseId);
        produits = std::move(relus);
    }
    co_return produits;
}

QCoro::Task<void> deleteProduitBackend(QString produitId, QString caisseId) {
    const QString path = produitPath(produitId);
    const QStringList listedIn = tillListOf(caisseId);
    co_await apiClient().del(path, {}, listedIn);
}

} // namespace pos_models
