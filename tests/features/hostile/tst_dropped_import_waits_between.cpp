#include "core/session/impersonation_notifier.h"
#include "core/session/session_start.h"
#include "features/pos/backoffice/historique_data.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/sign_out.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"

#include <QJsonArray>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The stocks of Awa's till products named `nom`.
QList<int> stocksOf(const FakeBackend& backend, const QString& nom) {
    QList<int> stocks;
    for (const QJsonValue& p : backend.collection(till_products::kProduits))
        if (p[u"nom"_s].toString() == nom && p[u"compte"_s].toString() == u"awa"_s)
            stocks << p[u"stock"_s].toInt();
    return stocks;
}

} // namespace

// A till's first import refused, its device "Bière" sold (3); the user's
// "Réessayer l'import" is filed by the backend and its answer lost; the user
// drops the products while the till is offline, so the drop waits for that
// resend's outcome. Something happens before the till is back online.
class TstDroppedImportWaitsBetween : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<bool> m_refuse = std::make_shared<bool>(true);

    void read() {
        try {
            testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        } catch (const std::exception&) {
        }
    }
    void signIn(const QString& who) {
        const FakeBackend::Tokens tokens = f.backend().issueTokens(who);
        testenv::await(session::openSession(who + u"@tavik.ci"_s, tokens.access, tokens.refresh));
    }
    QString venteId() const {
        const QList<Vente> ventes = pos_models::loadVentesCaisse(pos_models::kCaisseDefautId);
        return ventes.isEmpty() ? QString() : ventes.first().id;
    }

private slots:
    void init() {
        // Each account's products apart, as the backend keeps them.
        QVERIFY(till_case::startRefused(f, m_refuse, [this](const FakeRequest& r, QJsonObject item) {
            item.insert(u"compte"_s, f.backend().subjectOf(r.bearer()));
            f.backend().add(till_products::kProduits, item);
        }));
        till_products::routeReadByAccount(f.backend());
    }
    void cleanup() { f.stop(); }

    // | between the drop and the till back online                        | Bière at rest |
    // | a sign-out, Carol signs in and her till runs, Awa back            | 50, said      |
    // | "Voir comme" Carol, her till read and run, the view stopped       | 50, said      |
    // | a restart                                                         | 50, said      |
    // | the device sale cancelled                                         | 50            |
    // | another device sets the filed Bière to 60                         | 60, said      |
    // | back online, then the device sale cancelled                       | 50            |
    // | back online with the access token expired                         | 50, said      |
    // | back online, the network layer closing a connection unanswered    | 50, said      |
    //
    // A confirmed drop sends nothing more: whether the resend was filed is
    // never asked again, so the sale's units stay on the filed product and
    // the till names "Bière" among the stock not written, unless the sale was
    // cancelled.
    void dropSettledOnceWhateverCameBetween_data() {
        QTest::addColumn<QString>("between");
        QTest::addColumn<int>("atRest");
        QTest::newRow("autre compte entre") << u"autre compte"_s << 50;
        QTest::newRow("« Voir comme » entre") << u"vue"_s << 50;
        QTest::newRow("redémarrage entre") << u"redémarrage"_s << 50;
        QTest::newRow("vente annulée avant le règlement") << u"annulée avant"_s << 50;
        QTest::newRow("stock mis à 60 ailleurs") << u"ailleurs"_s << 60;
        QTest::newRow("vente annulée après le règlement") << u"annulée après"_s << 50;
        QTest::newRow("jeton expiré au règlement") << u"jeton"_s << 50;
        QTest::newRow("réseau qui renvoie le règlement de lui-même") << u"renvoi"_s << 50;
    }
    void dropSettledOnceWhateverCameBetween() {
        QFETCH(QString, between);
        QFETCH(int, atRest);
        FakeBackend& backend = f.backend();
        *m_refuse = false;
        backend.loseAnswerNext(till_products::kBulk);
        try {
            testenv::await(pos_models::reprendreImportRefuse(pos_models::kCaisseDefautId));
        } catch (const std::exception&) {
        }
        QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{50});

        backend.inject({.kind = FakeBackend::Fault::Kind::Drop, .pathContains = u"/event/"_s, .count = -1});
        pos_models::abandonnerImportRefuse(pos_models::kCaisseDefautId);
        till_case::syncRuns();
        QVERIFY(PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId).contains(u"Bière"_s));

        if (between == u"autre compte"_s) {
            testenv::await(sign_out::signOut());
            backend.clearFaults();
            signIn(u"carol"_s);
            read();
            till_case::syncRuns();
            testenv::await(sign_out::signOut());
            signIn(u"awa"_s);
        } else if (between == u"vue"_s) {
            backend.clearFaults();
            const FakeBackend::Tokens vu = backend.issueTokens(u"carol"_s);
            testenv::await(ImpersonationNotifier::instance().start(vu.access, u"Carol"_s));
            read();
            till_case::syncRuns();
            testenv::await(ImpersonationNotifier::instance().stop());
        } else if (between == u"redémarrage"_s) {
            f.restartProviders();
        } else if (between == u"annulée avant"_s) {
            QCOMPARE(
                historique::annulerVente(pos_models::kCaisseDefautId, venteId(), MotifAnnulation::doublon),
                historique::Annulation::Faite);
        } else if (between == u"ailleurs"_s) {
            QJsonArray produits = backend.collection(till_products::kProduits);
            for (qsizetype i = 0; i < produits.size(); ++i) {
                QJsonObject p = produits[i].toObject();
                if (p[u"nom"_s].toString() == u"Bière"_s)
                    p[u"stock"_s] = 60;
                produits[i] = p;
            }
            backend.setCollection(till_products::kProduits, produits);
        }
        backend.clearFaults();
        const int importsBefore = backend.count(till_products::kBulk, "POST");
        if (between == u"jeton"_s)
            backend.expireAccessTokens();
        else if (between == u"renvoi"_s)
            backend.closeUnansweredNext(till_products::kBulk);
        till_case::syncRuns(3);
        const bool cancelled = between.startsWith(u"annulée"_s);
        if (between == u"annulée après"_s) {
            QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{50});
            QCOMPARE(
                historique::annulerVente(pos_models::kCaisseDefautId, venteId(), MotifAnnulation::doublon),
                historique::Annulation::Faite);
            till_case::syncRuns(3);
        }

        QCOMPARE(backend.count(till_products::kBulk, "POST"), importsBefore);
        QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{atRest});
        QCOMPARE(PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId).contains(u"Bière"_s),
                 !cancelled);
        // Awa's import goes under Awa alone; another account's import is its own.
        QSet<QByteArray> awa, others;
        for (const FakeRequest& r : backend.requestsTo(till_products::kBulk, "POST"))
            (backend.subjectOf(r.bearer()) == u"awa"_s ? awa : others).insert(r.header("Idempotency-Key"));
        QVERIFY(!awa.intersects(others));
        for (const QJsonValue& p : backend.collection(till_products::kProduits))
            QVERIFY(p[u"compte"_s].toString() == u"awa"_s || p[u"nom"_s].toString() != u"Bière"_s ||
                    p[u"stock"_s].toInt() == 50);
    }
};

QTEST_MAIN(TstDroppedImportWaitsBetween)
#include "tst_dropped_import_waits_between.moc"
