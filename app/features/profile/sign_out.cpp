#include "features/profile/sign_out.h"

#include "core/api/api_client.h"
#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "features/pos/pos_session.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/account_api.h"

namespace sign_out {

namespace {

QString counted(int n, const QString& one, const QString& many) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

// The tills' open orders, those stored but not loaded yet included: the
// sign-out empties them all.
int openOrders() {
    PosSessions& tills = PosSessions::instance();
    tills.load();
    int n = 0;
    for (const std::shared_ptr<PosSession>& session : tills.sessions())
        n += static_cast<int>(session->enCours().size());
    return n;
}

} // namespace

QCoro::Task<UnsentWork> unsentWork(ProviderContainer& container) {
    UnsentWork work;
    try {
        work.ecritures = static_cast<int>((co_await container.readFuture(pendingWritesProvider)).size());
    } catch (const std::exception&) {
        // An unreadable queue has nothing that could be sent.
    }
    try {
        work.ventes = container.read(posSyncServiceProvider)->nombreNonSynchronisees();
    } catch (const std::exception&) {
        // Unreadable sales likewise.
    }
    work.commandes = openOrders();
    co_return work;
}

QCoro::Task<UnsentWork> sendUnsentWork(ProviderContainer& container) {
    try {
        const std::shared_ptr<OfflineQueueNotifier> queue = container.read(pendingWritesProvider.notifier());
        co_await queue->synchroniser();
    } catch (const std::exception&) {
        // What could not be sent stays queued and is counted below.
    }
    try {
        const std::shared_ptr<VentesNonSyncNotifier> ventes =
            container.read(ventesNonSyncProvider.notifier());
        co_await ventes->synchroniser();
    } catch (const std::exception&) {
        // Likewise for the sales.
    }
    co_return co_await unsentWork(container);
}

UnsentWork heldOnDevice(ProviderContainer& container) {
    UnsentWork work;
    try {
        work.ecritures = static_cast<int>(pending_queue::load().size());
    } catch (const std::exception&) {
        // An unreadable queue holds nothing that could be sent.
    }
    try {
        work.ventes = container.read(posSyncServiceProvider)->nombreNonSynchronisees();
    } catch (const std::exception&) {
    }
    return work;
}

QString unsentText(const UnsentWork& work) {
    QStringList parts;
    if (work.ventes > 0)
        parts << counted(work.ventes, QStringLiteral("vente de caisse"), QStringLiteral("ventes de caisse"));
    if (work.ecritures > 0)
        parts << counted(work.ecritures, QStringLiteral("modification"), QStringLiteral("modifications"));
    QStringList sentences;
    if (!parts.isEmpty()) {
        const bool one = work.ventes + work.ecritures == 1;
        sentences << parts.join(QStringLiteral(" et ")) +
                         (one ? QStringLiteral(" n'a pas encore été envoyée.")
                              : QStringLiteral(" n'ont pas encore été envoyées."));
    }
    if (work.commandes > 0)
        sentences << counted(work.commandes, QStringLiteral("commande en cours"),
                             QStringLiteral("commandes en cours")) +
                         (work.commandes == 1 ? QStringLiteral(" n'est pas encore encaissée.")
                                              : QStringLiteral(" ne sont pas encore encaissées."));
    return sentences.join(QLatin1Char(' '));
}

QCoro::Task<> signOut() {
    try {
        AccountApi api(apiClient());
        co_await api.logout();
    } catch (const std::exception&) {
        // The backend may be out of reach or refuse: the device signs out anyway.
    }
    try {
        co_await TokenStorage::clear(session::ClearMode::Full);
    } catch (const std::exception&) {
        // Whatever could be removed is gone; the session is over.
    }
    PosSessions::instance().vider();
}

} // namespace sign_out
