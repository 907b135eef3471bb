#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>
#include <stdexcept>

// Who owns the values kept on the device, and what goes when a session ends.
//
// Every preference but the few that outlive a session (theme, "stay connected",
// a hint seen) and the cached answers belongs to the account that wrote it:
// lists that exist only on this device (event-day lists, tills, servers, sales,
// open orders, quotes, prospects, options, the offline queue...) and its
// settings alike. A sign-out the user asks for sets them aside for that
// account, unseen by any other; a session that ends on its own leaves them in
// place until the next session starts. A session of another account sets them
// aside too; a session of their own account gives them back. They are erased
// only when the user chooses it (ClearMode::Full). A new list needs nothing of
// its own to follow this: it is one more key of the store.
namespace session {

enum class ClearMode {
    Full,            // sign-out erasing this account's values from the device, as the user chose
    SetAside,        // sign-out asked by the user: the values wait for the account
    HoldDeviceLists, // the session ended on its own
};

// Ends the device's side of the session as `mode` says, in one store
// transaction: Full removes the account's values and the files they name in the
// application's data folder (incident photos...), SetAside moves them under the
// account's own keys, HoldDeviceLists drops only the cached answers. Values set
// aside for other accounts are never touched. The values of a session whose
// account is unknown could never be matched, so they are removed whatever the mode.
void clearPreferences(ClearMode mode);

// Removes the cached answers: they belong to the user they were read for, and
// are never served to another ("Voir comme" starting or stopping).
void clearCachedAnswers();

// Call when a sign-in, registration or team join has succeeded, before its tokens
// are stored, with the identifier the user typed (or the invitation code used)
// and the account id the backend gave, when it gave one. The account is known
// by that id when there is one, so a team member who joined with a single-use
// code and later signs in is the same account; else by the identifier. Values
// held for another account are set aside for it, and this account's values set
// aside earlier come back, in one store transaction (then the in-memory values
// are reset). The account's name (`accountName`, when the answer gave one) is
// kept with its values, so another account signing in later can be told whose
// work waits. Returns true when this account's values are on the device
// (kept or given back).
bool beginSession(const QString& identifier, const std::optional<QString>& accountId = std::nullopt,
                  const std::optional<QString>& accountName = std::nullopt);

// Whether beginSession for this account would set aside values held on the
// device for another account; nothing is changed.
bool clearsAnotherAccount(const QString& identifier, const std::optional<QString>& accountId = std::nullopt);

// The identifier typed (a login, or "equipe:" and a team's invitation code) and
// the name of the account whose lists the device holds; none when unknown.
std::optional<QString> listsOwnerIdentifier();
std::optional<QString> listsOwnerName();

// "firstName lastName" of the "user" object of a session answer; none when both are empty.
std::optional<QString> accountNameOf(const QJsonValue& answer);

// The account a session answer names: the "id" of its "user" object (a text or
// a number), else the subject ("sub") of the access token when it is a JWT
// that carries one; none when neither is there.
std::optional<QString> accountIdOf(const QJsonValue& answer, const QString& accessToken);

// The name the device knows the account whose values are in use by
// ("session_account"); empty when it knows none.
QString storeAccount();
// Whether `account` names the account whose values are in use: that name, or
// the identifier it was known by before the backend gave its id. An empty
// one (the device knew no account) is taken as its.
bool isStoreAccount(const QString& account);
// Where the value `key` of `account` lives now: `key` itself while the values
// in use are that account's (or the account is unknown), else the key it
// waits under with that account's other values, unseen by any other account
// and given back at its next sign-in.
QString keyOfAccount(const QString& account, const QString& key);

// Whether no account is signed in on the device: signed out (its values set
// aside or erased) and no session begun since. A value written then would
// belong to no account, and be lost at the next sign-in.
bool noAccount();

// What refuses to record for an account while none is signed in (the till's store).
class NoAccountError : public std::runtime_error {
public:
    NoAccountError();
};
// What refuses to record while "Voir comme" shows another user's account: the
// values on the device are the administrator's, and what is recorded there would
// be sent under the administrator's session once the view stops. The view reads.
class ViewingError : public std::runtime_error {
public:
    ViewingError();
};
// Throws NoAccountError while no account is signed in, ViewingError while
// another user is viewed: what the user records is the signed-in account's
// alone, and is only ever sent under that account's own session.
void requireAccount();
// Throws NoAccountError while no account is signed in: for what is kept for
// its own session, "Voir comme" included, and sent only under it (the offline queue).
void requireSignedIn();

// Whether the device holds the lists of an ended session, waiting for its next start.
bool deviceListsHeld();

// How many accounts, other than the one whose values are in use, have values set aside on the device.
int accountsSetAside();

// The identifier as it is sent and compared: trimmed, lower-cased when it is an email.
QString normaliseIdentifier(const QString& typed);

} // namespace session
