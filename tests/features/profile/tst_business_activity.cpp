/*
 * Runs the business activity screen in the app fixture and checks which sectors it shows, sends
 * and reports. A test prepares the backend's answer first, as the screen loads its sectors on
 * opening. open() then pushes the screen over a blank page and waits for that load, and tap() and
 * save() act on it with mouse clicks. What follows is read in three places: the cards, the bodies
 * of the recorded PUT requests, and the value the page returns on closing. init() and cleanup()
 * start and stop the fixture around every test.
 */
#include "core/errors.h"
#include "core/modules/features_providers.h"
#include "core/providers/provider_container.h"
#include "features/profile/screens/business_activity_screen.h"
#include "features/profile/screens/business_activity_sector_card.h"
#include "support/app_fixture.h"
#include "ui/kit/form_widgets.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonArray>
#include <QLabel>
#include <QTest>

class TstBusinessActivity : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Set by open(), or by the test itself in spinnerWhileLoading(). The helpers below use it
    // without a check, so neither tap() nor save() may come before it.
    MonActiviteScreen* screen = nullptr;
    // The inner optional stays empty until the page closes, which tells "still open" from "closed
    // with some value". It is shared because the coroutine started in open() writes to it later.
    std::shared_ptr<std::optional<QVariant>> result;

    // Opens the screen over another page and waits for its sectors.
    void open() {
        // This page stays beneath the screen, so a depth of 1 later means that the screen has
        // closed.
        f.nav()->push(new QWidget);
        screen = new MonActiviteScreen;
        result = std::make_shared<std::optional<QVariant>>();
        // The coroutine takes its inputs as parameters, which are copied into its frame. Captures
        // would be lost with the temporary lambda at the end of this statement, while the
        // coroutine still waits for the page.
        [](Navigator* nav, QWidget* page, std::shared_ptr<std::optional<QVariant>> out) -> QCoro::Task<> {
            *out = co_await nav->pushForResult(page);
        }(f.nav(), screen, result);
        f.show();
        // A failed check returns from open() alone. The test is marked as failed, but its next
        // lines still run.
        QVERIFY(testenv::waitFor([this] { return !screen->isLoading(); }));
    }
    // A key without a card clicks nothing, so a mistyped key shows up in the later comparison of
    // the selection.
    void tap(const QString& key) {
        for (SectorCard* card : screen->findChildren<SectorCard*>())
            if (card->key() == key)
                QTest::mouseClick(card, Qt::LeftButton);
    }
    // The order is that in which the cards are found, not that of the taps. For the order of
    // selection, use the screen's selection() or the body sent.
    QStringList shownSelected() const {
        QStringList keys;
        for (SectorCard* card : screen->findChildren<SectorCard*>())
            if (card->isSelected())
                keys << card->key();
        return keys;
    }
    // isHidden() reads the label's own state, so the answer does not depend on whether the window
    // around it is on screen.
    QString shownError() const {
        QLabel* label = screen->findChild<QLabel*>("activityError");
        return label->isHidden() ? QString() : label->text();
    }
    void save() { QTest::mouseClick(screen->findChild<BusyButton*>(), Qt::LeftButton); }
    // The load uses the same path, so filtering on PUT keeps it out of the list.
    QList<QJsonObject> sent() const {
        QList<QJsonObject> bodies;
        for (const FakeRequest& r : f.backend().requestsTo("/organization/sectors", "PUT"))
            bodies << r.jsonObject();
        return bodies;
    }
    static QJsonObject body(const QStringList& keys) {
        return QJsonObject{{"sectors", QJsonArray::fromStringList(keys)}};
    }

private slots:
    void init() { f.start({.window = {700, 900}}); }
    void cleanup() { f.stop(); }

    void spinnerWhileLoading() {
        // The delay holds the answer back long enough for the loading state to be seen.
        f.backend().delayNext(300, "/organization/sectors");
        screen = f.openAlone(new MonActiviteScreen);
        QVERIFY(screen->isLoading());
        // The cards exist before the answer arrives and are merely not visible, so the test can
        // look one up while loading.
        QVERIFY(!screen->findChild<SectorCard*>()->isVisible());
        QTRY_VERIFY(screen->findChild<SectorCard*>()->isVisible());
    }

    // "general" replaces whatever was selected, and another sector replaces "general". From maquis
    // and restaurant, the three taps give general, general again, then traiteur alone.
    void generalExcludesTheOthers() {
        f.org().sectors = {"maquis", "restaurant"};
        open();
        QCOMPARE(shownSelected(), QStringList({"maquis", "restaurant"}));
        tap("general");
        QCOMPARE(shownSelected(), QStringList({"general"}));
        // A second tap on "general" does not clear it, unlike a second tap on another sector.
        tap("general");
        QCOMPARE(shownSelected(), QStringList({"general"}));
        tap("traiteur");
        QCOMPARE(shownSelected(), QStringList({"traiteur"}));
        save();
        QTRY_COMPARE(sent(), QList<QJsonObject>({body({"traiteur"})}));
    }

    // Keys go out in selection order: loaded first, then as tapped.
    void selectionOrder_data() {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("added last") << QStringList{"maquis"} << QStringList{"restaurant", "maquis"};
        // From restaurant, the taps give restaurant and maquis, then maquis alone, then maquis and
        // restaurant: a sector selected anew joins the end and does not regain its old place.
        QTest::newRow("tapped again goes last")
            << QStringList{"maquis", "restaurant", "restaurant"} << QStringList{"maquis", "restaurant"};
    }
    void selectionOrder() {
        QFETCH(QStringList, taps);
        QFETCH(QStringList, expected);
        f.org().sectors = {"restaurant"};
        open();
        for (const QString& key : taps)
            tap(key);
        save();
        QTRY_COMPARE(sent(), QList<QJsonObject>({body(expected)}));
    }

    // Tapping the one selected sector leaves nothing selected, which the screen allows until the
    // save.
    void emptySelectionRefused() {
        f.org().sectors = {"maquis"};
        open();
        tap("maquis");
        save();
        // The refusal is shown as the save is handled: nothing was sent.
        QCOMPARE(shownError(), QStringLiteral("Choisissez au moins un secteur."));
        QVERIFY(sent().isEmpty());
    }

    // An object without "sectors" counts as an empty selection, not as a failed load, so no error
    // is shown.
    void missingListSelectsNothing() {
        f.backend().answerNext(FakeResponse::json(QJsonObject{}), "/organization/sectors");
        open();
        QVERIFY(shownSelected().isEmpty());
        QCOMPARE(shownError(), QString());
    }

    // A failed load leaves the cards usable.
    void failedLoad() {
        f.backend().failNext(500, "/organization/sectors");
        open();
        QCOMPARE(shownError(), QStringLiteral("Impossible de charger vos secteurs."));
        tap("evenementiel");
        save();
        QTRY_COMPARE(sent(), QList<QJsonObject>({body({"evenementiel"})}));
    }

    // "bar" has no card here. It stays in the selection without being shown, and goes back to the
    // backend in its old place when another sector is added.
    void unknownKeyKeptUntilGeneral() {
        f.backend().answerNext(FakeResponse::json(body({"bar", "maquis"})), "/organization/sectors");
        open();
        QCOMPARE(screen->selection(), QStringList({"bar", "maquis"}));
        QCOMPARE(shownSelected(), QStringList({"maquis"}));
        f.backend().route("PUT", "/organization/sectors",
                          [](const FakeRequest& r) { return FakeResponse::json(r.jsonObject()); });
        tap("traiteur");
        save();
        QTRY_COMPARE(sent().size(), 1);
        QCOMPARE(sent().first(), body({"bar", "maquis", "traiteur"}));
    }

    // A save closes the screen with true, says so, and the switches are read again.
    void saveClosesAndReloadsSwitches() {
        f.org().sectors = {"maquis"};
        open();
        // The listener keeps the provider in use, so its readings can be counted on the backend:
        // one now and a second after the save.
        Subscription watch = providers().listen(featuresProvider, this, [](const AsyncValue<FeatureMap>&) {},
                                                {.fireImmediately = true});
        QTRY_COMPARE(f.backend().count("/organization/features"), 1);
        tap("restaurant");
        save();
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, QVariant(true));
        QCOMPARE(f.nav()->depth(), 1);
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), QStringLiteral("Activité mise à jour ✓"));
        QTRY_COMPARE(f.backend().count("/organization/features"), 2);
        watch.close();
    }

    // A 500 may come after the sectors were written: said uncertain, never failed.
    void failedSave_data() {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("shown");
        const QString failed = QStringLiteral("Échec de l'enregistrement. Réessayez.");
        QTest::newRow("backend failure") << FakeResponse::error(500, "Panne") << kUncertainWrite;
        QTest::newRow("unavailable") << FakeResponse::error(503, "Maintenance") << failed;
        QTest::newRow("refused") << FakeResponse::error(400, "Refusé") << failed;
        // An answer of the wrong shape is shown as a failure, even though it carries a list of
        // sectors.
        QTest::newRow("not an object") << FakeResponse::json(QJsonArray{"maquis"}) << failed;
    }
    void failedSave() {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, shown);
        f.org().sectors = {"maquis"};
        open();
        tap("traiteur");
        // Prepared after open(), because the load uses the same path and would take this answer
        // instead of the save.
        f.backend().answerNext(answer, "/organization/sectors");
        save();
        QTRY_COMPARE(shownError(), shown);
        // After a failure the screen stays open with the selection as it was, ready for another
        // try.
        QVERIFY(!screen->isSaving());
        QCOMPARE(screen->selection(), QStringList({"maquis", "traiteur"}));
        QCOMPARE(f.nav()->currentPage(), screen);
        QVERIFY(!result->has_value());
    }
};

QTEST_MAIN(TstBusinessActivity)
#include "tst_business_activity.moc"
