/*
 * Checks the modules page, where each switch shows one key of the organisation's feature map and a
 * key that is missing counts as on. A click sends a PUT with the changed key alone, and the card
 * keeps its old position, disabled, until the answer is in. Success moves the switch and also
 * changes the features the hub is built from; a failure leaves the switch where it was and shows a
 * message. The page marks one key as busy at a time, even with two changes under way.
 */
#include "core/modules/features_providers.h"
#include "core/providers/provider_container.h"
#include "features/main/hub_screens.h"
#include "features/settings/screens/modules_screen.h"
#include "platform/connectivity.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"
#include "ui/navigation/route_names.h"
#include "ui/theme/theme_mode_notifier.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/toggle_switch.h"

#include <QTest>

namespace {

// Gives an empty text while no message is shown, so a test can poll it before the message appears.
QString snack() {
    return SnackBar::current() ? SnackBar::current()->text() : QString();
}

// Searches the current cards at each call, so no pointer is kept between steps. An unknown key
// gives null, which the tests do not check for, so they must name a key that the page shows.
_ModuleCard* card(ModulesScreen* screen, const QString& key) {
    for (_ModuleCard* c : screen->cards())
        if (c->key() == key)
            return c;
    return nullptr;
}

// Lists the cards in page order, for example "devis=on", so one comparison covers order, keys and
// positions.
QStringList positions(ModulesScreen* screen) {
    QStringList out;
    for (_ModuleCard* c : screen->cards())
        out << c->key() + (c->toggle()->isChecked() ? "=on" : "=off");
    return out;
}

// Rebuilds the hub's sections from the features as they stand at the call, so calls before and
// after a change can differ.
bool hubOffers(const QString& title) {
    const auto features = feature_flags::loaded(providers().read(featuresProvider));
    for (const HubSection& section : hub_screens::plusHubSections(features))
        for (const HubItem& item : section.items)
            if (item.title == title)
                return true;
    return false;
}

} // namespace

class TstModulesScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    ModulesScreen* openModules(const QJsonObject& switches) {
        // The switches are set before the page opens, so its first load finds them.
        f.org().features = switches;
        auto* screen = f.open(new ModulesScreen);
        // QVERIFY returns without a value when it fails, which a function returning a pointer does
        // not allow; the lambda gives it a void function to leave. A failure here therefore does
        // not stop openModules itself.
        [&] { QVERIFY(f.show()); }();
        // Null means that loading did not end in time, so callers verify the result before using
        // it.
        return testenv::waitFor([&] { return !screen->isLoading(); }) ? screen : nullptr;
    }

private slots:
    void init() {
        f.start();
        testenv::addStandInPage(route::devisList, route::devisList);
    }
    void cleanup() { f.stop(); }

    void switchesShowTheStoredMap_data() {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing set") << QJsonObject{}
                                     << QStringList{"encaissementAvance=on", "commandeTable=on",
                                                    "ventesAdditionnelles=on", "crm=on", "devis=on"};
        // Two keys are absent here, crm and ventesAdditionnelles, and both show as on. Only a
        // stored false turns a switch off.
        QTest::newRow("crm missing, others off")
            << QJsonObject{{"encaissementAvance", false}, {"commandeTable", false}, {"devis", false}}
            << QStringList{"encaissementAvance=off", "commandeTable=off", "ventesAdditionnelles=on", "crm=on",
                           "devis=off"};
    }
    void switchesShowTheStoredMap() {
        QFETCH(QJsonObject, switches);
        QFETCH(QStringList, shown);
        ModulesScreen* screen = openModules(switches);
        QVERIFY(screen);
        QCOMPARE(positions(screen), shown);
    }

    void turningDevisOffReachesTheHub() {
        ModulesScreen* screen = openModules({});
        QVERIFY(screen);
        QVERIFY(hubOffers("Devis & contrats"));
        // Set before the click, so the busy state can be examined while the answer is held back.
        f.backend().delayNext(300, "/organization/features");
        QTest::mouseClick(card(screen, "devis")->toggle(), Qt::LeftButton);
        // Busy: the old position, disabled, with its spinner; the others usable.
        QCOMPARE(screen->busyKey(), std::optional<QString>("devis"));
        QVERIFY(card(screen, "devis")->isBusy());
        QVERIFY(card(screen, "devis")->toggle()->isChecked());
        QVERIFY(!card(screen, "devis")->toggle()->isEnabled());
        QVERIFY(card(screen, "crm")->toggle()->isEnabled());
        // The mark goes once the answer has been handled; the final position and the hub are only
        // meaningful after that.
        QTRY_VERIFY(!screen->busyKey());
        const QList<FakeRequest> puts = f.backend().requestsTo("/organization/features", "PUT");
        QCOMPARE(puts.size(), 1);
        // The other keys are left out, so the request cannot overwrite their stored values.
        QCOMPARE(puts[0].jsonObject(), (QJsonObject{{"devis", false}}));
        QVERIFY(!card(screen, "devis")->toggle()->isChecked());
        QVERIFY(card(screen, "devis")->toggle()->isEnabled());
        QVERIFY(!hubOffers("Devis & contrats"));
    }

    void failedChangeKeepsThePosition_data() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("refused") << "403";
        QTest::newRow("unreachable") << "drop";
    }
    void failedChangeKeepsThePosition() {
        QFETCH(QString, backend);
        // The switch starts off, so the failed change is one towards on, and it must still be off
        // at the end.
        ModulesScreen* screen = openModules({{"crm", false}});
        QVERIFY(screen);
        if (backend == "drop")
            f.backend().dropNext("/organization/features");
        else
            f.backend().failNext(403, "/organization/features");
        QTest::mouseClick(card(screen, "crm")->toggle(), Qt::LeftButton);
        // A change whose answer was lost may have landed: said so, never as a failure.
        if (backend == "drop")
            QTRY_COMPARE(snack(), QStringLiteral("Enregistrement incertain : vérifiez avant de recommencer"));
        else
            QTRY_VERIFY(snack().startsWith("Échec : "));
        if (backend == "403")
            QVERIFY2(snack().contains("ApiException(403)"), qPrintable(snack()));
        // The mark has to go after a failure too, or the card would stay disabled.
        QTRY_VERIFY(!screen->busyKey());
        QVERIFY(!card(screen, "crm")->toggle()->isChecked());
        QCOMPARE(f.org().features.value("crm"), QJsonValue(false));
    }

    void aSecondChangeMovesTheMark() {
        ModulesScreen* screen = openModules({});
        QVERIFY(screen);
        f.backend().delayNext(300, "/organization/features", 2);
        QTest::mouseClick(card(screen, "crm")->toggle(), Qt::LeftButton);
        QTest::mouseClick(card(screen, "devis")->toggle(), Qt::LeftButton);
        // The mark is already on the second change while the first is still waiting for its
        // answer.
        QCOMPARE(screen->busyKey(), std::optional<QString>("devis"));
        QVERIFY(!card(screen, "crm")->isBusy());
        QTRY_VERIFY(!screen->busyKey());
        // The mark follows the latest change, so its end does not prove that both went out. The
        // requests and the positions are waited for separately.
        QTRY_COMPARE(f.backend().count("/organization/features", "PUT"), 2);
        // Skips the first three cards and leaves crm and devis, the last two.
        QTRY_COMPARE(positions(screen).mid(3), (QStringList{"crm=off", "devis=off"}));
    }

    void leavingWhileSendingShowsNothing() {
        ModulesScreen* screen = openModules({});
        QVERIFY(screen);
        f.backend().delayNext(300, "/organization/features");
        // Called directly, not by a click, to keep hold of the task: once the page is closed, the
        // task is what tells when the late answer has been handled.
        QCoro::Task<> sending = screen->_toggle("crm", false);
        QVERIFY(f.nav()->close(screen));
        // Closing the page does not cancel the change; it still reaches the organisation.
        QTRY_COMPARE(f.org().features.value("crm"), QJsonValue(false));
        QTRY_VERIFY(sending.isReady()); // the late answer is handled
        QVERIFY(!SnackBar::current());
    }

    void grabs() {
        // With crm off and the others on, the pictures show both positions of the switch.
        ModulesScreen* screen = openModules({{"crm", false}});
        QVERIFY(screen);
        f.nav()->resize(420, 760);
        for (const bool dark : {true, false}) {
            providers().read(themeModeProvider.notifier())->setDark(dark);
            testenv::saveGrab(f.nav(), QStringLiteral("modules_%1.png").arg(dark ? "dark" : "light"));
        }
    }
};

QTEST_MAIN(TstModulesScreen)
#include "tst_modules_screen.moc"
