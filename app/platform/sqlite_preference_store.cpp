#include "platform/sqlite_preference_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <exception>
#include <utility>

namespace {

const QString kText = QStringLiteral("text");
const QString kBool = QStringLiteral("bool");
const QString kList = QStringLiteral("list");

const QString kInsert = QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)");
// Bytes bound as a blob become text as they are: the database (made by this
// store) keeps its text in UTF-8.
const QString kInsertUtf8 =
    QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, CAST(? AS TEXT))");

// The file is not a database, or its structure is damaged: opening it again
// cannot help.
class Unreadable : public StorageException {
public:
    using StorageException::StorageException;
};

[[noreturn]] void fail(const QString& what, const QSqlError& error) {
    const std::string text = QString(what + QStringLiteral(": ") + error.text()).toStdString();
    // SQLITE_CORRUPT and SQLITE_NOTADB, with or without their extended codes.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    if (code == 11 || code == 26)
        throw Unreadable(text);
    throw StorageException(text);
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

// A null text would be bound as SQL NULL, which the value column refuses: the
// empty text is stored instead, and read back as the empty text.
QString nonNull(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

// How a UTF-8 value is bound: the bytes as they came when they are sound
// UTF-8 (a leading byte-order mark dropped, as QString::fromUtf8 does), else
// the text the conversion gives, which alone replaces broken sequences. The
// bytes bound point into `utf8`.
struct Utf8Binding {
    QVariant value;
    const QString& sql;
};

Utf8Binding bindUtf8(const QByteArray& utf8) {
    QByteArrayView text(utf8);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (text.isEmpty() || !text.isValidUtf8())
        return {nonNull(QString::fromUtf8(utf8)), kInsert};
    return {QByteArray::fromRawData(text.data(), text.size()), kInsertUtf8};
}

// Long enough for the screen waiting on an answer to show it first.
constexpr std::chrono::milliseconds kWriteLaterDelay{1000};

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

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const QStringList& journalSuffixes() {
    static const QStringList suffixes{QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

// The folder and the files readable by the user alone. The file is made before
// SQLite opens it, so that it never exists with wider rights; SQLite gives its
// journal files the rights of the database file.
void makePrivate(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw StorageException(QStringLiteral("dossier impossible à créer : %1").arg(folder).toStdString());
    QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);
    QFile file(path);
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        throw StorageException(
            QStringLiteral("fichier impossible à créer : %1").arg(file.errorString()).toStdString());
    file.close();
    // A store made by an earlier version may be wider.
    QFile::setPermissions(path, kOwnerOnly);
    for (const QString& suffix : journalSuffixes())
        if (QFile::exists(path + suffix))
            QFile::setPermissions(path + suffix, kOwnerOnly);
}

// Moves the unreadable store and its journal files beside it, under a name no
// earlier one has; gives the new name of the store file.
QString setAside(const QString& path) {
    const QString base = path + QStringLiteral(".illisible-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFile::exists(target) || QFile::exists(target + QStringLiteral("-wal")); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target))
        throw StorageException(
            QStringLiteral("fichier illisible impossible à écarter : %1").arg(path).toStdString());
    for (const QString& suffix : journalSuffixes())
        if (QFile::exists(path + suffix))
            QFile::rename(path + suffix, target + suffix);
    return target;
}

// Whether the file is empty or starts with a sound SQLite header (its magic
// text, page size, format versions and fixed payload fractions). Anything else
// is set aside before SQLite opens it, so that SQLite changes nothing of it or
// of its journal.
bool looksLikeDatabase(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return true; // SQLite says why
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3", 16)))
        return false;
    const auto byte = [&](int i) { return static_cast<unsigned char>(header.at(i)); };
    const int pageSize = byte(16) << 8 | byte(17);
    const bool pageSizeSound = pageSize == 1 || (pageSize >= 512 && (pageSize & (pageSize - 1)) == 0);
    const bool versionsSound = (byte(18) == 1 || byte(18) == 2) && (byte(19) == 1 || byte(19) == 2);
    return pageSizeSound && versionsSound && byte(21) == 64 && byte(22) == 32 && byte(23) == 32;
}

// The text under `key` in UTF-8, or none. Where the database keeps UTF-8 it is
// read as a blob: a text then comes in the database's encoding, as it lies.
std::optional<QByteArray> selectUtf8(const QSqlDatabase& db, const QString& key, bool keepsUtf8) {
    auto q = exec(db,
                  keepsUtf8 ? QStringLiteral("SELECT type, CAST(value AS BLOB) FROM prefs WHERE key = ?")
                            : QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"),
                  {key});
    if (!q.next() || q.value(0).toString() != kText)
        return std::nullopt;
    return keepsUtf8 ? q.value(1).toByteArray() : q.value(1).toString().toUtf8();
}

// Reads `key` on a read-only connection to `path` made for this read alone: a
// connection serves only the thread that made it.
std::optional<QByteArray> readApart(const QString& path, const QString& key, bool keepsUtf8) {
    const QString name = QStringLiteral("prefs-apart-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QByteArray> text;
    std::exception_ptr failure;
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        try {
            if (!db.open())
                fail(QStringLiteral("ouverture"), db.lastError());
            text = selectUtf8(db, key, keepsUtf8);
        } catch (...) {
            failure = std::current_exception();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (failure)
        std::rethrow_exception(failure);
    return text;
}

} // namespace

SqlitePreferenceStore::SqlitePreferenceStore(const QString& path)
    : m_connection(QStringLiteral("prefs-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    if (!looksLikeDatabase(path))
        m_setAside = setAside(path);
    try {
        open(path);
    } catch (const Unreadable&) {
        QSqlDatabase::database(m_connection, false).close();
        m_setAside = setAside(path);
        open(path);
    }
}

void SqlitePreferenceStore::open(const QString& path) {
    makePrivate(path);
    m_path = path;
    auto db = QSqlDatabase::contains(m_connection)
                  ? QSqlDatabase::database(m_connection, false)
                  : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open())
        fail(QStringLiteral("ouverture"), db.lastError());
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                            "type TEXT NOT NULL, value TEXT NOT NULL)"));
    exec(db, QStringLiteral("SELECT 1 FROM prefs LIMIT 1"));
    auto encoding = exec(db, QStringLiteral("PRAGMA encoding"));
    m_keepsUtf8 = encoding.next() && encoding.value(0).toString() == QLatin1String("UTF-8");
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    writeWaiting();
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
    if (const auto waiting = m_waiting.find(key); waiting != m_waiting.end())
        return Row{kText, QString::fromUtf8(waiting->second)};
    auto q = exec(QSqlDatabase::database(m_connection, false),
                  QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"), {key});
    if (!q.next())
        return std::nullopt;
    return Row{q.value(0).toString(), q.value(1).toString()};
}

void SqlitePreferenceStore::write(const QString& key, const QString& type, const QVariant& value,
                                  const QString& sql) {
    // A waiting copy of this key would be written only to be replaced.
    m_waiting.erase(key);
    writeWaiting();
    auto db = QSqlDatabase::database(m_connection, false);
    Transaction tx(db);
    exec(db, sql, {key, type, value});
    tx.commit();
}

std::optional<QString> SqlitePreferenceStore::getString(const QString& key) const {
    auto row = read(key);
    if (!row || row->type != kText)
        return std::nullopt;
    return row->value;
}

std::optional<QByteArray> SqlitePreferenceStore::getUtf8(const QString& key) const {
    // A copy waiting to be written is read as getString reads it.
    if (!m_keepsUtf8 || m_waiting.contains(key))
        return PreferenceStore::getUtf8(key);
    return selectUtf8(QSqlDatabase::database(m_connection, false), key, true);
}

std::function<std::optional<QByteArray>()> SqlitePreferenceStore::utf8ReadApart(const QString& key) const {
    if (m_waiting.contains(key))
        return {};
    return [path = m_path, key, keepsUtf8 = m_keepsUtf8] { return readApart(path, key, keepsUtf8); };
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
    for (const auto& waiting : m_waiting)
        if (!out.contains(waiting.first))
            out << waiting.first;
    return out;
}

void SqlitePreferenceStore::setString(const QString& key, const QString& value) {
    write(key, kText, nonNull(value), kInsert);
}

void SqlitePreferenceStore::setBool(const QString& key, bool value) {
    write(key, kBool, value ? QStringLiteral("1") : QStringLiteral("0"), kInsert);
}

void SqlitePreferenceStore::setStringList(const QString& key, const QStringList& value) {
    write(key, kList, encodeList(value), kInsert);
}

void SqlitePreferenceStore::setUtf8(const QString& key, const QByteArray& utf8) {
    const Utf8Binding binding = bindUtf8(utf8);
    write(key, kText, binding.value, binding.sql);
}

void SqlitePreferenceStore::setUtf8Later(const QString& key, const QByteArray& utf8) {
    m_waiting[key] = utf8;
    if (!m_waitingTimer) {
        m_waitingTimer = std::make_unique<QTimer>();
        m_waitingTimer->setSingleShot(true);
        m_waitingTimer->setInterval(kWriteLaterDelay);
        QObject::connect(m_waitingTimer.get(), &QTimer::timeout, [this] { writeWaiting(); });
        // Once the event loop has ended: when the application object goes,
        // the database connections are gone before the store.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, m_waitingTimer.get(),
                             [this] { writeWaiting(); });
    }
    // Not restarted by the values that join: none waits more than the delay.
    if (!m_waitingTimer->isActive())
        m_waitingTimer->start();
}

void SqlitePreferenceStore::writeWaiting() noexcept {
    if (m_waiting.empty())
        return;
    if (m_waitingTimer)
        m_waitingTimer->stop();
    const std::map<QString, QByteArray> waiting = std::exchange(m_waiting, {});
    try {
        auto db = QSqlDatabase::database(m_connection, false);
        Transaction tx(db);
        for (const auto& [key, utf8] : waiting) {
            const Utf8Binding binding = bindUtf8(utf8);
            exec(db, binding.sql, {key, kText, binding.value});
        }
        tx.commit();
    } catch (const std::exception&) {
        // Copies no one waits on: the values they replace stay.
    }
}

void SqlitePreferenceStore::remove(const QString& key) {
    m_waiting.erase(key);
    writeWaiting();
    auto db = QSqlDatabase::database(m_connection, false);
    Transaction tx(db);
    exec(db, QStringLiteral("DELETE FROM prefs WHERE key = ?"), {key});
    tx.commit();
}

std::optional<QString> SqlitePreferenceStore::update(const QString& key, const TextUpdate& change) {
    writeWaiting();
    auto db = QSqlDatabase::database(m_connection, false);
    Transaction tx(db);
    auto q = exec(db, QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"), {key});
    std::optional<QString> current;
    if (q.next() && q.value(0).toString() == kText)
        current = q.value(1).toString();
    q.finish();
    auto next = change(current);
    if (next)
        exec(db, kInsert, {key, kText, nonNull(*next)});
    else
        exec(db, QStringLiteral("DELETE FROM prefs WHERE key = ?"), {key});
    tx.commit();
    return next;
}

void SqlitePreferenceStore::apply(const KeyChanges& changes) {
    // Values still waiting are written first, so that they move with their keys.
    for (const QString& key : changes.removals)
        m_waiting.erase(key);
    writeWaiting();
    auto db = QSqlDatabase::database(m_connection, false);
    Transaction tx(db);
    for (const auto& [from, to] : changes.moves) {
        if (from == to)
            continue;
        auto found = exec(db, QStringLiteral("SELECT 1 FROM prefs WHERE key = ?"), {from});
        const bool exists = found.next();
        found.finish();
        if (!exists)
            continue;
        exec(db, QStringLiteral("DELETE FROM prefs WHERE key = ?"), {to});
        exec(db, QStringLiteral("UPDATE prefs SET key = ? WHERE key = ?"), {to, from});
    }
    for (const QString& key : changes.removals)
        exec(db, QStringLiteral("DELETE FROM prefs WHERE key = ?"), {key});
    for (const auto& [key, text] : changes.texts)
        exec(db, kInsert, {key, kText, nonNull(text)});
    tx.commit();
}

std::optional<QString> SqlitePreferenceStore::updateDurably(const QString& key, const TextUpdate& change) {
    auto db = QSqlDatabase::database(m_connection, false);
    exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    // The other writes keep the cheaper setting, whatever happens here.
    const auto normal = qScopeGuard([&] {
        try {
            exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        } catch (const StorageException&) {
        }
    });
    return update(key, change);
}

void applyKeyChanges(PreferenceStore& store, const KeyChanges& changes) {
    if (auto* sqlite = dynamic_cast<SqlitePreferenceStore*>(&store)) {
        sqlite->apply(changes);
        return;
    }
    for (const auto& [from, to] : changes.moves) {
        if (from == to)
            continue;
        if (const std::optional<QString> text = store.getString(from))
            store.setString(to, *text);
        else if (const std::optional<bool> flag = store.getBool(from))
            store.setBool(to, *flag);
        else if (const std::optional<QStringList> list = store.getStringList(from))
            store.setStringList(to, *list);
        else
            continue;
        store.remove(from);
    }
    for (const QString& key : changes.removals)
        store.remove(key);
    for (const auto& [key, text] : changes.texts)
        store.setString(key, text);
}
