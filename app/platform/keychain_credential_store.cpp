#include "platform/keychain_credential_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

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

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {}

QString KeychainCredentialStore::defaultService() {
    return QStringLiteral(TAVIK_PRODUCT_NAME);
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await run(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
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
    if (job.error() == QKeychain::EntryNotFound)
        co_return;
    check(job, "suppression dans le trousseau impossible");
}
