#include "core/session/session_policy.h"

#include "core/api/token_storage.h"
#include "core/session/session_events.h"
#include "core/session/session_generation.h"
#include "platform/fallback_credential_store.h"
#include "platform/key_changes.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace session {

namespace {
const QString kAccount = QStringLiteral("session_account");
const QString kAccountIdentifier = QStringLiteral("session_account_identifiant");
const QString kAccountName = QStringLiteral("session_account_nom");
const QString kHeld = QStringLiteral("session_lists_held");
// Set by a sign-out, removed by the next sign-in.
const QString kNoAccount = QStringLiteral("session_sans_compte");
const QString kCachePrefix = QStringLiteral("apicache_");
const QString kAsidePrefix = QStringLiteral("compte/");

// Where an account's values wait while it is away; the account is encoded, so
// that one account's keys never start with another's prefix.
QString asidePrefix(const QString& account) {
    return kAsidePrefix + QString::fromLatin1(QUrl::toPercentEncoding(account)) + QLatin1Char('/');
}

// Whether `key` holds a value of the account using the device: all but the
// preferences that outlive a session, the cached answers, whose values the
// device holds, the values set aside for accounts away, and the keychain's
// entries the next start must remove, which outlive any session.
bool accountValue(const QString& key) {
    return !TokenStorage::keptPreferences().contains(key) && !key.startsWith(kCachePrefix) &&
           key != kAccount && key != kHeld && key != kNoAccount && !key.startsWith(kAsidePrefix) &&
           key != FallbackCredentialStore::kLeftoversPreference;
}

// The paths of files in the data folder's subfolders that the stored texts name
// (an incident's photo), JSON or plain; the store's own files lie beside them.
void collectFiles(const QJsonValue& value, const QString& folder, QStringList& files) {
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            collectFiles(item, folder, files);
    } else if (value.isObject()) {
        for (const QJsonValue& item : value.toObject())
            collectFiles(item, folder, files);
    } else if (value.isString()) {
        const QString path = QDir::cleanPath(value.toString());
        if (path.startsWith(folder) && path.mid(folder.size()).contains(QLatin1Char('/')) &&
            QFileInfo(path).isFile())
            files << path;
    }
}

QStringList filesNamedBy(const PreferenceStore& prefs, const QStringList& keys) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (data.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(data) + QLatin1Char('/');
    QStringList files;
    for (const QString& key : keys) {
        const std::optional<QString> text = prefs.getString(key);
        if (!text)
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
        collectFiles(document.isNull()    ? QJsonValue(*text)
                     : document.isArray() ? QJsonValue(document.array())
                                          : QJsonValue(document.object()),
                     folder, files);
    }
    files.removeDuplicates();
    return files;
}

} // namespace

void clearCachedAnswers() {
    PreferenceStore& prefs = platform::preferences();
    KeyChanges changes;
    for (const QString& key : prefs.keys())
        if (key.startsWith(kCachePrefix))
            changes.removals << key;
    applyKeyChanges(prefs, changes);
}

void clearPreferences(ClearMode mode) {
    PreferenceStore& prefs = platform::preferences();
    const QString owner = prefs.getString(kAccount).value_or(QString());
    // A session that ended on its own leaves its values to the next sign-in, an owner or not.
    const bool signedOut = mode != ClearMode::HoldDeviceLists;
    if (mode != ClearMode::Full && owner.isEmpty())
        mode = ClearMode::Full;
    KeyChanges changes;
    QStringList erased;
    for (const QString& key : prefs.keys()) {
        if (key.startsWith(kCachePrefix))
            changes.removals << key;
        else if (mode == ClearMode::HoldDeviceLists || !accountValue(key))
            continue;
        else if (mode == ClearMode::SetAside)
            changes.moves.append({key, asidePrefix(owner) + key});
        else
            erased << key;
    }
    QStringList files;
    if (mode == ClearMode::Full)
        files = filesNamedBy(prefs, erased);
    changes.removals += erased;
    if (mode != ClearMode::HoldDeviceLists)
        changes.removals << kAccount << kHeld;
    if (signedOut)
        changes.texts.append({kNoAccount, QStringLiteral("1")});
    applyKeyChanges(prefs, changes);
    if (mode == ClearMode::HoldDeviceLists)
        prefs.setBool(kHeld, true);
    // Once the records are gone: a crash before leaves files no record names, never the reverse.
    for (const QString& file : files)
        QFile::remove(file);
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
    // This account's values set aside earlier (by a sign-out, or another
    // account's session) come back, those kept under the identifier too.
    QStringList prefixes{asidePrefix(account)};
    if (account != typed)
        prefixes << asidePrefix(typed);
    QStringList keys = prefs.keys();
    const bool restoring = std::any_of(keys.cbegin(), keys.cend(), [&](const QString& key) {
        return std::any_of(prefixes.cbegin(), prefixes.cend(),
                           [&](const QString& prefix) { return key.startsWith(prefix); });
    });
    const bool switching = !kept || restoring;
    if (switching) {
        // Changes held in memory are stored first, so that they move with the others.
        emit SessionEvents::instance().sessionEnding();
        keys = prefs.keys();
    }
    KeyChanges changes;
    if (!kept) {
        // Values of an account the device cannot name again could never come back: they go.
        const QString owner = prefs.getString(kAccount).value_or(QString());
        for (const QString& key : keys) {
            if (key.startsWith(kCachePrefix) || (owner.isEmpty() && accountValue(key)))
                changes.removals << key;
            else if (accountValue(key))
                changes.moves.append({key, asidePrefix(owner) + key});
        }
    }
    for (const QString& prefix : prefixes)
        for (const QString& key : keys)
            if (key.startsWith(prefix))
                changes.moves.append({key, key.mid(prefix.size())});
    changes.removals << kHeld << kNoAccount;
    changes.texts.append({kAccount, account});
    // An account known by its id keeps the identifier typed beside it.
    if (accountId)
        changes.texts.append({kAccountIdentifier, typed});
    else
        changes.removals << kAccountIdentifier;
    if (accountName && !accountName->isEmpty())
        changes.texts.append({kAccountName, *accountName});
    applyKeyChanges(prefs, changes);
    if (switching)
        emit SessionEvents::instance().sessionCleared();
    return kept || restoring;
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

QString storeAccount() {
    return platform::preferences().getString(kAccount).value_or(QString());
}

bool isStoreAccount(const QString& account) {
    if (account.isEmpty())
        return true;
    PreferenceStore& prefs = platform::preferences();
    const std::optional<QString> current = prefs.getString(kAccount);
    return current && (*current == account || (current->startsWith(QLatin1String("id:")) &&
                                               prefs.getString(kAccountIdentifier) == account));
}

QString keyOfAccount(const QString& account, const QString& key) {
    return isStoreAccount(account) ? key : asidePrefix(account) + key;
}

bool noAccount() {
    return platform::preferences().contains(kNoAccount);
}

NoAccountError::NoAccountError()
    : std::runtime_error(
          QStringLiteral("aucun compte connecté : rien n'est enregistré, reconnectez-vous").toStdString()) {}

ViewingError::ViewingError()
    : std::runtime_error(
          QStringLiteral("lecture seule pendant « Voir comme » : rien n'est enregistré").toStdString()) {}

void requireSignedIn() {
    if (noAccount())
        throw NoAccountError();
}

void requireAccount() {
    requireSignedIn();
    if (viewingAs())
        throw ViewingError();
}

bool deviceListsHeld() {
    return platform::preferences().getBool(kHeld).value_or(false);
}

int accountsSetAside() {
    QSet<QString> accounts; // the encoded account: its first segment
    const QStringList keys = platform::preferences().keys();
    for (const QString& key : keys)
        if (key.startsWith(kAsidePrefix))
            accounts.insert(key.mid(kAsidePrefix.size()).section(QLatin1Char('/'), 0, 0));
    return static_cast<int>(accounts.size());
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
