#include "features/pos/backoffice/historique_data.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_backend.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kProduits = u"/event/pos/produits"_s;
const QString kPatch = u"/event/pos/produits/b1"_s;
const QString kCaisse = u"c1"_s;

int stockOf(const FakeBackend& backend) {
    return backend.item(kProduits, u"b1"_s).value(u"stock"_s).toInt(-1);
}

// Another device writes the stock it read moved by `change`, as the backend takes it: a full value.
void autreAppareil(FakeBackend& backend, int change) {
    QJsonArray all = backend.collection(kProduits);
    QJsonObject p = all[0].toObject();
    p.insert(u"stock"_s, p.value(u"stock"_s).toInt() + change);
    all[0] = p;
    backend.setCollection(kProduits, all);
}

} // namespace

// A sale's stock change tried several times with answers lost, the stock moved by
// another device between the tries, then the sale cancelled: the stock ends as if
// the sale had never been made.
class TstPosTriesThenCancel : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    int drain() { return testenv::await(providers().read(ventesNonSyncProvider.notifier())->synchroniser()); }
    static Vente vendre(int quantite) {
        return _EncaisserSheet::construireVente(
            {.panier = {{Produit{u"b1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 6, {}}, quantite}},
             .totalBrut = 1000.0 * quantite,
             .totalNet = 1000.0 * quantite,
             .remise = {},
             .serveurNom = {},
             .caisseId = kCaisse,
             .reservationId = {},
             .clientNom = {},
             .clientTel = {}},
            ModePaiement::especes, std::nullopt);
    }

private slots:
    void init() { pos_fixtures::startBar(f, {pos_fixtures::produit(u"b1"_s, u"Bière"_s, 6)}); }
    void cleanup() { f.stop(); }

    // Steps, in order: a try of the sale's change whose answer is lost after it
    // landed ("arrivee"), lost before it landed ("perdue"), or carried out then
    // answered 500 ("500"); another device's change ("+N"/"-N"); a restart
    // ("redemarrage"); the cancellation ("annule"). Then every waiting change
    // is sent. `stock` is 6 moved by the other device only, or less the units
    // the sale took when it is not cancelled.
    void stockAfterTries_data() {
        QTest::addColumn<int>("quantite");
        QTest::addColumn<QStringList>("etapes");
        QTest::addColumn<int>("stock");
        QTest::newRow("arrivée, -2, annulée") << 3 << QStringList{"arrivee", "-2", "annule"} << 4;
        QTest::newRow("perdue, -2, arrivée, -1, annulée")
            << 3 << QStringList{"perdue", "-2", "arrivee", "-1", "annule"} << 3;
        QTest::newRow("arrivée, +3, arrivée, annulée")
            << 3 << QStringList{"arrivee", "+3", "arrivee", "annule"} << 9;
        QTest::newRow("arrivée, -2, redémarrage, arrivée, -1, annulée")
            << 3 << QStringList{"arrivee", "-2", "redemarrage", "arrivee", "-1", "annule"} << 3;
        QTest::newRow("arrivée, -3, perdue, annulée")
            << 3 << QStringList{"arrivee", "-3", "perdue", "annule"} << 3;
        QTest::newRow("perdue, -4, 500, +2, annulée (tenu à 0)")
            << 3 << QStringList{"perdue", "-4", "500", "+2", "annule"} << 4;
        QTest::newRow("500, -1, perdue, redémarrage, -1")
            << 3 << QStringList{"500", "-1", "perdue", "redemarrage", "-1"} << 1;
        QTest::newRow("vente de 5, arrivée, -1, arrivée, annulée")
            << 5 << QStringList{"arrivee", "-1", "arrivee", "annule"} << 5;
    }
    void stockAfterTries() {
        QFETCH(int, quantite);
        QFETCH(QStringList, etapes);
        QFETCH(int, stock);
        const Vente v = vendre(quantite);
        bool premier = true;
        int essais = 0;
        for (const QString& etape : etapes) {
            if (etape == u"arrivee"_s || etape == u"perdue"_s || etape == u"500"_s) {
                if (etape == u"arrivee"_s)
                    f.backend().loseAnswerNext(kPatch);
                else if (etape == u"perdue"_s)
                    f.backend().dropNext(kPatch);
                else
                    f.backend().landThenFailNext(500, kPatch);
                if (premier)
                    pos_models::ajouterVente(kCaisse, v);
                premier = false;
                drain();
                QCOMPARE(f.backend().count(kPatch, "PATCH"), ++essais);
            } else if (etape == u"redemarrage"_s) {
                f.restartProviders();
            } else if (etape == u"annule"_s) {
                QCOMPARE(historique::annulerVente(kCaisse, v.id, MotifAnnulation::doublon),
                         historique::Annulation::Faite);
            } else {
                autreAppareil(f.backend(), etape.toInt());
            }
        }
        drain();
        drain();
        QCOMPARE(stockOf(f.backend()), stock);
        const PosSyncService::EnAttente reste = providers().read(posSyncServiceProvider)->enAttenteParSorte();
        QCOMPARE(reste.ventes + reste.annulations + reste.stocks, 0);
    }
};

QTEST_MAIN(TstPosTriesThenCancel)
#include "tst_pos_tries_then_cancel.moc"
