/*
 * Drives the menu hub screen inside a fixture that supplies a fake backend, clipboard, URL
 * launcher and save dialog, and checks what a user would see and set off. The fixture is started
 * before a test and stopped after it, so routes, faults and delays have to be set on the backend
 * before the screen that triggers the request is opened. Most tests go through the same path: open
 * the hub for space "e1", wait for its menu link to load, then click a tile or open the sheet.
 * Results are read back from widgets found by object name, from the backend's request counts and
 * from the saved PDF files.
 */
#include "core/format/bidi_text.h"
#include "core/models/org_branding.h"
#include "core/services/network_image.h"
#include "features/commande_table/commande_table_routes.h"
#include "features/commande_table/hub/menu_hub_screen.h"
#include "features/commande_table/menu_providers.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "support/fake_account.h"
#include "support/fake_menu_tables.h"
#include "support/file_name_fingerprint.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

// The menu hub: its tiles open their pages by route, its banner shows the
// space's menu link and its sheet shares it or makes its poster.
class TstMenuHubScreen : public QObject {
    Q_OBJECT
    testenv::AppFixture f;
    // Route name and arguments of the recorded pages, in the order they were opened. One test
    // object serves the whole run, so init() empties the list before each test and each data row.
    QList<QPair<QString, routes::Args>> opened;

    // Pushes a hub for space "e1" and shows the window. QVERIFY expands to a bare return on
    // failure, which would not compile in a function returning a pointer, hence the lambda: a
    // failure is recorded there and the screen is still returned.
    MenuHubScreen* open(const QString& nom = "Maquis Chez Awa") {
        auto* s = f.open(new MenuHubScreen("e1", nom));
        [&] { QVERIFY(f.show()); }();
        return s;
    }
    // A stand-in page under each of the hub's route names, recording what it was opened with.
    void recordPages() {
        // Call before clicking a tile. The name is captured by value because the loop variable is
        // gone by the time a page is created.
        for (const QString& name :
             {route::menuCatalogue, route::menuTables, route::menuScan, route::menuKds, route::menuAnalytics,
              route::menuCommandes, route::menuRetrait, route::menuAvis, route::menuPromos,
              route::menuVitrine, route::menuFidelite})
            routes::add(name, [this, name](const routes::Args& args) {
                opened << qMakePair(name, args);
                auto* page = new QWidget;
                page->setObjectName("page");
                return page;
            });
    }
    QPushButton* showButton(MenuHubScreen* s) { return s->findChild<QPushButton*>("afficherLien"); }
    // Waits until the link has loaded, which is when the button is both visible and enabled; a
    // click sent earlier would have no effect. Returns null when that never happens, so callers
    // verify the result before using the sheet.
    _MenuCarteSheet* openSheet(MenuHubScreen* s) {
        if (!testenv::waitFor([&] { return showButton(s)->isVisible() && showButton(s)->isEnabled(); }))
            return nullptr;
        QTest::mouseClick(showButton(s), Qt::LeftButton);
        return testenv::overlayOf<_MenuCarteSheet>(f.nav());
    }
    // Makes the backend answer with a 60 by 60 red PNG and returns its absolute address, which
    // holds only while the fixture is running.
    QString serveLogo() {
        f.backend().routeAbsolute("GET", "/logo.png", [](const FakeRequest&) {
            return FakeResponse::raw(200, testenv::imageBytes(Qt::red, {60, 60}), "image/png");
        });
        return f.backend().origin().toString() + "/logo.png";
    }

private slots:
    void init() {
        f.start({.manualRetries = true});
        fake_menu_tables::install(f.backend());
        // The image cache is not part of the fixture: an image kept from an earlier test could
        // hide or replace a request that the next one counts.
        network_image::clearCache();
        opened.clear();
    }
    void cleanup() { f.stop(); }

    void tilesOpenTheirPages_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("args");
        const QVariantMap space{{"espaceId", "e1"}};
        // Pages that show the space's name get it along with the id. The kitchen row below passes
        // the same name under the key "nom" instead, and the scan and promo rows expect no
        // arguments.
        const QVariantMap named{{"espaceId", "e1"}, {"espaceNom", "Maquis Chez Awa"}};
        QTest::newRow("catalogue") << "Gérer le menu"
                                   << "Produits, prix et photos de la carte" << route::menuCatalogue << named;
        QTest::newRow("tables") << "Tables & QR codes"
                                << "Un QR par table (le client est déjà à sa table)" << route::menuTables
                                << named;
        QTest::newRow("scan") << "Scanner une table"
                              << "Le serveur ouvre les commandes d'une table" << route::menuScan
                              << QVariantMap{};
        QTest::newRow("kitchen") << "Écran cuisine"
                                 << "Commandes à préparer en temps réel + bip" << route::menuKds
                                 << QVariantMap{{"espaceId", "e1"}, {"nom", "Maquis Chez Awa"}};
        QTest::newRow("analytics") << "Pilotage"
                                   << "Best-sellers, CA par mode, heures de pointe" << route::menuAnalytics
                                   << space;
        QTest::newRow("orders") << "Commandes reçues"
                                << "Suivre, encaisser et récap du jour" << route::menuCommandes << space;
        QTest::newRow("pickup") << "Modes & livraison"
                                << "Sur place, à emporter, livraison + frais" << route::menuRetrait << space;
        QTest::newRow("reviews") << "Avis clients"
                                 << "Note moyenne & retours après commande" << route::menuAvis << space;
        QTest::newRow("promos") << "Codes promo"
                                << "Réductions sur le lien de commande" << route::menuPromos << QVariantMap{};
        QTest::newRow("showcase") << "Vidéo de présentation"
                                  << "YouTube/TikTok en en-tête du lien" << route::menuVitrine << space;
        QTest::newRow("loyalty") << "Fidélité & parrainage"
                                 << "Nᵉ commande offerte + parrainage" << route::menuFidelite << space;
    }
    void tilesOpenTheirPages() {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, route);
        QFETCH(QVariantMap, args);
        recordPages();
        MenuHubScreen* s = open();
        const QList<_HubTile*> tiles = s->findChildren<_HubTile*>();
        // Matches the number of data rows, so a tile added to the hub fails here until it gets a
        // row of its own.
        QCOMPARE(tiles.size(), 11);
        // A tile's object name is the route it opens.
        _HubTile* tile = s->findChild<_HubTile*>(route);
        QVERIFY(tile);
        QCOMPARE(tile->title(), title);
        QCOMPARE(tile->subtitle(), subtitle);
        QVERIFY(tile->isEnabled());
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first, route);
        // The whole map is compared, so an extra argument fails just as a missing one does.
        QCOMPARE(opened.first().second, args);
        QCOMPARE(f.nav()->currentPage()->objectName(), "page");
    }

    void tilesKeepTheirOrderAndShowWithoutPages() {
        MenuHubScreen* s = open();
        QStringList titles;
        // findChildren follows the object tree, so this checks the order the tiles hold under
        // their parent, not their positions on screen.
        for (_HubTile* t : s->findChildren<_HubTile*>())
            titles << t->title();
        QCOMPARE(titles,
                 (QStringList{"Gérer le menu", "Tables & QR codes", "Scanner une table", "Écran cuisine",
                              "Pilotage", "Commandes reçues", "Modes & livraison", "Avis clients",
                              "Codes promo", "Vidéo de présentation", "Fidélité & parrainage"}));
        // A page not registered yet opens nothing.
        QTest::mouseClick(s->findChild<_HubTile*>(route::menuAvis), Qt::LeftButton);
        QCOMPARE(f.nav()->currentPage(), s);
    }

    void registeredRoutesOpenTheHubAndItsPages() {
        commande_table_routes::install();
        // An empty name falls back to "Espace". The type is verified first because the static_cast
        // on the next line relies on it.
        QWidget* hub = routes::create(route::menuHub, {{"espaceId", "e1"}, {"espaceNom", ""}});
        QVERIFY(qobject_cast<MenuHubScreen*>(hub));
        QCOMPARE(static_cast<MenuHubScreen*>(hub)->nom(), "Espace");
        // The page was created outside the navigator, so the test deletes it itself.
        delete hub;
        QWidget* tables = routes::create(route::menuTables, {{"espaceId", "e1"}, {"espaceNom", "Salle"}});
        QCOMPARE(tables->objectName(), "MenuTablesScreen");
        delete tables;
    }

    void linkOpensTheSheet() {
        // The "&" in the name matters further down: left unescaped in the share link, it would end
        // the "text" parameter after "Chez Awa ".
        MenuHubScreen* s = open("Chez Awa & Fils");
        QCOMPARE(s->findChild<AppBar*>()->title(), "Commande à table");
        QCOMPARE(s->findChild<QLabel*>("nomEspace")->text(), "Chez Awa & Fils");
        _MenuCarteSheet* sheet = openSheet(s);
        QVERIFY(sheet);
        const QString url = f.backend().origin().toString() + "/menu/espace/e1";
        // Read before anything else can send a request, as only the latest one is looked at.
        QCOMPARE(f.backend().lastRequest().query.value("espaceId"), "e1");
        QCOMPARE(sheet->title()->text(), "Menu — " + isolated("Chez Awa & Fils"));
        QCOMPARE(sheet->findChild<QLabel*>("lien")->text(), url);
        // Decodes the code from the widget's own pixels. value(0) yields an empty entry when
        // nothing is decoded, so an unreadable code fails the comparison instead of indexing an
        // empty list.
        QCOMPARE(PdfProbe::decodeQr(sheet->findChild<QWidget*>("qrImage")->grab().toImage()).value(0).text,
                 url);

        QTest::mouseClick(sheet->findChild<QToolButton*>("copier"), Qt::LeftButton);
        QCOMPARE(f.env.clipboard->text(), url);
        QCOMPARE(testenv::shownSnack(), "Lien copié");
        QTest::mouseClick(sheet->findChild<QPushButton*>("partager"), Qt::LeftButton);
        QCOMPARE(f.env.urls->opened.size(), 1);
        // FullyDecoded undoes the percent-encoding, including that of "&", so the message can be
        // compared as the recipient would read it.
        QCOMPARE(QUrlQuery(f.env.urls->opened.first()).queryItemValue("text", QUrl::FullyDecoded),
                 "Voici notre menu " + isolated("Chez Awa & Fils") + ". Commandez en ligne : " + url);
        QCOMPARE(f.env.urls->opened.first().path(), "/");
        // Copying and sharing both leave the sheet open.
        QCOMPARE(f.nav()->currentOverlay(), sheet);
        // The link is loaded once for the space.
        f.nav()->pop();
        QVERIFY(openSheet(s));
        // Counts both openings of the sheet: the second one reuses the link already loaded.
        QCOMPARE(f.backend().count("/event/menu/lien"), 1);
    }

    void linkWithoutUrlDisablesTheButton_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::newRow("no url") << QJsonObject{{"autre", 1}};
        QTest::newRow("empty url") << QJsonObject{{"url", ""}};
    }
    // An answer that succeeds but carries no usable link is not an error: the button appears,
    // disabled. Waiting for it to be visible first makes sure the answer has arrived, since a
    // button still hidden could pass the second check too early.
    void linkWithoutUrlDisablesTheButton() {
        QFETCH(QJsonObject, answer);
        // Replaces the answer installed by init(), and does so before the screen opens and asks
        // for the link.
        f.backend().route("GET", "/event/menu/lien",
                          [answer](const FakeRequest&) { return FakeResponse::json(answer); });
        MenuHubScreen* s = open();
        QTRY_VERIFY(showButton(s)->isVisible());
        QVERIFY(!showButton(s)->isEnabled());
    }

    void linkErrorIsShortened_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const QString prefix = "ApiException(500): ";
        // The 80-unit limit covers the prefix as well. The prefix takes 19, which leaves 61 for
        // "x": the first row totals exactly 80 and is shown whole, the second totals 81 and loses
        // its last "x" to "…".
        const QString x(80 - prefix.size(), 'x');
        QTest::newRow("80") << x << prefix + x;
        QTest::newRow("81") << x + 'x' << prefix + x + "…";
        // Cut in its middle, the emoji would show as a replacement character.
        QTest::newRow("emoji across the cut")
            << x.chopped(1) + QString::fromUtf8("😀y") << prefix + x.chopped(1) + "…";
    }
    // The error replaces the button: once the message shows, the button must be hidden.
    void linkErrorIsShortened() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        f.backend().answerNext(FakeResponse::error(500, message), "/event/menu/lien");
        MenuHubScreen* s = open();
        auto* error = s->findChild<QLabel*>("erreurLien");
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), "Lien indisponible : " + shown);
        QVERIFY(!showButton(s)->isVisible());
    }

    // The sheet keeps the logo address it had when it was opened. The first poster is made while
    // the branding is still delayed and has no image; after the branding has arrived, a newly
    // opened sheet has the address and its poster holds one image.
    void sheetPosterTakesTheLogoKnownAtOpening() {
        f.accounts().branding["logoUrl"] = serveLogo();
        // Long enough for the sheet to open first on a busy machine.
        f.backend().delayNext(5000, "/organization/branding");
        MenuHubScreen* s = open("Maquis é/2");
        _MenuCarteSheet* sheet = openSheet(s);
        QVERIFY(sheet);
        QVERIFY(!sheet->logoUrl());
        QTest::mouseClick(sheet->findChild<QPushButton*>("telechargerQr"), Qt::LeftButton);
        // "/" replaced: the name as given is fingerprinted.
        const QString file = "menu_Maquis é_2" + testenv::fileNameFingerprint("menu_Maquis é/2.pdf") + ".pdf";
        QTRY_COMPARE(f.env.saveDialog->offered, QStringList{file});
        {
            QFile saved(QDir(f.env.saveDialog->folder.path()).filePath(file));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const PdfProbe pdf(saved.readAll());
            // The QR code does not count as an image here, so any image found would be the logo.
            QCOMPARE(pdf.images().size(), 0);
            QVERIFY(pdf.text().contains("Maquis é/2"));
            QVERIFY(pdf.text().contains("Choisissez votre table ou « À emporter » en commandant."));
            QVERIFY(!pdf.text().contains("Votre commande arrive"));
            QCOMPARE(PdfProbe::decodeQr(pdf.render(1)).value(0).text,
                     f.backend().origin().toString() + "/menu/espace/e1");
        }
        QCOMPARE(f.issuedCount("/logo.png"), 0);
        f.nav()->pop();
        // The delay has been running since the request was sent, so part of it has passed before
        // this wait starts.
        QTRY_VERIFY(providers().read(orgBrandingProvider).display() == AsyncDisplay::Data);
        QCOMPARE(f.backend().count("/organization/branding"), 1);
        sheet = openSheet(s);
        QVERIFY(sheet);
        QVERIFY(sheet->logoUrl());
        // Emptied so that the wait below sees the second download and not the first.
        f.env.saveDialog->offered.clear();
        QTest::mouseClick(sheet->findChild<QPushButton*>("telechargerQr"), Qt::LeftButton);
        QTRY_COMPARE(f.env.saveDialog->offered.size(), 1);
        QFile saved(QDir(f.env.saveDialog->folder.path()).filePath(file));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(PdfProbe(saved.readAll()).images().size(), 1);
    }

    // With no application to open the link, the tap shows no message and leaves the sheet as it
    // was.
    void whatsAppUnavailableDoesNothing() {
        f.env.urls->unavailable = true;
        MenuHubScreen* s = open();
        _MenuCarteSheet* sheet = openSheet(s);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton*>("partager"), Qt::LeftButton);
        QCOMPARE(testenv::shownSnack(), QString());
        QCOMPARE(f.nav()->currentOverlay(), sheet);
    }

    // A cut right-to-left name carries a direction mark after its "…".
    static bool cutWithEllipsis(QString text) {
        while (!text.isEmpty() && isDirectionControl(text.back()))
            text.chop(1);
        return text.endsWith(u'…');
    }

    // A long name stops at two lines, cut with "…", at a small laptop's size;
    // the sheet's title too. The whole name stays in the tooltip.
    void longNameKeepsTwoLines_data() {
        QTest::addColumn<QString>("name");
        // No spaces, so there is no word boundary to break at: the cut has to fall inside the
        // word.
        QTest::newRow("300 letters") << QString(300, u'W');
        QTest::newRow("words") << QString("Maquis Chez Awa ").repeated(20).trimmed();
        // Mixes right-to-left text with a flag, which is two code points of two UTF-16 units each.
        // trimmed() drops the space that the last repetition leaves.
        QTest::newRow("Arabic and a flag") << QString("مطعم السلام 🇨🇮 ").repeated(40).trimmed();
    }
    void longNameKeepsTwoLines() {
        QFETCH(QString, name);
        // Resized before the hub opens, so the name is laid out for this width from the start.
        f.nav()->window()->resize(1024, 600);
        MenuHubScreen* s = open(name);
        auto* label = s->findChild<QLabel*>("nomEspace");
        // The cut depends on the label's width, so its text is checked only after layout has given
        // it one.
        QTRY_VERIFY(label->width() > 0 && !label->text().isEmpty());
        // The line break is part of the label's text: at most one "\n" means at most two lines.
        QVERIFY2(label->text().count(u'\n') <= 1, qPrintable(label->text()));
        QVERIFY2(cutWithEllipsis(label->text()), qPrintable(label->text()));
        QCOMPARE(label->toolTip(), name);
        // Two lines of its font: the tiles below stay in view.
        QVERIFY(label->height() <= 2 * label->fontMetrics().lineSpacing() + 8);
        testenv::grabAtScreenSizes(f.nav()->window(), "menu_hub_long_name");
        _MenuCarteSheet* sheet = openSheet(s);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->title()->width() > 0);
        QVERIFY2(sheet->title()->text().count(u'\n') <= 1, qPrintable(sheet->title()->text()));
        // The fixed start of the title must survive; the cut falls in the name.
        QVERIFY(sheet->title()->text().startsWith("Menu —"));
        QVERIFY(cutWithEllipsis(sheet->title()->text()));
        testenv::grabAtScreenSizes(f.nav()->window(), "menu_hub_long_name_sheet");
    }

    void looksRightInBothThemes() {
        for (const bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            // A name that looks like markup has to appear letter for letter, which the plain text
            // format checked below ensures.
            MenuHubScreen* s = open("<img src=/etc/x.png><b>X</b>");
            f.nav()->resize(480, 1400);
            QTRY_VERIFY(showButton(s)->isVisible());
            QCOMPARE(s->findChild<QLabel*>("nomEspace")->textFormat(), Qt::PlainText);
            testenv::saveGrab(s, QString("menu_hub_%1.png").arg(dark ? "dark" : "light"));
            QVERIFY(openSheet(s));
            testenv::saveGrab(f.nav(), QString("menu_hub_sheet_%1.png").arg(dark ? "dark" : "light"));
            f.nav()->pop();
            // The sheet has to be gone before the second pop, which is meant for the hub, so that
            // the next theme starts from a fresh screen.
            QTRY_VERIFY(!f.nav()->currentOverlay());
            f.nav()->pop();
        }
        // Offline: the link's failure shows in the banner.
        f.backend().dropNext("/event/menu/lien", -1);
        // The loop above has already loaded the link for "e1", and a loaded link is reused.
        // Without this the hub would show it and never meet the failure.
        providers().invalidate(menuLienProvider("e1"));
        MenuHubScreen* s = open();
        QTRY_VERIFY(s->findChild<QLabel*>("erreurLien")->isVisible());
        QVERIFY(s->findChild<QLabel*>("erreurLien")->text().startsWith("Lien indisponible : "));
        testenv::saveGrab(s, "menu_hub_offline.png");
        testenv::grabAtScreenSizes(f.nav()->window(), "menu_hub_offline");
        // "Réessayer" reads the link again once the backend answers.
        auto* retry = s->findChild<QPushButton*>("reessayerLien");
        QVERIFY(retry && retry->isVisible());
        // Cleared before the click, since the retry sends its request at once.
        f.backend().clearFaults();
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(showButton(s)->isVisible());
        QVERIFY(!retry->isVisible());
        QVERIFY(!s->findChild<QLabel*>("erreurLien")->isVisible());
    }

    // A refused link is no network matter: no "Réessayer".
    void refusedLinkOffersNoRetry() {
        f.backend().failNext(403, "/event/menu/lien");
        MenuHubScreen* s = open();
        QTRY_VERIFY(s->findChild<QLabel*>("erreurLien")->isVisible());
        QVERIFY(!s->findChild<QPushButton*>("reessayerLien")->isVisible());
    }
};

// Runs the private slots as tests, with init() and cleanup() around each and the _data slots
// supplying rows. The include that follows is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TstMenuHubScreen)
#include "tst_menu_hub_screen.moc"
