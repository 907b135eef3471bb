#pragma once

#include "platform/credential_store.h"

#include "platform/async_gate.h"

#include <QObject>
#include <QStringList>
#include <map>

// The credential store the application uses: the system's keychain while it
// answers, and this process's memory for the rest of the run once it has
// refused a read, a write or a removal (a locked keyring whose prompt was
// dismissed). Signing in then still works, but the session lasts for this run
// only: nothing is ever written anywhere else in its place. What this run read
// or wrote before the refusal is kept, so a session already open goes on.
//
// Entries the keychain may still hold from before (a token it kept while the
// run's own went to memory) belong to no session any more: their names are
// noted in the preference store (names only), and the next run that reaches
// the keychain removes them before its first read, so an older session never
// comes back. The names the application keeps (guard()) are all noted the
// moment the store falls back, not only those this run happened to write: an
// entry of an earlier run this run never touched must not outlive it either.
//
// The keychain is asked one read at a time: a read asked while a locked
// keyring's prompt is pending waits for that answer, so one dismissal is the
// refusal of every read in flight (one prompt, never one per read). Writes
// and removals keep their own order (TokenStorage's gate) and never wait
// behind a read.
class FallbackCredentialStore : public QObject, public CredentialStore {
    Q_OBJECT
public:
    // The preference listing the entries to remove from the keychain at the next start.
    static inline const QString kLeftoversPreference = QStringLiteral("credentials_held_in_memory");

    // `system` must outlive the store.
    explicit FallbackCredentialStore(CredentialStore& system);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Names of the entries the application keeps. Idempotent.
    void guard(const QStringList& names);

    // Whether this run's credentials live in memory only.
    bool heldInMemory() const { return m_inMemory; }

signals:
    // Once, when the keychain first refuses.
    void heldInMemoryChanged();
    void leftoversForgotten();

private:
    // Ends the keychain's turn when it goes, the job answered or failed.
    struct Turn {
        explicit Turn(FallbackCredentialStore* s) : store(s) {}
        ~Turn() { store->m_turns.release(); }
        FallbackCredentialStore* store;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
    };
    // Waits for the keychain's turn; false when memory became the store meanwhile (the turn is then
    // ended already).
    QCoro::Task<bool> takeTurn();
    QCoro::Task<> forgetLeftovers();
    void fallBack();
    void hold(const QString& key, std::optional<QString> value);
    void noteLeftovers();

    CredentialStore& m_system;
    // This run's values, as read or written; none for a removed entry.
    std::map<QString, std::optional<QString>> m_values;
    QStringList m_guarded;
    bool m_inMemory = false;
    enum class Start { Pending, Running, Done } m_start = Start::Pending;
    AsyncGate m_turns;
};
