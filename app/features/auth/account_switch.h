#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The unsent work of the account that used the device before: a sign-in of
// another account sets it aside for that account (session::beginSession),
// where it waits unsent until that account signs in again, so it is asked first.
namespace account_switch {

struct UnsentWork {
    int writes = 0;        // offline queue
    int sales = 0;         // till sales not yet pushed to the ledger
    int cancellations = 0; // cancellations of pushed sales whose reversal is not pushed yet
    int stocks = 0;        // the tills' stock changes not written yet (those refused for good left out)
    int orders = 0;        // the tills' open orders, not cashed yet
    bool any() const { return writes > 0 || sales > 0 || cancellations > 0 || stocks > 0 || orders > 0; }
};

// The account whose lists the device holds, as the user knows it: its name
// and the identifier it signed in with ("Awa Koné (awa@tavik.ci)"), either
// alone when the other is unknown, empty when neither is.
QString heldAccountName();

// What a session of this account would set aside unsent; nothing when the
// lists on the device are kept for it.
UnsentWork setAsideBySession(const QString& identifier, const std::optional<QString>& accountId);

// Tells, giving the counts, that the work waits for its account, and asks
// whether to go on; dismissing the question cancels.
QCoro::Task<bool> confirmSettingAside(UnsentWork work);

} // namespace account_switch
