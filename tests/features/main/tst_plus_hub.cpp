/*
 * Checks the hub page at two levels: the list of sections worked out from the feature switches,
 * and the widget that shows those sections as cards. Before a test runs, the fixture starts and
 * blank pages are registered for the hub's destinations, because an entry needs both an offered
 * route and a switch that is not off. Page tests put switches into the fixture's organisation,
 * open the hub and wait for the provider to deliver them before they look at cards. Clicks,
 * changed switches and a changed theme are then judged by what the navigator and the cards show.
 */
#include "core/modules/features_providers.h"
#include "features/main/hub_screens.h"
#include "features/main/main_routes.h"
#include "features/main/screens/plus_hub_screen.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"
#include "ui/navigation/route_names.h"
#include "ui/theme/theme_mode_notifier.h"

#include <QLabel>
#include <QTest>

namespace {

// Every page the hub can open, each a blank page named after its route.
void offerEveryPage() {
    // The builder runs when a page is opened, long after this loop, so it holds the name by copy;
    // a reference would dangle once the temporary list is gone.
    for (const QString& name : {route::academie, route::pipeline, route::devisList, route::optionsCatalogue,
                                route::billetterie, route::tab::finance, route::tab::terrain,
                                route::tab::controle, route::documentForm, route::team, route::profile})
        routes::add(name, [name](const routes::Args& args) {
            auto* page = new QWidget;
            page->setObjectName(name);
            // Keeps the route argument on the blank page, so that a test can read back what the
            // card passed; the object name tells the route alone.
            page->setProperty("kind", args.value("kind"));
            return page;
        });
}

// "Aide: Académie | Commercial: ..." from the sections.
QStringList shape(const QList<HubSection>& sections) {
    QStringList out;
    for (const HubSection& s : sections) {
        QStringList titles;
        for (const HubItem& item : s.items)
            titles << item.title;
        // Order counts: sections and titles stay as they come, so a comparison also fails when two
        // cards merely swap places.
        out << s.title + ": " + titles.join(", ");
    }
    return out;
}

} // namespace

class TstPlusHub : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // The hub once the switches are read (its cards are made again when they arrive).
    PlusHubScreen* openHub() {
        auto* hub = f.open(new PlusHubScreen);
        // QVERIFY expands to a plain return, which does not compile in a function returning a
        // pointer, hence the void lambda. A failure is recorded but leaves the lambda alone, and
        // the wait below still runs.
        [&] { QVERIFY(f.show()); }();
        // Cards picked before this point would be replaced when the switches arrive. If they do
        // not arrive in time, the caller gets null.
        const bool read = testenv::waitFor([] {
            const auto features = providers().read(featuresProvider);
            return !features.isLoading() && features.hasValue();
        });
        return read ? hub : nullptr;
    }
    // Matches the exact title and gives null when the entry is hidden. The pointer is good until
    // the hub makes its cards again, so look it up after openHub() has returned.
    _HubCard* card(PlusHubScreen* hub, const QString& title) {
        for (_HubCard* c : hub->scaffold()->cards())
            if (c->text() == title)
                return c;
        return nullptr;
    }

private slots:
    void init() {
        f.start();
        main_routes::install();
        offerEveryPage();
    }
    void cleanup() { f.stop(); }

    void sections_data() {
        // A row pairs raw switches with the output expected from shape(). A section that loses its
        // last entry disappears with its title: "commercial all off" expects four lines, not five
        // with an empty one.
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QStringList>("expected");
        // Together these five lines are the full hub: 1 + 4 + 3 + 2 + 2 = 12 cards, the number
        // followsTheSwitches() starts from.
        const QString aide = "Aide: Académie";
        const QString commercial =
            "Commercial: Processus commerciaux, Devis & contrats, Ventes additionnelles, "
            "Billetterie";
        const QString gestion = "Gestion: Finance, Terrain, Contrôle d'accès";
        const QString documents = "Documents: Décharge, Reçu";
        const QString compte = "Compte: Mon équipe, Profil";
        // A missing switch counts as on, so an empty object gives the full hub.
        QTest::newRow("every switch unset")
            << QJsonObject{} << QStringList{aide, commercial, gestion, documents, compte};
        QTest::newRow("commercial all off") << QJsonObject{{"crm", false},
                                                           {"devis", false},
                                                           {"ventesAdditionnelles", false},
                                                           {"billetterie", false}}
                                            << QStringList{aide, gestion, documents, compte};
        QTest::newRow("gate off") << QJsonObject{{"controleAcces", false}}
                                  << QStringList{aide, commercial, "Gestion: Finance, Terrain", documents,
                                                 compte};
        QTest::newRow("quotes off, crm on")
            << QJsonObject{{"devis", false}, {"crm", true}}
            << QStringList{aide, "Commercial: Processus commerciaux, Ventes additionnelles, Billetterie",
                           gestion, documents, compte};
        QTest::newRow("only ticketing left")
            << QJsonObject{{"crm", false}, {"devis", false}, {"ventesAdditionnelles", false}}
            << QStringList{aide, "Commercial: Billetterie", gestion, documents, compte};
        // Just the JSON value false hides an entry; the text "false" leaves it in place.
        QTest::newRow("a text is no switch")
            << QJsonObject{{"crm", "false"}} << QStringList{aide, commercial, gestion, documents, compte};
        QTest::newRow("unknown switches change nothing")
            << QJsonObject{{"caisse", false}, {"autre", true}}
            << QStringList{aide, commercial, gestion, documents, compte};
    }
    void sections() {
        QFETCH(QJsonObject, switches);
        QFETCH(QStringList, expected);
        QCOMPARE(shape(hub_screens::plusHubSections(switches)), expected);

        // The page shows the same once the switches are read.
        f.org().features = switches;
        // Opened after the switches are set, so the first read already returns them and no
        // invalidation is needed.
        auto* hub = openHub();
        QVERIFY(hub);
        // Takes what stands before the first colon: "Gestion: Finance, Terrain" gives "Gestion".
        QStringList expectedTitles;
        for (const QString& row : expected)
            expectedTitles << row.section(':', 0, 0);
        QCOMPARE(hub->scaffold()->sectionTitles(), expectedTitles);
        QStringList shownCaps;
        for (QLabel* l : hub->findChildren<QLabel*>("hubSectionTitle"))
            shownCaps << l->text();
        // The labels are in capitals while sectionTitles() keeps the written form. "Aide" comes
        // first in each data row, and value(0) gives an empty text rather than crashing if no
        // label is found.
        QCOMPARE(shownCaps.value(0), QStringLiteral("AIDE"));
    }

    // Entries whose page no feature offers yet are not shown.
    void pagesNotOfferedAreLeftOut() {
        // Drops the pages registered by init(). With the team page alone put back, "Compte"
        // survives without "Profil" and the four other sections vanish; absent switches (nullopt)
        // do not hide "Mon équipe".
        routes::reset();
        main_routes::install();
        routes::add(route::team, [] { return new QWidget; });
        QCOMPARE(shape(hub_screens::plusHubSections(std::nullopt)), QStringList{"Compte: Mon équipe"});
    }

    void cardOpensItsPageAbove() {
        auto* hub = openHub();
        _HubCard* recu = card(hub, "Reçu");
        QVERIFY(recu);
        QTest::mouseClick(recu, Qt::LeftButton);
        QCOMPARE(f.nav()->currentPage()->objectName(), route::documentForm);
        QCOMPARE(f.nav()->currentPage()->property("kind").toString(), QStringLiteral("recu"));
        f.nav()->pop();
        // Compares pointers: the hub must have stayed alive under the page, not been built again
        // on the way back.
        QCOMPARE(f.nav()->currentPage(), hub);
    }

    // Turning a module off on the backend and reading the switches again changes the hub.
    void followsTheSwitches() {
        auto* hub = openHub();
        QCOMPARE(hub->scaffold()->cards().size(), 12);
        f.org().features = {{"devis", false}};
        // The provider keeps the value it has read, so the change above goes unseen until this
        // call. The new read is asynchronous, hence the retrying comparison; "devis" governs one
        // card, so 12 becomes 11.
        providers().invalidate(featuresProvider);
        QTRY_COMPARE(hub->scaffold()->cards().size(), 11);
        for (_HubCard* card : hub->scaffold()->cards())
            QVERIFY(card->text() != "Devis & contrats");
    }

    void lightThemeChangesTheAccents() {
        _HubCard* finance = card(openHub(), "Finance");
        QCOMPARE(finance->accent(), AppColorsData::darkSet().success);
        // The accent is a stored value; the pixel shows that the painted card changes too. The
        // same card is read before and after, so the hub has to recolour it in place.
        const QColor darkPixel = finance->grab().toImage().pixelColor(34, 34);
        providers().read(themeModeProvider.notifier())->setDark(false);
        QTRY_COMPARE(finance->accent(), AppColorsData::lightSet().success);
        QVERIFY(finance->grab().toImage().pixelColor(34, 34) != darkPixel);
        delete ThemeModeNotifier::instance();
    }

    // Pictures to look at, when TAVIK_GRAB_DIR names a folder.
    void shots() {
        if (testenv::grabDir().isEmpty())
            QSKIP("TAVIK_GRAB_DIR not set");
        f.nav()->resize(600, 900);
        auto* hub = openHub();
        for (const bool dark : {true, false}) {
            providers().read(themeModeProvider.notifier())->setDark(dark);
            testenv::saveGrab(f.nav(), dark ? "hub_dark.png" : "hub_light.png");
        }
        // The loop ended on light, so the wide picture is in the light theme.
        f.nav()->resize(1000, 700);
        testenv::saveGrab(f.nav(), "hub_wide.png");
        QVERIFY(hub);
        delete ThemeModeNotifier::instance();
    }
};

QTEST_MAIN(TstPlusHub)
#include "tst_plus_hub.moc"
