#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace session {

// Opens the session that a sign-in, registration or team join obtained, with
// the identifier the user typed and the account id the backend gave (see
// beginSession, with the account's name when known): the device-held lists of another account are cleared
// first, as is any administrator's session set aside by a "view as", then both tokens are stored; the writes
// queued by this same account in an earlier session are then replayed without waiting.
QCoro::Task<> openSession(QString identifier, QString accessToken, QString refreshToken,
                          std::optional<QString> accountId = std::nullopt,
                          std::optional<QString> accountName = std::nullopt);

} // namespace session
