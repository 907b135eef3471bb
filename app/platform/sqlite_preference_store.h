#pragma once

#include "platform/key_changes.h"
#include "platform/preference_store.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

class QTimer;

// The preference store on SQLite: one table (key, type, value), WAL journal,
// every write one transaction, every value bound as a parameter. The store holds
// client names, amounts, sales and PIN hashes: its folder and files are readable
// by the user alone.
class SqlitePreferenceStore : public PreferenceStore {
public:
    // Opens (creating when needed) the database file at `path`. A file that is
    // not a database, or a damaged one, is renamed beside itself with the suffix
    // ".illisible-<date>" (its journal files too) and a new, empty store is made.
    explicit SqlitePreferenceStore(const QString& path);
    ~SqlitePreferenceStore() override;

    std::optional<QString> getString(const QString& key) const override;
    std::optional<QByteArray> getUtf8(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    bool contains(const QString& key) const override;
    QStringList keys() const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void setUtf8(const QString& key, const QByteArray& utf8) override;
    // Kept in memory and written a second later, with the others then waiting,
    // in one transaction (or before any other write, when the application's
    // event loop ends, or when the store closes).
    void setUtf8Later(const QString& key, const QByteArray& utf8) override;
    void remove(const QString& key) override;
    std::optional<QString> update(const QString& key, const TextUpdate& change) override;
    // Committed with SQLite's full synchronisation (the WAL synced at the commit).
    std::optional<QString> updateDurably(const QString& key, const TextUpdate& change) override;
    // Applies every change in one transaction (see key_changes.h).
    void apply(const KeyChanges& changes);
    std::optional<QString> setAsideFile() const override { return m_setAside; }
    // Opens the file read-only on the thread that runs the read, and closes it
    // there: the WAL journal lets it read the last commit while this store writes.
    std::function<std::optional<QByteArray>()> utf8ReadApart(const QString& key) const override;

    // The default database file under the per-user data folder.
    static QString defaultPath();

private:
    struct Row {
        QString type;
        QString value;
    };
    std::optional<Row> read(const QString& key) const;
    void write(const QString& key, const QString& type, const QVariant& value, const QString& sql);
    // Writes the values setUtf8Later keeps; a failure drops them, as a failed
    // write leaves the value before it.
    void writeWaiting() noexcept;
    void open(const QString& path);
    QString m_connection;
    QString m_path;
    std::optional<QString> m_setAside;
    bool m_keepsUtf8 = false;
    std::map<QString, QByteArray> m_waiting;
    std::unique_ptr<QTimer> m_waitingTimer;
};
