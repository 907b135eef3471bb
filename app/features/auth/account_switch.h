#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The unsent work of the account that used the device before: a sign-in of
// another account clears it (session::beginSession), so it is asked first.
namespace account_switch {

struct UnsentWork {
    int writes = 0; // offline queue
    int sales = 0;  // till sales not yet pushed to the ledger
    bool any() const { return writes > 0 || sales > 0; }
};

// The account whose lists the device holds, as the user knows it: its name
// and the identifier it signed in with ("Awa Koné (awa@tavik.ci)"), either
// alone when the other is unknown, empty when neither is.
QString heldAccountName();

// What a session of this account would clear unsent; nothing when the lists on
// the device are kept for it.
UnsentWork lostBySession(const QString& identifier, const std::optional<QString>& accountId);

// Asks, giving the counts, whether to clear that work and go on; dismissing
// the question cancels.
QCoro::Task<bool> confirmClearing(UnsentWork work);

} // namespace account_switch
