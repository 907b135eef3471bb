// The device's products whose first import the backend refused stay the user's: the till's
// catalogue says the refusal with the backend's reason and sends them again when asked, once
// whatever fails, under the account that holds them alone; or drops them after a confirmation.
#include "core/api/api_config.h"
#include "core/api/token_storage.h"
#include "core/format/bidi_text.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/pos/backoffice/catalogue_driver.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/pos_storage.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/till_products.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

using till_products::kBulk;
using till_products::kProduits;
const QString kOurs = u"Attiéké poisson"_s;
const QString kRaison = u"Produit « Attiéké poisson » : catégorie inconnue"_s;
const Caisse kCaisse{pos_models::kCaisseDefautId, u"Caisse principale"_s, {}};

} // namespace

class TstRefusedImportCatalogue : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    int onBackend(const QString& nom) const { return till_products::onBackend(f.backend(), nom); }
    static std::optional<pos_models::ImportRefuse> kept() {
        return pos_models::importRefuse(pos_models::kCaisseDefautId);
    }
    void signIn(const QString& who) {
        const FakeBackend::Tokens tokens = f.backend().issueTokens(who);
        await(session::openSession(who + u"@tavik.ci"_s, tokens.access, tokens.refresh));
    }
    // As the app does: its pages give way to the sign-in page, and nothing read in the session
    // stays in memory.
    void signOut() {
        f.nav()->replaceAll(new QWidget);
        await(TokenStorage::clear(session::ClearMode::SetAside));
        providers().resetSession();
    }
    // The catalogue once its list has loaded.
    PosCatalogueScreen* open() { return catalogue_driver::open(f, kCaisse); }
    QStringList listed(PosCatalogueScreen* screen) const {
        QStringList noms;
        for (int i = 0; i < screen->list()->count(); ++i)
            noms << screen->list()->record(i).nom;
        return noms;
    }
    // "Réessayer l'import" clicked, and its answer awaited.
    void reprendre(PosCatalogueScreen* screen) {
        auto* button = screen->findChild<BusyButton*>(u"reprendreImport"_s);
        QVERIFY(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isBusy());
        QTRY_VERIFY(!button->isBusy());
    }
    QString said(const QString& raison) const {
        return u"Import des produits de l'appareil refusé par le serveur : "_s + isolated(raison) +
               u"\n1 produit(s) de l'appareil en attente : "_s + isolated(kOurs);
    }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        signIn(u"awa"_s);
        f.backend().setCollection(kProduits, {});
        // Each account's products apart, as the backend keeps them.
        till_products::routeImportByAccount(f.backend());
        till_products::routeReadByAccount(f.backend());
        pos_models::saveProduitsCaisse({{u"x"_s, kOurs, CategorieProduit::autre, 2500, 40, std::nullopt}});
        // The till's first read: the import is refused, the read goes on.
        f.backend().answerNext(FakeResponse::error(422, kRaison), kBulk);
        QCOMPARE(await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId)).size(), 0);
        QVERIFY(kept());
    }
    void cleanup() { f.stop(); }

    // The user sends the refused products again from the catalogue; that try fails one way, then
    // something changes, then the user tries again and it is taken. The backend holds them once,
    // the refusal goes, and no read sends them again.
    //
    // | the first try                | then                                      | seen after the first try |
    // |------------------------------|-------------------------------------------|---------------------------------|
    // | refused with a reason (422)  | nothing (same session)                    | the new reason, not on
    // backend  | | refused connection           | sign-out and back                         | the first
    // reason, not on backend| | answer lost                  | another account signs in: sees nothing,   |
    // the first reason, on the backend| | 500 after carrying it out    |   sends nothing; then back | (the
    // key kept: resent once)     | |                              | another device imported to the till | |
    void retriedOnceWhateverFails_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("between");
        for (const QString& failure : {u"refused with reason"_s, u"refused connection"_s, u"lost answer"_s,
                                       u"500 after carrying it out"_s})
            for (const QString& between : {u"same session"_s, u"sign-out and back"_s, u"another account"_s,
                                           u"another device imported"_s})
                QTest::newRow(qPrintable(failure + u" / "_s + between)) << failure << between;
    }
    void retriedOnceWhateverFails() {
        QFETCH(QString, failure);
        QFETCH(QString, between);
        PosCatalogueScreen* screen = open();
        QCOMPARE(screen->importRefuseShown(), said(kRaison));

        const QUrl backend = ApiConfig::baseUrl();
        if (failure == u"refused with reason"_s)
            f.backend().answerNext(FakeResponse::error(422, u"Prix refusé"_s), kBulk);
        else if (failure == u"refused connection"_s)
            ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1"_s));
        else if (failure == u"lost answer"_s)
            f.backend().loseAnswerNext(kBulk);
        else
            f.backend().landThenFailNext(500, kBulk);
        testenv::SnackLog snacks;
        reprendre(screen);
        ApiConfig::setBaseUrl(backend);
        const bool landed = failure == u"lost answer"_s || failure == u"500 after carrying it out"_s;
        QCOMPARE(onBackend(kOurs), landed ? 1 : 0);
        // Still the user's to send again, and said so.
        const QString raison = failure == u"refused with reason"_s ? u"Prix refusé"_s : kRaison;
        QVERIFY(kept());
        QCOMPARE(kept()->raison, raison);
        QCOMPARE(screen->importRefuseShown(), said(raison));
        QTRY_VERIFY(!snacks.shown().isEmpty());
        if (failure == u"refused with reason"_s)
            QCOMPARE(snacks.first(), u"Import impossible : Prix refusé"_s);
        if (landed)
            QVERIFY2(snacks.first().startsWith(u"Import incertain"_s), qPrintable(snacks.first()));

        if (between == u"sign-out and back"_s || between == u"another account"_s) {
            signOut();
            if (between == u"another account"_s) {
                signIn(u"carol"_s);
                PosCatalogueScreen* hers = open();
                QCOMPARE(hers->importRefuseShown(), QString());
                QVERIFY(!kept());
                const int imports = f.issuedCount(kBulk, "POST");
                await(pos_models::reprendreImportRefuse(pos_models::kCaisseDefautId));
                QCOMPARE(f.issuedCount(kBulk, "POST"), imports);
                QVERIFY(!listed(hers).contains(kOurs));
                signOut();
            }
            signIn(u"awa"_s);
            screen = open();
            QCOMPARE(screen->importRefuseShown(), said(raison));
        }
        if (between == u"another device imported"_s) {
            f.backend().add(kProduits, QJsonObject{{u"nom"_s, u"Jus"_s},
                                                   {u"categorie"_s, u"boisson"_s},
                                                   {u"prix"_s, 500},
                                                   {u"caisseId"_s, pos_models::kCaisseDefautId},
                                                   {u"compte"_s, u"awa"_s}});
        }

        reprendre(screen);
        QCOMPARE(onBackend(kOurs), 1);
        QCOMPARE(onBackend(u"Jus"_s), between == u"another device imported"_s ? 1 : 0);
        QVERIFY(!kept());
        QCOMPARE(screen->importRefuseShown(), QString());
        QTRY_VERIFY(listed(screen).contains(kOurs));
        // Taken: no read sends them again.
        const int imports = f.issuedCount(kBulk, "POST");
        QVERIFY(await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId)).size() >= 1);
        QCOMPARE(f.issuedCount(kBulk, "POST"), imports);
        QCOMPARE(onBackend(kOurs), 1);
    }

    // "Abandonner" asks first: declined, the products stay offered; confirmed, they are dropped,
    // never sent, and no read imports the till's products again.
    // The refusal's strip with the backend's reason, a hostile one, the
    // backend refusing connections on "Réessayer l'import": its two buttons
    // stay in reach at 600 px high and the reason never widens the window;
    // pictures of each.
    void refusalStripKeepsItsActions_data() { testenv::stateRows({"ordinaire", "nom", "hors-ligne"}); }
    void refusalStripKeepsItsActions() {
        QFETCH(QString, state);
        if (state == u"nom"_s) {
            pos_models::ImportRefuse refuse = *kept();
            refuse.raison = u"Produit « "_s + testenv::overriddenName() + u" » : catégorie inconnue"_s;
            refuse.produits.first().nom = testenv::overriddenName();
            platform::preferences().setString(u"pos_import_refuse_"_s + pos_models::kCaisseDefautId,
                                              QString::fromUtf8(QJsonDocument(refuse.toJson()).toJson()));
        }
        f.nav()->window()->resize(860, 600);
        PosCatalogueScreen* screen = open();
        QVERIFY(!screen->importRefuseShown().isEmpty());
        if (state == u"hors-ligne"_s) {
            ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1/api/v1"_s)); // nothing listens there
            reprendre(screen);
        }
        testenv::runPosted();
        testenv::grabSheetSizes(f.nav()->window(), u"import-refuse-"_s + state);
        // The reason reads on its strip in both themes.
        auto* strip = screen->findChild<QFrame*>(u"importRefuse"_s);
        auto* texte = screen->findChild<QLabel*>(u"importRefuseTexte"_s);
        for (const bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            testenv::runPosted();
            // The strip's tint over the page, as the window shows it.
            QWidget* window = strip->window();
            const QColor ground = window->grab(QRect(strip->mapTo(window, QPoint(4, 4)), QSize(1, 1)))
                                      .toImage()
                                      .pixelColor(0, 0);
            const double ratio = contrastRatio(texte->palette().color(texte->foregroundRole()), ground);
            QVERIFY2(ratio >= 4.5, qPrintable(u"%1 : %2"_s.arg(dark ? u"sombre"_s : u"clair"_s).arg(ratio)));
        }
        AppTheme::apply(AppTheme::dark());
        const QStringList wrong = testenv::outOfReachOnLowWindows(screen);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
    }

    void droppedAfterConfirmation_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("declined") << false;
        QTest::newRow("confirmed") << true;
    }
    void droppedAfterConfirmation() {
        QFETCH(bool, confirm);
        PosCatalogueScreen* screen = open();
        testenv::grabBothThemes(screen, u"catalogue-import-refuse"_s);
        QTest::mouseClick(screen->findChild<QPushButton*>(u"abandonnerImport"_s), Qt::LeftButton);
        auto* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question);
        QCOMPARE(question->objectName(), u"confirmation"_s);
        QCOMPARE(question->title()->text(), u"Abandonner les produits de l'appareil ?"_s);
        QStringList texts;
        for (const QLabel* label : question->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(
            texts.contains(u"Ils ne seront jamais envoyés au serveur et ne pourront plus être importés."_s));
        QTest::mouseClick(question->findChild<QPushButton*>(confirm ? u"confirmer"_s : u"annuler"_s),
                          Qt::LeftButton);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
        QTRY_COMPARE(bool(kept()), !confirm);
        QCOMPARE(screen->importRefuseShown(), confirm ? QString() : said(kRaison));
        await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        QCOMPARE(f.issuedCount(kBulk, "POST"), 1);
        QCOMPARE(onBackend(kOurs), 0);
    }

    // "Réessayer l'import" left without an answer, then "Abandonner": the
    // question says the backend may hold the products already and nothing
    // more is sent; confirmed, nothing is, whether or not that try was filed.
    //
    // | the retry                         | on the backend after the drop |
    // | answer lost after it was filed    | the products, once            |
    // | cut before it reached the backend | nothing                       |
    void droppedAfterAnUnansweredRetrySaysSo_data() {
        QTest::addColumn<bool>("filed");
        QTest::newRow("answer lost") << true;
        QTest::newRow("cut before filing") << false;
    }
    void droppedAfterAnUnansweredRetrySaysSo() {
        QFETCH(bool, filed);
        PosCatalogueScreen* screen = open();
        if (filed)
            f.backend().loseAnswerNext(kBulk);
        else
            f.backend().dropNext(kBulk);
        QTest::mouseClick(screen->findChild<BusyButton*>(u"reprendreImport"_s), Qt::LeftButton);
        QTRY_VERIFY(!screen->findChild<BusyButton*>(u"reprendreImport"_s)->isBusy());
        QCOMPARE(onBackend(kOurs), filed ? 1 : 0);
        QVERIFY(pos_models::repriseSansReponse(pos_models::kCaisseDefautId));

        QTest::mouseClick(screen->findChild<QPushButton*>(u"abandonnerImport"_s), Qt::LeftButton);
        auto* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question);
        QStringList texts;
        for (const QLabel* label : question->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.join(u'\n').contains(u"Le dernier envoi est resté sans réponse"_s),
                 qPrintable(texts.join(u" | "_s)));
        testenv::grabAtSizes(screen->window(), u"catalogue-abandon-sans-reponse"_s,
                             {QSize(860, 560), QSize(1024, 600), QSize(1366, 768)});
        QTest::mouseClick(question->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
        QTRY_COMPARE(screen->importRefuseShown(), QString());

        const int sent = f.issuedCount(kBulk, "POST");
        await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        QCOMPARE(f.issuedCount(kBulk, "POST"), sent);
        QCOMPARE(onBackend(kOurs), filed ? 1 : 0);
        QVERIFY(!kept());
    }

    // Found: the retry's refusal, answered after the user dropped the
    // products, writes the refusal back: the dropped products are offered
    // again ("Réessayer l'import" sends them) on the next catalogue, though
    // the user confirmed "Ils ne seront jamais envoyés au serveur". The
    // first catalogue keeps "Abandonner" off while its retry waits; the one
    // opened again offers it at once. Once dropped, they should stay dropped.
    void droppedStaysDropped_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("refusé de nouveau (422)") << 422;
        QTest::newRow("refusé de nouveau (400)") << 400;
        QTest::newRow("refusé de nouveau (409)") << 409;
    }
    void droppedStaysDropped() {
        QFETCH(int, status);
        PosCatalogueScreen* first = open();
        QVERIFY(!first->importRefuseShown().isEmpty());
        // The retry's answer takes its time on the way back.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(status, u"Prix refusé"_s),
                            .delayMs = 4000,
                            .pathContains = kBulk,
                            .method = "POST"});
        auto* reprendre = first->findChild<BusyButton*>(u"reprendreImport"_s);
        QTest::mouseClick(reprendre, Qt::LeftButton);
        QVERIFY(reprendre->isBusy());
        QVERIFY(testenv::waitFor([this] { return f.backend().count(kBulk, "POST") == 2; }));

        // The catalogue opened again from the menu: the refusal is offered, and dropped.
        PosCatalogueScreen* again = open();
        QVERIFY(!again->importRefuseShown().isEmpty());
        auto* abandonner = again->findChild<QPushButton*>(u"abandonnerImport"_s);
        QVERIFY(abandonner->isEnabled());
        QTest::mouseClick(abandonner, Qt::LeftButton);
        auto* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question);
        QTest::mouseClick(question->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
        QTRY_VERIFY(!kept());
        QCOMPARE(again->importRefuseShown(), QString());
        QVERIFY2(reprendre->isBusy(), "the retry was answered before the products were dropped");

        QTRY_VERIFY_WITH_TIMEOUT(!reprendre->isBusy(), 10000);
        QVERIFY2(!kept(), qPrintable(u"dropped, offered again: "_s + (kept() ? kept()->raison : QString())));
        QCOMPARE(open()->importRefuseShown(), QString());
        QCOMPARE(till_products::onBackend(f.backend(), kOurs), 0);
    }

    // "Réessayer l'import" tapped on an earlier catalogue, then on the one opened again while the
    // first try's answer is on its way back: the backend files them once, and both say so.
    void twoTapsFromTwoCataloguesFileOnce() {
        PosCatalogueScreen* first = open();
        f.backend().holdNext(kBulk, "POST");
        auto* premier = first->findChild<BusyButton*>(u"reprendreImport"_s);
        QTest::mouseClick(premier, Qt::LeftButton);
        QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        PosCatalogueScreen* again = open();
        testenv::SnackLog snacks;
        reprendre(again);
        f.backend().releaseHeld();
        QTRY_VERIFY(!premier->isBusy());
        QCOMPARE(onBackend(kOurs), 1);
        QVERIFY(!kept());
        for (const QString& snack : snacks.shown())
            QVERIFY2(!snack.startsWith(u"Import"_s), qPrintable(snack));
    }

    // While another user is viewed ("Voir comme"), the device's refusal is neither shown nor sent.
    void notOfferedWhileViewing() {
        const FakeBackend::Tokens carol = f.backend().issueTokens(u"carol"_s);
        await(ImpersonationNotifier::instance().start(carol.access, u"Carol"_s));
        PosCatalogueScreen* screen = open();
        QCOMPARE(screen->importRefuseShown(), QString());
        QVERIFY_THROWS_EXCEPTION(session::ViewingError,
                                 await(pos_models::reprendreImportRefuse(pos_models::kCaisseDefautId)));
        QCOMPARE(f.issuedCount(kBulk, "POST"), 1);
        await(ImpersonationNotifier::instance().stop());
        QCOMPARE(open()->importRefuseShown(), said(kRaison));
    }
};

QTEST_MAIN(TstRefusedImportCatalogue)
#include "tst_refused_import_catalogue.moc"
