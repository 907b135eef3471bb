/*
 * Drives the dashboard screen as a user would, with real widgets over a fake backend, and checks
 * its loading, error, empty and body states and what each part of the body shows and opens. Each
 * test sets the backend's answers, the stored sales and the offered pages first, then opens the
 * screen through the shared DashboardFixture and reads the widgets. openSettled() is for tests
 * that need the final state, open() for those that look at the loading one. Page openings are
 * recorded in d.opened as a route with its arguments. Timed behaviour follows d.clock, which is
 * moved by hand, while QTRY_ checks wait in real time for answers. The last tests also save grabs
 * of the window.
 */
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/modules/features_providers.h"
#include "dashboard_fixture.h"
#include "features/finance/screens/finance_screen.h"
#include "features/finance/screens/finance_widgets.h"
#include "features/main/main_tab.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "platform/preference_store.h"
#include "support/fake_finance.h"
#include "support/look_cases.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/widgets/snack_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

using pos_fixtures::venteAt;

} // namespace

// The one fixture serves all the tests. start() and stop() surround each of them, so a test may
// change its fakes freely.
class TstDashboardScreen : public QObject {
    Q_OBJECT

    DashboardFixture d;

private slots:
    void init() { d.start(); }
    void cleanup() { d.stop(); }

    // Three messages in turn every 3 s; the slow-server error from 30 s until
    // the data arrives, which then replaces it.
    void loadingMessagesAndSlowServer() {
        // Holds one of the reads back in real time. The clock moved by hand below does not shorten
        // this delay, so the screen stays in loading through the simulated 30 s.
        d.f.backend().delayNext(1500, "/event/reservations/dashboard");
        DashboardScreen* screen = d.open();
        QCOMPARE(screen->state(), "loading");
        DashboardLoadingView* loading = screen->loadingView();
        QCOMPARE(loading->message(), "Connexion au serveur...");
        // One millisecond short of the 3 s step: the message must not have changed yet, and the
        // next millisecond changes it.
        d.clock->advance(2999ms);
        QCOMPARE(loading->index(), 0);
        d.clock->advance(1ms);
        QCOMPARE(loading->message(), "Chargement de vos données...");
        d.clock->advance(3s);
        QCOMPARE(loading->message(), "Presque prêt...");
        // The third step, at 9 s, wraps round to the first message.
        d.clock->advance(3s);
        QCOMPARE(loading->message(), "Connexion au serveur...");
        QVERIFY(!loading->isSlow());
        d.clock->advance(21s); // 30 s in all
        QVERIFY(loading->isSlow());
        auto* slow = loading->findChild<DashboardErrorView*>();
        QVERIFY(slow && slow->isVisible());
        QCOMPARE(slow->title(),
                 "Le serveur met trop de temps à répondre.\nRender se réveille, veuillez réessayer.");
        // "Réessayer" loads again and keeps the same view, index and flag.
        QTest::mouseClick(slow->retryButton(), Qt::LeftButton);
        QCOMPARE(screen->loadingView(), loading);
        QVERIFY(loading->isSlow());
        // The delayed answer arrives now, in real time, and ends the loading state in spite of the
        // slow flag.
        QTRY_COMPARE(screen->state(), "body");
        QVERIFY(!screen->loadingView());
        QCOMPARE(d.clock->activeTimers(), 0); // the view's timers went with it
    }

    // The fault column is a keyword that errorTitles() turns into a backend setup. Only a session
    // that cannot be renewed has its own title; the other failures share one.
    void errorTitles_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("title");
        QTest::newRow("refused renewal") << "401"
                                         << "Session expirée";
        QTest::newRow("server error") << "500"
                                      << "Erreur de chargement";
        QTest::newRow("unreachable, no copy") << "drop"
                                              << "Erreur de chargement";
        QTest::newRow("wrong shape") << "shape"
                                     << "Erreur de chargement";
    }
    void errorTitles() {
        QFETCH(QString, fault);
        if (fault == "401") {
            d.f.backend().expireAccessTokens();
            // With the access tokens alone expired, the session would be renewed and the load
            // would succeed. Revoking the refresh tokens too is what makes it end.
            d.f.backend().revokeRefreshTokens();
        } else if (fault == "500") {
            // The -1 keeps the fault on until clearFaults(), so a repeated read cannot turn the
            // error into a dashboard.
            d.f.backend().failNext(500, "/event/finance/summary", -1);
        } else if (fault == "drop") {
            // Nothing was loaded before in this test, so there is no stored copy to answer for the
            // dropped read.
            d.f.backend().dropNext("/event/espaces", -1);
        } else {
            // Text where a number is expected: the answer arrives with success but its parsing
            // fails, and the screen treats that as any other load error.
            d.dash->dashboard = {{"totalReservations", "beaucoup"}};
        }
        DashboardScreen* screen = d.openSettled();
        QVERIFY(screen);
        QCOMPARE(screen->state(), "error");
        QTEST(screen->errorView()->title(), "title");
        d.f.backend().clearFaults();
    }

    // The first frame shows the loading state: the reads are asked for once it is drawn.
    void readsAfterFirstFrame() {
        // Opened but not yet shown, so no frame has been drawn and the provider must not have been
        // created.
        DashboardScreen* screen = d.f.open(new DashboardScreen);
        QCOMPARE(screen->state(), "loading");
        QVERIFY(!providers().exists(dashboardProvider));
        // Showing the window draws the first frame, which starts the reads.
        QVERIFY(d.f.show());
        QTRY_COMPARE(screen->state(), "body");
        QCOMPARE(d.f.backend().count("/event/reservations/dashboard"), 1);
    }

    // A value still held (another dashboard shows it) shows at once, read once.
    void heldValueShowsAtOnce() {
        QCOMPARE(d.openSettled()->state(), "body");
        // Built directly, without navigation or a wait: the state has to be right as soon as the
        // constructor returns. The first screen is still open and keeps the provider's value held.
        auto second = std::make_unique<DashboardScreen>();
        QCOMPARE(second->state(), "body");
        QVERIFY(!second->errorView() && !second->emptyView());
        QCOMPARE(d.f.backend().count("/event/reservations/dashboard"), 1);
    }

    // "Réessayer" after a failure shows the dashboard once the backend answers.
    void retryAfterError() {
        d.f.backend().failNext(500, "/event/finance/summary", -1);
        DashboardScreen* screen = d.openSettled();
        QCOMPARE(screen->state(), "error");
        // Cleared before the click, since the reload it starts would otherwise meet the same
        // lasting fault.
        d.f.backend().clearFaults();
        QTest::mouseClick(screen->errorView()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->state(), "body");
    }

    // No space yet: the welcome leads to the first space; once created, the dashboard.
    void emptyState() {
        // An empty list of spaces alone selects the empty state, even though the other answers
        // hold data.
        d.f.backend().setCollection("/event/espaces", {});
        routes::add(route::espaceForm, [this] {
            auto* form = new QPushButton("Créer");
            form->setObjectName("espaceForm");
            QObject::connect(form, &QPushButton::clicked, form, [this, form] {
                // The space must exist before the page closes, because the dashboard reads again
                // on return and would otherwise still be empty.
                d.f.backend().setCollection("/event/espaces", {QJsonObject{{"id", "e1"}, {"nom", "Salle"}}});
                // The second argument is the page's result, telling the dashboard that a space was
                // created.
                Navigator::instance()->close(form, true);
            });
            return form;
        });
        DashboardScreen* screen = d.openSettled();
        QCOMPARE(screen->state(), "empty");
        QCOMPARE(screen->emptyView()->greeting(), "Bienvenue, " + isolated("Aya") + " !");
        auto* create = screen->emptyView()->findChild<QPushButton*>("creerEspace");
        QVERIFY(create->isVisible());
        QTest::mouseClick(create, Qt::LeftButton);
        // The page change is waited for, since the cast below needs the form to be the current
        // page.
        QTRY_VERIFY(d.f.nav()->currentPage()->objectName() == "espaceForm");
        QTest::mouseClick(qobject_cast<QPushButton*>(d.f.nav()->currentPage()), Qt::LeftButton);
        QTRY_COMPARE(screen->state(), "body");
    }

    // Checks the four figures from the fixture's default answers, with their units, labels and
    // colours.
    void kpis() {
        DashboardScreen* screen = d.openSettled();
        QCOMPARE(screen->state(), "body");
        const QList<KpiCard*> k = screen->body()->kpis();
        QCOMPARE(k[0]->label(), "Revenus du mois");
        // U+202F separates the thousands and U+00A0 precedes the currency. Ordinary spaces would
        // not compare equal, though they look the same.
        QCOMPARE(k[0]->value(), QString("1\u202F250\u202F000\u00A0FCFA"));
        // Compares which theme colour the card refers to, not a colour value, so the check does
        // not depend on the light or dark theme.
        QCOMPARE(k[0]->color(), &AppColorsData::success);
        QCOMPARE(k[1]->value(), "1");
        // Singular because the count is 1; todaySubLabel() covers the other counts.
        QCOMPARE(k[1]->subLabel(), "événement");
        QCOMPARE(k[2]->value(), "24");
        QCOMPARE(k[2]->subLabel(), "au total");
        QCOMPARE(k[3]->color(), &AppColorsData::warning);
        QCOMPARE(screen->body()->header()->greeting(), "Bonjour, " + isolated("Aya") + " 👋");
        QCOMPARE(screen->body()->header()->dateText(), "lundi 10 mars");
    }

    // With the ledger's summary, "Revenus du mois" is the month's income that
    // Finance shows, and "En attente" what the reservations still have to pay.
    void monthIncomeIsFinances() {
        // init() has already started the fixture at its usual time. It is started again at the
        // real current time, from which the ledger's dates below are derived.
        d.stop();
        const QDateTime now = QDateTime::currentDateTime();
        d.start(now);
        FakeFinance ledger(d.f.backend());
        // Noon UTC on the 1st belongs to the same month in any time zone: at UTC-12 it is midnight
        // on the 1st, at UTC+14 it is 02:00 on the 2nd.
        const QDateTime thisMonth(QDate(now.date().year(), now.date().month(), 1), QTime(12, 0), Qt::UTC);
        const QString date = thisMonth.toString(Qt::ISODateWithMs);
        // Expected income is 200 000 + 50 000 = 250 000. The 30 000 going out is not subtracted,
        // and the 999 000 dated a month earlier is left out.
        ledger.add("ENTREE", 200000, date);
        ledger.add("ENTREE", 50000, date);
        ledger.add("SORTIE", 30000, date);
        ledger.add("ENTREE", 999000, thisMonth.addMonths(-1).toString(Qt::ISODateWithMs));
        // A reservation from the fixture is worth 450 000. With 100 000 paid, r1 leaves 350 000.
        // r2 has paid 500 000, more than its price, and counts as 0, not as -50 000. r3 is
        // cancelled and adds nothing, so 350 000 is expected.
        QJsonObject held = DashboardFixture::resa("r1", "CONFIRME");
        held.insert("acompteVerse", 100000);
        QJsonObject overpaid = DashboardFixture::resa("r2", "OPTION");
        overpaid.insert("acompteVerse", 500000);
        d.f.backend().setCollection("/event/reservations",
                                    {held, overpaid, DashboardFixture::resa("r3", "ANNULE")});

        DashboardScreen* screen = d.openSettled();
        QVERIFY(screen);
        const MoneyFormatter money = moneyFormatter("FCFA");
        QCOMPARE(screen->body()->kpis()[0]->value(), money.format(250000));
        QCOMPARE(screen->body()->kpis()[3]->value(), money.format(350000));

        auto* finance = d.f.open(new FinanceScreen);
        QTRY_COMPARE(finance->summaryState(), QStringLiteral("cards"));
        // Finance's card shows the number without its currency, so the suffix is added before
        // comparing it with the dashboard's format.
        QCOMPARE(finance->cards()->card(0)->value() + "\u00A0FCFA", money.format(250000));
    }

    void todaySubLabel_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("sub");
        // Zero takes the plural here, so only a count of exactly 1 gives the singular.
        QTest::newRow("0") << 0 << "événements";
        QTest::newRow("1") << 1 << "événement";
        QTest::newRow("2") << 2 << "événements";
    }
    void todaySubLabel() {
        QFETCH(int, count);
        QJsonArray today;
        for (int i = 0; i < count; ++i)
            today.append(DashboardFixture::resa(QString::number(i), "confirmee"));
        d.dash->dashboard["reservationsAujourdhui"] = today;
        // Nothing pending, so the fourth card must go from the warning colour to the muted one.
        d.dash->finance = {{"entrees", 0}, {"enAttente", 0}};
        DashboardScreen* screen = d.openSettled();
        QTEST(screen->body()->kpis()[1]->subLabel(), "sub");
        QCOMPARE(screen->body()->kpis()[3]->color(), &AppColorsData::textMuted);
    }

    // Without a first name: "Bonjour, " then " 👋", two blanks in a row.
    void greetingWithoutFirstName() {
        // The user is known but has no firstName, which must not fail the load.
        d.f.accounts().me = {{"id", "me"}};
        DashboardScreen* screen = d.openSettled();
        QCOMPARE(screen->body()->header()->greeting(), "Bonjour,  👋");
    }

    void shortcuts_data() {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QStringList>("shown");
        // The comparison is between lists, so this is also the expected order on screen.
        const QStringList all{
            "Caisse",      "Menu & commandes", "Réservations",  "Lien de réservation", "Devis & contrats",
            "Billetterie", "Contrôle d'accès", "Bilan du jour", "Calendrier partagé"};
        QTest::newRow("every module") << QJsonObject() << all;
        // One switch removes three shortcuts: "Réservations", "Lien de réservation" and
        // "Calendrier partagé".
        QTest::newRow("no reservations") << QJsonObject{{"reservations", false}}
                                         << QStringList{"Caisse",      "Menu & commandes", "Devis & contrats",
                                                        "Billetterie", "Contrôle d'accès", "Bilan du jour"};
        // "Bilan du jour" remains because none of the switches governs it.
        QTest::newRow("everything off")
            << QJsonObject{{"caisse", false}, {"commandeTable", false}, {"reservations", false},
                           {"devis", false},  {"billetterie", false},   {"controleAcces", false}}
            << QStringList{"Bilan du jour"};
    }
    void shortcuts() {
        QFETCH(QJsonObject, switches);
        // Set before opening, as the screen asks for the modules when it loads. An empty object,
        // as in the first row, leaves all of them on.
        d.f.org().features = switches;
        d.offerEveryPage();
        DashboardScreen* screen = d.openSettled();
        // The switches arrive by a read of their own, so a settled dashboard does not mean that
        // they are known.
        QTRY_VERIFY(!providers().read(featuresProvider).isLoading());
        QFETCH(QStringList, shown);
        QTRY_COMPARE(screen->body()->shortcuts(), shown);
    }

    // A shortcut whose page this build does not have is hidden.
    void shortcutsWithoutPages() {
        // The pages are offered in the opposite order to the one expected below: the order of the
        // shortcuts comes from the dashboard, not from the registration.
        d.offerPages({route::bilan, route::tab::reservations});
        DashboardScreen* screen = d.openSettled();
        QTRY_VERIFY(!providers().read(featuresProvider).isLoading());
        QCOMPARE(screen->body()->shortcuts(), (QStringList{"Réservations", "Bilan du jour"}));
        // The header's QR menu and avatar follow the same rule and disappear when their pages are
        // not offered.
        QVERIFY(!screen->body()->header()->qrMenu()->isVisible());
        QVERIFY(!screen->body()->header()->findChild<QAbstractButton*>("avatar")->isVisible());
    }

    // The click must open one page only, recorded in d.opened as a pair of route and arguments.
    void shortcutOpensItsPage() {
        d.offerEveryPage();
        DashboardScreen* screen = d.openSettled();
        QTest::mouseClick(screen->body()->shortcut("Calendrier partagé"), Qt::LeftButton);
        QCOMPARE(d.opened.size(), 1);
        QCOMPARE(d.opened[0].first, route::reservationsCalendar);
    }

    // The "Caisse" badge counts today's sales on this device.
    void caisseBadge() {
        d.offerEveryPage();
        const QDateTime now = d.clock->now();
        // v1 and v2 are today's and v3 is exactly one day older, so the badge starts at 2.
        pos_models::saveVentesCaisse("default", {venteAt("v1", now.addSecs(-60), 1000),
                                                 venteAt("v2", now.addSecs(-120), 500),
                                                 venteAt("v3", now.addDays(-1), 500)});
        DashboardScreen* screen = d.openSettled();
        QTRY_COMPARE(screen->body()->shortcut("Caisse")->badge(), 2);
        // A sale made on the till's page, over the dashboard: back on the dashboard, it counts.
        auto* till = new QWidget;
        d.f.nav()->push(till);
        // Waits until the dashboard is really covered, so that the sale below is made while it is
        // hidden and the return is what brings the new count.
        QTRY_VERIFY(!screen->isVisible());
        // Stored directly, without telling the screen: the badge can only reach 3 if the sales are
        // counted again.
        pos_models::ajouterVente("default", venteAt("v4", now.addSecs(-30), 700));
        d.f.nav()->close(till);
        QTRY_VERIFY(screen->isVisible());
        QTRY_COMPARE(screen->body()->shortcut("Caisse")->badge(), 3);
    }

    // Three outcomes by number of spaces: none gives a message, one opens its menu directly,
    // several ask which one.
    void menusBySpaces_data() {
        QTest::addColumn<QJsonArray>("espaces");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("none") << QJsonArray() << "snack";
        // The id is a number here, and the page must still receive it as the text "7".
        QTest::newRow("one") << QJsonArray{QJsonObject{{"id", 7}, {"nom", "Salle Akwaba"}}} << "hub";
        // The second space has no name, which exercises the "Espace" fallback both in the row and
        // in the argument passed on.
        QTest::newRow("three") << QJsonArray{QJsonObject{{"id", "a"}, {"nom", "A"}}, QJsonObject{{"id", "b"}},
                                             QJsonObject{{"id", "c"}, {"nom", "C"}}}
                               << "sheet";
    }
    void menusBySpaces() {
        QFETCH(QJsonArray, espaces);
        QFETCH(QString, outcome);
        d.offerEveryPage();
        DashboardScreen* screen = d.openSettled();
        // Changed after the dashboard has settled: the click reads the spaces afresh, so the
        // outcome follows this list and not the one behind the dashboard on screen.
        d.f.backend().setCollection("/event/espaces", espaces);
        QTest::mouseClick(screen->body()->shortcut("Menu & commandes"), Qt::LeftButton);
        if (outcome == "snack") {
            QTRY_VERIFY(SnackBar::current());
            QCOMPARE(SnackBar::current()->text(), "Créez d'abord un espace pour gérer son menu.");
        } else if (outcome == "hub") {
            QTRY_COMPARE(d.opened.size(), 1);
            QCOMPARE(d.opened[0].first, route::menuHub);
            QCOMPARE(d.opened[0].second.value("espaceId").toString(), "7");
            QCOMPARE(d.opened[0].second.value("espaceNom").toString(), "Salle Akwaba");
        } else {
            // The sheet appears only after the spaces have been read, hence the wait before it is
            // fetched again for the checks.
            QTRY_VERIFY(qobject_cast<SheetScaffold*>(d.f.nav()->currentOverlay()));
            auto* sheet = qobject_cast<SheetScaffold*>(d.f.nav()->currentOverlay());
            QCOMPARE(sheet->title()->text(), "Choisir l'espace");
            const QList<QAbstractButton*> rows = sheet->findChildren<QAbstractButton*>("espaceRow");
            QCOMPARE(rows.size(), 3);
            QCOMPARE(rows[1]->text(), "Espace");
            QTest::mouseClick(rows[1], Qt::LeftButton);
            QTRY_COMPARE(d.opened.size(), 1);
            QCOMPARE(d.opened[0].second.value("espaceId").toString(), "b");
            QCOMPARE(d.opened[0].second.value("espaceNom").toString(), "Espace");
        }
    }

    void menusFailure() {
        d.offerEveryPage();
        DashboardScreen* screen = d.openSettled();
        // Set once the dashboard is loaded, so the fault hits the read made by the click and not
        // the opening.
        d.f.backend().failNext(500, "/event/espaces");
        QTest::mouseClick(screen->body()->shortcut("Menu & commandes"), Qt::LeftButton);
        QTRY_VERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), "Impossible de charger vos espaces.");
        // After a failed read neither the menu nor any other page may open.
        QVERIFY(d.opened.isEmpty());
    }

    // Known statuses are recognised whatever their case, with a space or an underscore, and get a
    // French label and a colour. Others are shown as received, in the muted colour.
    void upcomingRows_data() {
        QTest::addColumn<QJsonValue>("statut");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("colour");
        QTest::newRow("confirmee in capitals") << QJsonValue("CONFIRMEE") << "Confirmée"
                                               << "success";
        QTest::newRow("confirmée") << QJsonValue("confirmée") << "Confirmée"
                                   << "success";
        QTest::newRow("en attente") << QJsonValue("en attente") << "En attente"
                                    << "warning";
        QTest::newRow("en_attente") << QJsonValue("EN_ATTENTE") << "En attente"
                                    << "warning";
        QTest::newRow("annulée") << QJsonValue("Annulée") << "Annulée"
                                 << "error";
        // Without its final E this is not one of the recognised spellings, so the raw text is
        // shown and not "Confirmée".
        QTest::newRow("backend's CONFIRME") << QJsonValue("CONFIRME") << "CONFIRME"
                                            << "muted";
        // QJsonObject does not store an Undefined value, so this is the case of a missing status,
        // shown as "inconnu".
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "inconnu"
                                << "muted";
    }
    void upcomingRows() {
        QFETCH(QJsonValue, statut);
        QFETCH(QString, colour);
        d.dash->dashboard["prochaines"] = QJsonArray{DashboardFixture::resa("p1", statut)};
        DashboardScreen* screen = d.openSettled();
        RecordList<QJsonObject>* list = screen->body()->reservations();
        QCOMPARE(list->count(), 1);
        QCOMPARE(screen->body()->sectionCount(), "1");
        // The recording gives each painted piece of the row by name, with its text and colour, so
        // the checks need no pixels.
        const RowCanvas::Recording row = list->paintedRow(0);
        QTEST(row.value("statut").text, "badge");
        // Taken from the list itself, so the expected colour belongs to the theme the row was
        // painted with.
        const AppColorsData c = AppColors::of(list);
        const QColor expected = colour == "success"   ? c.success
                                : colour == "warning" ? c.warning
                                : colour == "error"   ? c.error
                                                      : c.textMuted;
        QCOMPARE(row.value("statut").color, expected);
        QCOMPARE(row.value("client").text, "Aya Kouassi");
        QCOMPARE(row.value("espace").text, "Salle Akwaba");
        QCOMPARE(row.value("montant").text, QString("450\u202F000\u00A0FCFA"));
    }

    // A decimal column may come as a text: the row shows the amount it holds,
    // as the reservations' list reads it, never nothing.
    void upcomingAmountSentAsText_data() {
        QTest::addColumn<QJsonValue>("montant");
        QTest::newRow("number") << QJsonValue(450000);
        QTest::newRow("decimal text") << QJsonValue("450000.00");
        // The surrounding blanks are intended: they must be ignored when the amount is read.
        QTest::newRow("whole text") << QJsonValue(" 450000 ");
    }
    void upcomingAmountSentAsText() {
        QFETCH(QJsonValue, montant);
        QJsonObject resa = DashboardFixture::resa("p1", "CONFIRMEE");
        resa["montantTotal"] = montant;
        d.dash->dashboard["prochaines"] = QJsonArray{resa};
        DashboardScreen* screen = d.openSettled();
        const RowCanvas::Recording row = screen->body()->reservations()->paintedRow(0);
        QCOMPARE(row.value("montant").text, QString("450\u202F000\u00A0FCFA"));
    }

    // Missing and unusable values: "demain" is not a date and leaves the date out, and an absent
    // amount leaves the amount out. An amount of 0 is a real value and is painted as "0 FCFA".
    void rowDefaults() {
        d.dash->dashboard["prochaines"] = QJsonArray{QJsonObject{{"id", "x"}, {"dateDebut", "demain"}},
                                                     QJsonObject{{"id", "y"}, {"montantTotal", 0}}};
        DashboardScreen* screen = d.openSettled();
        const RowCanvas::Recording first = screen->body()->reservations()->paintedRow(0);
        QCOMPARE(first.value("client").text, "Client inconnu");
        QCOMPARE(first.value("espace").text, "Espace non précisé");
        QVERIFY(!first.contains("date"));
        QVERIFY(!first.contains("montant"));
        const RowCanvas::Recording second = screen->body()->reservations()->paintedRow(1);
        QCOMPARE(second.value("montant").text, QString("0\u00A0FCFA"));
    }

    void noUpcoming() {
        d.dash->dashboard["prochaines"] = QJsonArray();
        DashboardScreen* screen = d.openSettled();
        QVERIFY(screen->body()->noReservations()->isVisible());
        QCOMPARE(screen->body()->noReservations()->text(), "Aucune réservation à venir");
        QVERIFY(!screen->body()->reservations()->isVisible());
        // With no rows the section's count is left blank and not shown as "0".
        QCOMPARE(screen->body()->sectionCount(), "");
    }

    // The card needs both conditions: 18:00 reached, that minute included, and at least one sale
    // today that is not cancelled.
    void eveningCard_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("shown");
        QTest::newRow("17:59") << QTime(17, 59) << false << false;
        QTest::newRow("18:00") << QTime(18, 0) << false << true;
        QTest::newRow("18:00, all cancelled") << QTime(18, 0) << true << false;
    }
    void eveningCard() {
        QFETCH(QTime, time);
        QFETCH(bool, cancelled);
        // The time must be set before the screen opens, because the card's visibility is checked
        // without moving the clock afterwards.
        d.clock->setNow(QDateTime(QDate(2025, 3, 10), time));
        pos_models::saveVentesCaisse(
            "default", {venteAt("v1", QDateTime(QDate(2025, 3, 10), QTime(12, 30)), 7500, cancelled)});
        DashboardScreen* screen = d.openSettled();
        BilanDuSoirCard* card = screen->body()->bilanDuSoir();
        QFETCH(bool, shown);
        if (!shown) {
            testenv::runPosted(); // what the opening asked for is done
            QVERIFY(!card->isVisible());
            return;
        }
        QTRY_VERIFY(card->isVisible());
        QCOMPARE(card->total(), QString("7\u202F500\u00A0FCFA"));
        QCOMPARE(card->line(), "1 vente aujourd'hui — voir le détail");
        // The card's own range starts at midnight of the clock's day, so it covers the whole day
        // and not only the evening.
        QCOMPARE(card->range()->start, QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
        // Offered just before the click, so that the opening is recorded in d.opened.
        d.offerPages({route::bilan});
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(d.opened.size(), 1);
        QCOMPARE(d.opened[0].first, route::bilan);
    }

    // Three reservations to confirm and no pending order: one row, no gap.
    void toDoReservations() {
        d.offerEveryPage();
        // Only the status OPTION waits for a confirmation: three of the four reservations count
        // and the confirmed r4 does not.
        d.f.backend().setCollection("/event/reservations",
                                    {QJsonObject{{"id", "r1"}, {"statut", "OPTION"}},
                                     QJsonObject{{"id", "r2"}, {"statut", "OPTION"}},
                                     QJsonObject{{"id", "r3"}, {"statut", "OPTION"}},
                                     QJsonObject{{"id", "r4"}, {"statut", "CONFIRME"}}});
        DashboardScreen* screen = d.openSettled();
        ATraiterCard* card = screen->body()->aTraiter();
        QTRY_VERIFY(card->isVisible());
        QCOMPARE(card->count(), 3);
        QCOMPARE(card->reservationsRow()->title(), "3 réservations à confirmer");
        QCOMPARE(card->reservationsRow()->subtitle(), "Reçues via vos liens de réservation");
        QVERIFY(!card->ordersRow()->isVisible());
        // The owner with every module on: "Réservations" is the third destination.
        QTest::mouseClick(card->reservationsRow(), Qt::LeftButton);
        // Destinations are counted from 0, so the third one is index 2. The click selects it and
        // does not push a page.
        QCOMPARE(providers().read(mainTabProvider), 2);
    }

    void toDoOrders_data() {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QString>("apercu");
        QTest::addColumn<QString>("espaceId");
        // The table number comes as a number and is shown as text, and the name loses its outer
        // blanks: "  Koffi Yao  " becomes "Koffi Yao".
        QTest::newRow("table and name") << QJsonObject{{"statut", "EN_ATTENTE"},
                                                       {"table", QJsonObject{{"numero", 4}}},
                                                       {"clientNom", "  Koffi Yao  "},
                                                       {"espaceId", "e1"}}
                                        << "Table " + isolated("4") + " · " + isolated("Koffi Yao") << "e1";
        // No table means take-away. The empty name adds neither text nor a " · " separator, and
        // the missing space id reaches the page as an empty text.
        QTest::newRow("take-away, empty name")
            << QJsonObject{{"statut", "EN_ATTENTE"}, {"clientNom", ""}} << "À emporter"
            << "";
    }
    void toDoOrders() {
        QFETCH(QJsonObject, order);
        d.offerEveryPage();
        d.f.backend().setCollection("/event/menu/commandes", {order});
        DashboardScreen* screen = d.openSettled();
        ATraiterCard* card = screen->body()->aTraiter();
        QTRY_VERIFY(card->ordersRow()->isVisible());
        QCOMPARE(card->count(), 1);
        QCOMPARE(card->ordersRow()->title(), "1 commande menu en attente");
        QTEST(card->ordersRow()->subtitle(), "apercu");
        QVERIFY(!card->reservationsRow()->isVisible());
        QTest::mouseClick(card->ordersRow(), Qt::LeftButton);
        QCOMPARE(d.opened.size(), 1);
        QCOMPARE(d.opened[0].first, route::menuCommandes);
        // The orders page receives the space of the order, so it can open on the right one.
        QTEST(d.opened[0].second.value("espaceId").toString(), "espaceId");
    }

    // The first steps select their destination by what it is, and push its page
    // when the role's destinations lack it.
    void premiersPas() {
        d.offerEveryPage();
        DashboardScreen* screen = d.openSettled();
        PremiersPasCard* card = screen->body()->premiersPas();
        QVERIFY(card->isVisible());
        QTest::mouseClick(card->step(0), Qt::LeftButton);
        QCOMPARE(providers().read(mainTabProvider), 1); // "Caisse"
        // Changing the fake is not enough: the modules already read are held until the
        // invalidate() below makes them load again.
        d.f.org().features = {{"caisse", false}};
        providers().invalidate(featuresProvider);
        QTRY_VERIFY(!providers().read(featuresProvider).isLoading());
        // Same step, other route: "Caisse" is no longer among the destinations, so its page is
        // pushed and recorded in d.opened.
        QTest::mouseClick(card->step(0), Qt::LeftButton);
        QCOMPARE(d.opened.size(), 1);
        QCOMPARE(d.opened[0].first, route::tab::caisse);
        QTest::mouseClick(card->masquer(), Qt::LeftButton);
        QVERIFY(!card->isVisible());
        // The key is written out in full, so a change of the stored name shows up here. Devices
        // that had hidden the card would lose their choice with it.
        QCOMPARE(d.f.env.preferences->getBool("onboarding_premiers_pas_masque"), std::optional<bool>(true));
    }

    // Looked at: both themes, a narrow window, a hostile name, thousands of rows.
    void looks() {
        d.offerEveryPage();
        // Markup in a name must appear as typed. The check of the greeting's PlainText format
        // below is what makes sure it is not rendered.
        d.f.accounts().me = {{"id", "me"}, {"firstName", "<img src=/etc/x.png><b>X</b>"}};
        QJsonArray many;
        // Every third row, starting with row 0, is pending, so both badge colours are in the
        // grabs; row 0 also carries the markup as its client name.
        for (int i = 0; i < 3000; ++i)
            many.append(DashboardFixture::resa(QString::number(i), i % 3 ? "confirmee" : "en_attente",
                                               i == 0 ? "<img src=/etc/x.png><b>X</b>"
                                                      : "Client " + QString::number(i)));
        d.dash->dashboard["prochaines"] = many;
        d.f.backend().setCollection("/event/reservations", {QJsonObject{{"id", "r1"}, {"statut", "OPTION"}}});
        // Past 18:00 and with a sale stored for the day, so that the evening card is part of the
        // grabs.
        d.clock->setNow(QDateTime(QDate(2025, 3, 10), QTime(19, 0)));
        pos_models::saveVentesCaisse("default",
                                     {venteAt("v1", QDateTime(QDate(2025, 3, 10), QTime(12, 30)), 125000)});
        DashboardScreen* screen = d.openSettled();
        QCOMPARE(screen->body()->reservations()->count(), 3000);
        QCOMPARE(screen->body()->header()->findChild<QLabel*>("greeting")->textFormat(), Qt::PlainText);
        // The card waits for the sales to be read, so grabbing earlier could miss it.
        QTRY_VERIFY(screen->body()->bilanDuSoir()->isVisible());
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            for (int width : {1280, 420}) {
                d.f.nav()->resize(width, 900);
                const QString name =
                    QString("dash_dashboard_%1_%2.png").arg(dark ? "dark" : "light").arg(width);
                testenv::saveGrab(d.f.nav(), name);
                // Down to the upcoming reservations.
                QScrollArea* scroll = screen->body()->scrollArea();
                scroll->ensureWidgetVisible(screen->body()->reservations(), 0, 400);
                testenv::saveGrab(d.f.nav(), QString(name).replace(".png", "_rows.png"));
                // Back to the top, otherwise the next size's first grab would start in the middle
                // of the page.
                scroll->verticalScrollBar()->setValue(0);
            }
        }
    }

    void looksLoadingAndOffline() {
        // No load has succeeded yet in this test, so there are no stored copies and the screen
        // ends in its error state.
        d.f.backend().dropNext({}, -1);
        DashboardScreen* screen = d.openSettled();
        QCOMPARE(screen->state(), "error");
        testenv::saveGrab(d.f.nav(), "dash_dashboard_offline.png");
        d.f.backend().clearFaults();
        // Keeps the second screen loading in real time while its grab is taken.
        d.f.backend().delayNext(3000, "/event/reservations/dashboard");
        d.f.closeWindow();
        // Drops the failed load held by the providers, so the new screen starts again in the
        // loading state.
        d.f.restartProviders();
        DashboardScreen* again = d.open();
        QCOMPARE(again->state(), "loading");
        // Moves on to the second loading message, well short of the 30 s at which the slow-server
        // error appears.
        d.clock->advance(3s);
        testenv::saveGrab(d.f.nav(), "dash_dashboard_loading.png");
    }
    // The upcoming reservations, each case at each size the screen is looked
    // at: nothing reaches past the window's sides, a row's amount and state
    // show whole beside any client's name, and a dashboard out of reach says
    // so with "Réessayer".
    void upcomingLooks_data() { testenv::lookCases("500 reservations"); }
    void upcomingLooks() {
        QFETCH(QString, data);
        // The case names steer the test: "nom colle" uses a pasted name for client and space, "500
        // reservations" makes 500 rows, "hors ligne" refuses the backend. Other names take four
        // ordinary rows.
        const bool pasted = data == "nom colle"_L1;
        d.offerEveryPage();
        QJsonArray upcoming;
        const int count = data == "500 reservations"_L1 ? 500 : 4;
        for (int i = 0; i < count; ++i) {
            QJsonObject r = DashboardFixture::resa(QString::number(i), i % 2 ? "EN_ATTENTE" : "CONFIRMEE",
                                                   pasted ? testenv::pastedName() : u"Aya Kouassi"_s);
            if (pasted)
                r["espace"] = QJsonObject{{"nom", testenv::pastedName()}};
            // Each row has its own amount, and row 0, the one checked below, keeps exactly 12 450
            // 000.
            r["montantTotal"] = 12450000 + i;
            upcoming.append(r);
        }
        d.dash->dashboard["prochaines"] = upcoming;
        // Refuses only in the "hors ligne" case. It must be in place before the screen opens and
        // is ended once the screen has settled, before the grabs.
        testenv::RefusedBackend refused(data == "hors ligne"_L1);
        DashboardScreen* screen = d.openSettled();
        refused.end();
        QVERIFY(screen);
        // Down to the upcoming reservations.
        const auto toTheList = [screen] {
            // In the error state there is no list to scroll to, so the step does nothing.
            if (screen->state() != "error"_L1)
                screen->body()->scrollArea()->ensureWidgetVisible(screen->body()->reservations(), 0, 300);
        };
        // The last function runs for each size. Qt's check macros return from the function they
        // are in, so a failed check ends that call and not the whole test directly.
        testenv::atLookSizes(
            d.f.nav()->window(), u"accueil-"_s + QString(data).replace(u' ', u'-'), toTheList, [&] {
                if (data == "hors ligne"_L1) {
                    QCOMPARE(screen->state(), "error");
                    QVERIFY(testenv::withinWindow(screen->errorView()->retryButton()));
                    return;
                }
                RecordList<QJsonObject>* list = screen->body()->reservations();
                QCOMPARE(list->count(), count);
                // A new size needs a new paint, so the row's recording is waited for before it is
                // read.
                QTRY_VERIFY(!list->paintedRow(0).isEmpty());
                const RowCanvas::Recording row = list->paintedRow(0);
                QCOMPARE(row.value("montant").text, QString("12\u202F450\u202F000\u00A0FCFA"));
                QCOMPARE(row.value("statut").text, u"Confirmée"_s);
                // U+2026 is the ellipsis. Only the pasted name may be shortened, and an ordinary
                // name must not be, while the amount and status above are compared whole in both
                // cases.
                QCOMPARE(row.value("client").text.contains(QChar(0x2026)), pasted);
            });
    }
};

// Unlike the providers' tests this needs a full widget application, which QTEST_MAIN creates when
// Qt Widgets is in use.
QTEST_MAIN(TstDashboardScreen)
#include "tst_dashboard_screen.moc"
