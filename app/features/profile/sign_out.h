#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

class ProviderContainer;

// Ending the session from the profile. What the device alone holds for the
// account (unsent work, open orders, event-day lists, tills, quotes...) stays
// on this device, set aside for it, unless the user chooses to erase it: it is
// counted first, so the user can send what can be sent and knows what stays.
namespace sign_out {

struct UnsentWork {
    int ventes = 0;      // till sales not yet pushed
    int ecritures = 0;   // writes waiting in the offline queue, whichever session sends them
    int commandes = 0;   // the tills' open orders, not cashed yet: they cannot be sent
    int annulations = 0; // cancellations of pushed sales whose reversal is not pushed yet
    int stocks = 0;      // the tills' stock changes not written yet (those refused for good left out)
    int autresVues = 0;  // of the writes, those no sending from this session sends: made in another
                         // view ("Voir comme", or the account's own while viewing), they wait for it
    int incertaines = 0; // of the writes this session sends, those a sending of which went without an
                         // answer: the backend may hold them already
    bool any() const { return sendable() || commandes > 0 || autresVues > 0; }
    bool sendable() const { return ventes > 0 || ecritures > autresVues || annulations > 0 || stocks > 0; }
    bool operator==(const UnsentWork&) const = default;
};

// One kind of record the device keeps for the account, and how many.
struct HeldKind {
    QString one;
    QString many;
    int count = 0;
    bool operator==(const HeldKind&) const = default;
};

// What the device holds for the signed-in account besides its unsent work, by
// kind, the kinds holding none left out.
QList<HeldKind> heldRecords();
// "2 réservations avec personnel, prestataires ou billetterie, 8 ventes du
// jour et 3 devis" (empty when nothing is held)
QString heldText(const QList<HeldKind>& kinds);

// What is waiting now, the writes queued in any view of the account included
// (erasing takes them all); a list that cannot be read counts as empty.
QCoro::Task<UnsentWork> unsentWork(ProviderContainer& container);
// Sends what waits (the queue, then the till sales) and counts what is left.
// Failures leave the work in place; they are not thrown.
QCoro::Task<UnsentWork> sendUnsentWork(ProviderContainer& container);
// What the device still holds to send once the session has ended on its own
// (its lists wait for the same account), open orders included: read from the stored lists.
UnsentWork heldOnDevice(ProviderContainer& container);
// "2 ventes de caisse, 1 annulation, 1 mise à jour de stock et 1 modification
// n'ont pas encore été envoyées. 1 commande en cours n'est pas encore encaissée." (empty when nothing
// waits), then what waits for another view and stays whatever is sent.
QString unsentText(const UnsentWork& work);

// Ends the session: POST "/auth/logout" (any failure ignored), then the
// tokens are removed and the account's values set aside for it on this device
// (session::ClearMode::SetAside), or erased with the files they name when
// `erase`. Never throws.
QCoro::Task<> signOut(bool erase = false);

} // namespace sign_out
