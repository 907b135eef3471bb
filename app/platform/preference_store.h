#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

// The device's key-value preference store: texts, booleans and text lists.
// Calls are synchronous (a local SQLite write takes well under a millisecond);
// every write is one transaction, so a crash never leaves half a value.
class StorageException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual std::optional<QString> getString(const QString& key) const = 0;
    // The same text in UTF-8; a store may give it as it keeps it, without the
    // round trip through UTF-16 (a long list read to be parsed).
    virtual std::optional<QByteArray> getUtf8(const QString& key) const {
        const std::optional<QString> text = getString(key);
        return text ? std::optional(text->toUtf8()) : std::nullopt;
    }
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString& key) const = 0;
    virtual bool contains(const QString& key) const = 0;
    virtual QStringList keys() const = 0;

    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    // The same as setString(key, QString::fromUtf8(utf8)); a store may keep
    // UTF-8 as it comes, without the round trip through UTF-16 (a long answer).
    virtual void setUtf8(const QString& key, const QByteArray& utf8) {
        setString(key, QString::fromUtf8(utf8));
    }
    // As setUtf8, for a value no one waits on (a copy kept for offline reads):
    // a store may write it a moment later, out of the way of the work that
    // follows. Its reads see it meanwhile and its other writes come after it;
    // it is written when the store closes at the latest. A crash before then
    // loses it whole, leaving the value it replaced.
    virtual void setUtf8Later(const QString& key, const QByteArray& utf8) { setUtf8(key, utf8); }
    virtual void remove(const QString& key) = 0;

    // Read-modify-write of one text value in a single transaction, so two flows
    // that change the same device-held list never overwrite each other. The
    // function gets the stored text (none when absent) and returns the new text,
    // or none to remove the key. Returns what was stored.
    using TextUpdate = std::function<std::optional<QString>(const std::optional<QString>&)>;
    virtual std::optional<QString> update(const QString& key, const TextUpdate& change) = 0;
    // The same, on disk for good once it returns, even across a power cut (the
    // store's other writes may lose their last moments to one, never their
    // whole). For writes the user was told are done: a sale recorded.
    virtual std::optional<QString> updateDurably(const QString& key, const TextUpdate& change) {
        return update(key, change);
    }

    // Where the store found on the device went when it could not be read as one
    // and was moved aside whole (this store then started empty); none otherwise.
    virtual std::optional<QString> setAsideFile() const { return std::nullopt; }

    // A read of `key`'s text in UTF-8 (as getUtf8 gives it) that one other
    // thread may run, with a connection of its own, while this store goes on
    // being used here; none when this store can only be read on its own thread,
    // or holds a copy of `key` only in memory: read it with getUtf8 then.
    virtual std::function<std::optional<QByteArray>()> utf8ReadApart(const QString& key) const {
        (void)key;
        return {};
    }
};

// In-memory store for unit tests.
class MemoryPreferenceStore : public PreferenceStore {
public:
    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    bool contains(const QString& key) const override;
    QStringList keys() const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;
    std::optional<QString> update(const QString& key, const TextUpdate& change) override;

private:
    struct Entry {
        enum Type { Text, Bool, List } type;
        QString text;
        bool flag = false;
        QStringList list;
    };
    std::map<QString, Entry> m_values;
};
