/*
 * Stores tills, sales, tables, servers and customers through pos_models, or puts raw text directly
 * under a preference key, then compares what loads back with what the store holds. init installs a
 * memory platform before every test, and prefs gives the tests a direct view of the keys that
 * pos_models reads and writes. Sales are kept as one JSON list per till under pos_ventes_ and the
 * till's id, so many checks compare stored text as well as loaded values. The session checks move
 * between an account's own session, a signed-out device and a view of another user.
 */
#include "core/device_data/device_data_events.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "features/pos/backoffice/historique_data.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using pos_fixtures::vente;

// Gives the compact JSON text of a list, so that a test can seed a key with it and later check
// that the same text was carried over unchanged.
QString storedText(const QList<Vente>& ventes) {
    return json::compact(json::writeList(ventes));
}

} // namespace

class TstPosStorage : public QObject {
    Q_OBJECT

    MemoryPreferenceStore* prefs = nullptr;

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one. The
    // pointer is borrowed: nothing here deletes the store.
    void init() { prefs = testenv::installMemoryPlatform().preferences; }

    void freshDeviceHasTheDefaultTill() {
        const auto caisses = pos_models::loadCaisses();
        QCOMPARE(caisses.size(), 1);
        QCOMPARE(caisses[0].id, QStringLiteral("default"));
        QCOMPARE(caisses[0].nom, QStringLiteral("Caisse principale"));
        // The first load also writes the till it made up, which is why the second load below can
        // return an equal one, its creation time included.
        QVERIFY(prefs->contains(QStringLiteral("pos_caisses")));
        QCOMPARE(pos_models::loadCaisses(), caisses); // stored, not made again
        QVERIFY(pos_models::loadVentesCaisse(QStringLiteral("default")).isEmpty());
        QVERIFY(pos_models::loadServeurs().isEmpty());
        QVERIFY(pos_models::loadClients().isEmpty());

        // A stored empty list differs from a missing key: the default till is made only when
        // nothing is stored, so this load stays empty.
        prefs->setString(QStringLiteral("pos_caisses"), QStringLiteral("[]"));
        QVERIFY(pos_models::loadCaisses().isEmpty());
    }

    // Unlike the default till, the twelve default tables are made up on loading and leave no key
    // behind, until a caller saves a list.
    void defaultTablesAreNotStored() {
        const auto tables = pos_models::loadTables();
        QCOMPARE(tables.size(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(tables[i].numero, i + 1);
            QCOMPARE(tables[i].statut, StatutTable::libre);
            QVERIFY(tables[i].commande.isEmpty() && !tables[i].serveurId);
        }
        QVERIFY(!prefs->contains(QStringLiteral("pos_tables")));
        // A stored list replaces the defaults as a whole. Saving just the table at index 3,
        // numbered 4, loads back one table and not twelve.
        pos_models::saveTables({tables[3]});
        QCOMPARE(pos_models::loadTables(), QList<TableResto>{tables[3]});
    }

    // Signed out, the account's values set aside: whatever the till records
    // would belong to no account and be overwritten at the next sign-in.
    // Viewing another user ("Voir comme"), it would be the administrator's and
    // be sent under the administrator's session once the view stops. Each write
    // is refused and stores nothing; the account's own session records.
    void refusedWhileNoAccount_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("viewing"); // else signed out
        // Ten writes in two states give twenty rows, named for instance "sale / viewing".
        for (const bool viewing : {false, true})
            for (const char* write : {"sale", "sales", "till", "server", "customer", "customers", "tables",
                                      "table", "cancellation", "products"})
                QTest::newRow(
                    qPrintable(QString::fromLatin1(write) + (viewing ? u" / viewing"_s : u" / signed out"_s)))
                    << QString::fromLatin1(write) << viewing;
    }
    void refusedWhileNoAccount() {
        QFETCH(QString, write);
        QFETCH(bool, viewing);
        // Each name in the data rows needs an entry here: value() on an unknown name gives an
        // empty function, and calling that throws an exception of another type than the ones
        // expected below.
        const QHash<QString, std::function<void()>> writes{
            {u"sale"_s, [] { pos_models::ajouterVente(u"c1"_s, vente(u"1"_s)); }},
            {u"sales"_s, [] { pos_models::saveVentesCaisse(u"c1"_s, {vente(u"1"_s)}); }},
            {u"till"_s,
             [] {
                 pos_models::saveCaisses({Caisse{u"c1"_s, u"Bar"_s, {}}});
             }},
            {u"server"_s,
             [] {
                 pos_models::saveServeurs({Serveur{u"s1"_s, u"Awa"_s, {}, {}}});
             }},
            {u"customer"_s, [] { pos_models::upsertClient(u"Koffi"_s, u"0700"_s); }},
            {u"customers"_s,
             [] {
                 pos_models::saveClients({PosClient{u"Koffi"_s, u"0700"_s}});
             }},
            {u"tables"_s, [] { pos_models::saveTables(pos_models::loadTables()); }},
            {u"table"_s, [] { pos_models::modifierTables([](QList<TableResto>& t) { t.removeLast(); }); }},
            {u"products"_s,
             [] {
                 pos_models::saveProduitsCaisse(
                     {Produit{u"p1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 6, {}}});
             }},
            {u"cancellation"_s,
             [] {
                 // Cancels the sale "0" recorded further down, so that sale must exist first. When
                 // the write is refused, the exception leaves before the comparison is made; the
                 // result is compared in the last call.
                 QCOMPARE(historique::annulerVente(u"c1"_s, u"0"_s, MotifAnnulation::doublon),
                          historique::Annulation::Faite);
             }},
        };
        prefs->setString(u"session_account"_s, u"awa"_s);
        pos_models::ajouterVente(u"c1"_s, vente(u"0"_s)); // recorded before, in the account's own session
        // Held in an optional so that the view can be ended halfway through the test with reset(),
        // rather than at the end of the function.
        std::optional<session::BoundaryScope> view;
        if (viewing)
            view.emplace(session::Boundary::ViewStart);
        else
            session::clearPreferences(session::ClearMode::SetAside);
        // Taken after the sign-out or the start of the view, since that step may change the keys
        // itself. What is compared later is the effect of the refused write alone.
        QStringList before = prefs->keys();
        const std::optional<QString> ventes = prefs->getString(u"pos_ventes_c1"_s);
        if (viewing)
            QVERIFY_THROWS_EXCEPTION(session::ViewingError, writes.value(write)());
        else
            QVERIFY_THROWS_EXCEPTION(session::NoAccountError, writes.value(write)());
        // The list of keys shows that none was added or removed. It would not show a changed value
        // under an existing key, so the text of the sales is compared as well.
        QCOMPARE(prefs->keys(), before);
        QCOMPARE(prefs->getString(u"pos_ventes_c1"_s), ventes);

        // Returns to the account's own session by the way that matches the row: the view ends and
        // its stop boundary is passed, or the same account signs in again.
        if (viewing) {
            view.reset();
            const session::BoundaryScope stop(session::Boundary::ViewStop);
        } else {
            session::beginSession(u"awa"_s);
        }
        // The same write as above, now outside any expected exception: if it were still refused,
        // the exception would fail the test.
        writes.value(write)();
    }

    void legacySalesMoveToTheDefaultTill() {
        const QString legacy = storedText({vente(QStringLiteral("1")), vente(QStringLiteral("2"))});
        prefs->setString(QStringLiteral("pos_ventes"), legacy);
        // Loading is enough to make the move. The text is copied to the till's own key as it
        // stands, with no rewriting.
        const auto ventes = pos_models::loadVentesCaisse(QStringLiteral("default"));
        QCOMPARE(ventes.size(), 2);
        QCOMPARE(prefs->getString(QStringLiteral("pos_ventes_default")).value(), legacy);
        QCOMPARE(prefs->getString(QStringLiteral("pos_ventes")).value(), legacy); // left in place
        QVERIFY(pos_models::loadVentesCaisse(QStringLiteral("bar")).isEmpty());   // only for "default"

        // A change to a till that never had its own list starts from the legacy one too.
        prefs->remove(QStringLiteral("pos_ventes_default"));
        // No load comes between the removal and this call, so adding has to fetch the legacy list
        // itself: its two sales and this one make three.
        pos_models::ajouterVente(QStringLiteral("default"), vente(QStringLiteral("3")));
        QCOMPARE(pos_models::loadVentesCaisse(QStringLiteral("default")).size(), 3);
    }

    void damagedListFailsAndIsLeftAlone_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("recordable"); // shaped as a list: a sale is added after the others
        // The first text breaks off in the middle of an object; the second is valid JSON of the
        // wrong shape. Neither can be read as a list with some bad elements, so loading fails as a
        // whole.
        QTest::newRow("not json") << QStringLiteral("[{\"id\":") << false;
        QTest::newRow("not a list") << QStringLiteral("{}") << false;
    }
    void damagedListFailsAndIsLeftAlone() {
        QFETCH(QString, stored);
        QFETCH(bool, recordable);
        const QString key = QStringLiteral("pos_ventes_bar");
        prefs->setString(key, stored);
        QVERIFY_THROWS_EXCEPTION(FormatError, pos_models::loadVentesCaisse(QStringLiteral("bar")));
        // Marking has to read the list before it can write it, so it fails in the same way and
        // must not store a partial result.
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 pos_models::marquerVentes(QStringLiteral("bar"), {{"1", {.synced = true}}}));
        QCOMPARE(prefs->getString(key).value(), stored);
        if (!recordable) {
            QVERIFY_THROWS_EXCEPTION(FormatError,
                                     pos_models::ajouterVente(QStringLiteral("bar"), vente("9")));
            QCOMPARE(prefs->getString(key).value(), stored);
        } else {
            pos_models::ajouterVente(QStringLiteral("bar"), vente("9"));
            QVERIFY(prefs->getString(key).value().startsWith(stored.chopped(1))); // nothing rewritten
        }
    }

    // A list whose elements do not all read back: the bad one is set aside with
    // the text as it was, the others are read, the user is told, and sales
    // recorded afterwards read back (none is acknowledged into an unreadable list).
    void oneBadSaleIsSetAside_data() {
        QTest::addColumn<QString>("first"); // what meets the list first
        QTest::newRow("lecture") << QStringLiteral("load");
        // This row has no step of its own in the test: the first of the four sales added in the
        // loop is what meets the damaged list.
        QTest::newRow("vente") << QStringLiteral("add");
        QTest::newRow("marque") << QStringLiteral("mark");
    }
    void oneBadSaleIsSetAside() {
        QFETCH(QString, first);
        const QString key = QStringLiteral("pos_ventes_bar");
        // toJson() indents by default, so this text differs from the compact form and would reveal
        // a copy that had been parsed and written again.
        const QString good = QString::fromUtf8(QJsonDocument(vente(QStringLiteral("1")).toJson()).toJson());
        // Three elements: a good sale, one whose total is a text, and a bare number. Only the
        // first can be read.
        const QString stored =
            u"["_s + good +
            QStringLiteral(R"(,{"id":"2","lignes":[],"total":"x","createdAt":"2025-03-01"},42])");
        prefs->setString(key, stored);
        // A spy records signals from its creation on, so it has to exist before anything touches
        // the list.
        QSignalSpy told(&DeviceDataEvents::instance(), &DeviceDataEvents::reported);
        if (first == u"load"_s)
            QCOMPARE(pos_models::loadVentesCaisse(QStringLiteral("bar")).size(), 1);
        else if (first == u"mark"_s)
            pos_models::marquerVentes(QStringLiteral("bar"), {{"1", {.synced = true}}});
        for (int i = 0; i < 4; ++i)
            pos_models::ajouterVente(QStringLiteral("bar"), vente(QString::number(10 + i)));
        // One report in all, although two elements are bad and the list is used several times.
        QCOMPARE(told.size(), 1);
        const QList<Vente> ventes = pos_models::loadVentesCaisse(QStringLiteral("bar"));
        QStringList ids;
        for (const Vente& v : ventes)
            ids << v.id;
        QCOMPARE(ids, (QStringList{"1", "10", "11", "12", "13"}));
        // In the "mark" row the mark must reach the good sale even though the same call had to set
        // the damaged text aside.
        QCOMPARE(ventes.first().synced, first == u"mark"_s);
        QStringList aside;
        for (const QString& k : prefs->keys())
            if (k.startsWith(u"illisible/pos_ventes_bar/"_s))
                aside << k;
        // Exactly one copy is kept, holding the whole original text with the good sale in it.
        // Later additions must not create another.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(prefs->getString(aside.first()).value(), stored);
    }

    // Another writer changed the list since this process last read it: a sale is
    // added only after the list was read back again.
    void changedElsewhereIsReadAgain() {
        const QString key = QStringLiteral("pos_ventes_bar");
        pos_models::ajouterVente(QStringLiteral("bar"), vente(QStringLiteral("1")));
        QString text = prefs->getString(key).value();
        // Inserted just before the closing bracket, so a list of one sale becomes a list of that
        // sale and an unreadable element. Writing through prefs bypasses pos_models, as another
        // writer would.
        text.insert(text.size() - 1, QStringLiteral(R"(,{"id":"bad"})"));
        prefs->setString(key, text);
        pos_models::ajouterVente(QStringLiteral("bar"), vente(QStringLiteral("2")));
        QCOMPARE(pos_models::loadVentesCaisse(QStringLiteral("bar")).size(), 2);
    }

    void recordingAppendsToTheStoredList_data() {
        QTest::addColumn<QString>("stored");
        // A null string means that the key is not written at all, which the test tells apart with
        // isNull().
        QTest::newRow("missing") << QString();
        // Here the last character is not the closing bracket, and the first sale added must not be
        // preceded by a comma.
        QTest::newRow("empty") << QStringLiteral(" [ ]\n");
        QTest::newRow("two sales") << storedText({vente("1"), vente("2")});
    }
    void recordingAppendsToTheStoredList() {
        QFETCH(QString, stored);
        if (!stored.isNull())
            prefs->setString(QStringLiteral("pos_ventes_bar"), stored);
        const auto before = pos_models::loadVentesCaisse(QStringLiteral("bar"));
        pos_models::ajouterVente(QStringLiteral("bar"), vente("9"));
        QCOMPARE(pos_models::loadVentesCaisse(QStringLiteral("bar")), before + QList<Vente>{vente("9")});
    }

    void clearPinsAreHashedAndStoredAtOnce() {
        prefs->setString(
            QStringLiteral("pos_serveurs"),
            QStringLiteral(R"([{"id":"s1","nom":"Awa","pin":"1234"},{"id":"s2","nom":"Ali","pin":"9999"}])"));
        // Nothing is saved by the test: loading alone replaces the clear PINs in the store, while
        // the servers it returns still accept their own PIN.
        const auto serveurs = pos_models::loadServeurs();
        QCOMPARE(serveurs.size(), 2);
        QVERIFY(serveurs[0].verifierPin(QStringLiteral("1234")));
        QVERIFY(!serveurs[0].verifierPin(QStringLiteral("9999")));
        QVERIFY(serveurs[1].verifierPin(QStringLiteral("9999")));

        const auto stored = prefs->getString(QStringLiteral("pos_serveurs")).value();
        // Searched with its quotes, so that a longer key containing the same letters would not
        // match.
        QVERIFY(!stored.contains(QStringLiteral("\"pin\"")));
        QVERIFY(!stored.contains(QStringLiteral("1234")));
        QCOMPARE(pos_models::loadServeurs(), serveurs); // what was given is what is stored
    }

    void upsertClientKeepsOnePerKey() {
        pos_models::upsertClient(QStringLiteral("Koffi"), QStringLiteral("0700"));
        pos_models::upsertClient(QStringLiteral("Awa"));
        // Both values are trimmed. The number 0700 matches the first customer, who is renamed
        // rather than added again, and moves to the front of the list.
        pos_models::upsertClient(QStringLiteral("  Koffi K. "), QStringLiteral(" 0700 "));
        QCOMPARE(pos_models::loadClients(),
                 (QList<PosClient>{{QStringLiteral("Koffi K."), QStringLiteral("0700")},
                                   {QStringLiteral("Awa"), {}}}));

        // With no number the name is the key, compared without regard to case: "AWA" replaces
        // "Awa" and comes first.
        pos_models::upsertClient(QStringLiteral("AWA"), std::nullopt);
        QCOMPARE(pos_models::loadClients(),
                 (QList<PosClient>{{QStringLiteral("AWA"), {}},
                                   {QStringLiteral("Koffi K."), QStringLiteral("0700")}}));

        const auto before = prefs->getString(QStringLiteral("pos_clients"));
        // A name made of blanks, with no number either, gives no key to file the customer under,
        // so the stored text stays as it was.
        pos_models::upsertClient(QStringLiteral("  "), QStringLiteral(""));
        QCOMPARE(prefs->getString(QStringLiteral("pos_clients")), before);
    }

    // A flow that kept an old copy of the list only changes what it meant to change.
    void changesApplyToTheListAsStoredNow() {
        const QString id = QStringLiteral("bar");
        pos_models::saveVentesCaisse(id, {vente("1"), vente("2")});
        const auto copieAncienne = pos_models::loadVentesCaisse(id);
        pos_models::ajouterVente(id, vente("3")); // recorded meanwhile
        // Marks are addressed by sale id and set only the fields given. The old copy supplies just
        // the ids, so sale 3, which it lacks, is still there afterwards.
        pos_models::marquerVentes(id, {{copieAncienne[0].id, {.recuWaSent = true}},
                                       {copieAncienne[1].id,
                                        {.annule = true,
                                         .annuleLe = QStringLiteral("2025-03-01T12:00:00.000"),
                                         .motifAnnulation = MotifAnnulation::doublon}}});
        auto attendu =
            QList<Vente>{vente("1").copyWith({.recuWaSent = true}),
                         vente("2").copyWith({.annule = true,
                                              .annuleLe = QStringLiteral("2025-03-01T12:00:00.000"),
                                              .motifAnnulation = MotifAnnulation::doublon}),
                         vente("3")};
        QCOMPARE(pos_models::loadVentesCaisse(id), attendu);
    }
};

// Runs the tests on a QCoreApplication, without a GUI. The moc file is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstPosStorage)
#include "tst_pos_storage.moc"
