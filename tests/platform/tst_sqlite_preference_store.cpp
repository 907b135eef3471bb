/*
 * Runs a preference store kept in an SQLite file through its reads, writes, updates, file handling
 * and delayed writes, and checks the outcome both through the store and from outside it. The
 * helpers give the outside view: permission bits from the system, raw bytes, or a row read over a
 * separate SQL connection. The tests work in temporary folders of their own, so nothing passes
 * from one to another. Block scopes carry meaning: leaving a block closes the store in it, so what
 * a later store finds on the same path has come from the file. Where two stores share a path, the
 * second shows what the first has committed.
 */
#include "platform/sqlite_preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sys/stat.h>

namespace {

// The permission bits of a file or folder, as the system holds them.
int mode(const QString& path) {
    // The word struct is needed, since the function stat has the same name as the type.
    struct stat info {};
    // The encoded name is a temporary that lives until the whole expression ends, so its pointer
    // stays valid during the call. The -1 returned on failure equals no real mode, so a missing
    // file fails the caller's comparison.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
    // file with st_mode 0100600 gives 0600.
    return int(info.st_mode & 07777);
}

// A file that can't be opened gives the same empty array as an empty file, so a comparison proves
// something when the expected bytes are not empty.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first row `sql` gives on a connection of its own to the file at `path`
// (empty when none).
QVariantList firstRow(const QString& path, const QString& sql) {
    // Declared outside the block so that the values outlive the connection they were read from.
    QVariantList row;
    {
        // The handle and the query live in this inner block because Qt wants no user of a
        // connection left when it is removed by name. Removing it also frees the fixed name
        // "probe" for the next call.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        // The query stands before the first row until next() is called. If the open, the statement
        // or the step to a row fails, the list stays empty.
        if (db.open() && q.exec(sql) && q.next())
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return row;
}

// Replaces whatever the path held. The file closes on return, so the bytes are written out before
// the caller opens a store on them.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data fills the table of rows
// for the slot of the same name, which then runs once per row and reads its columns with QFETCH.
class TstSqlitePreferenceStore : public QObject {
    Q_OBJECT

private slots:
    // Writes three types of value, closes the store by leaving the block, then reads them through
    // a second store, so the answers have to come from the file.
    void valuesSurviveReopen() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        {
            SqlitePreferenceStore store(path);
            store.setString(QStringLiteral("a"), QStringLiteral("été 'x' \"y\""));
            store.setBool(QStringLiteral("b"), false);
            store.setStringList(QStringLiteral("c"), {QStringLiteral("1"), QStringLiteral("deux")});
        }
        SqlitePreferenceStore store(path);
        QCOMPARE(store.getString(QStringLiteral("a")).value(), QStringLiteral("été 'x' \"y\""));
        QCOMPARE(store.getBool(QStringLiteral("b")).value(), false);
        QCOMPARE(store.getStringList(QStringLiteral("c")).value(),
                 QStringList({QStringLiteral("1"), QStringLiteral("deux")}));
        // "b" was written as a bool, so asking for it as a string gives no value rather than a
        // converted one.
        QVERIFY(!store.getString(QStringLiteral("b")).has_value()); // typed reads
        auto keys = store.keys();
        // Sorted because the test relies on no order from keys().
        keys.sort();
        QCOMPARE(keys, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        store.remove(QStringLiteral("a"));
        QVERIFY(!store.contains(QStringLiteral("a")));
    }

    // A key made of SQL stays data.
    void hostileKeyIsData() {
        QTemporaryDir dir;
        SqlitePreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
        // Pasted into a statement between quotes, this key would close the literal and drop the
        // table prefs. The second write and the count of two keys show that the table is still
        // there and that the key was kept whole.
        const QString key = QStringLiteral("x'); DROP TABLE prefs; --");
        store.setString(key, QStringLiteral("v"));
        store.setString(QStringLiteral("other"), QStringLiteral("w"));
        QCOMPARE(store.getString(key).value(), QStringLiteral("v"));
        QCOMPARE(store.keys().size(), 2);
    }

    void updateIsReadModifyWrite() {
        QTemporaryDir dir;
        SqlitePreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
        // A missing value counts as the empty text, so the first update stores "x" and the second,
        // which is given "x", stores "xx".
        auto append = [](const std::optional<QString>& cur) -> QString {
            return cur.value_or(QString()) + QLatin1Char('x');
        };
        store.update(QStringLiteral("k"), append);
        store.update(QStringLiteral("k"), append);
        QCOMPARE(store.getString(QStringLiteral("k")).value(), QStringLiteral("xx"));
        // A change that returns no value removes the key, which is different from returning an
        // empty text.
        store.update(QStringLiteral("k"),
                     [](const std::optional<QString>&) { return std::optional<QString>(); });
        QVERIFY(!store.contains(QStringLiteral("k")));
    }

    // A change that throws leaves the stored value as it was.
    void failedUpdateRollsBack() {
        QTemporaryDir dir;
        SqlitePreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
        store.setString(QStringLiteral("k"), QStringLiteral("keep"));
        // The lambda spells out its return type because a body that only throws would be deduced
        // as returning void. The read afterwards shows both that "keep" is still stored and that
        // the store still works after the exception.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 store.update(QStringLiteral("k"), [](const auto&) -> std::optional<QString> {
                                     throw std::runtime_error("boom");
                                 }));
        QCOMPARE(store.getString(QStringLiteral("k")).value(), QStringLiteral("keep"));
    }

    // Several keys change at once, each moved value keeping its type, and the
    // memory store used by the tests does the same.
    void applyMovesRemovesAndSets() {
        QTemporaryDir dir;
        SqlitePreferenceStore sqlite(dir.filePath(QStringLiteral("p.sqlite")));
        MemoryPreferenceStore memory;
        // Both stores go through the base interface with the same steps and the same expectations,
        // so a difference in behaviour between them fails here.
        for (PreferenceStore* store : std::initializer_list<PreferenceStore*>{&sqlite, &memory}) {
            store->setString(QStringLiteral("a"), QStringLiteral("texte"));
            store->setBool(QStringLiteral("b"), true);
            store->setStringList(QStringLiteral("c"), {QStringLiteral("1")});
            // Already present at the target of the move of "a", so the move has to replace it:
            // "x/a" ends as "texte".
            store->setString(QStringLiteral("x/a"), QStringLiteral("remplacé"));
            store->setString(QStringLiteral("gone"), QStringLiteral("v"));
            // From a, b, c, x/a and gone, the moves leave x/a, x/b and x/c, the removal takes
            // gone, and the text adds owner. The source "absent" does not exist, so its move must
            // create no "x/absent".
            applyKeyChanges(*store, {.moves = {{QStringLiteral("a"), QStringLiteral("x/a")},
                                               {QStringLiteral("b"), QStringLiteral("x/b")},
                                               {QStringLiteral("c"), QStringLiteral("x/c")},
                                               {QStringLiteral("absent"), QStringLiteral("x/absent")}},
                                     .removals = {QStringLiteral("gone")},
                                     .texts = {{QStringLiteral("owner"), QStringLiteral("awa")}}});
            QStringList keys = store->keys();
            keys.sort();
            // The parentheses keep the commas of the braced list from being taken as separators
            // between the macro's arguments.
            QCOMPARE(keys, (QStringList{QStringLiteral("owner"), QStringLiteral("x/a"), QStringLiteral("x/b"),
                                        QStringLiteral("x/c")}));
            QCOMPARE(store->getString(QStringLiteral("x/a")),
                     std::optional<QString>(QStringLiteral("texte")));
            QCOMPARE(store->getBool(QStringLiteral("x/b")), std::optional<bool>(true));
            QCOMPARE(store->getStringList(QStringLiteral("x/c")),
                     std::optional<QStringList>(QStringList{QStringLiteral("1")}));
            QCOMPARE(store->getString(QStringLiteral("owner")),
                     std::optional<QString>(QStringLiteral("awa")));
        }
    }

    // The journal mode lives in the file, so any connection reads it back.
    void journalIsWal() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        SqlitePreferenceStore store(path);
        // Asked over a separate connection, so the answer comes from the file and not from a
        // setting of the store's own connection.
        QCOMPARE(firstRow(path, QStringLiteral("PRAGMA journal_mode")), QVariantList{QStringLiteral("wal")});
    }

    // Client names, amounts and PIN hashes are readable by the user alone: the
    // folder made for the store, the file and its journal files.
    void filesAreThoseOfTheUserAlone() {
        QTemporaryDir dir;
        // Two levels that do not exist yet, so the store has to create the folder itself before it
        // can create the file.
        const QString folder = dir.filePath(QStringLiteral("donnees/tavik"));
        const QString path = folder + QStringLiteral("/p.sqlite");
        {
            SqlitePreferenceStore store(path);
            store.setString(QStringLiteral("k"), QStringLiteral("v"));
            QCOMPARE(mode(folder), 0700);
            QCOMPARE(mode(path), 0600);
            // The journal files are checked while the store is open, because SQLite normally
            // deletes them when the last connection to the file closes.
            QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
            QCOMPARE(mode(path + QStringLiteral("-wal")), 0600);
            QCOMPARE(mode(path + QStringLiteral("-shm")), 0600);
        }
        // A store left wider by an earlier version is narrowed when opened.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::ReadOther));
        // The file is now 0644 and the folder 0705. The first store is closed, so the narrowing
        // seen below comes from opening the second one, and the value must survive it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
        SqlitePreferenceStore store(path);
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(path), 0600);
        QCOMPARE(store.getString(QStringLiteral("k")).value(), QStringLiteral("v"));
    }

    // A file that is not a store is set aside whole, beside itself, with its
    // journal; the new store starts empty and works.
    void unreadableFileIsSetAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("untouched"); // refused before SQLite opened it: its journal as it was
        QTest::newRow("text") << QByteArray("ceci n'est pas une base de données\n").repeated(200) << true;
        QTest::newRow("zeros") << QByteArray(8192, '\0') << true;
        // SQLite's file signature is these 15 characters and a zero byte. The zero is appended by
        // hand because building the array from a C string stops at the terminator.
        QByteArray header("SQLite format 3");
        header.append('\0');
        // Fills the array up to 4096 bytes (16 + 4080), so the signature is right while the header
        // fields after it are not.
        header.append(QByteArray(4080, '\x7f'));
        QTest::newRow("damaged header") << header << true;
        // A sound header, but the first page's tree is damaged: SQLite itself refuses it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("model.sqlite"));
        {
            // The model store closes at the end of this block, which lets SQLite move the
            // journal's content into the main file before its bytes are read below.
            SqlitePreferenceStore model(path);
            model.setString(QStringLiteral("k"), QStringLiteral("v"));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray damaged = file.readAll();
        // The database header takes bytes 0 to 99 and the tree of the first page starts at byte
        // 100. Overwriting bytes 100 to 299 with as many new ones spares the header and keeps the
        // file's size.
        damaged.replace(100, 200, QByteArray(200, '\xff'));
        QTest::newRow("damaged first page") << damaged << false;
    }
    void unreadableFileIsSetAside() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        writeFile(path, bytes);
        // Put there before the store opens, so that the test can tell whether the journal moves
        // along with its file.
        writeFile(path + QStringLiteral("-wal"), QByteArray("journal"));

        SqlitePreferenceStore store(path);
        // Holds the path the refused file was moved to, or no value when the file was accepted.
        const std::optional<QString> aside = store.setAsideFile();
        QVERIFY(aside);
        QCOMPARE(QFileInfo(*aside).absolutePath(), QFileInfo(path).absolutePath());
        QVERIFY(QFileInfo(*aside).fileName().startsWith(QStringLiteral("p.sqlite.illisible-")));
        QCOMPARE(contents(*aside), bytes);
        QFETCH(bool, untouched);
        // In the other case SQLite has already opened the file, and it may have changed or removed
        // the journal, so its bytes are not compared.
        if (untouched)
            QCOMPARE(contents(*aside + QStringLiteral("-wal")), QByteArray("journal"));
        QCOMPARE(mode(path), 0600);
        QVERIFY(store.keys().isEmpty());
        store.setString(QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(store.getString(QStringLiteral("k")).value(), QStringLiteral("v"));

        // The new store reads back as one; a second damaged file goes beside the first.
        {
            SqlitePreferenceStore again(path);
            QVERIFY(!again.setAsideFile());
        }
        // The first store's journal files are cleared away so that the new bad bytes do not sit
        // beside a journal that belongs to another file.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        writeFile(path, "encore illisible");
        SqlitePreferenceStore second(path);
        QVERIFY(second.setAsideFile());
        // Both names begin with the same prefix, so the rest must tell them apart. Otherwise the
        // second file would take the place of the first, whose bytes are compared again below.
        QVERIFY(*second.setAsideFile() != *aside);
        QCOMPARE(contents(*aside), bytes);
        QCOMPARE(contents(*second.setAsideFile()), QByteArray("encore illisible"));
    }

    // The empty text (an answer with no body) is a value like any other.
    void emptyTextIsStored() {
        QTemporaryDir dir;
        SqlitePreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
        // QString() is a null string, which Qt's SQL layer would bind as NULL. It must come back
        // as a present, empty text. QCOMPARE treats null and empty strings as equal, so what it
        // tells apart here is a value from no value.
        store.setString(QStringLiteral("vide"), QString());
        QCOMPARE(store.getString(QStringLiteral("vide")), std::optional<QString>(QStringLiteral("")));
        // The returned optional holds a null string, so this stores an empty text. An optional
        // with nothing in it would remove the key.
        store.update(QStringLiteral("aussi"), [](const auto&) { return std::optional<QString>(QString()); });
        QCOMPARE(store.getString(QStringLiteral("aussi")), std::optional<QString>(QStringLiteral("")));
    }

    // UTF-8 stored as it comes reads back as the text QString::fromUtf8 gives,
    // after a reopen too, and is SQL text like any other text value.
    void utf8IsStoredAsText_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ascii") << QByteArray(R"([{"id":"1","nom":"Jardin"}])");
        QTest::newRow("accents and quotes") << QByteArray("[\"caf\xc3\xa9 'x'\"]");
        QTest::newRow("outside the basic plane") << QByteArray("\"f\xc3\xaate \xf0\x9f\x8e\x89\"");
        // QString::fromUtf8 skips a leading byte-order mark, so the expected text starts at the
        // bracket although the stored bytes may not.
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[\"caf\xc3\xa9\"]");
        // The byte C3 announces a second byte that never comes, as a quote follows it. The decoder
        // puts a replacement character there, and the store has to give the same text.
        QTest::newRow("broken sequence") << QByteArray("[\"caf\xc3\"]");
        QTest::newRow("empty") << QByteArray();
    }
    void utf8IsStoredAsText() {
        QFETCH(QByteArray, utf8);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        const QString text = QString::fromUtf8(utf8);
        {
            SqlitePreferenceStore store(path);
            store.setBool(QStringLiteral("k"), true); // replaced, type and all
            store.setUtf8(QStringLiteral("k"), utf8);
            QCOMPARE(store.getString(QStringLiteral("k")), std::optional<QString>(text));
            std::optional<QString> seen;
            // Returning the current value unchanged keeps the text for the checks after the
            // reopen, while the captured copy shows that update() hands over the same text as
            // getString().
            store.update(QStringLiteral("k"), [&](const std::optional<QString>& current) {
                seen = current;
                return current;
            });
            QCOMPARE(seen, std::optional<QString>(text));
        }
        SqlitePreferenceStore store(path);
        QCOMPARE(store.getString(QStringLiteral("k")), std::optional<QString>(text));
        const QVariantList row =
            firstRow(path, QStringLiteral("SELECT typeof(value), value FROM prefs WHERE key = 'k'"));
        // A byte array bound as it is would be stored as a blob, which SQL does not treat as equal
        // to the same text. The type is therefore asked of SQLite itself.
        QCOMPARE(row.value(0).toString(), QStringLiteral("text"));
        QCOMPARE(row.value(1).toString(), text);
    }

    // Two stores open on one file (as a second process would) see each
    // other's committed writes.
    // A text read as UTF-8 is the text getString gives, however it was written.
    void utf8ReadsAsText_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("later");
        // The same four inputs run twice, once through setUtf8 and once through setUtf8Later, so a
        // value still waiting in memory must read like one on disk.
        for (const bool later : {false, true}) {
            const char* when = later ? " later" : "";
            QTest::addRow("text%s", when) << QByteArray("Bi\xC3\xA8re \xF0\x9F\x8D\xBA") << later;
            QTest::addRow("empty%s", when) << QByteArray() << later;
            QTest::addRow("byte-order mark%s", when) << QByteArray("\xEF\xBB\xBF[1]") << later;
            // The literal is split because a hex escape takes in all the hex digits that follow:
            // "\x28b" would be read as one number. C3 followed by 28 is not a valid sequence.
            QTest::addRow("invalid bytes%s", when) << QByteArray("a\xC3\x28"
                                                                 "b")
                                                   << later;
        }
    }
    void utf8ReadsAsText() {
        QFETCH(QByteArray, written);
        QFETCH(bool, later);
        QTemporaryDir dir;
        SqlitePreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
        if (later)
            store.setUtf8Later(QStringLiteral("k"), written);
        else
            store.setUtf8(QStringLiteral("k"), written);
        // "s" gets the text already decoded, while "k" got the raw bytes. For both, getUtf8 must
        // give getString's text encoded again: with the byte-order mark row, "[1]" without the
        // mark.
        store.setString(QStringLiteral("s"), QString::fromUtf8(written));
        for (const QString& key : {QStringLiteral("k"), QStringLiteral("s")}) {
            const std::optional<QString> text = store.getString(key);
            QVERIFY(text);
            QCOMPARE(store.getUtf8(key), std::optional(text->toUtf8()));
        }
        store.setBool(QStringLiteral("b"), true);
        QVERIFY(!store.getUtf8(QStringLiteral("b")));
        QVERIFY(!store.getUtf8(QStringLiteral("absent")));
    }

    // Both stores are open before either writes, and the writes go both ways, so a store that
    // answered from what it had read at opening would fail.
    void secondStoreSeesWrites() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        SqlitePreferenceStore a(path);
        SqlitePreferenceStore b(path);
        a.setStringList(QStringLiteral("l"), {QStringLiteral("x")});
        QCOMPARE(b.getStringList(QStringLiteral("l")).value(), QStringList{QStringLiteral("x")});
        b.update(QStringLiteral("k"), [](const auto&) { return std::optional(QStringLiteral("de b")); });
        QCOMPARE(a.getString(QStringLiteral("k")).value(), QStringLiteral("de b"));
    }

    // A value set to be written later is read at once, by this store alone
    // until its delay is over; then it is on disk, as setUtf8 writes it.
    void laterValueIsReadAtOnceAndWrittenAfterItsDelay() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        SqlitePreferenceStore store(path);
        SqlitePreferenceStore other(path);
        // Gives the other store an old value to go on seeing while the new one waits.
        store.setString(QStringLiteral("k"), QStringLiteral("ancien"));
        store.setUtf8Later(QStringLiteral("k"), QByteArray("[\"caf\xc3\xa9\"]"));
        store.setUtf8Later(QStringLiteral("neuf"), QByteArray("\xef\xbb\xbf\"x\""));
        QCOMPARE(store.getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("[\"café\"]")));
        QCOMPARE(store.getString(QStringLiteral("neuf")), std::optional<QString>(QStringLiteral("\"x\"")));
        QVERIFY(store.contains(QStringLiteral("neuf")));
        QVERIFY(!store.getBool(QStringLiteral("neuf")).has_value()); // a text, as setUtf8 makes
        QStringList keys = store.keys();
        keys.sort();
        QCOMPARE(keys, QStringList({QStringLiteral("k"), QStringLiteral("neuf")}));
        // Nothing up to here has run the event loop, and the other store still finds the old value
        // and no "neuf".
        QCOMPARE(other.getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("ancien")));
        QVERIFY(!other.contains(QStringLiteral("neuf")));

        // QTRY_VERIFY runs the event loop while it polls, for up to five seconds by default, which
        // lets the delay run out. "k" is then compared without another wait, so it must be on disk
        // by the time "neuf" is.
        QTRY_VERIFY(other.contains(QStringLiteral("neuf")));
        QCOMPARE(other.getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("[\"café\"]")));
        QCOMPARE(other.getString(QStringLiteral("neuf")), std::optional<QString>(QStringLiteral("\"x\"")));
        const QVariantList row =
            firstRow(path, QStringLiteral("SELECT typeof(value), value FROM prefs WHERE key = 'k'"));
        QCOMPARE(row.value(0).toString(), QStringLiteral("text"));
    }

    // A read apart runs on another thread with a connection of its own: it sees
    // the last commit, even while a write holds the database, and the bytes
    // getUtf8 gives; a value only in the store's memory has no such read.
    void readsApartOnAnotherThread() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        SqlitePreferenceStore store(path);
        store.setUtf8(QStringLiteral("k"), QByteArray("[\"caf\xc3\xa9\"]"));
        store.setBool(QStringLiteral("b"), true);
        // Gives a callable to be run later on any thread, or an empty one when no such read is
        // possible. A bool or an absent key still gets a callable, which then returns no value.
        const auto readK = store.utf8ReadApart(QStringLiteral("k"));
        const auto readB = store.utf8ReadApart(QStringLiteral("b"));
        const auto readAbsent = store.utf8ReadApart(QStringLiteral("absent"));
        QVERIFY(readK && readB && readAbsent);
        // A writer that has not committed yet.
        const QString writer = QStringLiteral("writer");
        {
            // The connection stays registered under its name after these handles go, so the
            // transaction begun here is still open while the thread reads.
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // IMMEDIATE takes the write lock at once rather than at the first change. In WAL mode
            // readers are not blocked by it and go on seeing the last commit.
            QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(q.exec(QStringLiteral("UPDATE prefs SET value = 'neuf' WHERE key = 'k'")));
        }
        // Filled in by the thread and read here after wait() has returned, so no lock is needed.
        std::optional<QByteArray> k, b, absent;
        QThread* thread = QThread::create([&] {
            k = readK();
            b = readB();
            absent = readAbsent();
        });
        thread->start();
        // The limit turns a read stuck behind the writer into a failed test instead of an endless
        // wait.
        QVERIFY(thread->wait(10000));
        delete thread;
        // The false asks for the connection as it is, without opening it. The rollback discards
        // 'neuf', so the comparison with getUtf8 below sees the same commit as the thread did.
        QSqlDatabase::database(writer, false).rollback();
        QSqlDatabase::database(writer, false).close();
        QSqlDatabase::removeDatabase(writer);
        QCOMPARE(k, std::optional(QByteArray("[\"caf\xc3\xa9\"]")));
        QCOMPARE(k, store.getUtf8(QStringLiteral("k")));
        QVERIFY(!b && !absent);

        store.setUtf8Later(QStringLiteral("k"), QByteArray("plus tard"));
        // The newest value of "k" is in memory alone, and a read of the file would give the old
        // one, so the callable is empty. "b" has nothing waiting and still gets one.
        QVERIFY(!store.utf8ReadApart(QStringLiteral("k")));
        QVERIFY(store.utf8ReadApart(QStringLiteral("b")));
    }

    // Any other write, of the same key or another, comes after the waiting
    // value; closing the store writes what still waits.
    void laterValueComesBeforeOtherWrites_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<std::optional<QString>>("seen"); // by an update of "k"
        QTest::addColumn<std::optional<QString>>("k");    // on disk in the end
        const std::optional<QString> later(QStringLiteral("plus tard"));
        const std::optional<QString> none;
        QTest::newRow("setString of the key")
            << "setString" << none << std::optional(QStringLiteral("écrit"));
        QTest::newRow("setUtf8 of the key") << "setUtf8" << none << std::optional(QStringLiteral("écrit"));
        QTest::newRow("remove of the key") << "remove" << none << none;
        // The update must be given the waiting "plus tard" and not "ancien", so what it stores is
        // "plus tard+".
        QTest::newRow("update of the key")
            << "update" << later << std::optional(QStringLiteral("plus tard+"));
        QTest::newRow("write of another key") << "setBool" << none << later;
        // The empty name matches no branch of the test, so closing the store is the one thing left
        // that can write the value.
        QTest::newRow("closing the store") << "" << none << later;
    }
    void laterValueComesBeforeOtherWrites() {
        QFETCH(QString, write);
        QFETCH(std::optional<QString>, seen);
        QFETCH(std::optional<QString>, k);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        const QString key = QStringLiteral("k");
        {
            SqlitePreferenceStore store(path);
            // A second store on the same file shows what is on disk without asking the store that
            // holds the waiting value.
            SqlitePreferenceStore other(path);
            store.setString(key, QStringLiteral("ancien"));
            store.setUtf8Later(key, QByteArray("plus tard"));
            std::optional<QString> current;
            if (write == QLatin1String("setString"))
                store.setString(key, QStringLiteral("écrit"));
            else if (write == QLatin1String("setUtf8"))
                store.setUtf8(key, QStringLiteral("écrit").toUtf8());
            else if (write == QLatin1String("remove"))
                store.remove(key);
            else if (write == QLatin1String("update"))
                store.update(key, [&](const std::optional<QString>& value) {
                    current = value;
                    return std::optional<QString>(value.value_or(QString()) + QLatin1Char('+'));
                });
            else if (write == QLatin1String("setBool"))
                store.setBool(QStringLiteral("autre"), true);
            // In the rows without an update of "k", nothing sets current, so it matches the
            // expected empty value.
            QCOMPARE(current, seen);
            if (!write.isEmpty()) // on disk at once, as the store reads it
                QCOMPARE(other.getString(key), k);
        }
        SqlitePreferenceStore reopened(path);
        // Read after the first store has closed, so a waiting value written too late would show
        // here, over "écrit" or in place of the removed key.
        QCOMPARE(reopened.getString(key), k);
    }
};

// Creates a core application without any GUI, which gives the delayed writes and the QTRY macros
// an event loop to run in.
QTEST_GUILESS_MAIN(TstSqlitePreferenceStore)
#include "tst_sqlite_preference_store.moc"
