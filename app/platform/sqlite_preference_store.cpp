#include "platform/sqlite_preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace {

const QString kText = QStringLiteral("text");
const QString kBool = QStringLiteral("bool");
const QString kList = QStringLiteral("list");

[[noreturn]] void fail(const QString& what, const QSqlError& error) {
    throw StorageException(QString(what + QStringLiteral(": ") + error.text()).toStdString());
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& args = {}) {
    QSqlQuery q(db);
    if (!q.prepare(sql))
        fail(QStringLiteral("préparation"), q.lastError());
    for (const auto& a : args)
        q.addBindValue(a);
    if (!q.exec())
        fail(QStringLiteral("exécution"), q.lastError());
    return q;
}

QString encodeList(const QStringList& list) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

QStringList decodeList(const QString& text) {
    QStringList out;
    for (const auto& v : QJsonDocument::fromJson(text.toUtf8()).array())
        out << v.toString();
    return out;
}

// Commits on success, rolls back when an exception leaves the scope.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db)) {
        if (!m_db.transaction())
            fail(QStringLiteral("transaction"), m_db.lastError());
    }
    ~Transaction() {
        if (!m_done)
            m_db.rollback();
    }
    void commit() {
        if (!m_db.commit())
            fail(QStringLiteral("validation"), m_db.lastError());
        m_done = true;
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

} // namespace

SqlitePreferenceStore::SqlitePreferenceStore(const QString& path)
    : m_connection(QStringLiteral("prefs-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open())
        fail(QStringLiteral("ouverture"), db.lastError());
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                            "type TEXT NOT NULL, value TEXT NOT NULL)"));
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    {
        auto db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString SqlitePreferenceStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/preferences.sqlite");
}

std::optional<SqlitePreferenceStore::Row> SqlitePreferenceStore::read(const QString& key) const {
    auto q = exec(QSqlDatabase::database(m_connection, false),
                  QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"), {key});
    if (!q.next())
        return std::nullopt;
    return Row{q.value(0).toString(), q.value(1).toString()};
}

void SqlitePreferenceStore::write(const QString& key, const QString& type, const QString& value) {
    auto db = QSqlDatabase::database(m_connection, false);
    Transaction tx(db);
    exec(db, QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)"),
         {key, type, value});
    tx.commit();
}

std::optional<QString> SqlitePreferenceStore::getString(const QString& key) const {
    auto row = read(key);
    if (!row || row->type != kText)
        return std::nullopt;
    return row->value;
}

std::optional<bool> SqlitePreferenceStore::getBool(const QString& key) const {
    auto row = read(key);
    if (!row || row->type != kBool)
        return std::nullopt;
    return row->value == QLatin1String("1");
}

std::optional<QStringList> SqlitePreferenceStore::getStringList(const QString& key) const {
    auto row = read(key);
    if (!row || row->type != kList)
        return std::nullopt;
    return decodeList(row->value);
}

bool SqlitePreferenceStore::contains(const QString& key) const {
    return read(key).has_value();
}

QStringList SqlitePreferenceStore::keys() const {
    auto q = exec(QSqlDatabase::database(m_connection, false), QStringLiteral("SELECT key FROM prefs"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void SqlitePreferenceStore::setString(const QString& key, const QString& value) {
    write(key, kText, value);
}

void SqlitePreferenceStore::setBool(const QString& key, bool value) {
    write(key, kBool, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void SqlitePreferenceStore::setStringList(const QString& key, const QStringList& value) {
    write(key, kList, encodeList(value));
}

void SqlitePreferenceStore::remove(const QString& key) {
    auto db = QSqlDatabase::database(m_connection, false);
    Transaction tx(db);
    exec(db, QStringLiteral("DELETE FROM prefs WHERE key = ?"), {key});
    tx.commit();
}

std::optional<QString> SqlitePreferenceStore::update(const QString& key, const TextUpdate& change) {
    auto db = QSqlDatabase::database(m_connection, false);
    Transaction tx(db);
    auto q = exec(db, QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"), {key});
    std::optional<QString> current;
    if (q.next() && q.value(0).toString() == kText)
        current = q.value(1).toString();
    q.finish();
    auto next = change(current);
    if (next)
        exec(db, QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)"),
             {key, kText, *next});
    else
        exec(db, QStringLiteral("DELETE FROM prefs WHERE key = ?"), {key});
    tx.commit();
    return next;
}
