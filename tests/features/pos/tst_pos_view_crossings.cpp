// Schedules that cross the till's writes with "Voir comme": what the device
// keeps is the signed-in account's, and what a user confirms goes under the
// session it was confirmed in, or not at all.
#include "core/api/token_storage.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/ventes_add/option_to_pos.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_products.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

using till_products::kBulk;
using till_products::kProduits;
const QString kOurs = u"Attiéké poisson"_s;
const QString kTheirs = u"Poulet DG"_s;
const QString kLogin = u"awa@tavik.ci"_s;
const QString kLedger = u"/event/finance/transactions"_s;

OptionAdditionnelle decoration() {
    OptionAdditionnelle o;
    o.id = u"1734400000000000"_s;
    o.nom = u"Décoration florale"_s;
    o.prixClient = 15000;
    return o;
}

} // namespace

class TstPosViewCrossings : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    FakeBackend::Tokens carol;
    QJsonArray carolProduits; // the viewed user's till, apart from the administrator's
    QString refusImport;      // set: the backend refuses the import with these words

    QStringList deviceCopy() const { return till_products::deviceCopy(*f.env.preferences); }
    int onBackend(const QString& nom) const { return till_products::onBackend(f.backend(), nom); }
    bool isCarol(const FakeRequest& r) const { return f.backend().subjectOf(r.bearer()) == u"carol"_s; }
    // Creations of a till product (not the bulk import) sent under the viewed user's token.
    int creationsAsCarol() const {
        int n = 0;
        for (const IssuedRequest& r : f.issued().to(kProduits, "POST"))
            n += !r.path.endsWith(u"/bulk-import"_s) && r.bearer() == carol.access ? 1 : 0;
        return n;
    }
    void signIn() {
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"awa"_s);
        await(session::openSession(kLogin, tokens.access, tokens.refresh));
    }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        signIn();
        carol = f.backend().issueTokens(u"carol"_s);
        carolProduits = QJsonArray{QJsonObject{{u"id"_s, u"c1"_s},
                                               {u"nom"_s, kTheirs},
                                               {u"categorie"_s, u"nourriture"_s},
                                               {u"prix"_s, 3000},
                                               {u"caisseId"_s, pos_models::kCaisseDefautId}}};
        f.backend().setCollection(kProduits, {});
        // Each account has its own till on the backend: the viewed user's products are hers.
        f.backend().route("GET", kProduits, [this](const FakeRequest& r) {
            return FakeResponse::json(isCarol(r) ? carolProduits : f.backend().collection(kProduits));
        });
        f.backend().route("POST", kProduits, [this](const FakeRequest& r) {
            QJsonObject item = r.jsonObject();
            if (isCarol(r)) {
                carolProduits.append(item);
                return FakeResponse::json(item, 201);
            }
            return FakeResponse::json(f.backend().add(kProduits, item), 201);
        });
        till_products::routeBulkImport(
            f.backend(),
            {.refusal = [this] { return refusImport.isEmpty() ? std::nullopt : std::optional(refusImport); },
             .file =
                 [this](const FakeRequest& r, const QJsonObject& item) {
                     if (isCarol(r))
                         carolProduits.append(item);
                     else
                         f.backend().add(kProduits, item);
                 }});
        // The administrator's till, not yet on the backend: its products are the device's.
        pos_models::saveProduitsCaisse({{u"x"_s, kOurs, CategorieProduit::autre, 2500, 40, std::nullopt}});
    }
    void cleanup() {
        refusImport.clear();
        f.stop();
    }

    // "Voir comme" shows Carol; the administrator puts an add-on option into the
    // till from the options catalogue. The device copy of till "default" is the
    // administrator's: the view reads, it records nothing there. Found: the
    // copy is replaced by Carol's products and the option; once the view stops,
    // the administrator's till (never imported yet) sends Carol's products in
    // its first import, under the administrator's session, and its own product
    // never reaches the backend.
    void optionAddedWhileViewingKeepsTheDeviceCopy() {
        await(ImpersonationNotifier::instance().start(carol.access, u"Carol"_s));
        QVERIFY(session::viewingAs());
        try {
            await(option_to_pos::ajouter(decoration()));
        } catch (const std::exception&) {
            // Refused while viewing would be sound too: the store is the administrator's.
        }
        QCOMPARE(deviceCopy(), QStringList{kOurs});

        await(ImpersonationNotifier::instance().stop());
        QVERIFY(!session::viewingAs());
        await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        for (const IssuedRequest& r : f.issued().to(kBulk, "POST"))
            for (const QJsonValue& p : r.jsonObject().value(u"produits"_s).toArray())
                QVERIFY2(p[u"nom"_s].toString() != kTheirs,
                         "the viewed user's products went into the administrator's till");
        QCOMPARE(onBackend(kOurs), 1);
        QCOMPARE(onBackend(kTheirs), 0);
    }

    // The option is confirmed under the administrator's session; "Voir comme"
    // starts while the till's catalogue is being read. What was confirmed
    // under one session goes under it or not at all. Found: the read given up
    // at the boundary falls back to the device copy, and the creation is sent
    // under Carol's token (her till gets the administrator's option), then the
    // administrator's device copy is written while viewing.
    void optionConfirmedBeforeViewIsNotSentUnderTheView() {
        f.env.preferences->setBool(u"pos_migrated_default"_s, true);
        f.backend().holdNext(kProduits, "GET");
        std::optional<QCoro::Task<>> ajout = option_to_pos::ajouter(decoration());
        QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        await(ImpersonationNotifier::instance().start(carol.access, u"Carol"_s));
        f.backend().releaseHeld();
        try {
            await(std::move(*ajout));
        } catch (const std::exception&) {
        }
        QCOMPARE(creationsAsCarol(), 0);
        for (const QJsonValue& p : std::as_const(carolProduits))
            QVERIFY2(p[u"nom"_s].toString() != decoration().nom,
                     "the administrator's option was created in the viewed user's till");
        QCOMPARE(deviceCopy(), QStringList{kOurs});
    }
    // A sale recorded under the administrator's session, then "Voir comme"
    // starts before its sync, while its ledger post is held, or while its
    // stock write is held. While viewing, nothing of it is sent; once the view
    // stops, it goes under the administrator's token, once: one ledger entry,
    // the stock taken off once.
    void saleBeforeViewGoesOnceUnderItsAccount_data() {
        QTest::addColumn<QString>("held");
        QTest::newRow("view before the sync") << QString();
        QTest::newRow("view while the ledger post is held") << kLedger;
        QTest::newRow("view while the stock write is held") << u"PATCH"_s;
    }
    void saleBeforeViewGoesOnceUnderItsAccount() {
        QFETCH(QString, held);
        f.env.preferences->setBool(u"pos_migrated_default"_s, true);
        f.backend().setCollection(kLedger, {});
        const Produit bissap = till_products::addDrink(f.backend(), u"Bissap"_s);
        const QString id = bissap.id;
        const auto sync = [] { return providers().read(ventesNonSyncProvider.notifier())->synchroniser(); };
        providers().read(posSyncServiceProvider)->migrerHistoriqueSiNecessaire();
        pos_models::ajouterVente(pos_models::kCaisseDefautId,
                                 pos_fixtures::venteDe({{bissap, 2}}, pos_models::kCaisseDefautId));
        if (held.isEmpty()) {
            await(ImpersonationNotifier::instance().start(carol.access, u"Carol"_s));
        } else {
            if (held == kLedger)
                f.backend().holdNext(kLedger, "POST");
            else
                f.backend().holdNext(kProduits + u'/' + id, "PATCH");
            std::optional<QCoro::Task<int>> run = sync();
            QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
            await(ImpersonationNotifier::instance().start(carol.access, u"Carol"_s));
            f.backend().releaseHeld();
            try {
                await(std::move(*run));
            } catch (const std::exception&) {
            }
        }
        const int issuedBefore = f.issued().all().size();
        QCOMPARE(await(sync()), 0);
        QCOMPARE(f.issued().all().size(), issuedBefore); // nothing of it while viewing
        await(ImpersonationNotifier::instance().stop());
        await(sync());
        await(sync());
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QCOMPARE(f.backend().item(kProduits, id).value(u"stock"_s).toInt(), 28);
        for (const IssuedRequest& r : f.issued().all())
            if (r.path.contains(kLedger) || r.method == "PATCH")
                QVERIFY2(r.bearer() != carol.access,
                         qPrintable(QString::fromLatin1(r.method) + u' ' + r.path));
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
    }
    // The backend refuses the till's first import for good, and its answer
    // comes after the session that sent it has ended (a sign-out, then
    // perhaps another account signed in). The refusal is the administrator's:
    // nothing of it lands in the store of no account or of another, and once
    // she is back the import is sent again under its key, refused again, and
    // kept with her products and the backend's words.
    void refusalAnsweredAfterItsSessionEnded_data() {
        QTest::addColumn<bool>("another");
        QTest::newRow("sign-out") << false;
        QTest::newRow("sign-out, another account signs in") << true;
    }
    void refusalAnsweredAfterItsSessionEnded() {
        QFETCH(bool, another);
        refusImport = u"Produit « Attiéké poisson » : catégorie inconnue"_s;
        f.backend().holdNext(kBulk, "POST");
        std::optional<QCoro::Task<QList<Produit>>> lecture =
            pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId);
        QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        await(TokenStorage::clear(session::ClearMode::SetAside));
        if (another) {
            const FakeBackend::Tokens bob = f.backend().issueTokens(u"bob"_s);
            await(session::openSession(u"bob@tavik.ci"_s, bob.access, bob.refresh));
        }
        f.backend().releaseHeld();
        try {
            await(std::move(*lecture));
        } catch (const std::exception&) {
        }
        QVERIFY(!f.env.preferences->contains(u"pos_import_refuse_default"_s));
        if (another)
            QVERIFY(!f.env.preferences->contains(u"pos_produits_default"_s));
        if (another)
            await(TokenStorage::clear(session::ClearMode::SetAside));
        signIn();
        QCOMPARE(deviceCopy(), QStringList{kOurs});
        await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        const QList<IssuedRequest> imports = f.issued().to(kBulk, "POST");
        QCOMPARE(imports.size(), 2);
        QCOMPARE(imports.at(1).header("Idempotency-Key"), imports.at(0).header("Idempotency-Key"));
        const std::optional<pos_models::ImportRefuse> kept =
            pos_models::importRefuse(pos_models::kCaisseDefautId);
        QVERIFY(kept);
        QCOMPARE(kept->raison, refusImport);
        QCOMPARE(kept->produits.size(), 1);
        QCOMPARE(kept->produits.first().nom, kOurs);
    }
    // A sale of two products, the stock write of one answered 500 at every try
    // (the backend fails on it for good). The other's change is written once;
    // the failing one waits under its key, counted apart; a later sale of the
    // other product is not held back behind it.
    void oneProductFailingForeverHoldsBackOnlyItself() {
        f.env.preferences->setBool(u"pos_migrated_default"_s, true);
        f.backend().setCollection(kLedger, {});
        const Produit pa = till_products::addDrink(f.backend(), u"Bissap"_s);
        const Produit pb = till_products::addDrink(f.backend(), u"Gnamakoudji"_s);
        const QString a = pa.id;
        const QString b = pb.id;
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(500, u"Erreur interne"_s),
                            .pathContains = kProduits + u'/' + a,
                            .method = "PATCH",
                            .count = -1});
        const auto sync = [] { return providers().read(ventesNonSyncProvider.notifier())->synchroniser(); };
        const std::shared_ptr<PosSyncService> service = providers().read(posSyncServiceProvider);
        service->migrerHistoriqueSiNecessaire();
        pos_models::ajouterVente(pos_models::kCaisseDefautId,
                                 pos_fixtures::venteDe({{pa, 2}, {pb, 3}}, pos_models::kCaisseDefautId));
        await(sync());
        await(sync());
        QCOMPARE(f.backend().item(kProduits, b).value(u"stock"_s).toInt(), 27);
        QCOMPARE(f.backend().item(kProduits, a).value(u"stock"_s).toInt(), 30);
        QCOMPARE(service->enAttenteParSorte().stocks, 1);
        pos_models::ajouterVente(pos_models::kCaisseDefautId,
                                 pos_fixtures::venteDe({{pb, 1}}, pos_models::kCaisseDefautId));
        await(sync());
        QCOMPARE(f.backend().item(kProduits, b).value(u"stock"_s).toInt(), 26);
        QCOMPARE(f.backend().collection(kLedger).size(), 2);
        QCOMPARE(service->enAttenteParSorte().stocks, 1);
        // Every try of the failing change went under one key.
        QSet<QByteArray> keys;
        for (const IssuedRequest& r : f.issued().to(kProduits + u'/' + a, "PATCH"))
            keys.insert(r.header("Idempotency-Key"));
        QCOMPARE(keys.size(), 1);
    }
    // The till's first import answered 401, and the renewal refused: the
    // session is over. Nothing of the import is written to the store of no
    // account (the device's lists held for it); once the administrator signs in again her products are sent
    // and taken once.
    void importRefusedRenewalEndsTheSession() {
        f.backend().expireAccessTokens();
        f.backend().revokeRefreshTokens();
        try {
            await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        } catch (const std::exception&) {
        }
        QVERIFY(testenv::waitFor([] {
            return session::generationSettled() && session::lastBoundary() == session::Boundary::Ended;
        }));
        QVERIFY(!f.env.preferences->contains(u"pos_import_refuse_default"_s));
        QVERIFY(!f.env.preferences->contains(u"pos_migrated_default"_s));
        signIn();
        await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        QCOMPARE(onBackend(kOurs), 1);
        QCOMPARE(deviceCopy(), QStringList{kOurs});
    }
};

QTEST_MAIN(TstPosViewCrossings)
#include "tst_pos_view_crossings.moc"
