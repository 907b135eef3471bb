/*
 * Starts the application's root widget on an SQLite preference store that was damaged beforehand,
 * and checks what is recovered, what is kept aside and what the user is told. A data row gives the
 * damage and the expected result; the store is written first, then installed as the platform's
 * store, and only then is the root started, because the damage is looked for at start. The root is
 * then closed and started again on the same file, to show that the first start settled the matter.
 * A last test goes on from recovery to sending, against a fake backend.
 */
#include "app_root.h"
#include "core/device_data/device_data_events.h"
#include "core/device_data/stored_lists.h"
#include "core/json/json_reader.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/devis/devis.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "ui/widgets/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testenv::await;

namespace {

const QString kQueue = QStringLiteral("offline_write_queue");
const QString kSales = QStringLiteral("pos_ventes_default");
const QString kServers = QStringLiteral("pos_serveurs");
const QString kStoreFile = QStringLiteral("__fichier__"); // the row damages the store file itself

QString compact(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The text cut in the middle of the entry that holds `marker`.
QString cutInside(const QString& text, const QString& marker) {
    // The first occurrence of the marker counts, and half of the marker stays: for "Gala" the text
    // ends in "Ga", so the last entry and the list's closing bracket are both missing. The marker
    // must occur in the text and belong to the entry meant.
    return text.left(text.indexOf(marker) + marker.size() / 2);
}

QJsonObject write(const QString& id, const QString& name) {
    PendingWrite w = PendingWrite::create("POST", "/event/reservations", QJsonObject{{"nomEvenement", name}},
                                          name, "reservation");
    // A fixed id replaces the one set by create(), so that a row can name the writes it expects
    // back.
    w.id = id;
    return w.toJson();
}

// The ids of a stored list.
QStringList ids(const std::optional<QString>& text) {
    // An absent value, text that is not JSON and an empty list all give an empty result; an entry
    // whose id is not a string adds an empty one.
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(text.value_or(QString()).toUtf8()).array())
        out << v.toObject().value("id").toString();
    return out;
}

QMap<QString, std::optional<QString>> snapshot(const PreferenceStore& store) {
    // A key is entered even when getString() gives no value for it, so a key that appears or
    // disappears still shows when two snapshots are compared.
    QMap<QString, std::optional<QString>> values;
    for (const QString& key : store.keys())
        values.insert(key, store.getString(key));
    return values;
}

} // namespace

// One object serves all rows and tests, so whatever a case leaves in the folder, the root or the
// signal connection has to be cleared in init() and cleanup().
class TstDeviceData : public QObject {
    Q_OBJECT

    testenv::Platform env;
    QTemporaryDir dir;
    std::unique_ptr<TavikEventApp> app;
    QStringList keysWhenTold; // the store's keys when the loss was reported

    QString file() const { return dir.filePath("prefs.sqlite"); }

    // Starts the root and waits until the work after its first frame has run.
    void start() {
        app = std::make_unique<TavikEventApp>();
        bool checked = false;
        // Registered before show(), so that the first frame cannot pass before the callback is in
        // place.
        app->afterFirstFrame([&checked] { checked = true; });
        app->resize(800, 600);
        app->show();
        QTRY_VERIFY(checked);
    }

private slots:
    void init() {
        env = testenv::installMemoryPlatform();
        testenv::resetProcessState();
        QDir(dir.path()).removeRecursively();
        // removeRecursively() deletes the folder itself as well as its content, so it has to be
        // made again before a store file can be created in it.
        QDir().mkpath(dir.path());
        keysWhenTold.clear();
        // The keys are read while the signal is being handled, which records what the store held
        // at that moment and not after the start has finished.
        connect(&DeviceDataEvents::instance(), &DeviceDataEvents::reported, this,
                [this] { keysWhenTold = platform::preferences().keys(); });
    }
    void cleanup() {
        // The event source outlives each case; without this, the next init() would add a second
        // connection to the same object.
        disconnect(&DeviceDataEvents::instance(), nullptr, this, nullptr);
        // The root is destroyed while the store it ran on is still installed; the memory store
        // takes over only afterwards.
        app.reset();
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    }

    // Damaged device data, as found at start: the readable entries come back,
    // the damaged text is kept aside under a key of its own (or the file beside
    // itself), the user is told once, and nothing else is touched.
    void damagedDataAtStart_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("recovered");
        // An empty message stands for a row where no loss may be reported.
        QTest::addColumn<QString>("message");
        const QString lists = DeviceDataEvents::message(DeviceDataEvents::Loss::Lists);
        const QString store = DeviceDataEvents::message(DeviceDataEvents::Loss::Store);

        const QString queue =
            compact({write("1001", "Mariage"), write("1002", "Baptême"), write("1003", "Gala")});
        QTest::newRow("queue cut inside its third write")
            << kQueue << cutInside(queue, "Gala") << QStringList{"1001", "1002"} << lists;
        // The list as a whole is valid JSON here, so the entries have to be judged one by one: the
        // middle one is dropped and 1003, which follows it, must still come back.
        QTest::newRow("queue with an unreadable write")
            << kQueue << compact({write("1001", "Mariage"), QJsonObject{{"id", 12}}, write("1003", "Gala")})
            << QStringList{"1001", "1003"} << lists;
        QTest::newRow("queue that is no list") << kQueue << "{corrompu" << QStringList{} << lists;

        const QString sales = json::compact(json::writeList(
            QList<Vente>{pos_fixtures::vente("v1"), pos_fixtures::vente("v2"), pos_fixtures::vente("v3")}));
        QTest::newRow("till sales cut inside the third")
            << kSales << cutInside(sales, "\"v3\"") << QStringList{"v1", "v2"} << lists;
        QJsonArray wrongShape = json::writeList(
            QList<Vente>{pos_fixtures::vente("v1"), pos_fixtures::vente("v2"), pos_fixtures::vente("v3")});
        QJsonObject second = wrongShape[1].toObject();
        // Text in place of the amount keeps the JSON valid but makes v2 unreadable as a sale,
        // while v1 and v3 on either side survive.
        second.insert("total", "mille");
        wrongShape[1] = second;
        QTest::newRow("till sale of a wrong shape")
            << kSales << compact(wrongShape) << QStringList{"v1", "v3"} << lists;
        QTest::newRow("till servers that are not JSON")
            << kServers << "n'importe quoi" << QStringList{} << lists;
        auto quote = [](const QString& id) {
            Devis d = Devis::nouveau();
            d.id = id;
            return d;
        };
        const QString quotes =
            json::compact(json::writeList(QList<Devis>{quote("d1"), quote("d2"), quote("d3")}));
        QTest::newRow("quotes cut inside the third")
            << "devis_list" << cutInside(quotes, "\"d3\"") << QStringList{"d1", "d2"} << lists;
        QTest::newRow("options with one without a name")
            << "options_additionnelles"
            << compact({QJsonObject{{"id", "o1"}, {"nom", "DJ"}}, QJsonObject{{"id", "o2"}},
                        QJsonObject{{"id", "o3"}, {"nom", "Buffet"}}})
            << QStringList{"o1", "o3"} << lists;
        // The control row: three sound writes, no message, and a store that must be identical
        // after the start.
        QTest::newRow("intact lists") << kQueue << queue << QStringList{"1001", "1002", "1003"} << QString();

        // The 24 characters repeated 100 times make 2400, far more than the 100-byte header of an
        // SQLite file, and they do not begin with its signature.
        QTest::newRow("store file that is garbage")
            << kStoreFile << QString("pas une base de données ").repeated(100) << QStringList{} << store;
    }
    void damagedDataAtStart() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QStringList, recovered);
        QFETCH(QString, message);
        const QString untouched = compact({QJsonObject{{"nom", "Awa"}, {"tel", "0700000000"}}});
        QMap<QString, std::optional<QString>> before;
        if (key == kStoreFile) {
            // The file object is local to this block, so the text is flushed and the file closed
            // before the store opens it below.
            QFile garbage(file());
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(stored.toUtf8());
        } else {
            auto store = std::make_unique<SqlitePreferenceStore>(file());
            store->setString("pos_clients", untouched);
            store->setBool("app_theme_dark", false);
            store->setString(key, stored);
            // Taken once all three values are in, as the reference for what the start may not
            // change.
            before = snapshot(*store);
        }
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file()));
        start();

        PreferenceStore& prefs = platform::preferences();
        // Told once, in French, in a snack bar over the window.
        if (message.isEmpty()) {
            QVERIFY(!SnackBar::current());
        } else {
            QVERIFY(SnackBar::current());
            QCOMPARE(SnackBar::current()->text(), message);
            QCOMPARE(SnackBar::current()->window(), app->window());
        }

        if (key == kStoreFile) {
            // Set aside whole beside itself, and the user told before anything new was written.
            const QStringList aside = QDir(dir.path()).entryList({"prefs.sqlite.illisible-*"}, QDir::Files);
            // Exactly one copy: none would mean the damaged file was lost, two that it was set
            // aside twice.
            QCOMPARE(aside.size(), 1);
            QFile kept(dir.filePath(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), stored.toUtf8());
            QCOMPARE(keysWhenTold, QStringList());
        } else {
            QCOMPARE(ids(prefs.getString(key)), recovered);
            QMap<QString, std::optional<QString>> after = snapshot(prefs);
            // A key set aside is made of the prefix, the damaged key, a slash and a further part,
            // so it is searched for by that beginning and not by its full name.
            const QStringList aside =
                after.keys().filter(QString::fromLatin1(stored_lists::kAsidePrefix) + key + "/");
            if (message.isEmpty()) {
                // Compares the whole store, so a rewritten list or a needless copy set aside would
                // both fail here.
                QCOMPARE(after, before);
            } else {
                QCOMPARE(aside.size(), 1);
                // take() checks the copy and also removes it from the map. With the damaged key
                // then removed from both sides, the four keys found after the start come down to
                // pos_clients and app_theme_dark, which must equal their earlier values.
                QCOMPARE(after.take(aside.first()), std::optional<QString>(stored));
                after.remove(key);
                before.remove(key);
                QCOMPARE(after, before); // nothing else touched
            }
        }

        // A second start finds nothing more to tell and keeps what it kept.
        const auto kept = snapshot(prefs);
        app.reset();
        // Removes the first start's bar, so that one found after the second start can only be new;
        // where none was shown, deleting null does nothing.
        delete SnackBar::current();
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file()));
        start();
        QVERIFY(!SnackBar::current());
        // The store is asked for again because the earlier reference belongs to the one just
        // replaced; the snapshot is a copy and stays valid.
        QCOMPARE(snapshot(platform::preferences()), kept);
    }

    // The writes recovered from a damaged queue are replayed.
    void recoveredWritesAreReplayed() {
        FakeBackend backend;
        backend.configureApp();
        backend.setCollection("/event/reservations", {});
        const QString queue =
            compact({write("1001", "Mariage"), write("1002", "Baptême"), write("1003", "Gala")});
        {
            SqlitePreferenceStore store(file());
            // The inner block closes this store before the same file is opened again for the
            // application.
            store.setString(kQueue, cutInside(queue, "Gala"));
        }
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file()));
        start();
        // Three writes were queued and the third was cut, so two are sent; the names below also
        // show that they went in their original order.
        QCOMPARE(await(providers().read(pendingWritesProvider.notifier())->synchroniser()), 2);
        QStringList names;
        for (const QJsonValue& r : backend.collection("/event/reservations"))
            names << r.toObject().value("nomEvenement").toString();
        QCOMPARE(names, (QStringList{"Mariage", "Baptême"}));
    }
};

// The root is a widget shown in a window, so the test needs the full application object that this
// macro creates.
QTEST_MAIN(TstDeviceData)
#include "tst_device_data.moc"
