#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using till_products::kBulk;

} // namespace

// A till's first import of its device products: its first sending is cut
// before the backend received it (nothing filed, the device cannot tell), and
// the backend refuses the import for good (422 "Produits invalides") when it
// comes again under the same key. A backend carries a key out once and gives
// a key's later sendings its first answer: a refusal under that key says no
// sending of it was carried out.
class TstFirstImportRefusedAfterACut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    void read() {
        try {
            testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        } catch (const std::exception&) {
        }
    }

private slots:
    void init() {
        till_case::start(f);
        till_products::refuseImport(f.backend());
        till_products::addDrink(f.backend(), u"Soda"_s);
    }
    void cleanup() { f.stop(); }

    // | the first sending           | then                         |
    // | cut before it was received  | the till read five times     |
    //
    // The refusal is kept and said once, and the till goes on with the
    // backend's products, the import not sent again by each read.
    void refusalAfterACutIsKept() {
        FakeBackend& backend = f.backend();
        backend.dropNext(kBulk);
        read();
        QCOMPARE(backend.count(kBulk, "POST"), 1);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 0);

        for (int i = 0; i < 5; ++i)
            read();
        till_case::syncRuns();

        const int sent = backend.count(kBulk, "POST");
        const QList<Produit> shown =
            testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        QStringList noms;
        for (const Produit& p : shown)
            noms << p.nom;
        QVERIFY2(pos_models::importRefuse(pos_models::kCaisseDefautId).has_value() && sent <= 2 &&
                     noms == QStringList{u"Soda"_s},
                 qPrintable(u"kept %1, sent %2 times, shown %3"_s
                                .arg(pos_models::importRefuse(pos_models::kCaisseDefautId).has_value())
                                .arg(sent)
                                .arg(noms.join(u", "_s))));
    }
};

QTEST_MAIN(TstFirstImportRefusedAfterACut)
#include "tst_first_import_refused_after_a_cut.moc"
