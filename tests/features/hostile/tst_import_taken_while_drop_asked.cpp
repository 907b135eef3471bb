#include "core/session/session_start.h"
#include "features/pos/backoffice/catalogue_driver.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/sign_out.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using till_products::kBulk;
using till_products::stocksOf;
const Caisse kCaisse{pos_models::kCaisseDefautId, u"Caisse principale"_s, {}};

} // namespace

// A till's first import refused, its device "Bière" sold (3); the backend would
// take the import now. On the till's catalogue the user taps "Réessayer l'import";
// its answer takes its time. Meanwhile the catalogue is open again (the first one
// left and opened again, or opened again above it) and there the user taps
// "Abandonner": the question is on screen when the retry's answer comes back.
class TstImportTakenWhileDropAsked : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<bool> m_refuse = std::make_shared<bool>(true);

    PosCatalogueScreen* open() { return catalogue_driver::open(f, kCaisse); }

private slots:
    void init() {
        QVERIFY(till_case::startRefused(f, m_refuse));
        *m_refuse = false;
    }
    void cleanup() { f.stop(); }

    // | the first catalogue       | the retry's answer, question open | Bière at rest   |
    // | left, opened again        | taken                             | 47, or 50 said  |
    // | kept below the new one    | taken                             | 47, or 50 said  |
    // | left, opened again        | refused again (422)               | none filed      |
    //
    // Taken, the backend holds the products: the drop confirmed after it cannot
    // take them back, and the sale's 3 Bière must come off the filed Bière once,
    // or the till must name Bière among the stock not written. Found: the drop
    // forgot what the import carried, so the sale's change names no product of
    // the backend: it is closed with nothing written, the filed Bière keeps 50
    // and nothing says so.
    void dropConfirmedAfterTheRetryWasAnswered_data() {
        QTest::addColumn<bool>("leftFirst");
        QTest::addColumn<bool>("taken");
        QTest::newRow("quitté puis rouvert, import pris") << true << true;
        QTest::newRow("rouvert au-dessus, import pris") << false << true;
        QTest::newRow("quitté puis rouvert, refusé de nouveau") << true << false;
    }
    void dropConfirmedAfterTheRetryWasAnswered() {
        QFETCH(bool, leftFirst);
        QFETCH(bool, taken);
        FakeBackend& backend = f.backend();
        *m_refuse = !taken;
        PosCatalogueScreen* first = open();
        QVERIFY(!first->importRefuseShown().isEmpty());
        backend.holdNext(kBulk, "POST");
        QTest::mouseClick(first->findChild<BusyButton*>(u"reprendreImport"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&backend] { return backend.heldCount() == 1; }));
        if (leftFirst)
            QVERIFY(f.nav()->pop());

        PosCatalogueScreen* again = open();
        QVERIFY(!again->importRefuseShown().isEmpty());
        auto* abandonner = again->findChild<QPushButton*>(u"abandonnerImport"_s);
        QVERIFY(abandonner->isVisible() && abandonner->isEnabled());
        QTest::mouseClick(abandonner, Qt::LeftButton);
        auto* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question);

        backend.releaseHeld();
        QTRY_VERIFY(!pos_models::repriseSansReponse(pos_models::kCaisseDefautId));
        testenv::runPosted();
        QVERIFY(testenv::shownOverlay<SheetScaffold>(f.nav()));
        QTest::mouseClick(question->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
        testenv::runPosted();

        const int sent = backend.count(kBulk, "POST");
        till_case::syncRuns(3);
        testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        QCOMPARE(backend.count(kBulk, "POST"), sent);
        QVERIFY(!pos_models::importRefuse(pos_models::kCaisseDefautId));

        if (!taken) {
            QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{});
            return;
        }
        const QString found = till_case::beerOnceOrSaid(backend);
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

    // The catalogue left while its retry's answer is on its way, and opened
    // again: it offers the refusal, as the import is not answered yet. The
    // answer comes: the backend took the products. The catalogue on screen must
    // stop offering them ("Réessayer l'import", "Abandonner"), and a drop
    // confirmed there (were it still offered) must not lose the sale's units.
    void retryTakenAfterItsCatalogueWasLeft() {
        FakeBackend& backend = f.backend();
        PosCatalogueScreen* first = open();
        backend.holdNext(kBulk, "POST");
        QTest::mouseClick(first->findChild<BusyButton*>(u"reprendreImport"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&backend] { return backend.heldCount() == 1; }));
        QVERIFY(f.nav()->pop());
        PosCatalogueScreen* again = open();
        QVERIFY(!again->importRefuseShown().isEmpty());

        backend.releaseHeld();
        QTRY_VERIFY(!pos_models::repriseSansReponse(pos_models::kCaisseDefautId));
        QVERIFY(!pos_models::importRefuse(pos_models::kCaisseDefautId));
        // Its answer has come: the screen on show learns it.
        QTRY_VERIFY(again->importRefuseShown().isEmpty());
        const QString shown = again->importRefuseShown();

        auto* abandonner = again->findChild<QPushButton*>(u"abandonnerImport"_s);
        if (abandonner->isVisible() && abandonner->isEnabled()) {
            QTest::mouseClick(abandonner, Qt::LeftButton);
            if (auto* question = testenv::overlayOf<SheetScaffold>(f.nav())) {
                QTest::mouseClick(question->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
                QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
            }
        }
        till_case::syncRuns(3);

        const QString found = till_case::beerOnceOrSaid(backend);
        QVERIFY2(shown.isEmpty() && found.isEmpty(), qPrintable(u"strip \"%1\", %2"_s.arg(shown, found)));
    }

    // The retry filed, its answer held back; the products dropped meanwhile; Awa
    // signs out and Carol signs in before the answer comes: it is Awa's, nothing
    // of it lands in Carol's values. Awa back, the drop still waits: the sale's
    // Bière is named as not written.
    void retryAnsweredUnderAnotherAccount() {
        FakeBackend& backend = f.backend();
        backend.holdNext(kBulk, "POST");
        auto retry = pos_models::reprendreImportRefuse(pos_models::kCaisseDefautId);
        QVERIFY(testenv::waitFor([&backend] { return backend.heldCount() == 1; }));
        pos_models::abandonnerImportRefuse(pos_models::kCaisseDefautId);
        testenv::await(sign_out::signOut());
        const FakeBackend::Tokens carol = backend.issueTokens(u"carol"_s);
        testenv::await(session::openSession(u"carol@tavik.ci"_s, carol.access, carol.refresh));
        backend.releaseHeld();
        try {
            testenv::await(std::move(retry));
        } catch (const std::exception&) {
        }
        testenv::runPosted();
        QVERIFY(!f.env.preferences->getString(u"pos_import_ids_default"_s));
        QVERIFY(!f.env.preferences->getString(u"pos_import_abandonne_default"_s));
        QVERIFY(!f.env.preferences->getBool(u"pos_migrated_default"_s));

        testenv::await(sign_out::signOut());
        const FakeBackend::Tokens awa = backend.issueTokens(u"awa"_s);
        testenv::await(session::openSession(u"awa@tavik.ci"_s, awa.access, awa.refresh));
        const int sent = backend.count(kBulk, "POST");
        till_case::syncRuns(3);
        QCOMPARE(backend.count(kBulk, "POST"), sent);
        QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{50});
        QVERIFY(PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId).contains(u"Bière"_s));
    }
};

QTEST_MAIN(TstImportTakenWhileDropAsked)
#include "tst_import_taken_while_drop_asked.moc"
