#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QTest>

namespace {

using pos_fixtures::vente;

QString storedText(const QList<Vente>& ventes) {
    return json::compact(json::writeList(ventes));
}

} // namespace

class TstPosStorage : public QObject {
    Q_OBJECT

    MemoryPreferenceStore* prefs = nullptr;

private slots:
    void init() { prefs = testenv::installMemoryPlatform().preferences; }

    void freshDeviceHasTheDefaultTill() {
        const auto caisses = pos_models::loadCaisses();
        QCOMPARE(caisses.size(), 1);
        QCOMPARE(caisses[0].id, QStringLiteral("default"));
        QCOMPARE(caisses[0].nom, QStringLiteral("Caisse principale"));
        QVERIFY(prefs->contains(QStringLiteral("pos_caisses")));
        QCOMPARE(pos_models::loadCaisses(), caisses); // stored, not made again
        QVERIFY(pos_models::loadVentesCaisse(QStringLiteral("default")).isEmpty());
        QVERIFY(pos_models::loadServeurs().isEmpty());
        QVERIFY(pos_models::loadClients().isEmpty());

        prefs->setString(QStringLiteral("pos_caisses"), QStringLiteral("[]"));
        QVERIFY(pos_models::loadCaisses().isEmpty());
    }

    void defaultTablesAreNotStored() {
        const auto tables = pos_models::loadTables();
        QCOMPARE(tables.size(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(tables[i].numero, i + 1);
            QCOMPARE(tables[i].statut, StatutTable::libre);
            QVERIFY(tables[i].commande.isEmpty() && !tables[i].serveurId);
        }
        QVERIFY(!prefs->contains(QStringLiteral("pos_tables")));
        pos_models::saveTables({tables[3]});
        QCOMPARE(pos_models::loadTables(), QList<TableResto>{tables[3]});
    }

    void legacySalesMoveToTheDefaultTill() {
        const QString legacy = storedText({vente(QStringLiteral("1")), vente(QStringLiteral("2"))});
        prefs->setString(QStringLiteral("pos_ventes"), legacy);
        const auto ventes = pos_models::loadVentesCaisse(QStringLiteral("default"));
        QCOMPARE(ventes.size(), 2);
        QCOMPARE(prefs->getString(QStringLiteral("pos_ventes_default")).value(), legacy);
        QCOMPARE(prefs->getString(QStringLiteral("pos_ventes")).value(), legacy); // left in place
        QVERIFY(pos_models::loadVentesCaisse(QStringLiteral("bar")).isEmpty());   // only for "default"

        // A change to a till that never had its own list starts from the legacy one too.
        prefs->remove(QStringLiteral("pos_ventes_default"));
        pos_models::ajouterVente(QStringLiteral("default"), vente(QStringLiteral("3")));
        QCOMPARE(pos_models::loadVentesCaisse(QStringLiteral("default")).size(), 3);
    }

    void damagedListFailsAndIsLeftAlone_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("recordable"); // shaped as a list: a sale is added after the others
        QTest::newRow("not json") << QStringLiteral("[{\"id\":") << false;
        QTest::newRow("not a list") << QStringLiteral("{}") << false;
        QTest::newRow("one bad sale")
            << QStringLiteral(R"([{"id":"1","lignes":[],"total":"x","createdAt":"2025-03-01"}])") << true;
    }
    void damagedListFailsAndIsLeftAlone() {
        QFETCH(QString, stored);
        QFETCH(bool, recordable);
        const QString key = QStringLiteral("pos_ventes_bar");
        prefs->setString(key, stored);
        QVERIFY_THROWS_EXCEPTION(FormatError, pos_models::loadVentesCaisse(QStringLiteral("bar")));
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

    void recordingAppendsToTheStoredList_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("missing") << QString();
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
        const auto serveurs = pos_models::loadServeurs();
        QCOMPARE(serveurs.size(), 2);
        QVERIFY(serveurs[0].verifierPin(QStringLiteral("1234")));
        QVERIFY(!serveurs[0].verifierPin(QStringLiteral("9999")));
        QVERIFY(serveurs[1].verifierPin(QStringLiteral("9999")));

        const auto stored = prefs->getString(QStringLiteral("pos_serveurs")).value();
        QVERIFY(!stored.contains(QStringLiteral("\"pin\"")));
        QVERIFY(!stored.contains(QStringLiteral("1234")));
        QCOMPARE(pos_models::loadServeurs(), serveurs); // what was given is what is stored
    }

    void upsertClientKeepsOnePerKey() {
        pos_models::upsertClient(QStringLiteral("Koffi"), QStringLiteral("0700"));
        pos_models::upsertClient(QStringLiteral("Awa"));
        pos_models::upsertClient(QStringLiteral("  Koffi K. "), QStringLiteral(" 0700 "));
        QCOMPARE(pos_models::loadClients(),
                 (QList<PosClient>{{QStringLiteral("Koffi K."), QStringLiteral("0700")},
                                   {QStringLiteral("Awa"), {}}}));

        pos_models::upsertClient(QStringLiteral("AWA"), std::nullopt);
        QCOMPARE(pos_models::loadClients(),
                 (QList<PosClient>{{QStringLiteral("AWA"), {}},
                                   {QStringLiteral("Koffi K."), QStringLiteral("0700")}}));

        const auto before = prefs->getString(QStringLiteral("pos_clients"));
        pos_models::upsertClient(QStringLiteral("  "), QStringLiteral(""));
        QCOMPARE(prefs->getString(QStringLiteral("pos_clients")), before);
    }

    // A flow that kept an old copy of the list only changes what it meant to change.
    void changesApplyToTheListAsStoredNow() {
        const QString id = QStringLiteral("bar");
        pos_models::saveVentesCaisse(id, {vente("1"), vente("2")});
        const auto copieAncienne = pos_models::loadVentesCaisse(id);
        pos_models::ajouterVente(id, vente("3")); // recorded meanwhile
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

QTEST_GUILESS_MAIN(TstPosStorage)
#include "tst_pos_storage.moc"
