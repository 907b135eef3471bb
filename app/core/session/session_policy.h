#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// Who owns the lists kept on the device, and what goes when a session ends.
//
// A sign-out the user asks for clears every device-held value at once. A session
// that ends without the user asking (a refused renewal, a start without "stay
// connected") drops the tokens, the values held in memory and the cached answers,
// but the lists that may hold unsent work (offline queue, till sales, quotes,
// prospects, event-day lists...) stay until the next session starts: they are
// kept for the same account and cleared first for another one.
namespace session {

enum class ClearMode {
    Full,            // sign-out asked by the user
    HoldDeviceLists, // the session ended on its own
};

// Removes the device-held preferences as `mode` says (every key but the kept
// ones when Full). Each removal is tried; the first failure is thrown at the end.
// Lists of a session whose account is unknown could never be matched, so they
// are cleared in full whatever the mode.
void clearPreferences(ClearMode mode);

// Call when a sign-in, registration or team join has succeeded, before its tokens
// are stored, with the identifier the user typed (or the invitation code used)
// and the account id the backend gave, when it gave one. The account is known
// by that id when there is one, so a team member who joined with a single-use
// code and later signs in is the same account; else by the identifier. Lists
// held for another account are cleared first (and the in-memory values reset).
// The account's name (`accountName`, when the answer gave one) is kept with its
// lists, so another account signing in later can be told whose work it would clear.
// Returns true when the lists already on the device were kept for this account.
bool beginSession(const QString& identifier, const std::optional<QString>& accountId = std::nullopt,
                  const std::optional<QString>& accountName = std::nullopt);

// Whether beginSession for this account would clear lists held on the device
// for another account; nothing is changed.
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

// Whether the device holds the lists of an ended session, waiting for its next start.
bool deviceListsHeld();

// The identifier as it is sent and compared: trimmed, lower-cased when it is an email.
QString normaliseIdentifier(const QString& typed);

} // namespace session
