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

// A till's first import refused, its device "Bière" sold (3). "Réessayer
// l'import" goes, its answer slow; the user opens the catalogue again and taps
// "Abandonner". While the question is open, the resend is answered: the
// backend took the products. Then the user confirms.
class TstDropConfirmedAfterImportTaken : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<bool> m_refuse = std::make_shared<bool>(true);

    PosCatalogueScreen* open() { return catalogue_driver::open(f, kCaisse); }

private slots:
    void init() {
        QVERIFY(till_case::startRefused(f, m_refuse));
        *m_refuse = false; // the backend would take the import now
    }
    void cleanup() { f.stop(); }

    // The resend's outcome came before the confirmation: the products are the
    // backend's, so the sale's 3 units come off the filed "Bière" (47), as
    // without the drop, or the till names Bière among the stock not written.
    // Found: the confirmed drop forgot the taken import; Bière keeps 50 and
    // nothing says so.
    void dropConfirmedAfterTheResendWasTaken_data() {
        // 0 none; 1 asked before the answer; 2 asked after it, on the strip still shown
        QTest::addColumn<int>("drop");
        QTest::newRow("sans abandon") << 0;
        QTest::newRow("abandon confirmé après la réponse") << 1;
        QTest::newRow("abandon sur la bande restée affichée") << 2;
    }
    void dropConfirmedAfterTheResendWasTaken() {
        QFETCH(int, drop);
        PosCatalogueScreen* first = open();
        QVERIFY(!first->importRefuseShown().isEmpty());
        f.backend().holdNext(kBulk, "POST");
        const int sent = f.backend().count(kBulk, "POST");
        auto* reprendre = first->findChild<BusyButton*>(u"reprendreImport"_s);
        QTest::mouseClick(reprendre, Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(kBulk, "POST"), sent + 1);

        PosCatalogueScreen* again = open();
        QVERIFY(!again->importRefuseShown().isEmpty());
        SheetScaffold* question = nullptr;
        auto* abandonner = again->findChild<QPushButton*>(u"abandonnerImport"_s);
        if (drop == 1) {
            QVERIFY(abandonner->isVisible() && abandonner->isEnabled());
            QTest::mouseClick(abandonner, Qt::LeftButton);
            question = testenv::overlayOf<SheetScaffold>(f.nav());
            QVERIFY(question);
        }

        f.backend().releaseHeld();
        QTRY_VERIFY(!pos_models::importRefuse(pos_models::kCaisseDefautId));
        testenv::runPosted();
        QCOMPARE(till_products::onBackend(f.backend(), u"Bière"_s), 1);

        if (drop == 2 && abandonner->isVisible() && abandonner->isEnabled()) {
            QTest::mouseClick(abandonner, Qt::LeftButton);
            question = testenv::overlayOf<SheetScaffold>(f.nav());
            QVERIFY(question);
        }
        if (question) {
            QTest::mouseClick(question->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
            QVERIFY(testenv::waitFor([this] { return !testenv::shownOverlay<SheetScaffold>(f.nav()); }));
        }
        testenv::runPosted();
        till_case::syncRuns(3);

        QCOMPARE(till_products::onBackend(f.backend(), u"Bière"_s), 1);
        const QList<int> stocks = stocksOf(f.backend(), u"Bière"_s);
        const QString said = PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId);
        QVERIFY2(stocks == QList<int>{47} || (stocks == QList<int>{50} && said.contains(u"Bière"_s)),
                 qPrintable(u"stock %1, said \"%2\""_s.arg(stocks.value(0)).arg(said)));
    }
};

QTEST_MAIN(TstDropConfirmedAfterImportTaken)
#include "tst_drop_confirmed_after_import_taken.moc"
