#include "features/pos/pos_sync_service.h"

#include "core/api/api_client.h"
#include "features/pos/pos_storage.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QHash>
#include <QScopeGuard>

namespace {

const QString kMigreKey = QStringLiteral("pos_sync_historique_migre");
const QString kTransactionsPath = QStringLiteral("/event/finance/transactions");

// The two keys both entries end with.
QJsonObject corps(const Vente& v, const QString& libelle, const QString& type, const QString& reference,
                  const QString& date, const QString& notes) {
    QJsonObject o{{QStringLiteral("libelle"), libelle},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("categorie"), QStringLiteral("vente_pos")},
                  {QStringLiteral("montant"), v.total},
                  {QStringLiteral("modePaiement"), pos_models::modeLedger(v.modePaiement)},
                  {QStringLiteral("reference"), reference},
                  {QStringLiteral("datePaiement"), date},
                  {QStringLiteral("notes"), notes}};
    json::putIfSet(o, QStringLiteral("reservationId"), v.reservationId);
    return o;
}

Vente::Changes marque(bool annulation) {
    return annulation ? Vente::Changes{.syncReversed = true} : Vente::Changes{.synced = true};
}

bool completementMarquee(const Vente& v) {
    return v.synced && (!v.annule || v.syncReversed);
}

} // namespace

PosSyncService::PosSyncService(ApiClient& client, QObject* parent) : QObject(parent), m_client(client) {}

bool PosSyncService::_enAttente(const Vente& v) {
    return (!v.annule && !v.synced) || (v.annule && v.synced && !v.syncReversed);
}

QJsonObject PosSyncService::corpsEntree(const Vente& v) {
    int articles = 0;
    QStringList lignes;
    for (const auto& l : v.lignes) {
        articles += l.quantite;
        lignes << QString::number(l.quantite) + QStringLiteral("× ") + l.nomProduit;
    }
    QString notes =
        QString::number(articles) + QStringLiteral(" article(s) — ") + lignes.join(QStringLiteral(", "));
    if (v.remise)
        notes += QStringLiteral(" · Remise ") + v.remise->labelCourt();
    notes += QStringLiteral(" · ") + pos_models::enumLabel(v.modePaiement);
    const QString libelle =
        v.serveurNom ? QStringLiteral("Vente POS · ") + *v.serveurNom : QStringLiteral("Vente POS");
    return corps(v, libelle, QStringLiteral("ENTREE"), v.id, v.createdAt, notes);
}

QJsonObject PosSyncService::corpsAnnulation(const Vente& v) {
    QString notes = QStringLiteral("Contre-passation de la vente ") + v.id;
    if (v.motifAnnulation)
        notes += QStringLiteral(" · Motif : ") + pos_models::enumLabel(*v.motifAnnulation);
    return corps(v, QStringLiteral("Annulation vente POS"), QStringLiteral("SORTIE"),
                 v.id + QStringLiteral("-annulation"), v.annuleLe.value_or(pos_models::maintenant()), notes);
}

void PosSyncService::migrerHistoriqueSiNecessaire() {
    auto& prefs = platform::preferences();
    if (prefs.getBool(kMigreKey).value_or(false))
        return;
    for (const QString& caisseId : caissesASynchroniser()) {
        QHash<QString, Vente::Changes> marques;
        for (const auto& v : pos_models::loadVentesCaisse(caisseId))
            if (!completementMarquee(v))
                marques.insert(
                    v.id, {.synced = true, .syncReversed = v.annule ? std::optional(true) : std::nullopt});
        if (!marques.isEmpty())
            pos_models::marquerVentes(caisseId, marques);
    }
    prefs.setBool(kMigreKey, true);
}

QList<Vente> PosSyncService::ventesEnAttente(const QString& caisseId) {
    QList<Vente> out;
    for (const auto& v : pos_models::loadVentesCaisse(caisseId))
        if (_enAttente(v))
            out.append(v);
    return out;
}

QStringList PosSyncService::caissesASynchroniser() {
    QStringList ids;
    for (const Caisse& caisse : pos_models::loadCaisses())
        ids << caisse.id;
    for (const QString& id : pos_models::caissesAvecVentes())
        if (!ids.contains(id))
            ids << id;
    return ids;
}

int PosSyncService::nombreNonSynchronisees() {
    migrerHistoriqueSiNecessaire();
    int n = 0;
    for (const QString& id : caissesASynchroniser())
        n += ventesEnAttente(id).size();
    return n;
}

QCoro::Task<int> PosSyncService::synchroniser() {
    co_await m_gate.acquire();
    auto release = qScopeGuard([this] { m_gate.release(); });
    const int count = co_await _run();
    co_return count;
}

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<int> PosSyncService::_run() {
    migrerHistoriqueSiNecessaire();
    int count = 0;
    const QStringList caisses = caissesASynchroniser();
    for (const QString& caisseId : caisses) {
        const QList<Vente> attente = ventesEnAttente(caisseId);
        for (const Vente& v : attente) {
            const bool annulation = v.synced || v.annule;
            const QJsonObject body = annulation ? corpsAnnulation(v) : corpsEntree(v);
            // A push whose answer was lost (or whose mark was not stored before the
            // program stopped) goes again with the same key: the ledger records it once.
            const QString key = QStringLiteral("vente-") + body.value(QStringLiteral("reference")).toString();
            try {
                co_await m_client.post(kTransactionsPath, body, ApiClient::kDefaultTimeout, key);
            } catch (const std::exception&) {
                break; // the rest of this till waits for the next run
            }
            // Marked at once, so that a program stopped later does not send it again;
            // only this mark goes onto the list as stored now (a sale recorded,
            // cancelled or marked sent meanwhile is kept).
            const QHash<QString, Vente::Changes> marques{{v.id, marque(annulation)}};
            pos_models::marquerVentes(caisseId, marques);
            ++count;
        }
    }
    co_return count;
}

const Provider<std::shared_ptr<PosSyncService>> posSyncServiceProvider{
    [](Ref) { return std::make_shared<PosSyncService>(apiClient()); }, {.outlivesSession = true}};

// ---- VentesNonSyncNotifier

std::shared_ptr<PosSyncService> VentesNonSyncNotifier::service() {
    if (!m_service)
        m_service = ref().read(posSyncServiceProvider);
    return m_service;
}

QCoro::Task<int> VentesNonSyncNotifier::build() {
    co_return service()->nombreNonSynchronisees();
}

QCoro::Task<int> VentesNonSyncNotifier::synchroniser() {
    const auto self = keepAlive();
    const auto sync = service();
    const int pousses = co_await sync->synchroniser();
    rafraichir();
    co_return pousses;
}

void VentesNonSyncNotifier::rafraichir() {
    setState(AsyncValue<int>::fromData(service()->nombreNonSynchronisees()));
}

const AsyncNotifierProvider<VentesNonSyncNotifier> ventesNonSyncProvider;
