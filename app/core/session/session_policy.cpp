#include "core/session/session_policy.h"

#include "core/api/token_storage.h"
#include "core/session/session_events.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>

namespace session {

namespace {
const QString kAccount = QStringLiteral("session_account");
const QString kAccountIdentifier = QStringLiteral("session_account_identifiant");
const QString kAccountName = QStringLiteral("session_account_nom");
const QString kHeld = QStringLiteral("session_lists_held");
const QString kCachePrefix = QStringLiteral("apicache_");
} // namespace

void clearPreferences(ClearMode mode) {
    PreferenceStore& prefs = platform::preferences();
    if (mode == ClearMode::HoldDeviceLists && prefs.getString(kAccount).value_or(QString()).isEmpty())
        mode = ClearMode::Full;
    std::exception_ptr failure;
    for (const QString& key : prefs.keys()) {
        const bool goes = mode == ClearMode::Full ? !TokenStorage::keptPreferences().contains(key)
                                                  : key.startsWith(kCachePrefix);
        try {
            if (goes)
                prefs.remove(key);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (mode == ClearMode::HoldDeviceLists)
        prefs.setBool(kHeld, true);
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

// How the device knows an account: by the backend's id when there is one.
QString accountKey(const QString& typed, const std::optional<QString>& accountId) {
    return accountId ? QStringLiteral("id:") + *accountId : typed;
}

// Whether the lists on the device are kept for this account.
bool listsKeptFor(const QString& typed, const std::optional<QString>& accountId) {
    const auto owner = platform::preferences().getString(kAccount);
    // Lists held under the identifier (before the backend named the account) stay this account's.
    return !owner || *owner == accountKey(typed, accountId) || *owner == typed;
}

} // namespace

bool clearsAnotherAccount(const QString& identifier, const std::optional<QString>& accountId) {
    return !listsKeptFor(normaliseIdentifier(identifier), accountId);
}

bool beginSession(const QString& identifier, const std::optional<QString>& accountId,
                  const std::optional<QString>& accountName) {
    PreferenceStore& prefs = platform::preferences();
    const QString typed = normaliseIdentifier(identifier);
    const QString account = accountKey(typed, accountId);
    const bool kept = listsKeptFor(typed, accountId);
    if (!kept) {
        clearPreferences(ClearMode::Full);
        emit SessionEvents::instance().sessionCleared();
    }
    prefs.remove(kHeld);
    prefs.setString(kAccount, account);
    // An account known by its id keeps the identifier typed beside it.
    if (accountId)
        prefs.setString(kAccountIdentifier, typed);
    else
        prefs.remove(kAccountIdentifier);
    if (accountName && !accountName->isEmpty())
        prefs.setString(kAccountName, *accountName);
    else if (!kept)
        prefs.remove(kAccountName);
    return kept;
}

std::optional<QString> listsOwnerName() {
    auto name = platform::preferences().getString(kAccountName);
    return name && !name->isEmpty() ? name : std::nullopt;
}

std::optional<QString> listsOwnerIdentifier() {
    PreferenceStore& prefs = platform::preferences();
    if (auto typed = prefs.getString(kAccountIdentifier); typed && !typed->isEmpty())
        return typed;
    // Lists started before the identifier was kept: the owner is the identifier unless it is an id.
    const auto owner = prefs.getString(kAccount);
    if (owner && !owner->isEmpty() && !owner->startsWith(QLatin1String("id:")))
        return owner;
    return std::nullopt;
}

bool deviceListsHeld() {
    return platform::preferences().getBool(kHeld).value_or(false);
}

std::optional<QString> accountNameOf(const QJsonValue& answer) {
    const QJsonValue user = answer[QLatin1String("user")];
    const QString full = user[QLatin1String("firstName")].toString() + QLatin1Char(' ') +
                         user[QLatin1String("lastName")].toString();
    const QString name = full.simplified();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

std::optional<QString> accountIdOf(const QJsonValue& answer, const QString& accessToken) {
    const QJsonValue id = answer[QLatin1String("user")][QLatin1String("id")];
    if (id.isString() && !id.toString().trimmed().isEmpty())
        return id.toString().trimmed();
    if (id.isDouble())
        return QString::number(id.toInteger(), 10);
    const QList<QByteArray> parts = accessToken.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto payload = QByteArray::fromBase64Encoding(
        parts[1], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return std::nullopt;
    const QJsonValue sub = QJsonDocument::fromJson(*payload).object().value(QLatin1String("sub"));
    if (sub.isString() && !sub.toString().trimmed().isEmpty())
        return sub.toString().trimmed();
    if (sub.isDouble())
        return QString::number(sub.toInteger(), 10);
    return std::nullopt;
}

QString normaliseIdentifier(const QString& typed) {
    const QString trimmed = typed.trimmed();
    return trimmed.contains(QLatin1Char('@')) ? trimmed.toLower() : trimmed;
}

} // namespace session
