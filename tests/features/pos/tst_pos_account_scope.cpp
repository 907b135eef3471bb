// What the till writes belongs to the account that started it: the first read
// of a till not yet on the backend sends the device's products once, under the
// session it began in, whatever fails and whatever changes before the next try;
// signed out or viewing another user, nothing of the device is sent or written.
#include "core/api/api_config.h"
#include "core/api/token_storage.h"
#include "core/cancellation.h"
#include "core/format/bidi_text.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/selling/pos_screen.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"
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
const QString kLogin = u"awa@tavik.ci"_s;

} // namespace

class TstPosAccountScope : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::function<void()> onImport; // run as the backend carries an import out

    int onBackend(const QString& nom) const { return till_products::onBackend(f.backend(), nom); }
    QStringList deviceCopy() const { return till_products::deviceCopy(*f.env.preferences); }
    static QStringList noms(const QList<Produit>& produits) {
        QStringList out;
        for (const Produit& p : produits)
            out << p.nom;
        return out;
    }
    QStringList read() { return noms(await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId))); }
    // What changes between two reads, as the tables name it.
    void change(const QString& between) {
        if (between == u"another device"_s)
            f.backend().add(kProduits, QJsonObject{{u"nom"_s, u"Jus"_s},
                                                   {u"categorie"_s, u"boisson"_s},
                                                   {u"prix"_s, 500},
                                                   {u"caisseId"_s, pos_models::kCaisseDefautId}});
        if (between == u"sign-out and back"_s) {
            await(TokenStorage::clear(session::ClearMode::SetAside));
            signIn();
        }
        if (between == u"renewal in flight"_s)
            f.backend().expireAccessTokens();
        if (between == u"view start and stop"_s)
            viewAndBack();
    }
    // "Voir comme" another user, then back: two session boundaries.
    void viewAndBack() {
        const FakeBackend::Tokens carol = f.backend().issueTokens(u"carol"_s);
        await(ImpersonationNotifier::instance().start(carol.access, u"Carol"_s));
        await(ImpersonationNotifier::instance().stop());
    }
    void signIn() {
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"awa"_s);
        await(session::openSession(kLogin, tokens.access, tokens.refresh));
    }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        signIn();
        f.backend().setCollection(kProduits, {});
        // The import files each product under the till and the account that sent it, as the backend
        // does; the fake keeps a key's first answer, so a resend under the same key changes nothing.
        till_products::routeImportByAccount(f.backend(), [this] {
            if (const std::function<void()> run = std::exchange(onImport, nullptr))
                run();
        });
        pos_models::saveProduitsCaisse({{u"x"_s, kOurs, CategorieProduit::autre, 2500, 40, std::nullopt}});
    }
    void cleanup() {
        onImport = nullptr;
        f.stop();
    }

    // Each way the import fails × what changes before the next read: the
    // device keeps its products until the backend has taken them, and the
    // backend takes them once.
    void importOnceWhateverFails_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("between");
        const QStringList failures{u"answered 503"_s,         u"refused connection"_s,
                                   u"answer lost"_s,          u"network layer resend"_s,
                                   u"killed after sending"_s, u"answered 500 after importing"_s};
        const QStringList betweens{u"nothing"_s,           u"another device"_s,      u"sign-out and back"_s,
                                   u"renewal in flight"_s, u"view start and stop"_s, u"cancelled retry"_s};
        for (const QString& failure : failures)
            for (const QString& between : betweens)
                QTest::newRow(qPrintable(failure + u" / "_s + between)) << failure << between;
    }
    void importOnceWhateverFails() {
        QFETCH(QString, failure);
        QFETCH(QString, between);
        const QUrl backend = ApiConfig::baseUrl();
        if (failure == u"answered 503"_s)
            f.backend().failNext(503, kBulk);
        else if (failure == u"answered 500 after importing"_s)
            f.backend().landThenFailNext(500, kBulk);
        else if (failure == u"refused connection"_s)
            ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1"_s));
        else if (failure == u"network layer resend"_s)
            f.backend().closeUnansweredNext(kBulk);
        else
            f.backend().loseAnswerNext(kBulk);
        const QStringList first = read();
        ApiConfig::setBaseUrl(backend);
        if (failure == u"killed after sending"_s)
            f.restartProviders(); // the key was on disk before the import left
        // Never lost meanwhile: on the backend, or still the device's.
        QVERIFY(onBackend(kOurs) == 1 || (deviceCopy().contains(kOurs) && first.contains(kOurs)));

        change(between);
        const bool pending = !f.env.preferences->getBool(u"pos_migrated_default"_s).value_or(false);
        if (between == u"cancelled retry"_s && pending) {
            f.backend().delayNext(60'000, kBulk);
            const Cancellation cancel = Cancellation::create();
            std::optional<QCoro::Task<QList<Produit>>> held;
            {
                const CancellationScope scope(cancel);
                held = pos_models::loadProduitsBackend(pos_models::kCaisseDefautId);
            }
            const int before = f.backend().count(kBulk, "POST");
            QVERIFY(testenv::waitFor([&] { return f.backend().count(kBulk, "POST") > before; }));
            cancel.cancel();
            try {
                await(std::move(*held));
            } catch (const std::exception&) {
            }
        }
        const QStringList next = read();
        QCOMPARE(onBackend(kOurs), 1);
        QVERIFY(next.contains(kOurs));
        QVERIFY(deviceCopy().contains(kOurs));
        if (between == u"another device"_s)
            QCOMPARE(onBackend(u"Jus"_s), 1);
        // Read again: nothing more is sent.
        const int imports = f.backend().count(kBulk, "POST");
        read();
        QCOMPARE(f.backend().count(kBulk, "POST"), imports);
    }

    // The backend answers the import with a refusal (a product it will not
    // take): sent again, it would be refused again. Whatever changes before the
    // next read, it is sent once, the device's products are kept with the
    // backend's reason, and the reads go on with the backend's products, so
    // that the till's stock writes do not wait behind it.
    //
    // | first sending          | then                                   | next read                       |
    // |------------------------|----------------------------------------|---------------------------------|
    // | 422, 400 or 403        | nothing, another device, sign-out and  | no import sent, the backend's   |
    // |                        | back, renewal in flight, "Voir comme"  | products, ours kept with the    |
    // |                        | start and stop, a cancelled read       | reason                          |
    void importRefusedForGood_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("between");
        const QStringList betweens{u"nothing"_s,           u"another device"_s,      u"sign-out and back"_s,
                                   u"renewal in flight"_s, u"view start and stop"_s, u"cancelled read"_s};
        for (const int status : {422, 400, 403})
            for (const QString& between : betweens)
                QTest::newRow(qPrintable(QString::number(status) + u" / "_s + between)) << status << between;
    }
    void importRefusedForGood() {
        QFETCH(int, status);
        QFETCH(QString, between);
        const QString raison = u"Produit « Attiéké poisson » : catégorie inconnue"_s;
        till_products::addDrink(f.backend(), u"Bissap"_s);
        f.backend().answerNext(FakeResponse::error(status, raison), kBulk);
        QCOMPARE(read(), QStringList{u"Bissap"_s});
        QCOMPARE(f.issuedCount(kBulk, "POST"), 1);
        QCOMPARE(onBackend(kOurs), 0);
        // Nothing lost: what the import carried is kept with the backend's words.
        const auto kept = [] { return pos_models::importRefuse(pos_models::kCaisseDefautId); };
        QVERIFY(kept());
        QCOMPARE(kept()->raison, raison);
        QCOMPARE(noms(kept()->produits), QStringList{kOurs});
        QVERIFY(!kept()->signale);
        QCOMPARE(deviceCopy(), QStringList{u"Bissap"_s});

        change(between);
        if (between == u"cancelled read"_s) {
            f.backend().delayNext(60'000, kProduits);
            const Cancellation cancel = Cancellation::create();
            std::optional<QCoro::Task<QList<Produit>>> held;
            {
                const CancellationScope scope(cancel);
                held = pos_models::loadProduitsBackend(pos_models::kCaisseDefautId);
            }
            QVERIFY(testenv::waitFor([&] { return f.issuedCount(kProduits, "GET") > 1; }));
            cancel.cancel();
            try {
                await(std::move(*held));
            } catch (const std::exception&) {
            }
        }
        const QStringList next = read();
        QVERIFY(next.contains(u"Bissap"_s));
        QCOMPARE(next.contains(u"Jus"_s), between == u"another device"_s);
        QCOMPARE(f.issuedCount(kBulk, "POST"), 1);
        QCOMPARE(onBackend(kOurs), 0);
        QVERIFY(kept());
        QCOMPARE(noms(kept()->produits), QStringList{kOurs});
    }

    // What a first import refused for good carried stays its account's: a sign-out sets it
    // aside with the account, and another account signing in on the same device, whose own
    // import is taken or refused, neither loses it nor takes it over. Back, the account finds it
    // kept with the backend's reason, and nothing is sent again.
    //
    // | then                                      | the other account's import   |
    // |-------------------------------------------|------------------------------|
    // | sign-out and back                         | none                         |
    // | sign-out, another account                 | taken, or refused for good   |
    // | session ended on its own, another account | refused for good             |
    void refusedImportStaysWithItsAccount_data() {
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("theirs"); // how the other account's import is answered; 0: none made
        QTest::newRow("sign-out and back") << u"sign-out"_s << 0;
        QTest::newRow("another account, taken") << u"sign-out"_s << 200;
        QTest::newRow("another account, refused") << u"sign-out"_s << 422;
        QTest::newRow("session ended, another account, refused") << u"ended"_s << 422;
    }
    void refusedImportStaysWithItsAccount() {
        QFETCH(QString, then);
        QFETCH(int, theirs);
        // Each account reads its own products alone, as the backend keeps them.
        till_products::routeReadByAccount(f.backend());
        const QString raison = u"Produit « Attiéké poisson » : catégorie inconnue"_s;
        f.backend().answerNext(FakeResponse::error(422, raison), kBulk);
        QCOMPARE(read(), QStringList{});
        const auto kept = [] { return pos_models::importRefuse(pos_models::kCaisseDefautId); };
        QVERIFY(kept());

        await(TokenStorage::clear(then == u"ended"_s ? session::ClearMode::HoldDeviceLists
                                                     : session::ClearMode::SetAside));
        if (theirs != 0) {
            const FakeBackend::Tokens carol = f.backend().issueTokens(u"carol"_s);
            await(session::openSession(u"carol@tavik.ci"_s, carol.access, carol.refresh));
            QVERIFY(!kept()); // not hers
            pos_models::saveProduitsCaisse({{u"g"_s, u"Garba"_s, CategorieProduit::nourriture, 1000, 5, {}}});
            if (theirs != 200)
                f.backend().answerNext(FakeResponse::error(theirs, u"Prix refusé"_s), kBulk);
            const QStringList hers = read();
            QCOMPARE(hers, theirs == 200 ? QStringList{u"Garba"_s} : QStringList{});
            const QList<FakeRequest> imports = f.backend().requestsTo(kBulk, "POST");
            QCOMPARE(imports.size(), 2);
            QCOMPARE(imports.last().jsonObject().value(u"produits"_s).toArray().size(), 1);
            QCOMPARE(imports.last().jsonObject()[u"produits"_s][0][u"nom"_s].toString(), u"Garba"_s);
            QCOMPARE(bool(kept()), theirs != 200);
            if (kept())
                QCOMPARE(noms(kept()->produits), QStringList{u"Garba"_s});
            await(TokenStorage::clear(session::ClearMode::SetAside));
        }
        signIn();
        QVERIFY(kept());
        QCOMPARE(kept()->raison, raison);
        QCOMPARE(noms(kept()->produits), QStringList{kOurs});
        const int imports = f.issuedCount(kBulk, "POST");
        QCOMPARE(read(), QStringList{});
        QCOMPARE(f.issuedCount(kBulk, "POST"), imports);
        QCOMPARE(onBackend(kOurs), 0);
        QCOMPARE(noms(kept()->produits), QStringList{kOurs});
    }

    // A refused import holds back none of the till's stock writes: the sale's
    // change is written onto the backend's product. The till says the
    // backend's reason once: the screen that said it keeps it, the next does not.
    void refusedImportHoldsNoStockBack() {
        const QString raison = u"Produit « Attiéké poisson » : catégorie inconnue"_s;
        const Produit bissap = till_products::addDrink(f.backend(), u"Bissap"_s);
        const QString id = bissap.id;
        f.backend().answerNext(FakeResponse::error(422, raison), kBulk);
        // As the till does: the one-time marking of older sales never takes this one for one.
        providers().read(posSyncServiceProvider)->migrerHistoriqueSiNecessaire();
        pos_models::ajouterVente(pos_models::kCaisseDefautId,
                                 pos_fixtures::venteDe({{bissap, 2}}, pos_models::kCaisseDefautId));
        QCOMPARE(await(providers().read(ventesNonSyncProvider.notifier())->synchroniser()), 1);
        QCOMPARE(f.backend().item(kProduits, id).value(u"stock"_s).toInt(), 28);
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 0);
        QCOMPARE(f.issuedCount(kBulk, "POST"), 1);

        const Caisse caisse{pos_models::kCaisseDefautId, u"Caisse principale"_s, {}};
        const QString said =
            u"Import des produits de l'appareil refusé par le serveur : "_s + isolated(raison);
        auto* till = f.open(new PosScreen(caisse));
        QTRY_COMPARE(till->importRefuseShown(), said);
        QCOMPARE(noms(till->produits()), QStringList{u"Bissap"_s});
        testenv::grabBothThemes(till, u"caisse-import-refuse"_s);
        auto* next = f.open(new PosScreen(caisse));
        QTRY_COMPARE(noms(next->produits()), QStringList{u"Bissap"_s});
        QCOMPARE(next->importRefuseShown(), QString());
        QCOMPARE(till->importRefuseShown(), said);
        QCOMPARE(f.issuedCount(kBulk, "POST"), 1);
    }

    // The import belongs to the account whose device it is: not sent while
    // another user is viewed or nobody is signed in, and given up when the
    // session ends as it lands, sent once when the account comes back.
    void importStaysWithItsAccount_data() {
        QTest::addColumn<QString>("boundary");
        QTest::newRow("viewing another user") << u"view"_s;
        QTest::newRow("signed out") << u"signed out"_s;
        QTest::newRow("session ends as it lands") << u"ends as it lands"_s;
    }
    void importStaysWithItsAccount() {
        QFETCH(QString, boundary);
        const FakeBackend::Tokens carol = f.backend().issueTokens(u"carol"_s);
        if (boundary == u"view"_s)
            await(ImpersonationNotifier::instance().start(carol.access, u"Carol"_s));
        if (boundary == u"signed out"_s)
            await(TokenStorage::clear(session::ClearMode::SetAside));
        if (boundary == u"ends as it lands"_s)
            onImport = [] { TokenStorage::clear(session::ClearMode::SetAside); };
        QStringList keysBefore = f.env.preferences->keys();
        keysBefore.sort();

        read();
        for (const IssuedRequest& r : f.issued().to(kBulk, "POST"))
            QVERIFY2(r.bearer() != carol.access, "the device's products went to the viewed user");
        if (boundary != u"ends as it lands"_s) {
            QCOMPARE(f.issuedCount(kBulk, "POST"), 0);
            QStringList keys = f.env.preferences->keys();
            keys.sort();
            QCOMPARE(keys, keysBefore);
            if (boundary == u"signed out"_s)
                signIn(); // the device's copy is set aside with the account
            QCOMPARE(deviceCopy(), QStringList{kOurs});
            return;
        }
        QVERIFY(testenv::waitFor([] { return session::generationSettled(); }));
        QVERIFY(session::noAccount());
        signIn();
        QVERIFY(read().contains(kOurs));
        QCOMPARE(onBackend(kOurs), 1);
    }

    // Signed out, a run of the till's sync (a timer, the history's refresh)
    // sends nothing and writes nothing: the store is no account's.
    void syncUnderNoAccountWritesNothing() {
        await(TokenStorage::clear(session::ClearMode::SetAside));
        QVERIFY(session::noAccount());
        const QStringList before = f.env.preferences->keys();
        QCOMPARE(await(providers().read(ventesNonSyncProvider.notifier())->synchroniser()), 0);
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
        QCOMPARE(f.env.preferences->keys(), before);
    }
};

QTEST_MAIN(TstPosAccountScope)
#include "tst_pos_account_scope.moc"
