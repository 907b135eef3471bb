#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "espaces_fixture.h"
#include "features/espaces/espace_choice.h"
#include "features/espaces/espaces_provider.h"
#include "features/espaces/screens/espace_card.h"
#include "features/espaces/screens/espaces_screen.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/error_view.h"

#include <QToolButton>
#include <QVBoxLayout>

class TstEspacesScreen : public QObject {
    Q_OBJECT

    EspacesFixture f;

    EspacesScreen* openList() {
        auto* screen = new EspacesScreen;
        f.nav()->push(screen);
        return screen;
    }

    // Gives ids, not names, in the order the screen lists them and for the channel it is showing.
    static QStringList names(const EspacesScreen* screen) {
        QStringList out;
        for (const EspaceRecord& e : screen->records())
            out << e.id;
        return out;
    }

    // What a closed drop-down shows: its entry, or the placeholder without one.
    static QString shown(const QComboBox& box) {
        return box.currentIndex() < 0 ? box.placeholderText() : box.currentText();
    }
    static QStringList entries(const QComboBox& box) {
        QStringList out;
        for (int i = 0; i < box.count(); ++i)
            out << box.itemText(i);
        return out;
    }

    // A row has a valid rectangle only once the list is laid out, so the wait comes before the
    // painting. The recording is keyed by the parts of a card, such as "badge" or "prix".
    static RowCanvas::Recording card(EspacesScreen* screen, int row) {
        testenv::waitFor([&] { return screen->list()->rowRect(row).isValid(); });
        return screen->list()->paintedRow(row);
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void switchCountsAndFiltersEachChannel() {
        // Only the exact value "tavik" makes a listing, which is b alone. A missing canal, an
        // empty one, "web" and the upper-case "TAVIK" all fall under Gestion together with "app",
        // hence 5 and 1.
        f.backend().setCollection(
            "/event/espaces",
            QJsonArray{f.espace("a", "Salle A", "app"), f.espace("b", "Rooftop", "tavik"),
                       f.espace("c", "Sans canal", QJsonValue::Undefined), f.espace("d", "Vide", ""),
                       f.espace("e", "Autre", "web"), f.espace("f", "Majuscules", "TAVIK")});
        EspacesScreen* screen = openList();
        SETTLE(screen);
        QCOMPARE(screen->canal(), QStringLiteral("app"));
        QCOMPARE(screen->segment("app")->text(), QStringLiteral("Gestion (5)"));
        QCOMPARE(screen->segment("tavik")->text(), QStringLiteral("Annonces Tavikplace (1)"));
        QCOMPARE(names(screen), QStringList({"a", "c", "d", "e", "f"}));
        for (int row = 0; row < 5; ++row)
            QCOMPARE(card(screen, row)["badge"].text, QStringLiteral("Gestion interne"));

        QTest::mouseClick(screen->segment("tavik"), Qt::LeftButton);
        // No wait is needed: the click switches the channel over records already read.
        QCOMPARE(screen->canal(), QStringLiteral("tavik"));
        QVERIFY(screen->segment("tavik")->isChecked() && !screen->segment("app")->isChecked());
        QCOMPARE(names(screen), QStringList({"b"}));
    }

    void cardShowsFiguresWithDefaults_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("lieu");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("capacite");
        QTest::addColumn<QString>("reservations");
        QTest::addColumn<QString>("prix"); // empty: no price figure
        // Built with moneyFormatter, so the test does not have to spell out how an amount is
        // grouped or where the currency stands.
        const QString from = "à partir de " + moneyFormatter("FCFA").format(90000);
        // The lowest price wins: of 150000 and 90000 the card shows 90000. The tariff without
        // prixBase and the item "x", which is no object, are passed over. The type salle_mariage
        // is shown as "Mariage".
        QTest::newRow("full") << QJsonObject{{"nom", "Salle Akwaba"},
                                             {"type", "salle_mariage"},
                                             {"commune", "Cocody"},
                                             {"capaciteMax", 300},
                                             {"_count", QJsonObject{{"reservations", 4}}},
                                             {"tarifs", QJsonArray{QJsonObject{{"prixBase", 150000}},
                                                                   QJsonObject{{"libelle", "sans prix"}},
                                                                   QJsonObject{{"prixBase", 90000}}, "x"}}}
                              << "Salle Akwaba"
                              << "Mariage · Cocody"
                              << "Gestion interne"
                              << "300 pers."
                              << "4 rés." << from;
        // With no name, type or commune the card shows a dash and a bare separator, and the
        // figures fall to 0. A tariff without a price gives no price part at all.
        QTest::newRow("sparse") << QJsonObject{{"tarifs", QJsonArray{QJsonObject{{"libelle", "x"}}}}} << "—"
                                << " · "
                                << "Gestion interne"
                                << "0 pers."
                                << "0 rés." << QString();
        // A type without a label of its own is shown as received, so "hangar" stays "hangar".
        QTest::newRow("unknown type, listing online") << QJsonObject{{"nom", "Hangar 9"},
                                                                     {"type", "hangar"},
                                                                     {"commune", "Yopougon"},
                                                                     {"canal", "tavik"},
                                                                     {"visibleSurTavik", true}}
                                                      << "Hangar 9"
                                                      << "hangar · Yopougon"
                                                      << "En ligne sur Tavikplace"
                                                      << "0 pers."
                                                      << "0 rés." << QString();
        // The text "true" is not the boolean true, so the listing counts as offline; in the row
        // above, a real boolean puts it online.
        QTest::newRow("listing offline: not a boolean")
            << QJsonObject{{"nom", "Villa"}, {"canal", "tavik"}, {"visibleSurTavik", "true"}} << "Villa"
            << " · "
            << "Annonce hors ligne"
            << "0 pers."
            << "0 rés." << QString();
        // Markup in a name is drawn character for character and not interpreted.
        QTest::newRow("hostile name")
            << QJsonObject{{"nom", "<img src=/etc/x.png><b>X</b>"}} << "<img src=/etc/x.png><b>X</b>"
            << " · "
            << "Gestion interne"
            << "0 pers."
            << "0 rés." << QString();
    }
    void cardShowsFiguresWithDefaults() {
        QFETCH(QJsonObject, fields);
        QJsonObject record = fields;
        record.insert("id", "x1");
        f.backend().setCollection("/event/espaces", QJsonArray{record});
        EspacesScreen* screen = openList();
        SETTLE(screen);
        // The screen opens on Gestion, where a listing has no row: without the switch, the card
        // under test would not be there to paint.
        if (record.value("canal") == "tavik")
            QTest::mouseClick(screen->segment("tavik"), Qt::LeftButton);
        const RowCanvas::Recording drawn = card(screen, 0);
        QFETCH(QString, nom);
        QCOMPARE(drawn["nom"].text, nom);
        QFETCH(QString, lieu);
        QCOMPARE(drawn["lieu"].text, lieu);
        QFETCH(QString, badge);
        QCOMPARE(drawn["badge"].text, badge);
        QFETCH(QString, capacite);
        QCOMPARE(drawn["capacite"].text, capacite);
        QFETCH(QString, reservations);
        QCOMPARE(drawn["reservations"].text, reservations);
        QFETCH(QString, prix);
        // Without a price the part must be missing from the recording, not merely empty.
        QCOMPARE(drawn.contains("prix"), !prix.isEmpty());
        if (!prix.isEmpty())
            QCOMPARE(drawn["prix"].text, prix);
    }

    void emptyChannelOffersItsOwnCreation_data() {
        QTest::addColumn<QString>("canal");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("route");
        QTest::newRow("app") << "app"
                             << "Aucun espace de gestion"
                             << "Créer un espace de gestion" << route::espaceForm;
        QTest::newRow("tavik") << "tavik"
                               << "Aucune annonce Tavikplace"
                               << "Créer une annonce Tavikplace" << route::annonceForm;
    }
    void emptyChannelOffersItsOwnCreation() {
        QFETCH(QString, canal);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, route);
        // The other channel holds a space: the empty state still shows, the counts stay.
        const QString other = canal == "app" ? "tavik" : "app";
        f.backend().setCollection("/event/espaces", QJsonArray{f.espace("o", "Autre", other)});
        routes::add(route, [route] { return EspacesFixture::standIn(route); });
        EspacesScreen* screen = openList();
        SETTLE(screen);
        QTest::mouseClick(screen->segment(canal), Qt::LeftButton);
        QCOMPARE(screen->bodyState(), QStringLiteral("empty"));
        // The counts cover both channels whichever is shown: with canal "app", the one space lies
        // in the other channel, giving Gestion (0) and Annonces Tavikplace (1).
        QCOMPARE(screen->segment("app")->text(), canal == "app" ? "Gestion (0)" : "Gestion (1)");
        QCOMPARE(screen->segment("tavik")->text(),
                 canal == "tavik" ? "Annonces Tavikplace (0)" : "Annonces Tavikplace (1)");
        QCOMPARE(screen->findChild<QLabel*>("videTitre")->text(), title);
        auto* create = screen->findChild<QPushButton*>("videCreer");
        QCOMPARE(create->text(), button);
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), route);

        // The form creates: the backend now holds a space of that channel.
        f.backend().add("/event/espaces", f.espace("n", "Nouveau", canal));
        // Forgetting the earlier requests makes the count at the end of the test cover the reload
        // alone.
        f.backend().clearRequests();
        // Popping with true stands for a form that created something; the list must then read
        // again, exactly once, and stay on its channel.
        f.nav()->pop(true);
        QTRY_COMPARE(names(screen), QStringList({"n"}));
        QCOMPARE(screen->canal(), canal);
        QCOMPARE(f.backend().count("/event/espaces", "GET"), 1);
    }

    void chooserCreatesTheChosenKind_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("canalAfter");
        // The new listing belongs to the channel not shown, so the screen has to move from Gestion
        // to it.
        QTest::newRow("listing created while on Gestion")
            << "choixAnnonce" << route::annonceForm << QVariant(true) << "tavik";
        QTest::newRow("management space created")
            << "choixGestion" << route::espaceForm << QVariant(true) << "app";
        // An invalid QVariant stands for a page left without an answer.
        QTest::newRow("listing wizard left") << "choixAnnonce" << route::annonceForm << QVariant() << "app";
    }
    void chooserCreatesTheChosenKind() {
        QFETCH(QString, choice);
        QFETCH(QString, route);
        QFETCH(QVariant, result);
        QFETCH(QString, canalAfter);
        f.backend().setCollection("/event/espaces", QJsonArray{f.espace("a", "Salle A", "app")});
        routes::add(route, [route] { return EspacesFixture::standIn(route); });
        EspacesScreen* screen = openList();
        SETTLE(screen);
        QTest::mouseClick(screen->findChild<QToolButton*>("creer"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SheetScaffold*>(f.nav()->currentOverlay()));
        auto* sheet = qobject_cast<SheetScaffold*>(f.nav()->currentOverlay());
        QCOMPARE(sheet->title()->text(), QStringLiteral("Que voulez-vous créer ?"));
        QTest::mouseClick(sheet->findChild<QWidget*>(choice), Qt::LeftButton);
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), route);
        QVERIFY(!f.nav()->currentOverlay());

        // Added in the third row too, where canalAfter is "app": a reload would then bring b into
        // the visible list, so names still equal to {"a"} show that none took place.
        f.backend().add("/event/espaces", f.espace("b", "Créé", canalAfter));
        f.backend().clearRequests();
        f.nav()->pop(result);
        if (result.isValid()) {
            QTRY_COMPARE(screen->canal(), canalAfter);
            QTRY_VERIFY(names(screen).contains("b"));
            QCOMPARE(f.backend().count("/event/espaces", "GET"), 1);
        } else {
            // The page's answer is handled: nothing changed, nothing reloaded.
            testenv::runPosted();
            QCOMPARE(screen->canal(), QStringLiteral("app"));
            QCOMPARE(f.issuedCount("/event/espaces", "GET"), 0);
            QCOMPARE(names(screen), QStringList({"a"}));
        }
    }

    void cardOpensDetailAndTheListReloadsWhenItCloses() {
        // The id is a number and nom is missing, so the route's arguments also show the
        // conversions: "42" as text, and a dash for the name.
        f.backend().setCollection("/event/espaces", QJsonArray{QJsonObject{{"id", 42}, {"canal", "app"}}});
        routes::Args opened;
        routes::add(route::espaceDetail, [&opened](const routes::Args& args) {
            opened = args;
            return EspacesFixture::standIn("detail");
        });
        EspacesScreen* screen = openList();
        SETTLE(screen);
        QTRY_VERIFY(screen->list()->rowRect(0).isValid());
        f.backend().clearRequests();
        // A row is no widget to click on, so the click goes to the viewport at the centre of the
        // row's rectangle, which has to be valid first.
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                          screen->list()->rowRect(0).center());
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), QStringLiteral("detail"));
        QCOMPARE(opened.value("id").toString(), QStringLiteral("42"));
        QCOMPARE(opened.value("nom").toString(), QStringLiteral("—"));
        // Popped without a value, yet the list reloads: closing the detail page is enough, whereas
        // a creation form left without an answer reloads nothing.
        f.nav()->pop();
        QTRY_COMPARE(f.backend().count("/event/espaces", "GET"), 1);
    }

    void failedLoadShowsErrorWithoutCounts_thenRetries() {
        f.backend().setCollection("/event/espaces", QJsonArray{f.espace("a", "Salle A", "app")});
        // The fault is in place before the screen opens, so no read has succeeded yet and no
        // stored copy can stand in.
        f.backend().dropNext("/event/espaces", -1);
        EspacesScreen* screen = openList();
        QTRY_COMPARE(screen->bodyState(), QStringLiteral("error"));
        QCOMPARE(screen->findChild<ErrorView*>()->message(), QStringLiteral("Erreur de chargement"));
        // The segments go without counts because nothing was read; a zero would claim an empty
        // channel.
        QCOMPARE(screen->segment("app")->text(), QStringLiteral("Gestion"));
        QCOMPARE(screen->segment("tavik")->text(), QStringLiteral("Annonces Tavikplace"));
        QTest::mouseClick(screen->segment("tavik"), Qt::LeftButton); // still usable
        QCOMPARE(screen->canal(), QStringLiteral("tavik"));
        QTest::mouseClick(screen->segment("app"), Qt::LeftButton);
        EspacesFixture::shoot(screen, "erreur");

        f.backend().clearFaults();
        QTest::mouseClick(screen->findChild<ErrorView*>()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(names(screen), QStringList({"a"}));

        // Offline again: the stored copy stands in, the list stays.
        f.backend().dropNext("/event/espaces", -1);
        // Taken before invalidate() so that the wait below can see the new request arrive and its
        // loading end. Checking at once would pass on the old list without the failure having
        // happened.
        const int reads = f.backend().count("/event/espaces", "GET");
        providers().invalidate(espacesProvider);
        QTRY_VERIFY(f.backend().count("/event/espaces", "GET") > reads &&
                    !providers().read(espacesProvider).isLoading());
        QCOMPARE(screen->bodyState(), QStringLiteral("list"));
        QCOMPARE(names(screen), QStringList({"a"}));
    }

    void thousandsOfSpacesStayOneList() {
        QJsonArray many;
        // Every fifth index, from 0 up to 4995, is a listing: 1000 of them, which leaves 4000 for
        // Gestion.
        for (int i = 0; i < 5000; ++i)
            many.append(f.espace(QString::number(i), "Espace " + QString::number(i), i % 5 ? "app" : "tavik",
                                 {{"type", "villa"},
                                  {"commune", "Cocody"},
                                  {"capaciteMax", i},
                                  {"tarifs", QJsonArray{QJsonObject{{"prixBase", 100000 + i}}}}}));
        f.backend().setCollection("/event/espaces", many);
        EspacesScreen* screen = openList();
        SETTLE(screen);
        QCOMPARE(screen->list()->count(), 4000);
        QCOMPARE(screen->segment("tavik")->text(), QStringLiteral("Annonces Tavikplace (1000)"));
        // The limit of 40 would break as soon as each of the 4000 cards brought a label of its
        // own.
        QCOMPARE(screen->findChildren<QLabel*>().size() < 40, true); // rows are painted, not widgets
        screen->list()->scrollToBottom();
        EspacesFixture::shoot(screen, "liste-longue");
    }

    void screenshots() {
        f.backend().setCollection(
            "/event/espaces",
            QJsonArray{f.espace("a", "<img src=/etc/x.png><b>X</b>", "app",
                                {{"type", "salle_mariage"},
                                 {"commune", "Cocody"},
                                 {"capaciteMax", 300},
                                 {"tarifs", QJsonArray{QJsonObject{{"prixBase", 450000}}}}}),
                       f.espace("b", "Rooftop Lagune — une très longue dénomination qui déborde largement",
                                "tavik",
                                {{"type", "rooftop"}, {"commune", "Plateau"}, {"visibleSurTavik", true}}),
                       f.espace("c", "Villa Assinie", "tavik", {{"type", "villa"}})});
        EspacesScreen* screen = openList();
        SETTLE(screen);
        EspacesFixture::shoot(screen, "gestion");
        QTest::mouseClick(screen->segment("tavik"), Qt::LeftButton);
        EspacesFixture::shoot(screen, "annonces");
        QTest::mouseClick(screen->findChild<QToolButton*>("creer"), Qt::LeftButton);
        QTRY_VERIFY(f.nav()->currentOverlay());
        EspacesFixture::shoot(screen, "choix");
        // Closes the chooser sheet, so that the last picture shows the empty screen without it.
        f.nav()->pop();
        f.backend().setCollection("/event/espaces", {});
        // The new collection shows only after another read, which invalidate() brings about.
        providers().invalidate(espacesProvider);
        QTRY_COMPARE(screen->bodyState(), QStringLiteral("empty"));
        EspacesFixture::shoot(screen, "vide");
    }

    // A form's space drop-down offers its first entry alone while the spaces
    // load and after their read failed; a space chosen before shows in its
    // place and stays chosen. Once read, every space follows the first entry.
    void spaceDropDownFirstEntryAloneUntilRead_data() {
        QTest::addColumn<QString>("chosenId"); // empty: no space chosen
        QTest::addColumn<QString>("chosenNom");
        QTest::addColumn<QStringList>("loaded");
        const QString none = QStringLiteral("Aucun (à définir)");
        // The last entry, a dash, is esp-3, which has no nom.
        const QStringList three{none, "Rooftop Lagune", "Salle Akwaba", "—"};
        QTest::newRow("no space") << ""
                                  << "" << three;
        QTest::newRow("a listed space") << "esp-1"
                                        << "Salle Akwaba" << three;
        // The chosen space is missing from the spaces read, so it gets an entry of its own right
        // after the first one, ahead of the others.
        QTest::newRow("a space no longer listed")
            << "esp-9"
            << "<b>Ancienne</b> salle"
            << QStringList{none, "<b>Ancienne</b> salle", "Rooftop Lagune", "Salle Akwaba", "—"};
    }
    // The first answer is held back 300 ms and is an error, which gives two moments to check
    // against the same expectations: while loading and after the failure. A later read then
    // succeeds and fills the box.
    void spaceDropDownFirstEntryAloneUntilRead() {
        QFETCH(QString, chosenId);
        QFETCH(QString, chosenNom);
        QFETCH(QStringList, loaded);
        const QString none = QStringLiteral("Aucun (à définir)");
        f.backend().setCollection("/event/espaces",
                                  QJsonArray{QJsonObject{{"id", "esp-2"}, {"nom", "Rooftop Lagune"}},
                                             QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}},
                                             QJsonObject{{"id", "esp-3"}}});
        EspaceChoice chosen;
        if (!chosenId.isEmpty())
            chosen = {chosenId, chosenNom};
        const QString expected = chosenId.isEmpty() ? none : chosenNom;
        // Nothing read before; the read answers late, with a failure.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(500, "Erreur simulée"),
                            .delayMs = 300,
                            .pathContains = "/event/espaces",
                            .method = {}});
        bool failed = false;
        QObject watcher;
        // An error may be reported while a read is still loading, so failed is set only by an
        // error with the loading over.
        providers().listen(espacesProvider, &watcher, [&failed](const AsyncValue<QList<EspaceRecord>>& v) {
            failed = failed || (v.hasError() && !v.isLoading());
        });

        auto* box = new EspaceDropDown(QStringLiteral("Espace (optionnel)"), none, chosen);
        f.nav()->push(box);
        QVERIFY(f.backend().waitForRequests(1));
        // Proves that the two checks below run before the failure arrives.
        QVERIFY(!failed);
        QCOMPARE(entries(*box), QStringList{none});
        QCOMPARE(shown(*box), expected);
        QTRY_VERIFY(failed);
        QCOMPARE(entries(*box), QStringList{none});
        QCOMPARE(shown(*box), expected);
        // No entry of the box stands for the chosen space at this point, so the choice has to be
        // held apart from the entries.
        QCOMPARE(box->choice().id, chosen.id);
        QCOMPARE(box->choice().nom, chosen.nom);

        // Read again: every space after the first entry, the chosen one current.
        providers().invalidate(espacesProvider);
        // The box follows the provider by itself: the test does not touch it between the failure
        // and the new entries.
        QTRY_COMPARE(entries(*box), loaded);
        QCOMPARE(shown(*box), expected);
        QCOMPARE(box->choice().id, chosen.id);
    }

    // Picking the first entry while the spaces are unread clears the chosen space.
    void spaceDropDownFirstEntryClearsTheChoiceWhileUnread() {
        f.backend().failNext(500, "/event/espaces", -1);
        // The backend's reads fail, so the box knows esp-9 only from the choice passed in here.
        auto* box = new EspaceDropDown(QStringLiteral("Espace (optionnel)"), QStringLiteral("À définir"),
                                       {"esp-9", "Ancienne salle"});
        f.nav()->push(box);
        QVERIFY(f.backend().waitForRequests(1));
        QTRY_COMPARE(shown(*box), QStringLiteral("Ancienne salle"));
        // Qt emits activated() for a user's pick and not for setCurrentIndex(), so the signal is
        // sent by hand to act out the pick.
        box->setCurrentIndex(0);
        emit box->activated(0);
        // A cleared choice has unset values, not empty strings.
        QCOMPARE(box->choice().id, std::nullopt);
        QCOMPARE(box->choice().nom, std::nullopt);
        QCOMPARE(shown(*box), QStringLiteral("À définir"));
    }

    // A space chosen before the spaces could be read shows as a chosen entry
    // would: in the text's colour, a long name cut with an ellipsis.
    void spaceChosenEarlierShowsAsAnEntry_data() {
        QTest::addColumn<QString>("nom");
        QTest::newRow("court") << QStringLiteral("Ancienne salle");
        // "Résidence" has 9 letters and the 291 X bring it to 300, long enough to need the
        // ellipsis.
        QTest::newRow("300 lettres") << QStringLiteral("Résidence") + QString(291, QLatin1Char('X'));
    }
    void spaceChosenEarlierShowsAsAnEntry() {
        QFETCH(QString, nom);
        f.backend().failNext(500, "/event/espaces", -1);
        auto* host = new QWidget;
        auto* column = new QVBoxLayout(host);
        auto* box = new EspaceDropDown(QStringLiteral("Espace (optionnel)"), QStringLiteral("À définir"),
                                       {"esp-9", nom});
        // The reference to compare with: a plain drop-down in which the same name is a real,
        // current entry.
        auto* entry = new DropDown(QStringLiteral("espace"), QStringLiteral("Espace (optionnel)"));
        entry->addItem(nom);
        entry->setCurrentIndex(0);
        // The cast gives both pointers one type, without which the loop could not deduce its list.
        for (QWidget* drop : {static_cast<QWidget*>(box), static_cast<QWidget*>(entry)})
            drop->setFocusPolicy(Qt::NoFocus); // no focus frame on one of them
        // Sharing a column gives both boxes the same width, and the stretch takes up the spare
        // height, so their pictures can match pixel for pixel.
        column->addWidget(box);
        column->addWidget(entry);
        column->addStretch();
        f.nav()->push(host);
        QVERIFY(f.backend().waitForRequests(1));
        QTRY_COMPARE(shown(*box), nom);
        // Index -1 shows that the name is not an entry here: it is drawn as the placeholder, which
        // has to look the same as one.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->size(), entry->size());
        QCOMPARE(box->grab().toImage(), entry->grab().toImage());
        // The data tag is part of the picture's name, so each row has its own.
        testenv::grabAtScreenSizes(f.nav(), QStringLiteral("espace-choisi-") + QTest::currentDataTag());
    }
};

QTEST_MAIN(TstEspacesScreen)
#include "tst_espaces_screen.moc"
