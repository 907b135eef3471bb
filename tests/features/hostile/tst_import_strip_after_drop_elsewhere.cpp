#include "features/pos/backoffice/catalogue_driver.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/navigator.h"

#include <QPushButton>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using till_products::kBulk;
using till_products::stocksOf;
const Caisse kCaisse{pos_models::kCaisseDefautId, u"Caisse principale"_s, {}};

} // namespace

// A till's first import refused, its device "Bière" sold (3). The till's
// catalogue shows the refused products; the catalogue is opened again from the
// menu, above it, and there the user drops them ("Abandonner", confirmed). Back
// on the first catalogue, its strip still offers them.
class TstImportStripAfterDropElsewhere : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<bool> m_refuse = std::make_shared<bool>(true);

    PosCatalogueScreen* open() { return catalogue_driver::open(f, kCaisse); }
    // "Abandonner" on `screen`, confirmed; false when it is not offered.
    bool drop(PosCatalogueScreen* screen) {
        auto* abandonner = screen->findChild<QPushButton*>(u"abandonnerImport"_s);
        if (!abandonner->isVisible() || !abandonner->isEnabled())
            return false;
        QTest::mouseClick(abandonner, Qt::LeftButton);
        auto* question = testenv::overlayOf<SheetScaffold>(f.nav());
        if (!question)
            return false;
        QTest::mouseClick(question->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
        return testenv::waitFor([this] { return !testenv::shownOverlay<SheetScaffold>(f.nav()); });
    }
    // Dropped on the catalogue opened again, then back on `first`.
    void droppedAbove(PosCatalogueScreen* first) {
        PosCatalogueScreen* again = open();
        QVERIFY(drop(again));
        QTRY_VERIFY(!pos_models::importRefuse(pos_models::kCaisseDefautId));
        QVERIFY(f.nav()->pop());
        QTRY_VERIFY(first->isVisible());
    }

private slots:
    void init() {
        QVERIFY(till_case::startRefused(f, m_refuse));
        // The backend would take the import now.
        *m_refuse = false;
    }
    void cleanup() { f.stop(); }

    // "Réessayer l'import" on the first catalogue: nothing is sent (the
    // products were dropped), so nothing may be told as imported. Found: it
    // said "Produits de l'appareil importés.", the backend holding none of them.
    void retryOfDroppedProductsIsNotToldImported() {
        PosCatalogueScreen* first = open();
        QVERIFY(!first->importRefuseShown().isEmpty());
        droppedAbove(first);

        testenv::SnackLog snacks;
        const int sent = f.issuedCount(kBulk, "POST");
        auto* reprendre = first->findChild<BusyButton*>(u"reprendreImport"_s);
        if (reprendre->isVisible() && reprendre->isEnabled()) {
            QTest::mouseClick(reprendre, Qt::LeftButton);
            QTRY_VERIFY(!reprendre->isBusy());
            testenv::runPosted();
        }

        QCOMPARE(f.issuedCount(kBulk, "POST"), sent);
        QCOMPARE(till_products::onBackend(f.backend(), u"Bière"_s), 0);
        for (const QString& snack : snacks.shown())
            QVERIFY2(!snack.contains(u"importés"_s), qPrintable(snack));
    }

    // The first catalogue's "Réessayer l'import" was filed by the backend and
    // its answer lost; the drop above waits for that resend's outcome. Then
    // "Abandonner" on the first catalogue, confirmed again: the drop must still
    // wait, and the sale's units come off the filed "Bière" once (47), or the
    // till says Bière was not written. Found: the second drop forgot the resend
    // unanswered: the filed Bière kept 50 and nothing said so.
    void secondDropStillWaitsForTheResend() {
        PosCatalogueScreen* first = open();
        f.backend().loseAnswerNext(kBulk);
        auto* reprendre = first->findChild<BusyButton*>(u"reprendreImport"_s);
        QTest::mouseClick(reprendre, Qt::LeftButton);
        QTRY_VERIFY(!reprendre->isBusy());
        QCOMPARE(stocksOf(f.backend(), u"Bière"_s), QList<int>{50});
        QVERIFY(!first->importRefuseShown().isEmpty());
        droppedAbove(first);

        if (drop(first))
            testenv::runPosted();
        till_case::syncRuns(3);

        QCOMPARE(till_products::onBackend(f.backend(), u"Bière"_s), 1);
        const QList<int> stocks = stocksOf(f.backend(), u"Bière"_s);
        const QString said = PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId);
        QVERIFY2(stocks == QList<int>{47} || (stocks == QList<int>{50} && said.contains(u"Bière"_s)),
                 qPrintable(u"stock %1, said \"%2\""_s.arg(stocks.value(0)).arg(said)));
    }
};

QTEST_MAIN(TstImportStripAfterDropElsewhere)
#include "tst_import_strip_after_drop_elsewhere.moc"
