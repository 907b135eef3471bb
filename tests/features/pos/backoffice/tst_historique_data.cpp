#include "features/pos/backoffice/historique_data.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QTest>

using namespace Qt::StringLiterals;
using pos_fixtures::venteAt;
using testenv::ids;

static const bool g_paris = testenv::useTimeZone("Europe/Paris");

namespace {

QStringList ids(const historique::Journee& journee) {
    QStringList out;
    for (qsizetype i = 0; i < journee.size(); ++i)
        out << journee.vente(i).id;
    return out;
}

LigneVente ligne(CategorieProduit c) {
    return {u"x"_s, c, 100, 1, std::nullopt};
}

} // namespace

class TstHistoriqueData : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(g_paris);
        testenv::installMemoryPlatform();
    }

    // A sale at 00:05 is the day's, one at 23:59 the day before is not; newest first.
    void journee() {
        const QDate day(2025, 3, 30); // the clocks go forward that night
        const QList<Vente> ventes{
            venteAt(u"early"_s, QDateTime(day, QTime(0, 5)), 100),
            venteAt(u"yesterday"_s, QDateTime(day.addDays(-1), QTime(23, 59)), 5000),
            venteAt(u"late"_s, QDateTime(day, QTime(23, 59, 59, 999)), 200, true),
            venteAt(u"noon"_s, QDateTime(day, QTime(12, 0)), 300),
            venteAt(u"tomorrow"_s, QDateTime(day.addDays(1), QTime(0, 0)), 7000),
        };
        const historique::Journee j = historique::journee(ventes, day);
        QCOMPARE(ids(j), (QStringList{u"late"_s, u"noon"_s, u"early"_s}));
        QCOMPARE(j.total, 400.0);
        QCOMPARE(j.nbValides, 2);
        QCOMPARE(j.nbAnnulees, 1);
        QCOMPARE(historique::journee(ventes, QDate(2025, 1, 1)).size(), 0);
    }

    // Totals held with decimals by sales of earlier versions: the day's total is
    // the sum of the whole figures each sale shows, not the rounding of their sum.
    void dayTotalAddsShownTotals_data() {
        QTest::addColumn<QList<double>>("totals");
        QTest::addColumn<QList<double>>("shown");
        QTest::addColumn<double>("dayTotal");
        QTest::newRow("two halves up")
            << QList<double>{7501.5, 7501.5} << QList<double>{7502, 7502} << 15004.0;
        QTest::newRow("below half") << QList<double>{2500.4, 2500.4} << QList<double>{2500, 2500} << 5000.0;
        QTest::newRow("whole and decimal")
            << QList<double>{1000, 999.5} << QList<double>{1000, 1000} << 2000.0;
    }
    void dayTotalAddsShownTotals() {
        QFETCH(QList<double>, totals);
        QFETCH(QList<double>, shown);
        QFETCH(double, dayTotal);
        const QDate day(2025, 3, 12);
        QList<Vente> ventes;
        for (qsizetype i = 0; i < totals.size(); ++i)
            ventes << venteAt(QString::number(i), QDateTime(day, QTime(10, int(i))), totals[i]);
        const historique::Journee j = historique::journee(ventes, day);
        QCOMPARE(j.total, dayTotal);
        double sum = 0;
        for (qsizetype i = 0; i < j.size(); ++i) {
            QCOMPARE(j.vente(i).shownTotal(), shown[j.size() - 1 - i]);
            sum += j.vente(i).shownTotal();
        }
        QCOMPARE(sum, j.total);
        // The stored figure itself is left as it was recorded.
        QCOMPARE(j.vente(0).total, totals.last());
    }

    void filtre() {
        Vente mixte = pos_fixtures::vente(u"m"_s);
        mixte.lignes = {ligne(CategorieProduit::boisson), ligne(CategorieProduit::nourriture)};
        QVERIFY(historique::filtre(mixte, std::nullopt));
        QVERIFY(historique::filtre(mixte, CategorieProduit::boisson));
        QVERIFY(historique::filtre(mixte, CategorieProduit::nourriture));
        QVERIFY(!historique::filtre(mixte, CategorieProduit::ticket));
    }

    // The cancellation goes onto the list as stored at that moment: a sale recorded
    // and a sent mark stored after the screen read the list are both kept.
    void annulationKeepsOtherWriters() {
        const QString caisse = u"bar"_s;
        pos_models::saveVentesCaisse(caisse, {pos_fixtures::vente(u"a"_s), pos_fixtures::vente(u"b"_s)});
        const QList<Vente> shown = pos_models::loadVentesCaisse(caisse);
        pos_models::ajouterVente(caisse, pos_fixtures::vente(u"c"_s));
        pos_models::marquerVentes(caisse, {{u"a"_s, Vente::Changes{.synced = true}}});

        historique::annulerVente(caisse, shown[0].id, MotifAnnulation::doublon);

        const QList<Vente> stored = pos_models::loadVentesCaisse(caisse);
        QCOMPARE(ids(stored), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QVERIFY(stored[0].annule);
        QVERIFY(stored[0].synced); // the sync's mark survives
        QVERIFY(!stored[0].syncReversed);
        QCOMPARE(stored[0].motifAnnulation, MotifAnnulation::doublon);
        QVERIFY(stored[0].annuleLe.has_value());
        QVERIFY(QDateTime::fromString(*stored[0].annuleLe, Qt::ISODateWithMs).isValid());
        QVERIFY(!stored[1].annule && !stored[2].annule);
        // Pushed already: a reversal waits; never pushed: nothing waits any more.
        QVERIFY(PosSyncService::_enAttente(stored[0]));
        historique::annulerVente(caisse, u"b"_s, MotifAnnulation::erreurCaisse);
        QVERIFY(!PosSyncService::_enAttente(pos_models::loadVentesCaisse(caisse)[1]));
    }

    // What a cancellation has to give back: what its sale took off. A sale
    // recorded with its stock changes and cancelled before they were sent gives
    // nothing back, nor one that followed no product's stock; one recorded
    // before (lines only) gives back each line, matched on the next sync.
    void stockToGiveBack_data() {
        QTest::addColumn<QString>("vente"); // "ancienne", "sansStock", "nonEnvoyee", "envoyee"
        QTest::addColumn<bool>("enAttente");
        QTest::newRow("vente d'avant") << u"ancienne"_s << true;
        QTest::newRow("aucun produit suivi") << u"sansStock"_s << false;
        QTest::newRow("baisse jamais envoyée") << u"nonEnvoyee"_s << false;
        QTest::newRow("baisse envoyée") << u"envoyee"_s << true;
    }
    void stockToGiveBack() {
        QFETCH(QString, vente);
        QFETCH(bool, enAttente);
        const QString caisse = u"bar"_s;
        Vente v = pos_fixtures::vente(u"a"_s);
        StockMaj eau{u"e1"_s,
                     u"Eau minérale"_s,
                     CategorieProduit::boisson,
                     2,
                     std::nullopt,
                     std::nullopt,
                     std::nullopt,
                     false,
                     false,
                     std::nullopt,
                     std::nullopt,
                     false,
                     false,
                     false};
        if (vente == u"envoyee"_s) {
            eau.ecrit = 8;
            eau.retire = 2;
        }
        if (vente == u"sansStock"_s)
            v.stock = QList<StockMaj>{};
        else if (vente != u"ancienne"_s)
            v.stock = QList<StockMaj>{eau};
        pos_models::saveVentesCaisse(caisse, {v});
        QCOMPARE(historique::annulerVente(caisse, u"a"_s, MotifAnnulation::doublon),
                 historique::Annulation::Faite);
        const Vente annulee = pos_models::loadVentesCaisse(caisse).first();
        QCOMPARE(historique::stockNonRendu(annulee).enAttente, enAttente);
        QCOMPARE(annulee.stockEnAttente(), enAttente);
        // A second page finds it cancelled; a gone sale is told apart.
        QCOMPARE(historique::annulerVente(caisse, u"a"_s, MotifAnnulation::autre),
                 historique::Annulation::DejaAnnulee);
        QCOMPARE(historique::annulerVente(caisse, u"gone"_s, MotifAnnulation::autre),
                 historique::Annulation::Absente);
    }

    void annulationOfAGoneSale() {
        const QString caisse = u"default"_s;
        pos_models::saveVentesCaisse(caisse, {pos_fixtures::vente(u"a"_s)});
        const auto before = platform::preferences().getString(u"pos_ventes_default"_s);
        historique::annulerVente(caisse, u"gone"_s, MotifAnnulation::autre);
        QCOMPARE(platform::preferences().getString(u"pos_ventes_default"_s), before);
    }

    void pinOfAnyServer() {
        const QList<Serveur> serveurs{pos_fixtures::serveur(u"1"_s, u"Awa"_s, u"1234"_s),
                                      pos_fixtures::serveur(u"2"_s, u"Koffi"_s, u"9876"_s)};
        QVERIFY(historique::pinDeServeur(serveurs, u"1234"_s));
        QVERIFY(historique::pinDeServeur(serveurs, u"9876"_s));
        QVERIFY(!historique::pinDeServeur(serveurs, u"0000"_s));
        QVERIFY(!historique::pinDeServeur({}, u"1234"_s));
    }
};

QTEST_GUILESS_MAIN(TstHistoriqueData)
#include "tst_historique_data.moc"
