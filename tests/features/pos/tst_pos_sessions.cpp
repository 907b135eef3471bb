/*
 * Checks how the open orders of the tills live in memory, are saved as JSON in the preference
 * store and come back on a later start. Opening a till gives a shared session whose orders the
 * test edits directly; changed() then schedules one delayed save, while the bubble's position is
 * written at once under its own key. Reading is tested with raw text placed in the store before
 * load(), including damaged entries. Timing tests replace the application's clock with one they
 * advance by hand, and the others wait in real time.
 */
#include "core/clock.h"
#include "core/session/session_events.h"
#include "features/pos/pos_session.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Tests write raw text under these two keys, so they must stay the same as the ones PosSessions
// reads and writes.
const QString kKey = QStringLiteral("pos_sessions_en_cours");
const QString kPosition = QStringLiteral("pos_bulle_position");

// Counts the writes of the open orders.
class CountingStore : public MemoryPreferenceStore {
public:
    // Counts writes to the orders key only, then passes every write on, so the saved text can
    // still be read back from the store.
    void setString(const QString& key, const QString& value) override {
        if (key == kKey)
            ++writes;
        MemoryPreferenceStore::setString(key, value);
    }
    int writes = 0;
};

// The application's clock, put in the test's hands.
ManualClock* manualClock() {
    // Ownership goes to app_clock. The returned pointer is only for advancing the time and must
    // not be used once cleanup has replaced the clock.
    auto clock = std::make_unique<ManualClock>();
    ManualClock* manual = clock.get();
    app_clock::setClock(std::move(clock));
    return manual;
}

Caisse caisse(const QString& id) {
    return {id, QStringLiteral("Caisse ") + id, QStringLiteral("2025-03-01T10:00:00.000")};
}

// The baskets tell products apart by id, so two calls with the same id stand for the same product,
// whatever the price.
Produit produit(const QString& id, double prix) {
    return {id, QStringLiteral("Produit ") + id, CategorieProduit::boisson, prix, std::nullopt, std::nullopt};
}

// The argument is the rest of the session object after its till, without the outer braces, so that
// a row can leave out a key or give it an odd value.
QString sessionJson(const char* ticketsAndIdx) {
    return QStringLiteral(R"({"caisse":{"id":"c","nom":"Bar","createdAt":"2025-03-01T10:00:00"},%1})")
        .arg(QString::fromUtf8(ticketsAndIdx));
}

// A missing key and unreadable text both give an empty array. Tests that must tell "nothing saved"
// from "empty list saved" ask contains() instead.
QJsonArray storedArray(const PreferenceStore& prefs) {
    return QJsonDocument::fromJson(prefs.getString(kKey).value_or(QString()).toUtf8()).array();
}

} // namespace

class TstPosSessions : public QObject {
    Q_OBJECT

    MemoryPreferenceStore* prefs = nullptr;

private slots:
    // Each test gets a new memory store. The platform owns it, so prefs must not be used in a test
    // that installs another store with setPreferences.
    void init() { prefs = testenv::installMemoryPlatform().preferences; }
    // Removes a manual clock left by the test, so that the next one does not wait on a time that
    // never moves.
    void cleanup() { app_clock::setClock(nullptr); }

    // Each change restarts the delay: ten changes 100 ms apart last a full second, longer than the
    // delay itself, and still nothing is written before the burst ends.
    void burstOfChangesIsSavedOnce() {
        auto store = std::make_unique<CountingStore>();
        auto* counting = store.get();
        platform::setPreferences(std::move(store));
        ManualClock* clock = manualClock();
        PosSessions sessions;
        auto s = sessions.ouvrir(caisse(QStringLiteral("c1")));
        for (int i = 0; i < 10; ++i) {
            // set() replaces the quantity for that product instead of adding to it, so the basket
            // ends at 10 and not at 1 + 2 + … + 10 = 55. Editing the basket alone schedules
            // nothing; changed() does.
            s->tickets[0].panier.set({produit(QStringLiteral("p"), 500), i + 1});
            sessions.changed();
            clock->advance(std::chrono::milliseconds(100));
        }
        QCOMPARE(counting->writes, 0);
        // 400 ms after the last change, not one before.
        clock->advance(std::chrono::milliseconds(PosSessions::kSaveDelayMs - 100 - 1));
        // The last pass of the loop already let 100 ms go by, so with 299 more the clock stands
        // 399 ms after the last change. The next millisecond triggers the save.
        QCOMPARE(counting->writes, 0);
        clock->advance(std::chrono::milliseconds(1));
        QCOMPARE(counting->writes, 1);
        // The save happens once per burst and does not repeat while nothing changes.
        clock->advance(std::chrono::seconds(10));
        QCOMPARE(counting->writes, 1);
        QCOMPARE(storedArray(*counting)[0]
                     .toObject()[u"tickets"]
                     .toArray()[0]
                     .toObject()[u"lignes"]
                     .toArray()[0]
                     .toObject()[u"quantite"]
                     .toInt(),
                 10);
    }

    // Quitting inside the 400 ms after a change: the change is saved all the same.
    void changeJustBeforeQuitIsSaved() {
        PosSessions sessions;
        auto s = sessions.ouvrir(caisse(QStringLiteral("c1")));
        s->tickets[0].panier.set({produit(QStringLiteral("p"), 500), 3});
        sessions.changed();
        // Shows that the save is still pending here, so what is found later can only come from the
        // end of the event loop.
        QVERIFY(!prefs->contains(kKey));
        // exit() has an effect only while the loop runs, so it is queued to fire as soon as exec()
        // starts. exec() emits aboutToQuit on its way out, and the order must be stored by the
        // time it returns.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec(); // ends at once, as the application's own loop does at its end
        QCOMPARE(storedArray(*prefs).size(), 1);
        QCOMPARE(PosSession::fromJson(storedArray(*prefs)[0].toObject())
                     .tickets[0]
                     .panier.lignes()
                     .first()
                     .quantite,
                 3);
    }

    // What a new process sees: a new store reading the same SQLite file.
    void openOrdersSurviveARestart() {
        // The directory and the database in it are deleted when this object goes out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(path));

        Serveur awa{QStringLiteral("s1"), QStringLiteral("Awa"), {}, {}};
        awa.definirPin(QStringLiteral("1234"));
        // Sessions as JSON, taken before the first PosSessions is destroyed, so the restored ones
        // can be compared in full without sharing any object with them.
        QList<QJsonObject> attendu;
        {
            // The inner block ends the life of this PosSessions before a new store is opened on
            // the same file, as the end of a process would.
            PosSessions sessions;
            auto bar = sessions.ouvrir(caisse(QStringLiteral("bar")), awa);
            // The first order is 2 × 1000 + 500 = 2500, less 10 % = 2250. The second is 4 × 250 =
            // 1000, so the till's total is 3250, the figures checked after the restart.
            bar->tickets[0].panier.set({produit(QStringLiteral("p1"), 1000), 2});
            bar->tickets[0].panier.set({produit(QStringLiteral("p2"), 500), 1});
            bar->tickets[0].remise = Remise{true, 10, MotifRemise::fidelite, std::nullopt};
            bar->tickets.append(PosTicket{QStringLiteral("Table 5"),
                                          {},
                                          {},
                                          QStringLiteral("r1"),
                                          QStringLiteral("Mariage"),
                                          QStringLiteral("Koffi"),
                                          QStringLiteral("0700")});
            bar->tickets[1].panier.set({produit(QStringLiteral("p3"), 250), 4});
            // The second order is made current so that a restored index of 0 would be noticed.
            bar->idx = 1;
            auto terrasse = sessions.ouvrir(caisse(QStringLiteral("terrasse")));
            terrasse->tickets[0].panier.set({produit(QStringLiteral("p1"), 1000), 1});
            sessions.ouvrir(caisse(QStringLiteral("vide"))); // nothing to sell: not saved
            sessions.changed();
            // Closing the till's screen keeps its session, because there are orders in it; it must
            // still be among those saved.
            sessions.fermer(QStringLiteral("bar"));
            QVERIFY(!platform::preferences().contains(kKey)); // not before the delay
            // No manual clock here: the real delay runs while QTRY_VERIFY keeps the event loop
            // going.
            QTRY_VERIFY(platform::preferences().contains(kKey));
            attendu = {bar->toJson(), terrasse->toJson()};
        }

        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(path));
        PosSessions restored;
        QSignalSpy spy(&restored, &PosSessions::sessionsChanged);
        restored.load();
        // One signal for the whole load, not one per session.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(restored.sessions().size(), 2);
        QCOMPARE(restored.sessions()[0]->toJson(), attendu[0]);
        QCOMPARE(restored.sessions()[1]->toJson(), attendu[1]);
        const auto bar = restored[QStringLiteral("bar")];
        QCOMPARE(bar->idx, 1);
        // The server's PIN must still verify after the round trip through the file.
        QVERIFY(bar->serveur->verifierPin(QStringLiteral("1234")));
        QCOMPARE(bar->tickets[0].totalNet(), 2250.0);
        QCOMPARE(bar->total(), 3250.0);
        // Restored tills are neither on screen nor hidden, and nobody is connected yet, so both
        // wait in the bubble.
        QVERIFY(restored.affichees().isEmpty() && restored.masquees().isEmpty() && !restored.connecte());
        QCOMPARE(restored.bulle().size(), 2);
    }

    // An index outside the orders is brought back to the nearest valid one and a fraction is cut,
    // not rounded. A session never comes back without an order: where none is stored it gets one,
    // and the index is 0.
    void storedSessionReads_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("idx");
        QTest::addColumn<QString>("lignes"); // product:quantity of the current order
        // Two orders, so the valid indexes are 0 and 1: 5 becomes 1, -3 becomes 0 and 1.9 becomes
        // 1.
        const char* deux = R"({"label":"A"},{"label":"B"})";
        QTest::newRow("idx beyond") << sessionJson(QByteArray(R"("tickets":[)") + deux + R"(],"idx":5)")
                                    << QStringList{"A", "B"} << 1 << QString();
        QTest::newRow("idx negative") << sessionJson(QByteArray(R"("tickets":[)") + deux + R"(],"idx":-3)")
                                      << QStringList{"A", "B"} << 0 << QString();
        QTest::newRow("idx fraction") << sessionJson(QByteArray(R"("tickets":[)") + deux + R"(],"idx":1.9)")
                                      << QStringList{"A", "B"} << 1 << QString();
        // An empty list and a missing one end the same way, with a single order labelled "Commande
        // 1". An order that exists but has no label is called just "Commande", as the last row
        // shows.
        QTest::newRow("empty orders")
            << sessionJson(R"("tickets":[],"idx":4)") << QStringList{"Commande 1"} << 0 << QString();
        QTest::newRow("no orders key")
            << sessionJson(R"("idx":null)") << QStringList{"Commande 1"} << 0 << QString();
        // Product "a" comes twice: the later entry replaces the name and quantity but keeps the
        // first position, hence A2 before B. Its quantity of 0 is kept as read, and 2.7 is cut to
        // 2.
        QTest::newRow("order without label, repeated product")
            << sessionJson(R"("tickets":[{"lignes":[
                {"produit":{"id":"a","nom":"A","prix":1},"quantite":1},
                {"produit":{"id":"b","nom":"B","prix":1},"quantite":2.7},
                {"produit":{"id":"a","nom":"A2","prix":1},"quantite":0}]}])")
            << QStringList{"Commande"} << 0 << QStringLiteral("A2:0 B:2");
    }
    void storedSessionReads() {
        QFETCH(QString, stored);
        QFETCH(QStringList, labels);
        QFETCH(int, idx);
        QFETCH(QString, lignes);
        const auto s = PosSession::fromJson(QJsonDocument::fromJson(stored.toUtf8()).object());
        QStringList lus;
        for (const auto& t : s.tickets)
            lus << t.label;
        QCOMPARE(lus, labels);
        QCOMPARE(s.idx, idx);
        QStringList contenu;
        // Reads the order at the restored index, so an index left out of range would fail here as
        // well.
        for (const auto& l : s.tickets[s.idx].panier.lignes())
            contenu << l.produit.nom + QLatin1Char(':') + QString::number(l.quantite);
        QCOMPARE(contenu.join(QLatin1Char(' ')), lignes);
    }

    // One damaged till is dropped; those after it and the position still come back.
    void damagedEntryKeepsTheOthers() {
        // Between the two good tills come an entry without a till, a number, a price given as text
        // and a date that does not parse. One bad value drops that whole till, even when it sits
        // deep inside an order.
        prefs->setString(kKey, QStringLiteral(R"([
            {"caisse":{"id":"a","nom":"A","createdAt":"2025-03-01T10:00:00"},"tickets":[{"lignes":[{"produit":{"id":"p","nom":"P","prix":1},"quantite":1}]}]},
            {"tickets":[]},
            7,
            {"caisse":{"id":"b","nom":"B","createdAt":"2025-03-01T10:00:00"},"tickets":[{"lignes":[{"produit":{"id":"p","nom":"P","prix":"1"},"quantite":1}]}]},
            {"caisse":{"id":"c","nom":"C","createdAt":"pas une date"}},
            {"caisse":{"id":"d","nom":"D","createdAt":"2025-03-01T10:00:00"},"tickets":[{"lignes":[{"produit":{"id":"p","nom":"P","prix":1},"quantite":3}]}]}
        ])"));
        // The position has its own key and is stored as text, so damage among the orders does not
        // affect it.
        prefs->setStringList(kPosition, {QStringLiteral("0.9125"), QStringLiteral("0.7500")});
        PosSessions sessions;
        sessions.load();
        QStringList ids;
        for (const auto& s : sessions.sessions())
            ids << s->caisse.id;
        QCOMPARE(ids, (QStringList{"a", "d"}));
        QCOMPARE(sessions.bullePosition(), std::optional<QPointF>(QPointF(0.9125, 0.75)));
    }

    void unreadableTextStillReadsThePosition() {
        // Here the text is not JSON at all, so no till can be recovered. The position is still
        // read and the signal is still sent once, as after a normal load.
        prefs->setString(kKey, QStringLiteral("{pas du json"));
        prefs->setStringList(kPosition, {QStringLiteral("0.2"), QStringLiteral("0.3")});
        PosSessions sessions;
        QSignalSpy spy(&sessions, &PosSessions::sessionsChanged);
        sessions.load();
        QVERIFY(sessions.sessions().isEmpty());
        QCOMPARE(sessions.bullePosition(), std::optional<QPointF>(QPointF(0.2, 0.3)));
        QCOMPARE(spy.count(), 1);
    }

    // The later entry takes the place of the earlier one instead of moving to the end, so "a"
    // stays first with the name A2. These entries have no orders key and load all the same.
    void laterEntryOfTheSameTillWins() {
        prefs->setString(kKey, QStringLiteral(R"([
            {"caisse":{"id":"a","nom":"A1","createdAt":"2025-03-01T10:00:00"}},
            {"caisse":{"id":"b","nom":"B","createdAt":"2025-03-01T10:00:00"}},
            {"caisse":{"id":"a","nom":"A2","createdAt":"2025-03-01T10:00:00"}}])"));
        PosSessions sessions;
        sessions.load();
        QCOMPARE(sessions.sessions().size(), 2);
        QCOMPARE(sessions.sessions()[0]->caisse.nom, QStringLiteral("A2"));
    }

    // Exactly two entries are needed, otherwise there is no position. An unreadable number falls
    // back to 0 for the first and 1 for the second, and values outside 0 to 1, such as 1.5 and -2,
    // are kept as they are.
    void bubblePosition_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QPointF>("position");
        QTest::newRow("two numbers") << QStringList{"1.5", "-2"} << true << QPointF(1.5, -2);
        QTest::newRow("second unreadable") << QStringList{"0.2", "x"} << true << QPointF(0.2, 1);
        QTest::newRow("first unreadable") << QStringList{"x", "0.3"} << true << QPointF(0, 0.3);
        QTest::newRow("one entry") << QStringList{"0.2"} << false << QPointF();
        QTest::newRow("three entries") << QStringList{"0.2", "0.3", "0.4"} << false << QPointF();
    }
    void bubblePosition() {
        QFETCH(QStringList, stored);
        QFETCH(bool, present);
        QFETCH(QPointF, position);
        prefs->setStringList(kPosition, stored);
        PosSessions sessions;
        sessions.load();
        QCOMPARE(sessions.bullePosition().has_value(), present);
        // An empty optional must not be dereferenced, so the position is compared only when one is
        // expected.
        if (present)
            QCOMPARE(*sessions.bullePosition(), position);
    }

    void moveIsStoredWithFourDecimals() {
        PosSessions sessions;
        sessions.deplacer(0.25, 1);
        // Written immediately, without the delay used for the orders. The fixed format pads short
        // values: 0.25 is stored as 0.2500.
        QCOMPARE(prefs->getStringList(kPosition).value(), (QStringList{"0.2500", "1.0000"}));
    }

    // The first load counts even though the store was empty. What is put there afterwards is not
    // read and no signal is sent, so a second call cannot replace the sessions already in memory.
    void secondLoadChangesNothing() {
        PosSessions sessions;
        sessions.load();
        prefs->setString(kKey,
                         QStringLiteral(R"([{"caisse":{"id":"a","nom":"A","createdAt":"2025-03-01"}}])"));
        QSignalSpy spy(&sessions, &PosSessions::sessionsChanged);
        sessions.load();
        QVERIFY(sessions.sessions().isEmpty());
        QCOMPARE(spy.count(), 0);
        QVERIFY(sessions.charge());
    }

    // A till appears in the bubble when it has something to sell, its screen is closed and it is
    // not hidden. The steps change these conditions one at a time.
    void closingAndTheBubble() {
        PosSessions sessions;
        auto a = sessions.ouvrir(caisse(QStringLiteral("a")));
        auto b = sessions.ouvrir(caisse(QStringLiteral("b")));
        b->tickets[0].panier.set({produit(QStringLiteral("p"), 100), 1});
        QVERIFY(sessions.bulle().isEmpty()); // both screens open
        sessions.fermer(QStringLiteral("a"));
        sessions.fermer(QStringLiteral("b"));
        QVERIFY(!sessions[QStringLiteral("a")]); // nothing to sell: forgotten
        // Compares pointers: the bubble hands out the very session that was opened, not a copy of
        // it.
        QCOMPARE(sessions.bulle(), QList<std::shared_ptr<PosSession>>{b});

        // Hiding takes the till out of the bubble but keeps its session, which is why reopening
        // below finds the same orders.
        sessions.masquer({QStringLiteral("b")});
        QVERIFY(sessions.bulle().isEmpty());
        Serveur ali{QStringLiteral("s2"), QStringLiteral("Ali"), {}, {}};
        // Reopening returns the existing session, replaces its server and cancels the hiding, so
        // closing it again brings it back to the bubble.
        QCOMPARE(sessions.ouvrir(caisse(QStringLiteral("b")), ali), b); // same orders, new server
        QCOMPARE(b->serveur->nom, QStringLiteral("Ali"));
        QVERIFY(!sessions.masquees().contains(QStringLiteral("b")));
        sessions.fermer(QStringLiteral("b"));
        QCOMPARE(sessions.bulle().size(), 1);

        // Unlike closing or hiding, this discards the session even though it still holds an order.
        sessions.abandonner({QStringLiteral("b")});
        QVERIFY(sessions.sessions().isEmpty());
        QTRY_COMPARE(storedArray(*prefs).size(), 0);
    }

    // The position belongs to the device and not to the user's session, so it has to survive, both
    // in memory and in the store.
    void emptyingForgetsEverythingButThePosition() {
        ManualClock* clock = manualClock();
        PosSessions sessions;
        sessions.deplacer(0.5, 0.5);
        sessions.marquerConnecte();
        QVERIFY(sessions.connecte());
        auto s = sessions.ouvrir(caisse(QStringLiteral("a")));
        s->tickets[0].panier.set({produit(QStringLiteral("p"), 100), 1});
        sessions.changed();
        // Lets a first save go through, so that there is a stored key for vider() to remove.
        clock->advance(std::chrono::milliseconds(PosSessions::kSaveDelayMs));
        QVERIFY(prefs->contains(kKey));
        s->tickets[0].panier.set({produit(QStringLiteral("p"), 100), 2});
        sessions.changed(); // a save is pending when the session ends
        sessions.vider();
        QVERIFY(sessions.sessions().isEmpty() && sessions.affichees().isEmpty() && !sessions.connecte());
        QVERIFY(!prefs->contains(kKey));
        // Runs well past the delay: if the pending save had not been cancelled, it would write the
        // key again after it was removed.
        clock->advance(std::chrono::milliseconds(PosSessions::kSaveDelayMs * 10));
        QVERIFY(!prefs->contains(kKey));
        QCOMPARE(prefs->getStringList(kPosition).value(), (QStringList{"0.5000", "0.5000"}));
        QCOMPARE(sessions.bullePosition(), std::optional<QPointF>(QPointF(0.5, 0.5)));
    }

    // Uses the one instance shared by the process, which reacts to the session event by itself. It
    // outlives this test, so the test has to leave it empty.
    void clearedSessionEmptiesTheProcessStore() {
        auto& store = PosSessions::instance();
        store.marquerConnecte();
        store.ouvrir(caisse(QStringLiteral("a")))
            ->tickets[0]
            .panier.set({produit(QStringLiteral("p"), 1), 1});
        // The result is checked right after the signal, with no event loop in between, so the
        // store must react within the emit itself.
        emit SessionEvents::instance().sessionCleared();
        QVERIFY(store.sessions().isEmpty() && !store.connecte());
    }
};

// No widget is involved, so a QCoreApplication is enough: it supplies the event loop that the
// timers and the quit test need.
QTEST_GUILESS_MAIN(TstPosSessions)
#include "tst_pos_sessions.moc"
