/*
 * Checks how a till's product list is chosen between the backend and the copy kept in preferences.
 * Before each test, init() installs in-memory preferences and a fake backend with a bulk-import
 * route. The load tests call loadProduitsCaisse(), then look at the names returned, the number of
 * import POSTs or the pos_migrated_ flag that marks a till's import as done. Tests that need the
 * network gone destroy the backend before loading. The last test takes one product through create,
 * update and delete and reads the requests sent.
 */
#include "core/api/api_exception.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "platform/preference_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/till_products.h"

#include <QJsonDocument>
#include <QTest>

using testenv::await;

namespace {

using till_products::kBulk;
using till_products::kProduits;

QStringList noms(const QList<Produit>& produits) {
    QStringList out;
    for (const auto& p : produits)
        out << p.nom;
    return out;
}

// What a device with nothing stored offers on the default till, in this order; the backend answers
// the same names after the import.
const QStringList kDemo{"Ticket VIP", "Ticket Standard", "Bière", "Eau minérale"};

} // namespace

class TstPosCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    MemoryPreferenceStore* prefs = nullptr;

    // Counts the import requests that arrived, refused ones included: a 500 answer still adds one.
    int bulkImports() const { return backend->count(kBulk, "POST"); }

private slots:
    void init() {
        // Fetched again for each test because the platform is installed anew; offlineFreshDevice()
        // relies on finding no pos_ keys from an earlier test.
        prefs = testenv::installMemoryPlatform().preferences;
        backend = pos_fixtures::backendWith(kProduits);
        till_products::routeBulkImport(*backend);
    }
    void cleanup() { backend.reset(); }

    // With no backend, the default till falls back to the demo products and another till to an
    // empty list. Neither load may write the flag or the product copy, so the import is still due
    // once a backend answers.
    void offlineFreshDevice() {
        backend.reset(); // nothing listens any more
        QCOMPARE(noms(await(pos_models::loadProduitsCaisse(QStringLiteral("default")))), kDemo);
        QVERIFY(await(pos_models::loadProduitsCaisse(QStringLiteral("bar"))).isEmpty());
        QVERIFY(!prefs->contains(QStringLiteral("pos_migrated_default")));
        QVERIFY(!prefs->contains(QStringLiteral("pos_produits_default")));
    }

    void firstLoadSendsTheDeviceProductsOnce() {
        const auto produits = await(pos_models::loadProduitsCaisse(QStringLiteral("default")));
        QCOMPARE(bulkImports(), 1);
        const auto sent = backend->requestsTo(kBulk).first().jsonObject();
        QCOMPARE(sent.value(QStringLiteral("caisseId")), QStringLiteral("default"));
        QCOMPARE(sent.value(QStringLiteral("produits")).toArray().first().toObject(),
                 QJsonDocument::fromJson(
                     R"({"id":"p1","nom":"Ticket VIP","categorie":"ticket","prix":5000,"stock":100})")
                     .object());
        QCOMPARE(backend->requestsTo(kProduits, "GET").first().query.value(QStringLiteral("caisseId")),
                 QStringLiteral("default"));
        QCOMPARE(noms(produits), kDemo); // as the backend now answers them
        QVERIFY(produits[0].id != QStringLiteral("p1"));

        // Later loads read the backend alone, even when the device copy changes.
        pos_models::saveProduitsCaisse(
            {{"x", "Local", CategorieProduit::autre, 1, std::nullopt, std::nullopt}});
        // The device copy now holds just Local, so these names can only come from the backend.
        QCOMPARE(noms(await(pos_models::loadProduitsCaisse(QStringLiteral("default")))), kDemo);
        QCOMPARE(bulkImports(), 1);
    }

    // Once the import succeeded it is never sent again, even when the read after it failed.
    void importIsNotRepeatedAfterAFailedRead() {
        // The fault is limited to GET, so the import's POST succeeds and just the read after it
        // gets the 503.
        backend->inject({FakeBackend::Fault::Kind::Respond, FakeResponse::error(503, "Indisponible"), 0,
                         kProduits, "GET", 1});
        QCOMPARE(noms(await(pos_models::loadProduitsCaisse(QStringLiteral("default")))),
                 kDemo); // device copy
        QCOMPARE(noms(await(pos_models::loadProduitsCaisse(QStringLiteral("default")))), kDemo); // backend
        QCOMPARE(bulkImports(), 1);
        QCOMPARE(backend->collection(kProduits).size(), 4); // no duplicates
    }

    // The first load loses both requests: the import gets a 500 and the read is dropped, so the
    // device copy is returned and the flag stays unset. The second load sends the import again,
    // count 2, and its read succeeds; the third leaves the count at 2.
    void failedImportIsSentAgainUntilARead() {
        backend->failNext(500, kBulk);
        backend->inject({FakeBackend::Fault::Kind::Drop, {}, 0, kProduits, "GET", 1});
        QCOMPARE(noms(await(pos_models::loadProduitsCaisse(QStringLiteral("default")))), kDemo);
        QCOMPARE(bulkImports(), 1);
        QVERIFY(!prefs->contains(QStringLiteral("pos_migrated_default")));
        await(pos_models::loadProduitsCaisse(QStringLiteral("default")));
        QCOMPARE(bulkImports(), 2);
        await(pos_models::loadProduitsCaisse(QStringLiteral("default")));
        QCOMPARE(bulkImports(), 2);
    }

    void readsTheBackendAnswer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("attendu");
        // B before A rules out sorting by name, id or price, and the bare 3 is dropped without
        // rejecting its neighbours.
        QTest::newRow("objects kept in order, others skipped")
            << QStringLiteral(R"([{"id":"b","nom":"B","prix":2},3,{"id":"a","nom":"A","prix":1,"stock":4}])")
            << QStringList{"B", "A"};
        QTest::newRow("not a list: device copy") << QStringLiteral(R"({"items":[]})") << QStringList{"Local"};
        QTest::newRow("unreadable product: device copy")
            << QStringLiteral(R"([{"id":"b","nom":"B","prix":"2"}])") << QStringList{"Local"};
    }
    void readsTheBackendAnswer() {
        QFETCH(QString, answer);
        QFETCH(QStringList, attendu);
        prefs->setString(QStringLiteral("pos_produits_bar"),
                         QStringLiteral(R"([{"id":"l","nom":"Local","prix":1}])"));
        // With the flag set the load goes straight to the read, so the raw answer below is used by
        // that GET.
        prefs->setBool(QStringLiteral("pos_migrated_bar"), true);
        backend->answerNext(FakeResponse::raw(200, answer.toUtf8(), "application/json"), kProduits);
        QCOMPARE(noms(await(pos_models::loadProduitsCaisse(QStringLiteral("bar")))), attendu);
    }

    // For the default till, pos_produits_default wins when it exists, else the older unsuffixed
    // pos_produits serves. An empty stored list counts as existing, while broken JSON throws
    // FormatError instead of falling back.
    void legacyProductsServeTheDefaultTill() {
        prefs->setString(QStringLiteral("pos_produits"),
                         QStringLiteral(R"([{"id":"v","nom":"Vieux","prix":1}])"));
        backend.reset();
        QCOMPARE(noms(await(pos_models::loadProduitsCaisse(QStringLiteral("default")))),
                 QStringList{"Vieux"});
        prefs->setString(QStringLiteral("pos_produits_default"), QStringLiteral("[]"));
        QVERIFY(await(pos_models::loadProduitsCaisse(QStringLiteral("default"))).isEmpty());
        prefs->setString(QStringLiteral("pos_produits_default"), QStringLiteral("[{"));
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 await(pos_models::loadProduitsCaisse(QStringLiteral("default"))));
    }

    void createUpdateDelete() {
        // The id given here must not reach the backend: the expected body has none, and the
        // created product returns with another.
        const Produit neuf{"ignored", "Jus", CategorieProduit::boisson, 800, 12, std::nullopt};
        const auto cree = await(pos_models::createProduitBackend(QStringLiteral("bar"), neuf));
        QCOMPARE(backend->lastRequest().jsonObject(),
                 QJsonDocument::fromJson(
                     R"({"caisseId":"bar","nom":"Jus","categorie":"boisson","prix":800,"stock":12})")
                     .object());
        QVERIFY(!cree.id.isEmpty() && cree.id != QStringLiteral("ignored"));
        QCOMPARE(cree.nom, QStringLiteral("Jus"));

        const auto modifie = await(pos_models::updateProduitBackend(cree.id, {{"stock", 9}}));
        QCOMPARE(backend->lastRequest().method, QByteArray("PATCH"));
        QCOMPARE(backend->lastRequest().jsonObject(), (QJsonObject{{"stock", 9}}));
        QCOMPARE(modifie.stock, std::optional<int>(9));

        await(pos_models::deleteProduitBackend(cree.id));
        QCOMPARE(backend->lastRequest().method, QByteArray("DELETE"));
        QVERIFY(backend->collection(kProduits).isEmpty());

        // An id is one path segment; a refusal reaches the caller.
        backend->failNext(404, kProduits);
        // The id is percent-encoded, / as %2F and ? as %3F; left raw, they would split the path
        // and start a query.
        QVERIFY_THROWS_EXCEPTION(ApiException,
                                 await(pos_models::deleteProduitBackend(QStringLiteral("a/b?c"))));
        QCOMPARE(backend->lastRequest().rawPath, QStringLiteral("/api/v1/event/pos/produits/a%2Fb%3Fc"));
        backend->failNext(400, kProduits);
        QVERIFY_THROWS_EXCEPTION(ApiException,
                                 await(pos_models::createProduitBackend(QStringLiteral("bar"), neuf)));
    }
};

QTEST_GUILESS_MAIN(TstPosCatalogue)
#include "tst_pos_catalogue.moc"
