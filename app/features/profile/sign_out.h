#pragma once

#include <QCoroTask>
#include <QString>

class ProviderContainer;

// Ending the session from the profile. The device's unsent work (till sales
// not yet pushed to the ledger, writes queued while offline) and the tills'
// open orders would be lost by a sign-out: they are counted first, so the user
// can send what can be sent or knowingly drop it.
namespace sign_out {

struct UnsentWork {
    int ventes = 0;    // till sales and cancellations not yet pushed
    int ecritures = 0; // writes waiting in the offline queue
    int commandes = 0; // the tills' open orders, not cashed yet: they cannot be sent
    bool any() const { return sendable() || commandes > 0; }
    bool sendable() const { return ventes > 0 || ecritures > 0; }
    bool operator==(const UnsentWork&) const = default;
};

// What is waiting now; a list that cannot be read counts as empty.
QCoro::Task<UnsentWork> unsentWork(ProviderContainer& container);
// Sends what waits (the queue, then the till sales) and counts what is left.
// Failures leave the work in place; they are not thrown.
QCoro::Task<UnsentWork> sendUnsentWork(ProviderContainer& container);
// What the device still holds to send once the session has ended on its own
// (its lists wait for the same account): read from the stored lists.
UnsentWork heldOnDevice(ProviderContainer& container);
// "2 ventes de caisse et 1 modification n'ont pas encore été envoyées. 1 commande
// en cours n'est pas encore encaissée." (empty when nothing waits)
QString unsentText(const UnsentWork& work);

// Ends the session: POST "/auth/logout" (any failure ignored), then the
// tokens and every preference but the kept ones are removed, then every till's
// open orders are emptied. Never throws.
QCoro::Task<> signOut();

} // namespace sign_out
