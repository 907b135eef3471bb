#include "platform/sqlite_preference_store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class TstSqlitePreferenceStore : public QObject {
    Q_OBJECT

private slots:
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
        QVERIFY(!store.getString(QStringLiteral("b")).has_value()); // typed reads
        auto keys = store.keys();
        keys.sort();
        QCOMPARE(keys, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        store.remove(QStringLiteral("a"));
        QVERIFY(!store.contains(QStringLiteral("a")));
    }

    // A key made of SQL stays data.
    void hostileKeyIsData() {
        QTemporaryDir dir;
        SqlitePreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
        const QString key = QStringLiteral("x'); DROP TABLE prefs; --");
        store.setString(key, QStringLiteral("v"));
        store.setString(QStringLiteral("other"), QStringLiteral("w"));
        QCOMPARE(store.getString(key).value(), QStringLiteral("v"));
        QCOMPARE(store.keys().size(), 2);
    }

    void updateIsReadModifyWrite() {
        QTemporaryDir dir;
        SqlitePreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
        auto append = [](const std::optional<QString>& cur) {
            return cur.value_or(QString()) + QLatin1Char('x');
        };
        store.update(QStringLiteral("k"), append);
        store.update(QStringLiteral("k"), append);
        QCOMPARE(store.getString(QStringLiteral("k")).value(), QStringLiteral("xx"));
        store.update(QStringLiteral("k"),
                     [](const std::optional<QString>&) { return std::optional<QString>(); });
        QVERIFY(!store.contains(QStringLiteral("k")));
    }

    // A change that throws leaves the stored value as it was.
    void failedUpdateRollsBack() {
        QTemporaryDir dir;
        SqlitePreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
        store.setString(QStringLiteral("k"), QStringLiteral("keep"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 store.update(QStringLiteral("k"), [](const auto&) -> std::optional<QString> {
                                     throw std::runtime_error("boom");
                                 }));
        QCOMPARE(store.getString(QStringLiteral("k")).value(), QStringLiteral("keep"));
    }

    // The journal mode lives in the file, so any connection reads it back.
    void journalIsWal() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        SqlitePreferenceStore store(path);
        {
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(QStringLiteral("PRAGMA journal_mode"), db);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    }

    // Two stores open on one file (as a second process would) see each
    // other's committed writes.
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
};

QTEST_GUILESS_MAIN(TstSqlitePreferenceStore)
#include "tst_sqlite_preference_store.moc"
