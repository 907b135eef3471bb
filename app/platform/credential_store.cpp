/*
 * Keeps credentials in the system keychain until it refuses once, then in memory for the rest of
 * the run; a plain map store that can refuse on demand stands beside it. Each read, write or
 * removal first waits for the startup cleanup, then tries the keychain, and on a
 * CredentialException switches through fallBack() to m_values. m_inMemory never returns to false,
 * and is tested again after a wait because another coroutine may have switched meanwhile.
 */
#include "platform/credential_store.h"

#include "platform/fallback_credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QCoroSignal>

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key) {
    if (failReads)
        throw CredentialException("lecture impossible");
    co_return peek(key);
}

QCoro::Task<> MemoryCredentialStore::write(QString key, QString value) {
    if (failWrites)
        throw CredentialException("écriture impossible : collection verrouillée");
    m_values[key] = value;
    co_return;
}

QCoro::Task<> MemoryCredentialStore::remove(QString key) {
    if (failWrites)
        throw CredentialException("suppression impossible : collection verrouillée");
    m_values.erase(key);
    co_return;
}

std::optional<QString> MemoryCredentialStore::peek(const QString& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

FallbackCredentialStore::FallbackCredentialStore(CredentialStore& system) : m_system(system) {}

QCoro::Task<bool> FallbackCredentialStore::takeTurn() {
    co_await m_turns.acquire();
    // The reader ahead may have met a refusal during the wait. The turn is then passed on at once,
    // so readers queued behind wake up and go to memory too.
    if (!m_inMemory)
        co_return true;
    m_turns.release();
    co_return false;
}

QCoro::Task<> FallbackCredentialStore::forgetLeftovers() {
    if (m_start == Start::Done)
        co_return;
    if (m_start == Start::Running) {
        co_await qCoro(this, &FallbackCredentialStore::leftoversForgotten);
        co_return;
    }
    // Set before the first wait, so a call arriving during the cleanup waits for its signal
    // instead of starting a second one.
    m_start = Start::Running;
    QStringList leftovers;
    try {
        leftovers = platform::preferences().getStringList(kLeftoversPreference).value_or(QStringList());
    } catch (const std::exception&) {
    }
    bool forgotten = true;
    for (const QString& key : std::as_const(leftovers)) {
        try {
            co_await m_system.remove(key);
        } catch (const CredentialException&) {
            // Still locked: this run holds its own in memory, and the next one tries again.
            forgotten = false;
            fallBack();
            break;
        }
    }
    // The list goes only once every removal has passed: a refusal at the second of three names
    // leaves all three noted.
    if (forgotten && !leftovers.isEmpty()) {
        try {
            platform::preferences().remove(kLeftoversPreference);
        } catch (const std::exception&) {
        }
    }
    // Done even after a refusal, as the cleanup runs once per run; set before the signal that
    // wakes the waiting calls.
    m_start = Start::Done;
    emit leftoversForgotten();
}

void FallbackCredentialStore::guard(const QStringList& names) {
    bool added = false;
    for (const QString& name : names)
        if (!m_guarded.contains(name)) {
            m_guarded << name;
            added = true;
        }
    // Before the fallback the names are only collected; fallBack() notes them.
    if (added && m_inMemory)
        noteLeftovers();
}

void FallbackCredentialStore::fallBack() {
    if (m_inMemory)
        return;
    m_inMemory = true;
    noteLeftovers();
    emit heldInMemoryChanged();
}

void FallbackCredentialStore::hold(const QString& key, std::optional<QString> value) {
    // A removed key stays in the map without a value, so its name is still noted for removal from
    // the keychain.
    m_values[key] = std::move(value);
    noteLeftovers();
}

void FallbackCredentialStore::noteLeftovers() {
    // Whatever the keychain holds under the names the application keeps, or this run used, is no
    // session's any more. Names noted by an earlier run that could not remove them stay noted.
    try {
        PreferenceStore& prefs = platform::preferences();
        const QStringList noted = prefs.getStringList(kLeftoversPreference).value_or(QStringList());
        QStringList names = noted;
        for (const QString& name : std::as_const(m_guarded))
            if (!names.contains(name))
                names << name;
        for (const auto& entry : m_values)
            if (!names.contains(entry.first))
                names << entry.first;
        if (names != noted)
            prefs.setStringList(kLeftoversPreference, names);
    } catch (const std::exception&) {
    }
}

QCoro::Task<std::optional<QString>> FallbackCredentialStore::read(QString key) {
    co_await forgetLeftovers();
    if (!m_inMemory && co_await takeTurn()) {
        const Turn turn{this};
        try {
            std::optional<QString> value = co_await m_system.read(key);
            // A refusal met meanwhile made memory the reference.
            if (!m_inMemory) {
                // Kept so that this value can still be served if the keychain refuses later.
                m_values[key] = value;
                co_return value;
            }
        } catch (const CredentialException&) {
            fallBack();
        }
    }
    // Also reached when the keychain did answer but memory took over meanwhile: that answer is
    // dropped. A key this run never read or wrote gives none.
    const auto it = m_values.find(key);
    co_return it == m_values.end() ? std::nullopt : it->second;
}

QCoro::Task<> FallbackCredentialStore::write(QString key, QString value) {
    co_await forgetLeftovers();
    if (!m_inMemory) {
        try {
            co_await m_system.write(key, value);
            if (!m_inMemory) {
                m_values[key] = value;
                co_return;
            }
        } catch (const CredentialException&) {
            fallBack();
        }
    }
    // Reached after a refusal, or when memory took over during a write that succeeded. Either way
    // the value must be in m_values, the only place later reads look.
    hold(key, value);
}

QCoro::Task<> FallbackCredentialStore::remove(QString key) {
    co_await forgetLeftovers();
    if (!m_inMemory) {
        try {
            co_await m_system.remove(key);
            if (!m_inMemory) {
                // An entry without a value rather than an erased one, so noteLeftovers() still
                // lists the name if memory takes over later.
                m_values[key] = std::nullopt;
                co_return;
            }
        } catch (const CredentialException&) {
            fallBack();
        }
    }
    hold(key, std::nullopt);
}
