#include "platform/keychain_credential_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#ifdef TAVIK_SECRET_SERVICE
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {

// Waits for a job to end. Jobs are owned by the caller (no auto-delete): a job
// that deleted itself could vanish before the queued resume reaches us.
QCoro::Task<> run(QKeychain::Job& job) {
    bool done = false;
    auto early = QObject::connect(&job, &QKeychain::Job::finished, [&done] { done = true; });
    job.setAutoDelete(false);
    job.start();
    if (!done)
        co_await qCoro(&job, &QKeychain::Job::finished);
    QObject::disconnect(early);
}

void check(const QKeychain::Job& job, const char* what) {
    if (job.error() != QKeychain::NoError)
        throw CredentialException(std::string(what) + " : " + job.errorString().toStdString());
}

// Whether the Secret Service holds the entry behind a lock. A locked keyring whose unlock prompt
// was dismissed answers a read with "not found" and a removal with success, the entry left in
// place; only its search tells the entry is there, locked. It never prompts. Unknown (no Secret
// Service, another backend): false, and the job's answer stands.
QCoro::Task<bool> heldLocked(QString service, QString key) {
#ifdef TAVIK_SECRET_SERVICE
    using Attributes = QMap<QString, QString>;
    static const bool registered = [] {
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    Q_UNUSED(registered);
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes QtKeychain gives its entries.
    search << QVariant::fromValue(
        Attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), key}});
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(search, 5000));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage answer = watcher.reply();
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() < 2)
        co_return false;
    co_return !qdbus_cast<QList<QDBusObjectPath>>(answer.arguments().at(1)).isEmpty();
#else
    Q_UNUSED(service);
    Q_UNUSED(key);
    co_return false;
#endif
}

const char* const kLocked = "trousseau verrouillé : déverrouillage refusé";

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {}

QString KeychainCredentialStore::defaultService() {
    return QStringLiteral(TAVIK_PRODUCT_NAME);
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await run(job);
    if (job.error() == QKeychain::EntryNotFound) {
        // Not there, or there behind a prompt the user dismissed: the latter is a refusal.
        if (co_await heldLocked(m_service, key))
            throw CredentialException(kLocked);
        co_return std::nullopt;
    }
    check(job, "lecture du trousseau impossible");
    co_return job.textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value) {
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    co_await run(job);
    check(job, "écriture dans le trousseau impossible");
}

QCoro::Task<> KeychainCredentialStore::remove(QString key) {
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await run(job);
    // Removing what is not there leaves the store as asked.
    if (job.error() != QKeychain::EntryNotFound)
        check(job, "suppression dans le trousseau impossible");
    // A locked keyring answers success and keeps the entry: a session removed so would come back.
    if (co_await heldLocked(m_service, key))
        throw CredentialException(kLocked);
}
