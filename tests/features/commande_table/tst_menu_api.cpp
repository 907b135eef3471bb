/*
 * Calls the menu API against a fake backend and checks what goes out and what comes back. Table
 * rows hold an operation as a Call together with the answer to give, and requests() compares the
 * recorded request with the row's method, path, query and body. The fake routes read m_answer when
 * a request arrives, so a test sets it before making its call. Further tests cover answers of the
 * wrong shape, mixed lists, a refusal with its status code, and ids that need escaping or must be
 * refused before anything is sent.
 */
#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/commande_table/menu_api.h"
#include "features/commande_table/menu_providers.h"
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QTest>
#include <functional>

using testenv::await;

namespace {

using Call = std::function<QCoro::Task<>(MenuApi)>;

// Runs one operation and forgets its result.
template <class F> Call call(F f) {
    // The coroutine reads f from the closure, not from its own frame, so the Call must stay alive
    // until the task ends. The tests keep it in a local variable while await() runs. The MenuApi
    // is a by-value parameter and is therefore held by the coroutine itself.
    return [f](MenuApi api) -> QCoro::Task<> { co_await f(api); };
}

// Undefined is different from JSON null: it marks the lack of a body, while null would be a value
// to send or receive. In the answer column it makes the backend reply with an empty response.
const QJsonValue kNoBody(QJsonValue::Undefined); // the request carries no body at all
const QJsonValue kObject = QJsonObject{{"id", "x"}};
const QJsonValue kList = QJsonArray{QJsonObject{{"id", "x"}}};

} // namespace

// QTest stores table cells as QVariant, so Call has to be a known metatype before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(Call)

// Every request of the digital menu against the fake backend: method, path,
// query and body, the answer's shape, the providers over them.
class TstMenuApi : public QObject {
    Q_OBJECT
    testenv::AppFixture f;
    // Shared by the test and the route handlers. The handlers read it at the time of the request,
    // so changing it after init() still affects the next answer.
    QJsonValue m_answer;

    MenuApi api() { return MenuApi(apiClient()); }

    // Every menu path answers m_answer.
    void answerAll() {
        // One handler serves the five methods, so a request sent with the wrong method still gets
        // an answer and the mistake shows up in the comparison of methods. The handler captures
        // this, which is fine because the fixture is a member of the same object.
        for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
            f.backend().route(method, "/event/menu/*", [this](const FakeRequest&) {
                return m_answer.isUndefined() ? FakeResponse::empty() : FakeResponse::json(m_answer);
            });
    }

private slots:
    void init() {
        f.start({.manualRetries = true});
        // An object is the default answer, put back before each test and each table row. Tests of
        // operations that return a list, or that need an empty reply, replace it first.
        m_answer = kObject;
        answerAll();
    }
    void cleanup() { f.stop(); }

    // Each row gives the operation, the answer it needs in order to succeed, and the four parts of
    // the expected request. The query is written as key=value pairs joined by "&" in key order,
    // and is empty when no parameter is expected.
    void requests_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QJsonValue>("body");

        QTest::newRow("produits") << call([](MenuApi a) { return a.produits("e1"); }) << kList
                                  << QByteArray("GET") << "/event/menu/produits"
                                  << "espaceId=e1" << kNoBody;
        // Sets just four fields, so the expected body shows what the others become. Images,
        // availability, order, article type and deposit are sent with their defaults and stock is
        // sent as null, while description and options are left out of the body.
        MenuApi::ProduitCreation bare{.espaceId = "e1", .nom = "Attiéké", .prix = 2500, .categorie = "PLAT"};
        QTest::newRow("createProduit bare") << call([bare](MenuApi a) { return a.createProduit(bare); })
                                            << kObject << QByteArray("POST") << "/event/menu/produits"
                                            << ""
                                            << QJsonValue(QJsonObject{{"espaceId", "e1"},
                                                                      {"nom", "Attiéké"},
                                                                      {"prix", 2500.0},
                                                                      {"categorie", "PLAT"},
                                                                      {"images", QJsonArray{}},
                                                                      {"disponible", true},
                                                                      {"ordre", 0},
                                                                      {"typeArticle", "VENTE"},
                                                                      {"caution", 0},
                                                                      {"stock", QJsonValue::Null}});
        // The counterpart of the bare row: description and options now appear because they have
        // values, and stock is a number instead of null. The order field is still unset here and
        // goes out as 0.
        MenuApi::ProduitCreation full{.espaceId = "e1",
                                      .nom = "Chaise",
                                      .prix = 500.5,
                                      .description = "Pliante",
                                      .categorie = "LOCATION",
                                      .images = {"https://img/1.jpg"},
                                      .disponible = false,
                                      .options = QJsonArray{QJsonObject{{"nom", "Couleur"}}},
                                      .typeArticle = "LOCATION",
                                      .caution = 2000,
                                      .stock = 40};
        QTest::newRow("createProduit full")
            << call([full](MenuApi a) { return a.createProduit(full); }) << kObject << QByteArray("POST")
            << "/event/menu/produits"
            << ""
            << QJsonValue(QJsonObject{{"espaceId", "e1"},
                                      {"nom", "Chaise"},
                                      {"prix", 500.5},
                                      {"description", "Pliante"},
                                      {"categorie", "LOCATION"},
                                      {"images", QJsonArray{"https://img/1.jpg"}},
                                      {"disponible", false},
                                      {"ordre", 0},
                                      {"options", QJsonArray{QJsonObject{{"nom", "Couleur"}}}},
                                      {"typeArticle", "LOCATION"},
                                      {"caution", 2000},
                                      {"stock", 40}});
        // The update is a free JSON object and must arrive exactly as given. The null stock has to
        // survive as a key with a null value, since dropping the key would send a different
        // update.
        const QJsonObject update{{"nom", "Alloco"}, {"prix", 1500}, {"stock", QJsonValue::Null}};
        QTest::newRow("updateProduit") << call([update](MenuApi a) { return a.updateProduit("p1", update); })
                                       << kObject << QByteArray("PATCH") << "/event/menu/produits/p1"
                                       << "" << QJsonValue(update);
        // The backend replies with nothing at all, and the call must still succeed: this operation
        // does not need a body in the answer.
        QTest::newRow("deleteProduit") << call([](MenuApi a) { return a.deleteProduit("p1"); }) << kNoBody
                                       << QByteArray("DELETE") << "/event/menu/produits/p1"
                                       << "" << kNoBody;
        // A filter that is nullopt must not appear in the query, not even as an empty parameter.
        // This row and the next leave out one filter each, and the third sends both.
        QTest::newRow("commandes by space")
            << call([](MenuApi a) { return a.commandes({.espaceId = "e1", .statut = std::nullopt}); })
            << kList << QByteArray("GET") << "/event/menu/commandes"
            << "espaceId=e1" << kNoBody;
        QTest::newRow("commandes by status")
            << call([](MenuApi a) { return a.commandes({.espaceId = std::nullopt, .statut = "EN_ATTENTE"}); })
            << kList << QByteArray("GET") << "/event/menu/commandes"
            << "statut=EN_ATTENTE" << kNoBody;
        QTest::newRow("commandes with both")
            << call([](MenuApi a) { return a.commandes({.espaceId = "e1", .statut = "SERVIE"}); }) << kList
            << QByteArray("GET") << "/event/menu/commandes"
            << "espaceId=e1&statut=SERVIE" << kNoBody;
        // An empty string is a value, unlike nullopt, so the parameter is sent as "espaceId=".
        // Treating the two alike would turn this request into one without a space filter.
        QTest::newRow("commandes with an empty space")
            << call([](MenuApi a) { return a.commandes({.espaceId = "", .statut = std::nullopt}); }) << kList
            << QByteArray("GET") << "/event/menu/commandes"
            << "espaceId=" << kNoBody;
        QTest::newRow("setCommandeStatut")
            << call([](MenuApi a) { return a.setCommandeStatut("c1", "SERVIE"); }) << kNoBody
            << QByteArray("PATCH") << "/event/menu/commandes/c1/statut"
            << "" << QJsonValue(QJsonObject{{"statut", "SERVIE"}});
        QTest::newRow("payerCommande") << call([](MenuApi a) { return a.payerCommande("c1"); }) << kNoBody
                                       << QByteArray("PATCH") << "/event/menu/commandes/c1/payer"
                                       << "" << kNoBody;
        // With an empty details argument the body holds the status alone. The two rows below show
        // that the courier's fields and the minutes are added when they have been set, so an unset
        // field does not go out as an empty string or a zero.
        QTest::newRow("setLivraison status alone")
            << call([](MenuApi a) { return a.setLivraison("c1", "LIVREE", {}); }) << kObject
            << QByteArray("PATCH") << "/event/menu/commandes/c1/livraison"
            << "" << QJsonValue(QJsonObject{{"statut", "LIVREE"}});
        QTest::newRow("setLivraison courier") << call([](MenuApi a) {
            return a.setLivraison("c1", "EN_ROUTE",
                                  {.livreurNom = "Koffi", .livreurTel = "0707", .livreurMoto = "Jakarta"});
        }) << kObject << QByteArray("PATCH") << "/event/menu/commandes/c1/livraison"
                                              << ""
                                              << QJsonValue(QJsonObject{{"statut", "EN_ROUTE"},
                                                                        {"livreurNom", "Koffi"},
                                                                        {"livreurTel", "0707"},
                                                                        {"livreurMoto", "Jakarta"}});
        QTest::newRow("setLivraison minutes")
            << call([](MenuApi a) {
                   return a.setLivraison("c1", "EN_PREPARATION", {.tempsPreparationMin = 45});
               })
            << kObject << QByteArray("PATCH") << "/event/menu/commandes/c1/livraison"
            << "" << QJsonValue(QJsonObject{{"statut", "EN_PREPARATION"}, {"tempsPreparationMin", 45}});
        QTest::newRow("setLocation") << call([](MenuApi a) { return a.setLocation("c1", "LIVRE"); })
                                     << kObject << QByteArray("PATCH") << "/event/menu/commandes/c1/location"
                                     << "" << QJsonValue(QJsonObject{{"statut", "LIVRE"}});
        QTest::newRow("statsJournee") << call([](MenuApi a) { return a.statsJournee("e1"); }) << kObject
                                      << QByteArray("GET") << "/event/menu/stats/tables"
                                      << "espaceId=e1" << kNoBody;
        QTest::newRow("menuLien") << call([](MenuApi a) { return a.menuLien("e1"); }) << kObject
                                  << QByteArray("GET") << "/event/menu/lien"
                                  << "espaceId=e1" << kNoBody;
        QTest::newRow("tables") << call([](MenuApi a) { return a.tables("e1"); }) << kList
                                << QByteArray("GET") << "/event/menu/tables"
                                << "espaceId=e1" << kNoBody;
        // The count comes first in the call and the space second, whereas the body names both, so
        // swapped values would show here.
        QTest::newRow("createTables") << call([](MenuApi a) { return a.createTables(6, "e1"); }) << kNoBody
                                      << QByteArray("POST") << "/event/menu/tables"
                                      << "" << QJsonValue(QJsonObject{{"espaceId", "e1"}, {"count", 6}});
        QTest::newRow("deleteTable") << call([](MenuApi a) { return a.deleteTable("t1"); }) << kNoBody
                                     << QByteArray("DELETE") << "/event/menu/tables/t1"
                                     << "" << kNoBody;
        // A PATCH without a body that nevertheless expects an object back. Payment of an order,
        // above, also sends no body but is content with an empty answer.
        QTest::newRow("cloturerTable") << call([](MenuApi a) { return a.cloturerTable("t1"); }) << kObject
                                       << QByteArray("PATCH") << "/event/menu/tables/t1/cloturer"
                                       << "" << kNoBody;
        QTest::newRow("scan") << call([](MenuApi a) { return a.scan("tok"); }) << kObject << QByteArray("GET")
                              << "/event/menu/scan/tok"
                              << "" << kNoBody;
        QTest::newRow("promos") << call([](MenuApi a) { return a.promos(); }) << kList << QByteArray("GET")
                                << "/event/menu/promos"
                                << "" << kNoBody;
        // Without a usage limit the usageMax key is missing from the body rather than null or 0.
        // The next row sets the limit to 20 and the key appears. A minimum order of 0 is still
        // sent there, so zero does not count as unset.
        QTest::newRow("createPromo without maximum") << call([](MenuApi a) {
            return a.createPromo({.code = "NOEL", .type = "POURCENT", .valeur = 10, .minCommande = 5000});
        }) << kObject << QByteArray("POST") << "/event/menu/promos"
                                                     << ""
                                                     << QJsonValue(QJsonObject{{"code", "NOEL"},
                                                                               {"type", "POURCENT"},
                                                                               {"valeur", 10},
                                                                               {"minCommande", 5000}});
        QTest::newRow("createPromo with maximum") << call([](MenuApi a) {
            return a.createPromo(
                {.code = "TABASKI", .type = "MONTANT", .valeur = 500, .minCommande = 0, .usageMax = 20});
        }) << kObject << QByteArray("POST") << "/event/menu/promos"
                                                  << ""
                                                  << QJsonValue(QJsonObject{{"code", "TABASKI"},
                                                                            {"type", "MONTANT"},
                                                                            {"valeur", 500},
                                                                            {"minCommande", 0},
                                                                            {"usageMax", 20}});
        // Sends the state it is given, here false, instead of asking the backend to flip the
        // current one. Repeating the call therefore asks for the same state again.
        QTest::newRow("togglePromo") << call([](MenuApi a) { return a.togglePromo("pr1", false); }) << kNoBody
                                     << QByteArray("PATCH") << "/event/menu/promos/pr1"
                                     << "" << QJsonValue(QJsonObject{{"actif", false}});
        QTest::newRow("deletePromo") << call([](MenuApi a) { return a.deletePromo("pr1"); }) << kNoBody
                                     << QByteArray("DELETE") << "/event/menu/promos/pr1"
                                     << "" << kNoBody;
        QTest::newRow("avis") << call([](MenuApi a) { return a.avis("e1"); }) << kObject << QByteArray("GET")
                              << "/event/menu/avis"
                              << "espaceId=e1" << kNoBody;
        // The expected query has days before espaceId because requests() rebuilds it from a map
        // sorted by key. It says nothing about the order in which the parameters were written on
        // the wire.
        QTest::newRow("analytics") << call([](MenuApi a) { return a.analytics("e1", 7); }) << kObject
                                   << QByteArray("GET") << "/event/menu/analytics"
                                   << "days=7&espaceId=e1" << kNoBody;
        QTest::newRow("fideliteConfig") << call([](MenuApi a) { return a.fideliteConfig("e1"); }) << kObject
                                        << QByteArray("GET") << "/event/menu/fidelite-config"
                                        << "espaceId=e1" << kNoBody;
        // The false switch is expected in the body beside the true one, so turning a feature off
        // is sent explicitly and not left out.
        QTest::newRow("setFideliteConfig") << call([](MenuApi a) {
            return a.setFideliteConfig({.espaceId = "e1",
                                        .active = true,
                                        .seuil = 10,
                                        .recompensePct = 15,
                                        .parrainageActive = false,
                                        .parrainageBonusPct = 5});
        }) << kObject << QByteArray("PUT") << "/event/menu/fidelite-config"
                                           << ""
                                           << QJsonValue(QJsonObject{{"espaceId", "e1"},
                                                                     {"active", true},
                                                                     {"seuil", 10},
                                                                     {"recompensePct", 15},
                                                                     {"parrainageActive", false},
                                                                     {"parrainageBonusPct", 5}});
        QTest::newRow("retraitConfig") << call([](MenuApi a) { return a.retraitConfig("e1"); }) << kObject
                                       << QByteArray("GET") << "/event/menu/retrait-config"
                                       << "espaceId=e1" << kNoBody;
        // Both arrays are captured by value in the lambda, because it runs in requests(), after
        // this function has returned and its locals are gone. They are also part of the expected
        // body and must come through unchanged.
        const QJsonArray zones{QJsonObject{{"nom", "Cocody"}, {"frais", 1000}}};
        const QJsonArray whatsapps{QJsonObject{{"numero", "+2250707"}}};
        QTest::newRow("setRetraitConfig") << call([zones, whatsapps](MenuApi a) {
            return a.setRetraitConfig({.espaceId = "e1",
                                       .surPlaceActive = true,
                                       .emporterActive = false,
                                       .livraisonActive = true,
                                       .fraisLivraison = 1500,
                                       .zones = zones,
                                       .whatsapps = whatsapps});
        }) << kObject << QByteArray("PUT") << "/event/menu/retrait-config"
                                          << ""
                                          << QJsonValue(QJsonObject{{"espaceId", "e1"},
                                                                    {"surPlaceActive", true},
                                                                    {"emporterActive", false},
                                                                    {"livraisonActive", true},
                                                                    {"fraisLivraison", 1500},
                                                                    {"zones", zones},
                                                                    {"whatsapps", whatsapps}});
        QTest::newRow("vitrineConfig") << call([](MenuApi a) { return a.vitrineConfig("e1"); }) << kObject
                                       << QByteArray("GET") << "/event/menu/vitrine-config"
                                       << "espaceId=e1" << kNoBody;
        // An empty address must reach the backend as an empty string. If the key were dropped, the
        // request would no longer say that the video has no address.
        QTest::newRow("setVitrineConfig empty url")
            << call([](MenuApi a) { return a.setVitrineConfig("e1", ""); }) << kNoBody << QByteArray("PUT")
            << "/event/menu/vitrine-config"
            << "" << QJsonValue(QJsonObject{{"espaceId", "e1"}, {"videoUrl", ""}});
    }
    void requests() {
        QFETCH(Call, call);
        QFETCH(QJsonValue, answer);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QJsonValue, body);
        // The answer must be in place before the call starts, since the operation checks its
        // shape: an object for a list, for example, would end in an exception before the request
        // is examined.
        m_answer = answer;
        await(call(api()));
        // Exactly one request may have gone out. This also guarantees that lastRequest(), used
        // below, is the one made by this row's call.
        QCOMPARE(f.issued().size(), 1);
        const FakeRequest& sent = f.backend().lastRequest();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.apiPath, path);
        // Rebuilds the query from the parsed parameters, so percent-encoding plays no part in this
        // comparison. For a row with both filters the loop gives "espaceId=e1" and
        // "statut=SERVIE", joined by "&"; without parameters the join gives an empty string.
        QStringList pairs;
        for (auto it = sent.query.cbegin(); it != sent.query.cend(); ++it)
            pairs << it.key() + "=" + it.value();
        QCOMPARE(pairs.join("&"), query);
        // No body means no bytes at all, so the raw body is tested. Other bodies are compared as
        // parsed JSON, which makes the order of keys and the spacing irrelevant.
        if (body.isUndefined())
            QVERIFY2(sent.body.isEmpty(), sent.body.constData());
        else
            QCOMPARE(sent.json(), body);
        // Checked for every row, so the header is expected on GET and DELETE requests and on a
        // PATCH without a body as well.
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    }

    // A price sent as a floating-point number keeps its fraction mark even when whole.
    void createdPriceIsWrittenAsAFloat() {
        await(api().createProduit({.espaceId = "e1", .nom = "Bissap", .prix = 2500, .categorie = "BOISSON"}));
        QVERIFY2(f.backend().lastRequest().body.contains("\"prix\":2500"), f.backend().lastRequest().body);
        QCOMPARE(f.backend().lastRequest().json()["prix"].toDouble(), 2500.0);
    }

    // An answer of another shape fails the call, whatever it is.
    void answersOfTheWrongShapeFail_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QJsonValue>("answer");
        // The rows cover the ways an answer can miss its shape: a list where an object is due, the
        // reverse, an empty reply for either, and a bare number. None of them may be taken for an
        // empty result.
        QTest::newRow("list for an object") << call([](MenuApi a) { return a.statsJournee("e1"); }) << kList;
        QTest::newRow("object for a list") << call([](MenuApi a) { return a.produits("e1"); }) << kObject;
        QTest::newRow("nothing for an object")
            << call([](MenuApi a) { return a.setLocation("c1", "LIVRE"); }) << kNoBody;
        QTest::newRow("nothing for a list") << call([](MenuApi a) { return a.promos(); }) << kNoBody;
        QTest::newRow("number for an object") << call([](MenuApi a) { return a.scan("t"); }) << QJsonValue(3);
    }
    void answersOfTheWrongShapeFail() {
        QFETCH(Call, call);
        QFETCH(QJsonValue, answer);
        m_answer = answer;
        // The exception has to travel out of the awaited task through the wrapper made by call(),
        // which drops the result but still awaits the operation.
        QVERIFY_THROWS_EXCEPTION(FormatError, await(call(api())));
    }

    void listsKeepTheirObjectsInOrder() {
        // Two of the four entries are not objects. The 7 and the "x" are skipped without failing
        // the call, and the remaining rows keep the order b, a, so they are not sorted by id.
        m_answer = QJsonArray{QJsonObject{{"id", "b"}}, 7, QJsonObject{{"id", "a"}}, "x"};
        const QList<QJsonObject> rows = await(api().commandes({.espaceId = "e1", .statut = std::nullopt}));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]["id"].toString(), "b");
        QCOMPARE(rows[1]["id"].toString(), "a");
    }

    void refusalsReachTheCallerUnchanged() {
        // Makes the next request whose path matches "/statut" fail with 409, whatever m_answer
        // holds.
        f.backend().failNext(409, "/statut");
        try {
            await(api().setCommandeStatut("c1", "SERVIE"));
            QFAIL("no failure");
        } catch (const ApiException& e) {
            // Both the code and the text are checked, because callers may branch on the first and
            // show the second. The operation must pass the exception on without wrapping it in
            // another type.
            QCOMPARE(e.statusCode(), 409);
            QCOMPARE(e.toString(), "ApiException(409): Erreur simulée");
        }
        // A single request means that the refusal was not followed by another attempt.
        QCOMPARE(f.backend().count("/statut"), 1);
    }

    // Ids and tokens from outside stay one path segment; those that cannot are refused unsent.
    void idsGoIntoThePathAsOneSegment_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("rawPath");
        // The slash inside the token becomes %2F. Left as it is, "a/b" would make two path
        // segments and address another resource.
        QTest::newRow("slash") << "a/b"
                               << "/api/v1/event/menu/scan/a%2Fb";
        // The dots stay as they are, but with the slashes escaped the whole token is one segment
        // and cannot climb out of the menu path.
        QTest::newRow("climbing") << "../../auth/refresh"
                                  << "/api/v1/event/menu/scan/..%2F..%2Fauth%2Frefresh";
        // Without escaping, the part after "?" would be read as a query and the part after "#"
        // would be dropped as a fragment, leaving just "t" as the token.
        QTest::newRow("query and fragment") << "t?x=1#y"
                                            << "/api/v1/event/menu/scan/t%3Fx%3D1%23y";
        // Non-ASCII text is escaped byte by byte in UTF-8: each blank becomes %20 and "é" becomes
        // the two bytes %C3%A9.
        QTest::newRow("spaces and accents") << "table é 1"
                                            << "/api/v1/event/menu/scan/table%20%C3%A9%201";
    }
    void idsGoIntoThePathAsOneSegment() {
        QFETCH(QString, token);
        QFETCH(QString, rawPath);
        await(api().scan(token));
        const FakeRequest& sent = f.backend().lastRequest();
        // rawPath holds the escaped form with the /api/v1 prefix, while apiPath holds the decoded
        // form without it. Checking both shows that the token is escaped on the way out and still
        // reads as the original on the other side.
        QCOMPARE(sent.rawPath, rawPath);
        QCOMPARE(sent.apiPath, "/event/menu/scan/" + token);
        QVERIFY(sent.rawQuery.isEmpty());
    }
    // Escaping cannot help with these ids. "." and ".." contain nothing that needs escaping yet
    // mean a step in a path, and an empty id would leave the segment blank, so the call has to
    // refuse them.
    void dotSegmentsAreRefusedUnsent_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("empty") << "";
    }
    void dotSegmentsAreRefusedUnsent() {
        QFETCH(QString, id);
        // The id is tried as the last segment of a path and, with the payment, in the middle of
        // one. The exception type differs from ApiException because the backend is not involved,
        // which the count of zero requests confirms.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, await(api().scan(id)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, await(api().payerCommande(id)));
        QCOMPARE(f.issued().size(), 0);
    }
};

// Uses no widgets, so a core application without a GUI is enough. The coroutines still need its
// event loop to complete their requests.
QTEST_GUILESS_MAIN(TstMenuApi)
#include "tst_menu_api.moc"
