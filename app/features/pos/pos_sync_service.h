#pragma once

#include "core/cancellation.h"
#include "core/providers/provider.h"
#include "features/pos/pos_models.h"
#include "platform/async_gate.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <exception>
#include <memory>

class ApiClient;

// Pushes the till's sales to the finance ledger: an income entry for each sale not
// yet pushed, a reversal for each pushed sale cancelled since; and writes the
// stock changes kept with each sale and cancellation onto the backend's
// products (stock_sync). The stored sales, with their marks, are the queue;
// nothing goes through the offline queue.
class PosSyncService : public QObject {
    Q_OBJECT
public:
    explicit PosSyncService(ApiClient& client, QObject* parent = nullptr);

    // Pushes every waiting sale, till by till (a deleted till's stored sales too);
    // the first failure of a ledger entry stops that till only; a stock change
    // that cannot be written waits on its own. A run sends only under the
    // session that started it and stops as soon as that session ends.
    // Gives the number of entries pushed. A run asked for while one is under way
    // starts when it ends, so two runs never push the same sale.
    QCoro::Task<int> synchroniser();
    // The sales waiting over every till (deleted ones included), after the one-time marking.
    int nombreNonSynchronisees();
    // Those sales told apart: sales to push, and cancellations of sales already
    // pushed (only their reversal waits). One reading of the stored sales.
    // Stock changes that wait are counted apart: they keep no money back.
    struct EnAttente {
        int ventes = 0;
        int annulations = 0;
        int stocks = 0; // products whose stock change still waits to be written
    };
    EnAttente enAttenteParSorte();
    // The till's stock changes not written, by product name: those that wait,
    // and those the backend refused that were not said yet.
    struct StockNonEcrit {
        QStringList enAttente;
        QStringList refuses;
    };
    static StockNonEcrit stockNonEcrit(const QString& caisseId);
    // How the till says them, e.g. "Stock non mis à jour : Bière (refusé par le
    // serveur)"; empty when there is none.
    static QString texteStockNonEcrit(const StockNonEcrit& stock);
    static QString stockNonMisAJour(const QString& caisseId) {
        return texteStockNonEcrit(stockNonEcrit(caisseId));
    }
    // The refusals of the till were said: they are not said again.
    static void refusSignales(const QString& caisseId);
    // Once per device: every sale stored before the sync existed counts as pushed.
    void migrerHistoriqueSiNecessaire();

    // Waiting for a ledger entry.
    static bool _enAttente(const Vente& vente);
    static QJsonObject corpsEntree(const Vente& vente);
    static QJsonObject corpsAnnulation(const Vente& vente);
    // One ledger entry with the key it is sent under.
    struct Ecriture {
        QJsonObject corps;
        QString cle;
        int part = 0; // the part of a mixed payment (from 1); 0: the sale's one entry
    };
    // What the sale (or its cancellation) sends: one entry, or one per part of a
    // mixed payment recorded since entries are sent so, each under its own key.
    static QList<Ecriture> ecritures(const Vente& vente, bool annulation);
    // Those not sent yet: the parts not marked; for a cancellation, the
    // reversal of each part that reached the ledger and is not reversed yet.
    static QList<Ecriture> ecrituresRestantes(const Vente& vente, bool annulation);
    // What a run sends for the sale: for a cancellation, first each entry attempted
    // whose answer was lost (`renvoi`), then the reversals, the resent ones included.
    struct Envoi {
        Ecriture ecriture;
        bool annulation = false;
        bool renvoi = false;
    };
    static QList<Envoi> envoisRestants(const Vente& vente, bool annulation);
    // Why the last run left something waiting, when a request failed.
    std::exception_ptr derniereErreur() const { return m_derniereErreur; }

signals:
    // The backend's stock of some of the till's products was written.
    void stockModifie(const QString& caisseId);
    // A run has ended within its session.
    void synchronise();

private:
    QCoro::Task<int> _run(Cancellation session);
    // The till's waiting sales, in stored order.
    static QList<Vente> ventesEnAttente(const QString& caisseId);
    // The listed tills, then those deleted while sales of theirs were still waiting.
    static QStringList caissesASynchroniser();

    // Takes back the attempt marks of the run's entries that never left, while
    // the session's values are still in the store (as its end is announced).
    void _takeBackUnsent();

    ApiClient& m_client;
    AsyncGate m_gate; // runs never overlap
    std::exception_ptr m_derniereErreur;
    // The run's entries marked attempted that have not left yet, by till and sale.
    QHash<QString, QHash<QString, QList<int>>> m_unsent;
};

// The process's sync service, on the shared REST client; kept for the process.
extern const Provider<std::shared_ptr<PosSyncService>> posSyncServiceProvider;

// The number of sales waiting for the ledger, as the main screen's badge shows it.
// Its first value is PosSyncService::nombreNonSynchronisees.
class VentesNonSyncNotifier : public AsyncNotifier<int> {
public:
    QCoro::Task<int> build() override;
    // Runs a sync, then counts again; a failed run is passed on without counting.
    QCoro::Task<int> synchroniser();
    // Counts again and publishes the count at once; a failure is passed on.
    void rafraichir();

private:
    std::shared_ptr<PosSyncService> service();
    std::shared_ptr<PosSyncService> m_service;
};

// Kept while the session lasts (not disposed when unwatched).
extern const AsyncNotifierProvider<VentesNonSyncNotifier> ventesNonSyncProvider;

namespace pos_sync {
// Starts a run of the till's sync without waiting for it (the application's
// start, a session's start, a list's refresh): sales wait for no screen of the
// till to send their money. Its failure shows in the waiting count.
void lancer();
} // namespace pos_sync
