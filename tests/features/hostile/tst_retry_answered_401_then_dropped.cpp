#include "core/session/session_start.h"
#include "features/pos/backoffice/catalogue_driver.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"
#include "ui/kit/sheet_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using till_products::kBulk;
const Caisse kCaisse{pos_models::kCaisseDefautId, u"Caisse principale"_s, {}};

} // namespace

// A till's first import refused, its device "Bière" sold (3). The user's
// "Réessayer l'import" reaches the backend with an expired access token: the
// backend answers 401 and carries nothing out. Then the session ends before
// any replay (the renewal refused, or the user signing out while the renewal
// is on its way), and Awa signs in again. On the till's catalogue she taps
// "Abandonner".
class TstRetryAnswered401ThenDropped : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<bool> m_refuse = std::make_shared<bool>(true);

    void signInAwa() {
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"awa"_s);
        testenv::await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
    }

private slots:
    void init() {
        QVERIFY(till_case::startRefused(f, m_refuse));
        *m_refuse = false;
    }
    void cleanup() { f.stop(); }

    // | after the 401                               |
    // | the renewal refused, Awa signs in again     |
    // | Awa signs out while the renewal is on its way, and in again |
    //
    // The 401 says the retry was not carried out, and nothing was sent after
    // it: the backend holds none of the products. The question must not say
    // that the backend may hold them already, and once dropped, the sale's
    // Bière (on no product of the backend) is not named among the stock not
    // written for ever. Found: the session's end kept the retry's key as if
    // its answer were unknown: the question says "Le dernier envoi est resté
    // sans réponse : le serveur a peut-être déjà pris ces produits.", and the
    // till names "Bière" as stock not updated after every run, for good.
    void dropAfterAnAnswered401_data() {
        QTest::addColumn<bool>("renewalRefused");
        QTest::newRow("renouvellement refusé") << true;
        QTest::newRow("déconnexion pendant le renouvellement") << false;
    }
    void dropAfterAnAnswered401() {
        QFETCH(bool, renewalRefused);
        FakeBackend& backend = f.backend();
        const int before = backend.count(kBulk, "POST");
        backend.expireAccessTokens();
        if (renewalRefused) {
            backend.revokeRefreshTokens();
            till_case::retryImport();
        } else {
            backend.holdNext(u"/auth/refresh"_s, "POST");
            auto retry = pos_models::reprendreImportRefuse(pos_models::kCaisseDefautId);
            QVERIFY(testenv::waitFor([&backend] { return backend.heldCount() == 1; }));
            testenv::await(sign_out::signOut());
            backend.releaseHeld();
            try {
                testenv::await(std::move(retry));
            } catch (const std::exception&) {
            }
        }
        // The retry reached the backend once, answered 401, and was never replayed.
        QCOMPARE(backend.count(kBulk, "POST"), before + 1);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 0);
        signInAwa();
        QVERIFY(pos_models::importRefuse(pos_models::kCaisseDefautId));

        PosCatalogueScreen* screen = catalogue_driver::open(f, kCaisse);
        QVERIFY(!screen->importRefuseShown().isEmpty());
        QTest::mouseClick(screen->findChild<QPushButton*>(u"abandonnerImport"_s), Qt::LeftButton);
        auto* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question);
        QStringList texts;
        for (const QLabel* label : question->findChildren<QLabel*>())
            texts << label->text();
        QTest::mouseClick(question->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
        testenv::runPosted();
        const int sent = backend.count(kBulk, "POST");
        till_case::syncRuns(3);

        QCOMPARE(backend.count(kBulk, "POST"), sent);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 0);
        const QString asked = texts.join(u" | "_s);
        const QString said = PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId);
        QVERIFY2(!asked.contains(u"resté sans réponse"_s) && !said.contains(u"Bière"_s),
                 qPrintable(u"asked \"%1\", said \"%2\""_s.arg(asked, said)));
    }
};

QTEST_MAIN(TstRetryAnswered401ThenDropped)
#include "tst_retry_answered_401_then_dropped.moc"
