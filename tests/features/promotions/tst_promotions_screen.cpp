/*
 * Drives the promotions page the way a host would and checks what is painted, what is announced
 * and what goes over the wire. A typical test first sets what the fake backend will answer, then
 * calls openScreen(), because the page reads those answers while it opens; it then clicks painted
 * row parts, popup menus or the overlay sheet, and compares snack texts, request bodies and the
 * repainted row. init() and cleanup() give each test, and each data row, a fresh backend and a
 * clock fixed on 1 March 2027, on which the expected dates depend. The first test is the
 * exception: it opens no page and checks the preview text from a bare input.
 */
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "features/promotions/promotion.h"
#include "features/promotions/screens/promotion_form.h"
#include "features/promotions/screens/promotions_screen.h"
#include "features/reservations/screens/date_time_picker.h"
#include "support/app_fixture.h"
#include "support/fake_promotions.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_theme.h"

#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// Days are sent as the UTC form of local times: one hour ahead of UTC here.
static const bool g_lagos = testenv::useTimeZone("Africa/Lagos");

namespace {

// Kept as a QString because routing, faults and request counts on the fake backend are all
// addressed by this path.
const QString kItems = QString::fromLatin1(FakePromotions::kItems);

// Builds a stored promotion from defaults, with `fields` replacing or adding keys. "live",
// "active" and "editable" have no default, so a test that leaves one out also checks how the page
// treats an absent flag.
QJsonObject promo(const QString& id, const QJsonObject& fields) {
    QJsonObject p{{"id", id},
                  {"targetLabel", "Salle Émeraude"},
                  {"preview", "−10 % · Offre week-end"},
                  {"endsAt", "2027-03-05T10:00:00.000Z"},
                  {"views", 42}};
    // Runs after the defaults are in place, so a given key wins: {"endsAt", "demain"} replaces the
    // readable date.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        p[it.key()] = it.value();
    return p;
}

// A target that is online and has no "zone". publishesFromTheSheet() adds one with the opposite
// traits to check both parts of the item text.
const QJsonObject kTarget{{"type", "espace"}, {"id", "e1"}, {"label", "Salle Émeraude"}, {"online", true}};

} // namespace

// The host's promotions through the page's widgets against the fake backend.
class TstPromotionsScreen : public QObject {
    Q_OBJECT
    testenv::AppFixture f;
    // Held by pointer because it can be built only once init() has started the fixture whose
    // backend it takes.
    std::unique_ptr<FakePromotions> fake;

    // Returns the page once its first load has ended, whether in data or in an error, so callers
    // can read it at once. What the backend should answer has to be set before this call.
    PromotionsScreen* openScreen() {
        auto* s = f.open(new PromotionsScreen);
        // QVERIFY leaves the enclosing function with a plain return, which does not compile in one
        // that returns a pointer; the lambda gives it a void function to leave. After a failure
        // the test is marked failed but `s` is still returned.
        [&] { QVERIFY(f.show()); }();
        [&] { QTRY_VERIFY(!s->loading()); }();
        return s;
    }
    // Rows are painted, not made of child widgets, so findChild() cannot reach their texts; they
    // are read by part name from what the list recorded while painting.
    QString painted(PromotionsScreen* s, int row, const char* name) {
        return s->list()->paintedRow(row).value(QString::fromLatin1(name)).text;
    }
    // Clicks the centre of a painted part, in viewport coordinates, since the viewport is what
    // receives the mouse in a scrolling list. A part that was not painted has no valid box: the
    // check fails the test and returns before any click.
    void clickPart(PromotionsScreen* s, int row, const char* name) {
        const QRect box = s->list()->paintedRow(row).value(QString::fromLatin1(name)).rect;
        QVERIFY2(box.isValid(), name);
        QTest::mouseClick(s->list()->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Opens the row's menu with a real click and waits for it to appear as a child of the page.
    // Returns null when it does not appear in time.
    QMenu* rowMenu(PromotionsScreen* s, int row) {
        clickPart(s, row, "menu");
        QMenu* menu = nullptr;
        (void)testenv::waitFor([&] { return (menu = s->findChild<QMenu*>("menuPromotion")) != nullptr; });
        return menu;
    }
    // The entry texts in menu order, so comparing them checks the order as well as the presence of
    // entries.
    static QStringList entries(QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        return texts;
    }
    // Picks an entry by its exact text and fails the test, naming the text, when the menu has
    // none.
    static void choose(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                // Triggering an action from code does not close its menu, hence the explicit
                // close. Directly connected handlers have already run when trigger() returns,
                // which lets a caller check their effect on the next line.
                a->trigger();
                menu->close();
                return;
            }
        QFAIL(qPrintable("no entry " + text));
    }
    // Saves pictures for the eye and compares nothing; without a grab directory it returns before
    // touching theme or size, so an ordinary run is unaffected.
    void grab(const QString& name) {
        if (testenv::grabDir().isEmpty())
            return;
        // Light comes last on purpose or not, but it matters below: the narrow picture is taken in
        // whichever theme this loop leaves applied.
        for (const bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            testenv::saveGrab(f.nav(), name + (dark ? "_dark" : "_light") + ".png");
        }
        // The size is put back after the narrow picture, and the dark theme of init() after that,
        // because a test may go on using the page once it has been grabbed.
        const QSize size = f.nav()->size();
        f.nav()->resize(420, 780);
        testenv::saveGrab(f.nav(), name + "_narrow.png");
        f.nav()->resize(size);
        AppTheme::apply(AppTheme::dark());
    }

private slots:
    // The preview shows a discount the form takes, and none while the field refuses it.
    void previewLeavesOutARefusedDiscount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // 15 lies inside the accepted range and 100 is its upper bound, which still counts as a
        // discount.
        QTest::newRow("taken") << "15" << u"−15 % · "_s + isolated(u"Offre week-end"_s);
        QTest::newRow("all of it") << "100" << u"−100 % · "_s + isolated(u"Offre week-end"_s);
        // One row per refused input, named after it: 150 is above the maximum, 0 below the
        // minimum, and the others carry a sign or an inner space. "+20" is refused although 20
        // alone would be in range. The expected text is the title with no discount and no
        // separator.
        for (const char* refused : {"150", "-20", "+20", "0", "1 5"})
            QTest::newRow(refused) << QString::fromLatin1(refused) << isolated(u"Offre week-end"_s);
    }
    // Chains the same pieces without a page: acceptWhole() sets the limits on the input,
    // amountDigits() reads the digits back, and promotion::preview() builds the text. Empty
    // conditions and a null date keep the expected text down to discount and title.
    void previewLeavesOutARefusedDiscount() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit edit;
        acceptWhole(&edit, {.minimum = 1, .maximum = 100});
        edit.setText(typed);
        QCOMPARE(promotion::preview(
                     {u"annonce:1"_s, u"Offre week-end"_s, amountDigits(&edit), QString(), QDate()}),
                 shown);
    }

    // QtTest calls this before each test function and each data row. The fixture starts first
    // because the fake is built on its backend. The clock is set before any page opens, so "today"
    // is 1 March 2027, 09:00 local time, throughout.
    void init() {
        f.start({.manualRetries = true});
        fake = std::make_unique<FakePromotions>(f.backend());
        AppTheme::apply(AppTheme::dark());
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2027, 3, 1), QTime(9, 0))));
    }
    // QtTest calls this after each test, failed ones included. The fixture stops while the fake
    // set up on its backend still exists, and the fixed clock is taken out last.
    void cleanup() {
        f.stop();
        fake.reset();
        app_clock::setClock(nullptr);
    }

    // A JSON object without any of the expected lists counts as a successful, empty load, unlike
    // "items" holding a string, which failuresShowTheirText() expects to be an error.
    void anEmptyAnswerIsAnAccountWithoutSpaces() {
        f.backend().route("GET", kItems,
                          [](const FakeRequest&) { return FakeResponse::json(QJsonObject{}); });
        auto* s = openScreen();
        QVERIFY(!s->error());
        QVERIFY(s->items().isEmpty() && s->targets().isEmpty() && s->titles().isEmpty());
        QVERIFY(s->findChild<QWidget*>("aucunEspace")->isVisible());
        // With no space to promote there is nothing to create a promotion for, so the button is
        // hidden too.
        QVERIFY(!s->findChild<QPushButton*>("nouvellePromotion")->isVisible());
    }

    // Titles may arrive as numbers; they are turned into text and keep their place instead of
    // being dropped or failing the load. 3 becomes "3", without decimals, and 2.5 stays "2.5".
    void titlesBecomeTexts() {
        f.backend().route("GET", kItems, [](const FakeRequest&) {
            return FakeResponse::json(QJsonObject{{"titles", QJsonArray{"Offre week-end", 3, 2.5}}});
        });
        auto* s = openScreen();
        QCOMPARE(s->titles(), (QStringList{"Offre week-end", "3", "2.5"}));
    }

    void failuresShowTheirText_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // A refusal shows the backend's own sentence with nothing added, while a badly shaped
        // answer and a lost connection share one general message.
        QTest::newRow("refusal: the message alone") << "refusal"
                                                    << "Accès réservé aux hôtes";
        QTest::newRow("items not a list") << "shape"
                                          << "Connexion impossible. Réessayez.";
        QTest::newRow("offline") << "offline"
                                 << "Connexion impossible. Réessayez.";
    }
    // Sets up one of three faults before the page opens, since the first load is what has to meet
    // it. The page's error, the state view's state and the text it shows must then agree.
    void failuresShowTheirText() {
        QFETCH(QString, kind);
        if (kind == "refusal")
            f.backend().answerNext(FakeResponse::error(403, "Accès réservé aux hôtes"), kItems);
        else if (kind == "shape")
            f.backend().route("GET", kItems, [](const FakeRequest&) {
                return FakeResponse::json(QJsonObject{{"items", "x"}});
            });
        else
            f.backend().dropNext(kItems, -1);
        auto* s = openScreen();
        QFETCH(QString, message);
        QCOMPARE(s->error().value_or(QString()), message);
        QCOMPARE(s->states()->state(), AsyncStateView::State::Error);
        QCOMPARE(s->states()->errorText(), message);
        // Grabbed for a single row, as the rows would otherwise overwrite each other's pictures
        // under the same name.
        if (kind == "offline")
            grab("promotions_erreur");
    }

    void rowsShowStateEndAndMenu_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("menu");
        // The countdown comes before the end date, and "fin" is then written in lower case because
        // it no longer starts the text.
        QTest::newRow("running, active, countdown")
            << QJsonObject{{"live", true}, {"active", true}, {"editable", true}, {"countdown", "3 j 4 h"}}
            << "En cours"
            << "3 j 4 h · fin le 5 mars 2027" << QStringList{"Suspendre", "Supprimer"};
        // The pill follows "live" even when "active" is absent; the absent flag shows in the menu
        // instead, which offers "Réactiver".
        QTest::newRow("running, not active") << QJsonObject{{"live", true}, {"editable", true}} << "En cours"
                                             << "Fin le 5 mars 2027" << QStringList{"Réactiver", "Supprimer"};
        // Active but no longer live reads as ended: it can be neither suspended nor reactivated,
        // and its countdown is left out although the backend sent one.
        QTest::newRow("active, not running")
            << QJsonObject{{"active", true}, {"editable", true}, {"countdown", "ignored"}} << "Terminée"
            << "Fin le 5 mars 2027" << QStringList{"Supprimer"};
        // An explicit false for "active" gives the same pill and menu as the absent flag in the
        // next row.
        QTest::newRow("paused") << QJsonObject{{"active", false}, {"editable", true}} << "Suspendue"
                                << "Fin le 5 mars 2027" << QStringList{"Réactiver", "Supprimer"};
        // An end that cannot be read as a date leaves an empty place after "Fin le"; the row and
        // its menu are still shown.
        QTest::newRow("unreadable end")
            << QJsonObject{{"editable", true}, {"endsAt", "demain"}} << "Suspendue"
            << "Fin le " << QStringList{"Réactiver", "Supprimer"};
    }
    void rowsShowStateEndAndMenu() {
        QFETCH(QJsonObject, fields);
        // A target is needed even though the test is about the row: without one the page hides its
        // list, as noTargetsHidesCreationEvenWithItems() checks.
        f.backend().setCollection(FakePromotions::kTargets, {kTarget});
        f.backend().setCollection(kItems, {promo("p1", fields)});
        auto* s = openScreen();
        QCOMPARE(s->list()->count(), 1);
        QFETCH(QString, pill);
        QCOMPARE(painted(s, 0, "statut"), pill);
        QFETCH(QString, end);
        QCOMPARE(painted(s, 0, "fin"), end);
        QCOMPARE(painted(s, 0, "vues"), "42");
        QFETCH(QStringList, menu);
        QMenu* shown = rowMenu(s, 0);
        QVERIFY(shown);
        QCOMPARE(entries(shown), menu);
        // Closed by hand because entries() chooses nothing, and an open popup would keep grabbing
        // the mouse.
        shown->close();
    }

    // Without "editable" the row names the team as its author and paints no "menu" part, so there
    // is nothing to click, rather than a menu with no entries.
    void tavikPromotionsHaveNoMenu() {
        f.backend().setCollection(FakePromotions::kTargets, {kTarget});
        f.backend().setCollection(kItems, {promo("p1", {{"live", true}, {"active", true}})});
        auto* s = openScreen();
        QCOMPARE(painted(s, 0, "equipeTavik"), "Créée par l’équipe Tavik");
        QVERIFY(!s->list()->paintedRow(0).contains("menu"));
    }

    // Only the targets decide here: one stored promotion is not enough to show the list when there
    // is no space to promote.
    void noTargetsHidesCreationEvenWithItems() {
        f.backend().setCollection(kItems, {promo("p1", {{"live", true}})});
        auto* s = openScreen();
        QVERIFY(s->findChild<QWidget*>("aucunEspace")->isVisible());
        QCOMPARE(s->findChild<QLabel*>("aucunEspaceTexte")->text(),
                 "Aucun espace à promouvoir.\nSeul le propriétaire des espaces peut créer des promotions.");
        QVERIFY(!s->list()->isVisible());
        QVERIFY(!s->findChild<QPushButton*>("nouvellePromotion")->isVisible());
    }

    // Takes one promotion through its whole life from the row menu. Each step waits for the
    // repainted pill before the next menu is opened, because the entries offered depend on the
    // state the row has reached.
    void suspendReactivateAndDelete() {
        f.backend().setCollection(FakePromotions::kTargets, {kTarget});
        f.backend().setCollection(kItems,
                                  {promo("p1", {{"live", true}, {"active", true}, {"editable", true}})});
        auto* s = openScreen();
        choose(rowMenu(s, 0), "Suspendre");
        QTRY_COMPARE(testenv::shownSnack(), "Promotion suspendue.");
        // The body holds the changed flag alone, so a change cannot write back stale values of
        // other fields.
        QCOMPARE(f.backend().requestsTo("/host/promotions/p1", "PATCH").last().jsonObject(),
                 (QJsonObject{{"active", false}}));
        // Waited for separately, since the snack does not prove that the row has been repainted.
        // "Suspendue" also needs "live" to be off: a live row that is merely inactive reads "En
        // cours" in rowsShowStateEndAndMenu().
        QTRY_COMPARE(painted(s, 0, "statut"), "Suspendue");

        choose(rowMenu(s, 0), "Réactiver");
        QTRY_COMPARE(testenv::shownSnack(), "Promotion réactivée.");
        QCOMPARE(f.backend().requestsTo("/host/promotions/p1", "PATCH").last().jsonObject(),
                 (QJsonObject{{"active", true}}));
        QTRY_COMPARE(painted(s, 0, "statut"), "En cours");

        choose(rowMenu(s, 0), "Supprimer");
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted(); // the dialog's answer is handled
        // Zero proves something only after the answer has been handled; checked earlier, it would
        // pass even if cancelling did delete.
        QCOMPARE(f.issuedCount("/host/promotions/p1", "DELETE"), 0);
        choose(rowMenu(s, 0), "Supprimer");
        dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLabel*>() != nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton*>("supprimer"), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), "Promotion supprimée.");
        QCOMPARE(f.backend().count("/host/promotions/p1", "DELETE"), 1);
        // The space is still there, so the page now shows the "no promotion" state and not the "no
        // space" one.
        QTRY_VERIFY(s->findChild<QWidget*>("aucunePromotion")->isVisible());
    }

    // A double tap: the second action while the first is sent is not sent.
    void aSecondActionWhileOneIsSentIsNotSent() {
        f.backend().setCollection(FakePromotions::kTargets, {kTarget});
        f.backend().setCollection(kItems,
                                  {promo("p1", {{"live", true}, {"active", true}, {"editable", true}})});
        auto* s = openScreen();
        // Holds back the answer to the first change, leaving time to open the menu and choose
        // again while it is under way.
        f.backend().delayNext(300, "/host/promotions/p1");
        choose(rowMenu(s, 0), "Suspendre");
        // Checked without waiting: the page has to mark itself busy within the trigger itself, or
        // a quick second action would slip through.
        QVERIFY(s->acting());
        choose(rowMenu(s, 0), "Suspendre");
        QTRY_COMPARE(testenv::shownSnack(), "Promotion suspendue.");
        // The count below is taken once the page is idle again, so a second request sent late
        // would be seen.
        QTRY_VERIFY(!s->acting());
        QCOMPARE(f.issuedCount("/host/promotions/p1", "PATCH"), 1);
    }

    // After a refusal the backend's message goes to the snack and the row stays as it was, with no
    // new read of the list.
    void aRefusedChangeKeepsTheRow() {
        f.backend().setCollection(FakePromotions::kTargets, {kTarget});
        f.backend().setCollection(kItems,
                                  {promo("p1", {{"live", true}, {"active", true}, {"editable", true}})});
        auto* s = openScreen();
        // Counted after the opening load, so that any later read shows up as a difference.
        const int reads = f.issuedCount(kItems, "GET");
        f.backend().answerNext(FakeResponse::error(409, "Promotion verrouillée"), "/host/promotions/p1");
        choose(rowMenu(s, 0), "Suspendre");
        QTRY_COMPARE(testenv::shownSnack(), "Promotion verrouillée");
        QCOMPARE(f.issuedCount(kItems, "GET"), reads);
        QCOMPARE(painted(s, 0, "statut"), "En cours");
    }

    // Follows one offer from the empty page through the form and its date picker to the request
    // and the new row. Input goes through key and mouse events, so the fields' own rules apply as
    // they do for a user.
    void publishesFromTheSheet() {
        f.backend().setCollection(
            FakePromotions::kTargets,
            {kTarget,
             QJsonObject{{"type", "annonce"}, {"id", "a:7"}, {"label", "Jardin"}, {"zone", "Cocody"}}});
        f.backend().setCollection(FakePromotions::kTitles, {"Offre spéciale", "Offre week-end"});
        auto* s = openScreen();
        QVERIFY(s->findChild<QWidget*>("aucunePromotion")->isVisible());
        QTest::mouseClick(s->findChild<QPushButton*>("nouvellePromotion"), Qt::LeftButton);
        auto* form = testenv::overlayOf<_PromotionForm>(f.nav());
        QVERIFY(form);
        auto* target = form->findChild<DropDown*>("espace");
        // Label and zone are isolated one by one so that the direction of one text cannot reorder
        // the other. The suffix appears because this target has no "online" flag.
        QCOMPARE(target->itemText(1),
                 isolated("Jardin") + " — " + isolated("Cocody") + " (masqué sur Tavikplace)");
        QCOMPARE(form->findChild<DropDown*>("typeOffre")->currentText(), "Offre week-end");
        // The form proposes an end 14 days after the fixed today: 1 March gives 15 March.
        QCOMPARE(form->end(), QDate(2027, 3, 15));
        QCOMPARE(form->findChild<QPushButton*>("finOffre")->text(), "lundi 15 mars 2027");
        target->setCurrentIndex(1);
        QTest::keyClicks(form->findChild<QLineEdit*>("reduction"), "15");
        QTest::keyClicks(form->findChild<QLineEdit*>("conditions"), " en semaine ");
        // The spaces typed around the conditions are gone from the preview, and from the request
        // further down.
        QCOMPARE(form->previewText(), u"🏷️ −15 % · "_s + isolated(u"Offre week-end"_s) + u" ("_s +
                                          isolated(u"en semaine"_s) + u")"_s);
        grab("promotion_formulaire");

        QTest::mouseClick(form->findChild<QPushButton*>("finOffre"), Qt::LeftButton);
        auto* picker = testenv::overlayOf<DatePickerPanel>(f.nav());
        QVERIFY(picker);
        // The range runs from tomorrow to 120 days ahead: from 1 March, that is 2 March to 29
        // June.
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2027, 3, 2));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2027, 6, 29));
        picker->calendar()->setSelectedDate(QDate(2027, 4, 10));
        QTest::mouseClick(picker->findChild<QPushButton*>("ok"), Qt::LeftButton);
        // Waited for, as the picked date reaches the form only once the picker has given its
        // answer.
        QTRY_COMPARE(form->end(), QDate(2027, 4, 10));

        QTest::mouseClick(form->findChild<QPushButton*>("publier"), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), "Promotion en ligne sur Tavikplace.");
        // The target id keeps its colon, with the type sent apart, and the discount is a number.
        // The end is the last minute of the chosen day in local time: 10 April 23:59 in Lagos is
        // 22:59 UTC.
        QCOMPARE(f.backend().requestsTo(kItems, "POST").first().jsonObject(),
                 (QJsonObject{{"targetType", "annonce"},
                              {"targetId", "a:7"},
                              {"title", "Offre week-end"},
                              {"discountPct", 15},
                              {"conditions", "en semaine"},
                              {"endsAt", "2027-04-10T22:59:00.000Z"}}));
        QTRY_COMPARE(s->list()->count(), 1);
        grab("promotions");
    }

    // 12.5 is neither rounded nor cut to 12: the preview leaves the discount out, and publishing
    // stops at the field with its reason.
    void aDiscountThatIsNoIntegerIsNeitherShownNorSent() {
        f.backend().setCollection(FakePromotions::kTargets, {kTarget});
        auto* s = openScreen();
        QTest::mouseClick(s->findChild<QPushButton*>("nouvellePromotion"), Qt::LeftButton);
        auto* form = testenv::overlayOf<_PromotionForm>(f.nav());
        QVERIFY(form);
        QCOMPARE(form->findChild<DropDown*>("typeOffre")->currentText(), "Offre spéciale");
        QTest::keyClicks(form->findChild<QLineEdit*>("reduction"), "12.5");
        QCOMPARE(form->previewText(), u"🏷️ "_s + isolated(u"Offre spéciale"_s));
        // Refused under the field: never sent as an offer without its discount.
        QTest::mouseClick(form->findChild<QPushButton*>("publier"), Qt::LeftButton);
        QCOMPARE(form->findChild<QLabel*>("reductionErreur")->text(),
                 "Pas de décimales : un nombre entier est attendu");
        QCOMPARE(f.issuedCount(kItems, "POST"), 0);
        // The same form stays open with its button enabled, so the host can correct the number and
        // publish again.
        QCOMPARE(f.nav()->currentOverlay(), form);
        QVERIFY(form->findChild<QPushButton*>("publier")->isEnabled());
    }

    // Conditions past 120 characters stay whole in sight, counted, and are
    // refused under the field: never cut where a paste went past the limit.
    void longConditionsAreRefusedNotCut() {
        f.backend().setCollection(FakePromotions::kTargets, {kTarget});
        auto* s = openScreen();
        QTest::mouseClick(s->findChild<QPushButton*>("nouvellePromotion"), Qt::LeftButton);
        auto* form = testenv::overlayOf<_PromotionForm>(f.nav());
        QVERIFY(form);
        auto* conditions = form->findChild<QLineEdit*>("conditions");
        const QString pasted = QString(150, u'a');
        // insert() goes in at the cursor as a paste does and respects a length limit on the input;
        // a limit of 120 would cut the text here and fail the next comparison.
        conditions->insert(pasted);
        QCOMPARE(conditions->text(), pasted);
        QCOMPARE(form->findChild<QLabel*>("compteur")->text(), "150/120");
        QTest::mouseClick(form->findChild<QPushButton*>("publier"), Qt::LeftButton);
        QCOMPARE(form->findChild<QLabel*>("conditionsErreur")->text(),
                 "Conditions trop longues : 120 caractères au plus");
        QCOMPARE(f.issuedCount(kItems, "POST"), 0);
        QCOMPARE(f.nav()->currentOverlay(), form);
    }
};

// Supplies main() with an application object and runs the private slots as tests. The generated
// moc file is included after it because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TstPromotionsScreen)
#include "tst_promotions_screen.moc"
