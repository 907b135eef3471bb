#include "features/pos/backoffice/historique_data.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using pos_fixtures::solde;

namespace {
const QString kLedger = u"/event/finance/transactions"_s;
const QString kCaisse = u"c1"_s;
} // namespace

// A till sale of two beers (2 000 F) sent to the ledger by the sync: the
// backend records it and closes the connection before any byte of the answer;
// the network layer sends it again by itself under the sale's key, and that
// copy is answered 408 or 409 (the same key's first request still being
// carried out) before the key is looked at. The run takes it as carrying
// nothing out and takes back the sale's attempt mark. The sale is then
// cancelled at the till: the ledger still holds its 2 000 F, which the
// cancellation must reverse.
class TstTry75aiSaleResendAnswered : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    int drain() { return testenv::await(providers().read(ventesNonSyncProvider.notifier())->synchroniser()); }

private slots:
    void init() { pos_fixtures::startBar(f, {pos_fixtures::produit(u"b1"_s, u"Bière"_s, 6)}); }
    void cleanup() { f.stop(); }

    // | Qt's own copy | then              | ledger balance |
    // | 408           | sale cancelled    | 0              |
    // | 409           | sale cancelled    | 0              |
    // | 429           | sale cancelled    | 0  (holds)     |
    void resendAnsweredThenCancelled_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("renvoi de Qt: 408") << 408;
        QTest::newRow("renvoi de Qt: 409, la même clé en cours") << 409;
        QTest::newRow("renvoi de Qt: 429") << 429;
    }
    void resendAnsweredThenCancelled() {
        QFETCH(int, status);
        Vente v = pos_fixtures::venteDe(
            {{Produit{u"b1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 6, {}}, 2}}, kCaisse);
        v.stock = std::nullopt;
        pos_models::ajouterVente(kCaisse, v);
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::CloseUnanswered, .pathContains = kLedger, .method = "POST"});
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(status, u"Requête en cours"_s),
                            .pathContains = kLedger,
                            .method = "POST"});
        QCOMPARE(drain(), 0);
        QCOMPARE(f.backend().requestsTo(kLedger, "POST").size(), 2);
        QCOMPARE(solde(f.backend()), 2000.0);

        QCOMPARE(historique::annulerVente(kCaisse, v.id, MotifAnnulation::doublon),
                 historique::Annulation::Faite);
        drain();
        drain();
        const double held = solde(f.backend());
        QVERIFY2(held == 0.0,
                 qPrintable(u"Qt's copy answered %1, the sale cancelled: the ledger holds %2 F for "
                            u"it (%3 entries)"_s.arg(status)
                                .arg(held)
                                .arg(f.backend().collection(kLedger).size())));
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
    }
};

QTEST_MAIN(TstTry75aiSaleResendAnswered)
#include "tst_try75ai_sale_resend_answered.moc"
