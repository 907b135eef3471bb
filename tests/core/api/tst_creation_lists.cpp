/*
 * Runs one scenario over a table of creations: make it and lose the answer, make it again, read
 * the list that shows it, make it once more. The table pairs each creation with its read and with
 * a count taken at the fake backend, so a new kind of creation is a new entry and no new test
 * code. The counts show what was carried out, the Idempotency-Key headers show why. The fakes are
 * built on the application's backend, so init starts the application before them.
 */
#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/commande_table/menu_api.h"
#include "features/espaces/calendrier_espace.h"
#include "features/espaces/espaces_api.h"
#include "features/espaces/espaces_provider.h"
#include "features/evenement/disputes/dispute_api.h"
#include "features/pos/pos_storage.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/fake_disputes.h"
#include "support/fake_espaces.h"
#include "support/fake_menu_tables.h"
#include "support/test_wait.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

// The space init puts in the backend. The paths in the table below spell its id out, so the two
// change together.
const QString kEspace = u"esp-1"_s;
// The spaces' routes, for the blocked ranges they keep.
std::optional<FakeEspaces> g_espaces;

// One creation the application makes, the read of the list its screen shows
// it in, and how many records it makes at the backend.
struct Creation {
    // Serves twice: as the part of the path the fault looks for, and as the exact path whose keys
    // are compared.
    QString path;
    // Called three times per row; it has to send the same content each time, or the second call
    // would not be a retry of the first.
    std::function<QCoro::Task<>()> make;
    std::function<QCoro::Task<>()> show;
    std::function<int(const FakeBackend&)> count;
    // The count expected after one creation: 2 for the tables, which are made two at a time by one
    // request.
    int each = 1;
};

// The space's own parts (photos, rates, equipment) are listed in its read.
int partsOfSpace(const FakeBackend& backend, const char* part) {
    // A part the space does not have yet reads as an empty array, hence 0.
    return int(backend.item(u"/event/espaces"_s, kEspace).value(QLatin1String(part)).toArray().size());
}

// The parameters are taken by value: the coroutine keeps its own copies while it is suspended,
// after the caller's temporaries are gone.
QCoro::Task<> addToSpace(QString part, QJsonObject body) {
    EspacesApi api(apiClient());
    co_await api.ajouter(kEspace, part, body, ApiClient::kDefaultTimeout);
}

QCoro::Task<> readSpace() {
    co_await providers().readFuture(espaceDetailProvider(kEspace));
}

QCoro::Task<> createMenuProduct() {
    MenuApi api(apiClient());
    co_await api.createProduit(
        {.espaceId = kEspace, .nom = u"Alloco"_s, .prix = 1500, .categorie = u"plat"_s});
}

QCoro::Task<> readMenuProducts() {
    MenuApi api(apiClient());
    co_await api.produits(kEspace);
}

QCoro::Task<> createTables() {
    MenuApi api(apiClient());
    // The 2 here is the `each` of the tables' entry.
    co_await api.createTables(2, kEspace);
}

QCoro::Task<> readTables() {
    MenuApi api(apiClient());
    co_await api.tables(kEspace);
}

QCoro::Task<> createTillProduct() {
    Produit produit;
    produit.nom = u"Bissap"_s;
    produit.prix = 500;
    co_await pos_models::createProduitBackend(pos_models::kCaisseDefautId, produit);
}

QCoro::Task<> readTillProducts() {
    co_await pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId);
}

// Built at the first call and kept for the whole run. The keys name the test's rows.
const QMap<QString, Creation>& creations() {
    static const QMap<QString, Creation> all{
        // Spans two months: the second month's calendar shows it as well.
        {u"blocage"_s,
         {u"/event/espaces/esp-1/blocages"_s,
          [] {
              // From 30 March to 2 April; the read below asks for April, the month in which the
              // range ends, not the one in which it starts.
              return calendrier_espace::bloquer(kEspace, {2027, 3, 30}, {2027, 4, 2}, u"Travaux"_s);
          },
          []() -> QCoro::Task<> {
              co_await providers().readFuture(calendrierProvider(calendrier_espace::Key{kEspace, 2027, 4}));
          },
          [](const FakeBackend&) { return int(g_espaces->blocages.value(kEspace).size()); }}},
        {u"photo"_s,
         {u"/event/espaces/esp-1/photos"_s,
          [] {
              return addToSpace(u"photos"_s, {{u"image"_s, u"data:image/png;base64,iVBORw0KGgo="_s}});
          },
          readSpace, [](const FakeBackend& b) { return partsOfSpace(b, "photos"); }}},
        {u"tarif"_s,
         {u"/event/espaces/esp-1/tarifs"_s,
          [] {
              return addToSpace(u"tarifs"_s, {{u"libelle"_s, u"Journée"_s}, {u"prixBase"_s, 150000}});
          },
          readSpace, [](const FakeBackend& b) { return partsOfSpace(b, "tarifs"); }}},
        {u"equipement"_s,
         {u"/event/espaces/esp-1/equipements"_s,
          [] {
              return addToSpace(u"equipements"_s, {{u"nom"_s, u"Chaises Napoléon"_s},
                                                   {u"categorie"_s, u"mobilier"_s},
                                                   {u"quantiteTotale"_s, 40}});
          },
          readSpace, [](const FakeBackend& b) { return partsOfSpace(b, "equipements"); }}},
        {u"produit du menu"_s,
         {u"/event/menu/produits"_s, createMenuProduct, readMenuProducts,
          [](const FakeBackend& b) { return int(b.collection(u"/event/menu/produits"_s).size()); }}},
        {u"tables du menu"_s,
         {fake_menu_tables::kTables, createTables, readTables,
          [](const FakeBackend& b) { return int(b.collection(fake_menu_tables::kTables).size()); }, 2}},
        {u"produit de caisse"_s,
         {u"/event/pos/produits"_s, createTillProduct, readTillProducts,
          [](const FakeBackend& b) { return int(b.collection(u"/event/pos/produits"_s).size()); }}},
        {u"réponse à un litige"_s,
         {u"/host/disputes/1/messages"_s, [] { return dispute_api::repondre(u"1"_s, u"Merci"_s, {}); },
          []() -> QCoro::Task<> { co_await dispute_api::lire(u"1"_s); },
          [](const FakeBackend& b) {
              // The replies are counted inside the dispute's own record, which init creates with
              // no message.
              return int(
                  b.item(QLatin1String(FakeDisputes::kPath), u"1"_s).value("messages").toArray().size());
          }}},
    };
    return all;
}

} // namespace

// A creation whose answer was lost keeps its key until the list that shows it
// is read: a retry before then is carried out once; the same made again after
// it is a new record.
class TstCreationLists : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Optional because it is built on the backend, which is there once f.start() has run.
    std::optional<FakeDisputes> disputes;

private slots:
    void init() {
        f.start();
        g_espaces.emplace(f.backend());
        disputes.emplace(f.backend());
        fake_menu_tables::install(f.backend());
        f.backend().setCollection(u"/event/espaces"_s,
                                  {QJsonObject{{"id", kEspace}, {"nom", "Salle B"}, {"canal", "direct"}}});
        // Empty collections, so that the counts start from zero.
        f.backend().setCollection(u"/event/menu/produits"_s, {});
        f.backend().setCollection(u"/event/pos/produits"_s, {});
        disputes->add({{"id", "1"}, {"status", "in_review"}, {"messages", QJsonArray{}}});
    }
    void cleanup() {
        // The application stops before the fakes go. g_espaces is a global: without its reset it
        // would live on after the backend it was built on.
        f.stop();
        disputes.reset();
        g_espaces.reset();
    }

    void aCreationSeenListedIsMadeAgainAsANewRecord_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : creations().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void aCreationSeenListedIsMadeAgainAsANewRecord() {
        QFETCH(QString, name);
        // QMap's const operator[] returns a copy, which this reference keeps alive to the end of
        // the test. A name not in the table would give an empty Creation, whose functions cannot
        // be called.
        const Creation& c = creations()[name];
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = c.path, .method = "POST"});
        // The failure must be of the uncertain kind: the client cannot tell whether the write was
        // done. The count below shows that it was.
        QVERIFY(uncertainWrite(testenv::failureOf(c.make())));
        QCOMPARE(c.count(f.backend()), c.each);

        // Retried before anything shows it: carried out once.
        QVERIFY(!testenv::failureOf(c.make()));
        // The count has not moved: the backend knew the key and did not carry the write out again.
        QCOMPARE(c.count(f.backend()), c.each);

        // Its list, read after the loss, shows it: the same made again is another.
        await(c.show());
        QVERIFY(!testenv::failureOf(c.make()));
        // 4 for the tables, 2 for the others.
        QCOMPARE(c.count(f.backend()), 2 * c.each);
        // Three posts are expected: the lost one, its retry under the same key, and the new record
        // under another. The path is compared whole, so a post to a longer or shorter path does
        // not add a key here.
        QList<QByteArray> keys;
        for (const FakeRequest& r : f.backend().requestsTo(c.path, "POST"))
            if (r.apiPath == c.path)
                keys << r.header("Idempotency-Key");
        QCOMPARE(keys.size(), 3);
        QCOMPARE(keys[1], keys[0]);
        QVERIFY(keys[2] != keys[0]);
    }
};

QTEST_MAIN(TstCreationLists)
#include "tst_creation_lists.moc"
