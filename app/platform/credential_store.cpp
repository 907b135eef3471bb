#include "platform/credential_store.h"

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key) {
    if (failReads)
        throw CredentialException("lecture impossible");
    co_return peek(key);
}

QCoro::Task<> MemoryCredentialStore::write(QString key, QString value) {
    m_values[key] = value;
    co_return;
}

QCoro::Task<> MemoryCredentialStore::remove(QString key) {
    m_values.erase(key);
    co_return;
}

std::optional<QString> MemoryCredentialStore::peek(const QString& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}
