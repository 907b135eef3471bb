#pragma once

#include "platform/credential_store.h"

// The credential store on the system keychain (Secret Service on Linux,
// Credential Manager on Windows). Entries live under one service name.
// A locked keyring whose unlock prompt is dismissed refuses (CredentialException)
// a read or a removal of an entry it holds, as it refuses a write.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = defaultService());

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // The program's product name, so entries are easy to find in the keychain.
    static QString defaultService();

private:
    QString m_service;
};
