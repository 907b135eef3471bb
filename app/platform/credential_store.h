#pragma once

#include <QCoroTask>
#include <QString>
#include <map>
#include <optional>
#include <stdexcept>

class CredentialException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's secure credential store (session tokens and the like).
// Asynchronous because the system keychain answers over D-Bus; a failure
// throws CredentialException.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// In-memory store for unit tests and for machines without a keychain.
class MemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Synchronous view for tests.
    std::optional<QString> peek(const QString& key) const;
    // Refuses reads, or writes and removals, as a locked system keychain does.
    bool failReads = false;
    bool failWrites = false;

private:
    std::map<QString, QString> m_values;
};
