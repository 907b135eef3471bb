#include "features/pos/pos_sync_service.h"

#include "core/api/api_client.h"
#include "core/json/json_reader.h"
#include "features/pos/payment_text.h"
#include "features/pos/pos_storage.h"
#include "features/pos/stock_sync.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <utility>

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

// Each push is marked on the device as soon as it succeeds, so a program stopped
// midway sends nothing twice. The marks first go to a small journal of the till
// (one short durable write each) and are folded into its sales list every
// kFoldEvery marks and at the end of the run: a rewrite of a long sales list per
// sale made a long sync crawl. Marks are idempotent, so a journal folded twice
// (stopped between the fold and its removal) does no harm.
const QString kJournalPrefix = QStringLiteral("pos_sync_marques_");
constexpr int kFoldEvery = 100;

QString journalKey(const QString& caisseId) {
    return kJournalPrefix + caisseId;
}

// The marks a journal holds; a damaged one holds none (its pushes go again under
// their keys and the ledger takes them once).
QHash<QString, Vente::Changes> journalMarks(const QString& caisseId) {
    QHash<QString, Vente::Changes> marks;
    const auto text = platform::preferences().getString(journalKey(caisseId));
    if (!text)
        return marks;
    for (const QJsonValue& entry : QJsonDocument::fromJson(text->toUtf8()).array()) {
        const QString id = entry[u"id"].toString();
        if (!id.isEmpty())
            marks.insert(id, marque(entry[u"annulation"].toBool()));
    }
    return marks;
}

void foldJournal(const QString& caisseId) {
    auto& prefs = platform::preferences();
    const QString key = journalKey(caisseId);
    if (!prefs.contains(key))
        return;
    const auto marks = journalMarks(caisseId);
    if (!marks.isEmpty())
        pos_models::marquerVentes(caisseId, marks);
    prefs.remove(key);
}

// The journal of one till during a run.
class MarkJournal {
public:
    explicit MarkJournal(QString caisseId) : m_caisseId(std::move(caisseId)) {}
    ~MarkJournal() {
        try {
            fold();
        } catch (const std::exception&) {
            // Left in the journal: the next run folds it first.
        }
    }
    void add(const QString& id, bool annulation) {
        m_entries.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("annulation"), annulation}});
        const QString text = json::compact(m_entries);
        // Survives a stopped program; a power cut may take its last moments, which
        // only sends those entries again under their keys.
        platform::preferences().setString(journalKey(m_caisseId), text);
        if (m_entries.size() >= kFoldEvery)
            fold();
    }
    void fold() {
        if (m_entries.isEmpty())
            return;
        m_entries = {};
        foldJournal(m_caisseId);
    }

private:
    QString m_caisseId;
    QJsonArray m_entries;
};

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
    notes += QStringLiteral(" · ") + payment_text::ledgerText(v);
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
    const auto marks = journalMarks(caisseId);
    QList<Vente> out;
    for (const auto& v : pos_models::loadVentesCaisse(caisseId)) {
        const auto mark = marks.constFind(v.id);
        const Vente marquee = mark == marks.constEnd() ? v : v.copyWith(*mark);
        if (_enAttente(marquee) || marquee.stockEnAttente())
            out.append(marquee);
    }
    return out;
}

QList<PosSyncService::Ecriture> PosSyncService::ecritures(const Vente& v, bool annulation) {
    const QJsonObject corps = annulation ? corpsAnnulation(v) : corpsEntree(v);
    const QString cle = QStringLiteral("vente-") + corps.value(QStringLiteral("reference")).toString();
    if (!v.ledgerParPart || !v.paiementsMixtes || v.paiementsMixtes->size() < 2)
        return {{corps, cle}};
    // Each part in its own mode, so the drawer and each account match the ledger;
    // the parts keep the sale's reference and notes.
    QList<Ecriture> out;
    int n = 0;
    for (const PaiementLigne& part : *v.paiementsMixtes) {
        QJsonObject o = corps;
        o.insert(QStringLiteral("montant"), part.montant);
        o.insert(QStringLiteral("modePaiement"), pos_models::modeLedger(part.mode));
        out.append({o, cle + QLatin1Char('-') + QString::number(++n)});
    }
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

PosSyncService::EnAttente PosSyncService::enAttenteParSorte() {
    migrerHistoriqueSiNecessaire();
    EnAttente counts;
    for (const QString& id : caissesASynchroniser())
        for (const Vente& v : ventesEnAttente(id))
            ++(v.annule ? counts.annulations : counts.ventes); // a cancelled sale waits only as a reversal
    return counts;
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
    m_derniereErreur = nullptr;
    int count = 0;
    const QStringList caisses = caissesASynchroniser();
    for (const QString& caisseId : caisses) {
        foldJournal(caisseId); // what a stopped run left
        const QList<Vente> attente = ventesEnAttente(caisseId);
        MarkJournal marques(caisseId);
        bool stockEcrit = false;
        for (const Vente& v : attente) {
            if (v.stockEnAttente()) {
                const stock_sync::Issue issue = co_await stock_sync::appliquer(caisseId, v);
                stockEcrit = stockEcrit || issue.ecrit;
                if (!issue.complet) {
                    if (!m_derniereErreur)
                        m_derniereErreur = issue.erreur;
                    break; // the rest of this till waits for the next run
                }
            }
            if (!_enAttente(v))
                continue;
            const bool annulation = v.synced || v.annule;
            const QList<Ecriture> envois = ecritures(v, annulation);
            bool envoye = true;
            for (const Ecriture& e : envois) {
                // A push whose answer was lost (or whose mark was not stored before the
                // program stopped) goes again with the same key: the ledger records it once.
                try {
                    co_await m_client.post(kTransactionsPath, e.corps, ApiClient::kDefaultTimeout, e.cle);
                } catch (const std::exception&) {
                    if (!m_derniereErreur)
                        m_derniereErreur = std::current_exception();
                    envoye = false;
                    break;
                }
            }
            if (!envoye)
                break; // the rest of this till waits for the next run
            // Marked at once, so that a program stopped later does not send it again;
            // folded onto the list as stored then (a sale recorded, cancelled or
            // marked sent meanwhile is kept).
            marques.add(v.id, annulation);
            ++count;
        }
        if (stockEcrit)
            emit stockModifie(caisseId);
        marques.fold();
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
