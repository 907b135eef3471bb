#include "features/pos/pos_sync_service.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/format/bidi_text.h"
#include "core/json/json_reader.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_events.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "features/pos/payment_text.h"
#include "features/pos/pos_storage.h"
#include "features/pos/stock_sync.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <cmath>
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

// The mark of one part (from 1) of a mixed payment's entries, or of its reversal.
Vente::Changes marquePart(bool annulation, int part) {
    Vente::Changes c;
    (annulation ? c.partsAnnulees : c.partsEnvoyees) = {part};
    return c;
}

// Both marks of one sale together: the parts add up, a whole mark stays.
void ajouterMarque(Vente::Changes& into, const Vente::Changes& mark) {
    if (mark.synced)
        into.synced = mark.synced;
    if (mark.syncReversed)
        into.syncReversed = mark.syncReversed;
    into.partsEnvoyees += mark.partsEnvoyees;
    into.partsAnnulees += mark.partsAnnulees;
    into.partsTentees += mark.partsTentees;
    into.partsNonAbouties += mark.partsNonAbouties;
}

bool completementMarquee(const Vente& v) {
    return v.synced && (!v.annule || v.syncReversed);
}

// Each push is marked on the device as soon as it succeeds, so a program stopped
// midway sends next to nothing twice. The marks first go to a small journal of the
// till (written by the store a moment later: a mark lost to a stopped program or
// a power cut only sends that entry again under its key) and are folded into
// its sales list every kFoldEvery marks and at the end of the run: a rewrite of a
// long sales list per sale made a long sync crawl. Marks are idempotent, so a
// journal folded twice (stopped between the fold and its removal) does no harm.
const QString kJournalPrefix = QStringLiteral("pos_sync_marques_");
constexpr int kFoldEvery = 500;

// The entries a run is about to send, marked "answer unknown" before its first
// post in one fully synchronised write, by till then sale ({"c1": {"id": [0]}}):
// a power cut after a post that landed never loses the mark that lets its
// cancellation reverse it.
const QString kTentativesKey = QStringLiteral("pos_sync_tentatives");

using Parts = QHash<QString, QList<int>>; // sale id -> entries (0: the sale's one entry)

QString journalKey(const QString& caisseId) {
    return kJournalPrefix + caisseId;
}

QString compactObject(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonObject tentativesStockees() {
    const auto text = platform::preferences().getString(kTentativesKey);
    return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
}

// The till's marks of entries attempted by a run that did not fold them.
Parts tentativesDe(const QString& caisseId) {
    Parts out;
    const QJsonObject ventes = tentativesStockees().value(caisseId).toObject();
    for (auto it = ventes.begin(); it != ventes.end(); ++it)
        for (const QJsonValue& part : it.value().toArray())
            out[it.key()].append(part.toInt());
    return out;
}

// Adds the run's attempt marks, every till at once, before anything is sent.
void marquerTentatives(const QHash<QString, Parts>& parCaisse) {
    if (parCaisse.isEmpty())
        return;
    platform::preferences().updateDurably(kTentativesKey, [&](const std::optional<QString>& current) {
        QJsonObject all = current ? QJsonDocument::fromJson(current->toUtf8()).object() : QJsonObject();
        for (auto caisse = parCaisse.begin(); caisse != parCaisse.end(); ++caisse) {
            QJsonObject ventes = all.value(caisse.key()).toObject();
            for (auto vente = caisse->begin(); vente != caisse->end(); ++vente) {
                QJsonArray parts = ventes.value(vente.key()).toArray();
                for (const int part : *vente)
                    if (!parts.contains(part))
                        parts.append(part);
                ventes.insert(vente.key(), parts);
            }
            all.insert(caisse.key(), ventes);
        }
        return std::optional<QString>(compactObject(all));
    });
}

// Takes `retirees` out of the stored attempt marks.
void retirerTentatives(const QHash<QString, Parts>& retirees) {
    if (retirees.isEmpty())
        return;
    platform::preferences().update(
        kTentativesKey, [&](const std::optional<QString>& current) -> std::optional<QString> {
            if (!current)
                return current;
            QJsonObject all = QJsonDocument::fromJson(current->toUtf8()).object();
            for (auto caisse = retirees.begin(); caisse != retirees.end(); ++caisse) {
                QJsonObject ventes = all.value(caisse.key()).toObject();
                for (auto vente = caisse->begin(); vente != caisse->end(); ++vente) {
                    QJsonArray parts;
                    for (const QJsonValue& part : ventes.value(vente.key()).toArray())
                        if (!vente->contains(part.toInt()))
                            parts.append(part);
                    if (parts.isEmpty())
                        ventes.remove(vente.key());
                    else
                        ventes.insert(vente.key(), parts);
                }
                if (ventes.isEmpty())
                    all.remove(caisse.key());
                else
                    all.insert(caisse.key(), ventes);
            }
            if (all.isEmpty())
                return std::nullopt;
            return compactObject(all);
        });
}

void oublierTentatives(const QString& caisseId) {
    platform::preferences().update(kTentativesKey,
                                   [&](const std::optional<QString>& current) -> std::optional<QString> {
                                       if (!current)
                                           return current;
                                       QJsonObject all = QJsonDocument::fromJson(current->toUtf8()).object();
                                       all.remove(caisseId);
                                       if (all.isEmpty())
                                           return std::nullopt;
                                       return compactObject(all);
                                   });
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
        if (id.isEmpty())
            continue;
        const bool annulation = entry[u"annulation"].toBool();
        const int part = entry[u"part"].toInt();
        if (const QJsonValue tentee = entry[u"tentee"]; tentee.isBool()) {
            // A journal of an earlier version: an attempt answered "not carried out"
            // said nothing of the attempts before it, so only attempts are kept.
            if (tentee.toBool())
                ajouterMarque(marks[id], {.partsTentees = {part}});
            continue;
        }
        ajouterMarque(marks[id], part > 0 ? marquePart(annulation, part) : marque(annulation));
    }
    return marks;
}

// The journal's marks and the run's attempt marks.
QHash<QString, Vente::Changes> marquesEnCours(const QString& caisseId) {
    QHash<QString, Vente::Changes> marks = journalMarks(caisseId);
    const Parts tentees = tentativesDe(caisseId);
    for (auto it = tentees.begin(); it != tentees.end(); ++it)
        ajouterMarque(marks[it.key()], {.partsTentees = it.value()});
    return marks;
}

// Folds the journal onto the sales list; with `tentatives`, the attempt marks
// too, less `retirees`: attempts of this run known never to have reached the
// ledger (never sent, or answered "not carried out"). The list is written with
// the store's ordinary synchronisation: the writes keep their order, so the
// attempt marks it takes over are never dropped before it is on disk.
void foldJournal(const QString& caisseId, bool tentatives, const Parts& retirees = {}) {
    auto& prefs = platform::preferences();
    const QString key = journalKey(caisseId);
    QHash<QString, Vente::Changes> marks = tentatives ? marquesEnCours(caisseId) : journalMarks(caisseId);
    if (tentatives)
        for (auto it = retirees.begin(); it != retirees.end(); ++it)
            marks[it.key()].partsNonAbouties += it.value();
    if (!marks.isEmpty())
        pos_models::marquerVentes(caisseId, marks, {}, false);
    if (prefs.contains(key))
        prefs.remove(key);
    if (tentatives)
        oublierTentatives(caisseId);
}

// Whether no entry of the sale, nor of its reversal, may have reached the ledger.
bool jamaisEnvoyee(const Vente& v) {
    return !v.synced && !v.syncReversed && v.partsEnvoyees.isEmpty() && v.partsAnnulees.isEmpty() &&
           v.partsTentees.isEmpty();
}

const QString kTotauxEntiersKey = QStringLiteral("pos_sync_totaux_entiers");

// Once per device, after the history's marks: a sale recorded before lines
// were rounded, whose entry never left, holds from then on the whole total
// every screen shows, and a split's parts add up to it in whole francs, so
// that its entries and any reversal carry that figure.
// A sale that went, or may have gone (attempted, or marked by a run not
// folded yet), keeps the total it was sent with, and its reversal that one.
void totauxEntiersSiNecessaire(const QStringList& caisses) {
    auto& prefs = platform::preferences();
    if (prefs.getBool(kTotauxEntiersKey).value_or(false))
        return;
    for (const QString& caisseId : caisses) {
        const QHash<QString, Vente::Changes> enCours = marquesEnCours(caisseId);
        QHash<QString, Vente::Changes> entiers;
        for (const Vente& v : pos_models::loadVentesCaisse(caisseId))
            if (std::isfinite(v.total) && v.shownTotal() != v.total && jamaisEnvoyee(v) &&
                !enCours.contains(v.id))
                entiers.insert(v.id, {.madeWhole = true});
        if (!entiers.isEmpty())
            pos_models::marquerVentes(caisseId, entiers, jamaisEnvoyee);
    }
    prefs.setBool(kTotauxEntiersKey, true);
}

// The journal of one till during a run.
class MarkJournal {
public:
    explicit MarkJournal(QString caisseId) : m_caisseId(std::move(caisseId)) {}
    // `part`: one part of a mixed payment's entries (from 1); 0: the sale's whole entry.
    void add(const QString& id, bool annulation, int part = 0) {
        QJsonObject entry{{QStringLiteral("id"), id}, {QStringLiteral("annulation"), annulation}};
        if (part > 0)
            entry.insert(QStringLiteral("part"), part);
        // The journal's text grows by its new entry: never written out whole again.
        m_text.append(m_count++ == 0 ? '[' : ',');
        m_text.append(QJsonDocument(entry).toJson(QJsonDocument::Compact));
        // Written a moment later, out of the way of the next post: a program stopped
        // or a power cut before then only sends those entries again under their keys,
        // each already marked tried before the run's first post.
        platform::preferences().setUtf8Later(journalKey(m_caisseId), m_text + ']');
        if (m_count >= kFoldEvery) {
            m_text.clear();
            m_count = 0;
            foldJournal(m_caisseId, false);
        }
    }
    // The run is over for the till: every mark goes onto its sales list.
    void finish(const Parts& retirees) {
        m_text.clear();
        m_count = 0;
        foldJournal(m_caisseId, true, retirees);
    }

private:
    QString m_caisseId;
    QByteArray m_text;
    int m_count = 0;
};

} // namespace

PosSyncService::PosSyncService(ApiClient& client, QObject* parent) : QObject(parent), m_client(client) {}

bool PosSyncService::_enAttente(const Vente& v) {
    // A cancelled sale of which some parts reached the ledger waits for their reversal.
    // So does one with an entry attempted: its answer may have been lost after the ledger took it.
    return (!v.annule && !v.synced) ||
           (v.annule && (v.synced || !v.partsEnvoyees.isEmpty() || !v.partsTentees.isEmpty()) &&
            !v.syncReversed);
}

QJsonObject PosSyncService::corpsEntree(const Vente& v) {
    int articles = 0;
    QStringList lignes;
    for (const auto& l : v.lignes) {
        articles += l.quantite;
        // Isolated, a name's own direction marks stay off the lines and the
        // mode after it; a sale stored before keeps the notes it was sent with.
        lignes << QString::number(l.quantite) + QStringLiteral("× ") +
                      (v.nomsIsoles ? isolated(l.nomProduit) : l.nomProduit);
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
    if (prefs.getBool(kMigreKey).value_or(false)) {
        totauxEntiersSiNecessaire(caissesASynchroniser());
        return;
    }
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
    totauxEntiersSiNecessaire(caissesASynchroniser());
}

QList<Vente> PosSyncService::ventesEnAttente(const QString& caisseId) {
    const auto marks = marquesEnCours(caisseId);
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
    // The installation that recorded the sale tells two devices' sales of one
    // millisecond apart; a sale recorded before keeps the key it was sent with.
    const QString cle = QStringLiteral("vente-") + (v.appareil ? *v.appareil + QLatin1Char('-') : QString()) +
                        corps.value(QStringLiteral("reference")).toString();
    if (!v.ledgerParPart || !v.paiementsMixtes || v.paiementsMixtes->size() < 2)
        return {{corps, cle, 0}};
    // Each part in its own mode, so the drawer and each account match the ledger;
    // the parts keep the sale's reference and notes.
    QList<Ecriture> out;
    int n = 0;
    for (const PaiementLigne& part : *v.paiementsMixtes) {
        QJsonObject o = corps;
        o.insert(QStringLiteral("montant"), part.montant);
        o.insert(QStringLiteral("modePaiement"), pos_models::modeLedger(part.mode));
        ++n;
        out.append({o, cle + QLatin1Char('-') + QString::number(n), n});
    }
    return out;
}

QList<PosSyncService::Ecriture> PosSyncService::ecrituresRestantes(const Vente& v, bool annulation) {
    QList<Ecriture> out;
    for (const Ecriture& e : ecritures(v, annulation)) {
        if (e.part == 0) {
            out.append(e);
        } else if (annulation) {
            // Exactly the parts that reached the ledger are reversed, each once.
            if ((v.synced || v.partsEnvoyees.contains(e.part)) && !v.partsAnnulees.contains(e.part))
                out.append(e);
        } else if (!v.partsEnvoyees.contains(e.part)) {
            out.append(e);
        }
    }
    return out;
}

QList<PosSyncService::Envoi> PosSyncService::envoisRestants(const Vente& v, bool annulation) {
    QList<Envoi> out;
    Vente apres = v;
    if (annulation && !v.synced) {
        // An entry attempted but not marked sent may be in the ledger: sent again under
        // its key (the ledger takes a key once), it is known there and reversed with the rest.
        for (const Ecriture& e : ecritures(v, false)) {
            if (!v.partsTentees.contains(e.part) || v.partsEnvoyees.contains(e.part))
                continue;
            out.append({e, false, true});
            apres = apres.copyWith(e.part > 0 ? marquePart(false, e.part) : marque(false));
        }
    }
    for (const Ecriture& e : ecrituresRestantes(apres, annulation))
        out.append({e, annulation, false});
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
    const EnAttente counts = enAttenteParSorte();
    return counts.ventes + counts.annulations;
}

PosSyncService::EnAttente PosSyncService::enAttenteParSorte() {
    // Signed out, no account's sales wait here; counting them would write the store's defaults.
    if (session::noAccount())
        return {};
    migrerHistoriqueSiNecessaire();
    EnAttente counts;
    for (const QString& id : caissesASynchroniser())
        for (const Vente& v : ventesEnAttente(id)) {
            // A cancelled sale waits only as a reversal.
            if (_enAttente(v))
                ++(v.annule ? counts.annulations : counts.ventes);
            if (v.stockEnAttente())
                for (const StockMaj& m : *v.stock)
                    counts.stocks += m.aVendre(v.annule) || m.aRendre(v.annule) ? 1 : 0;
        }
    return counts;
}

PosSyncService::StockNonEcrit PosSyncService::stockNonEcrit(const QString& caisseId) {
    StockNonEcrit out;
    for (const Vente& v : pos_models::loadVentesCaisse(caisseId)) {
        if (!v.stock)
            continue;
        for (const StockMaj& m : *v.stock) {
            const bool refuse = m.refuse && !m.signale;
            QStringList& noms = refuse ? out.refuses : out.enAttente;
            if ((refuse || m.aVendre(v.annule) || m.aRendre(v.annule)) && !noms.contains(m.nomProduit))
                noms << m.nomProduit;
        }
    }
    return out;
}

QString PosSyncService::texteStockNonEcrit(const StockNonEcrit& stock) {
    // Each name isolated: an Arabic name would otherwise pull the words around it out of place.
    const auto names = [](const QStringList& noms) { return isolatedEach(noms, QStringLiteral(", ")); };
    QStringList parts;
    if (!stock.enAttente.isEmpty())
        parts << names(stock.enAttente) + QStringLiteral(" (en attente d'envoi)");
    if (!stock.refuses.isEmpty())
        parts << names(stock.refuses) + QStringLiteral(" (refusé par le serveur)");
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Stock non mis à jour : ") + parts.join(QStringLiteral(" ; "));
}

void PosSyncService::refusSignales(const QString& caisseId) {
    QHash<QString, Vente::Changes> changes;
    for (const Vente& v : pos_models::loadVentesCaisse(caisseId)) {
        if (!v.stock)
            continue;
        QList<StockMaj> stock = *v.stock;
        bool change = false;
        for (StockMaj& m : stock)
            if (m.refuse && !m.signale)
                change = m.signale = true;
        if (change)
            changes.insert(v.id, {.stock = stock});
    }
    if (!changes.isEmpty())
        pos_models::marquerVentes(caisseId, changes);
}

QCoro::Task<int> PosSyncService::synchroniser() {
    co_await m_gate.acquire();
    auto release = qScopeGuard([this] { m_gate.release(); });
    // The lists of an ended session wait for their account to sign in again.
    if (session::deviceListsHeld())
        co_return 0;
    // Signed out, the store is no account's: nothing to send, nothing written.
    if (session::noAccount())
        co_return 0;
    // Everything this run sends belongs to the session generation of this
    // moment: a sign-out, a sign-in or a switch of "Voir comme" moves it, which
    // cancels the token synchronously, before any keychain job of that boundary.
    const Cancellation session = session::generationCancellation();
    // The marks first: cancelling may end the run at once, and what never left
    // must not be taken for sent later.
    session.onCancel(this, [this] { _takeBackUnsent(); });
    // The device's sales are the signed-in account's, never the viewed user's:
    // a "Voir comme" begun in this run is known at once, one left by an earlier
    // run from the keychain once the boundary under way has written it.
    if (session::viewingAs())
        co_return 0;
    bool viewing = true;
    try {
        co_await session::untilSettled();
        viewing = co_await ImpersonationService::active();
    } catch (const std::exception&) {
        // Unreadable credentials: nothing could be sent anyway.
    }
    if (viewing || session.isCancelled())
        co_return 0;
    const int count = co_await _run(session);
    if (!session.isCancelled())
        emit synchronise();
    co_return count;
}

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<int> PosSyncService::_run(Cancellation session) {
    migrerHistoriqueSiNecessaire();
    m_derniereErreur = nullptr;
    int count = 0;
    const QStringList caisses = caissesASynchroniser();
    QHash<QString, QList<Vente>> attente;
    // The entries this run may send that no mark says attempted yet.
    QHash<QString, Parts> nouvelles;
    for (const QString& caisseId : caisses) {
        foldJournal(caisseId, true); // what a stopped run left
        const QList<Vente> ventes = ventesEnAttente(caisseId);
        attente.insert(caisseId, ventes);
        for (const Vente& v : ventes) {
            if (!_enAttente(v))
                continue;
            for (const Envoi& envoi : envoisRestants(v, v.synced || v.annule))
                if (!envoi.annulation && !envoi.renvoi && !v.partsTentees.contains(envoi.ecriture.part))
                    nouvelles[caisseId][v.id].append(envoi.ecriture.part);
        }
    }
    // One durable write for the whole run, before its first request.
    marquerTentatives(nouvelles);
    m_unsent = nouvelles;
    auto forget = qScopeGuard([this] { m_unsent.clear(); });
    for (const QString& caisseId : caisses) {
        MarkJournal marques(caisseId);
        // Of this run's new attempt marks, those that may have reached the ledger
        // (sent, its answer lost or given); the others are taken back at the end.
        Parts parties;
        bool stockEcrit = false;
        bool stockArrete = false;      // the products could not be read: the stock waits for the next run
        QSet<QString> produitsRetenus; // products whose write failed: their later changes wait behind it
        for (const Vente& v : std::as_const(attente[caisseId])) {
            // Money never waits for stock: the sale's entries go whatever became of its stock.
            if (v.stockEnAttente() && !stockArrete) {
                const stock_sync::Issue issue =
                    co_await stock_sync::appliquer(caisseId, v, session, produitsRetenus);
                if (session.isCancelled())
                    break;
                stockEcrit = stockEcrit || issue.ecrit;
                produitsRetenus.unite(issue.retenus);
                stockArrete = issue.illisible;
                if (!issue.complet && !m_derniereErreur)
                    m_derniereErreur = issue.erreur;
            }
            if (!_enAttente(v))
                continue;
            const bool annulation = v.synced || v.annule;
            const QList<Envoi> envois = envoisRestants(v, annulation);
            bool envoye = true;
            for (const Envoi& envoi : envois) {
                const Ecriture& e = envoi.ecriture;
                const bool tentative = !envoi.annulation && !envoi.renvoi;
                // Leaving now: it may land whatever becomes of the session.
                if (tentative)
                    m_unsent[caisseId][v.id].removeAll(e.part);
                // A push whose answer was lost (or whose mark was not stored before the
                // program stopped) goes again with the same key: the ledger records it once.
                try {
                    co_await m_client.post(kTransactionsPath, e.corps, ApiClient::kDefaultTimeout, e.cle,
                                           session);
                } catch (const std::exception&) {
                    // Only a request sent whose answer was cut may have landed; a 401 or
                    // a request that never left carried nothing out.
                    if (tentative && mayHaveLanded(std::current_exception()))
                        parties[v.id].append(e.part);
                    else if (tentative && !session.isCancelled())
                        m_unsent[caisseId][v.id].append(e.part);
                    if (!m_derniereErreur && !session.isCancelled())
                        m_derniereErreur = std::current_exception();
                    envoye = false;
                    break;
                }
                if (tentative)
                    parties[v.id].append(e.part);
                if (session.isCancelled()) {
                    envoye = false;
                    break;
                }
                // Each part is marked as it goes, so that the sale is finished or undone exactly.
                if (e.part > 0)
                    marques.add(v.id, envoi.annulation, e.part);
                else if (envoi.renvoi)
                    marques.add(v.id, false);
            }
            if (session.isCancelled())
                break;
            if (!envoye)
                break; // the rest of this till waits for the next run
            // Marked at once, so that a program stopped later does not send it again;
            // folded onto the list as stored then (a sale recorded, cancelled or
            // marked sent meanwhile is kept).
            marques.add(v.id, annulation);
            ++count;
        }
        // After the session's end nothing more is stored here: its journal and its
        // attempt marks went aside with its other values, and wait for its account.
        if (session.isCancelled())
            break;
        if (stockEcrit)
            emit stockModifie(caisseId);
        Parts retirees;
        const Parts tentees = nouvelles.value(caisseId);
        for (auto it = tentees.begin(); it != tentees.end(); ++it)
            for (const int part : it.value())
                if (!parties.value(it.key()).contains(part))
                    retirees[it.key()].append(part);
        marques.finish(retirees);
        m_unsent.remove(caisseId);
    }
    co_return count;
}

void PosSyncService::_takeBackUnsent() {
    const QHash<QString, Parts> unsent = std::exchange(m_unsent, {});

    retirerTentatives(unsent);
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

namespace pos_sync {

namespace {

QCoro::Task<> run(std::shared_ptr<VentesNonSyncNotifier> notifier) {
    try {
        co_await notifier->synchroniser();
    } catch (const std::exception&) {
        // The waiting count tells it.
    }
}

} // namespace

void lancer() {
    run(providers().read(ventesNonSyncProvider.notifier()));
}

} // namespace pos_sync
