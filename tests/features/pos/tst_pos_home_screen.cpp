/*
 * Drives the point-of-sale home screen with mouse and key events, then checks both what it shows
 * and what ends up stored. Tests that need tills, servers or sales store them first, open the
 * screen, reach its controls by object name and its painted list rows through Tile, and read the
 * outcome back with the pos_models loaders. A shared fixture supplies the navigator, the
 * preferences and a backend whose requests can be counted or made to fail; it is started and
 * stopped around each test. Dialogs and the day's figures settle later than the click that causes
 * them, so such checks wait with the QTRY_ macros, and the order of waiting and reading matters.
 */
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/providers/provider_container.h"
#include "features/pos/pin_pad.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_session.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/pos_waits.h"
#include "features/pos/screens/pos_home_screen.h"
#include "features/pos/screens/serveur_pin_sheet.h"
#include "features/pos/selling/selling_warm_up.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/app_fixture.h"
#include "support/screen_probe.h"
#include "ui/list/list_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/theme_mode_notifier.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Markup on purpose: a label that took it for rich text would show a picture and a bold X instead
// of these 28 characters. Tests compare it whole as a till name and as a server name, so it must
// come through storage and painting unchanged.
const QString kHostile = QStringLiteral("<img src=/etc/x.png><b>X</b>");
// Path at which the tests count POST requests and inject failures; init gives it an empty
// collection.
const QString kLedger = QStringLiteral("/event/finance/transactions");

// A null button is recorded as a failure and ends this helper alone, because QVERIFY returns from
// the function it stands in; the calling test goes on to its next line.
void click(QAbstractButton* b) {
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// The creation time is the same for each till, so tills built here differ just by id and name.
Caisse caisse(const QString& id, const QString& nom) {
    return {id, nom, QStringLiteral("2025-01-01T08:00:00.000")};
}

using pos_fixtures::serveur;

// Starts from the shared sample sale and overrides what the day summary depends on: the date, the
// amount and the cancelled flag. Both totals get the same amount, so the expected sum is the same
// whichever of them is added up.
Vente venteDu(const QString& id, const QDateTime& at, double total, bool annule = false) {
    Vente v = pos_fixtures::vente(id);
    v.createdAt = pos_models::horodatage(at);
    v.total = v.totalBrut = total;
    v.annule = annule;
    return v;
}

// A painted tile of one of the home's lists ("caisses", "serveurs").
struct Tile {
    // Borrowed, not owned. A tile is just a position in a live list, so it goes stale once rows
    // are added or removed; tests call tiles() again after a deletion.
    ListView* list;
    int row;

    // Asks the list again at each call, so a tile that is kept reports its row as it is now. The
    // recording is keyed by the name of the painted part and gives that part's text and rectangle.
    RowCanvas::Recording drawn() const { return list->paintedRow(row); }
    bool has(const QString& name) const { return drawn().contains(name); }
    // Clicks the painted button `name`, or the tile itself.
    void click(const QString& name = {}) const {
        // A name the row did not paint yields a default entry with an empty rectangle, so the
        // check below fails rather than letting the click land at a meaningless point.
        const QRect box = name.isEmpty() ? list->rowRect(row) : drawn().value(name).rect;
        QVERIFY(!box.isEmpty());
        // The buttons of a row are painted, not widgets, so the event has to go to the list's
        // viewport at the centre of the recorded rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }
};

// A list that is missing or hidden within the screen gives no tiles, so a size of 0 means that the
// user is offered none, whatever the model behind it holds.
QList<Tile> tiles(QWidget* screen, const QString& listName) {
    QList<Tile> shown;
    auto* list = screen->findChild<ListView*>(listName);
    // isVisibleTo looks at the widgets up to the screen and not at the screen itself, so the
    // answer does not depend on whether the window is on display.
    if (!list || !list->isVisibleTo(screen))
        return shown;
    for (int row = 0; row < list->count(); ++row)
        shown.append({list, row});
    return shown;
}

// The application's clock, put in the test's hands (the fixture's cleanup puts the system's back).
ManualClock* manualClock() {
    // The raw pointer is taken before the move hands ownership to app_clock. It must not be used
    // after the next setClock, which cleanup makes.
    auto clock = std::make_unique<ManualClock>();
    ManualClock* manual = clock.get();
    app_clock::setClock(std::move(clock));
    return manual;
}

QString tileName(const Tile& tile) {
    return tile.drawn().value(QStringLiteral("nom")).text;
}

} // namespace

// Qt Test calls init and cleanup around each slot, and around each row of a data-driven one. Slots
// run in the order they are declared, which the first test depends on.
class TstPosHomeScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // The sheet or dialog shown now, without waiting for one to appear.
    SheetScaffold* shownSheet() const { return qobject_cast<SheetScaffold*>(f.nav()->currentOverlay()); }

    // Opens the screen, then shows the window. daySummaryAfterATill takes the two steps by hand
    // because it has something to check between them.
    PosHomeScreen* openHome() {
        auto* screen = f.open(new PosHomeScreen);
        f.show();
        return screen;
    }

    // Finds each key by its caption and clicks it, so digits take the path of a user's tap rather
    // than of the keyboard. A character that no key carries is passed over without a failure.
    void typeDigits(_ServeurPinSheet* sheet, const QString& digits) {
        for (const QChar d : digits)
            for (auto* key : sheet->findChildren<QPushButton*>(QStringLiteral("_PinKey")))
                if (key->text() == QString(d))
                    QTest::mouseClick(key, Qt::LeftButton);
    }

private slots:
    void init() {
        // The fixture has to be running before its preferences and its backend are touched below.
        f.start();
        f.env.preferences->setBool(QStringLiteral("pos_sync_historique_migre"), true);
        f.backend().setCollection(kLedger, {});
        PinPad::reset();
        // This wait is static and outlives a test. pinSheet raises it to 5000, and the test after
        // it gets 300 again from here.
        _ServeurPinSheet::firstWaitMs() = 300;
    }
    void cleanup() {
        // The fixture stops while the clock it ran with is still in place; the clock is changed
        // after that. For a test that never set a manual clock the second call changes nothing it
        // relied on.
        f.stop();
        app_clock::setClock(nullptr);
    }

    // First: the sample is drawn once per process.
    void sellingSampleLeavesNothingBehind() {
        // Widgets, requests and preference keys are taken once the screen is open and compared
        // after warmedUp() turns true. A test that opened the screen earlier in the process would
        // leave no change to observe, hence its place at the head of the slots.
        auto* screen = openHome();
        QWidget* window = screen->window();
        const qsizetype widgets = window->findChildren<QWidget*>().size();
        const int requests = f.issued().size();
        const QStringList keys = f.env.preferences->keys();
        QTRY_VERIFY(pos_selling::warmedUp());
        QCOMPARE(window->findChildren<QWidget*>().size(), widgets);
        QCOMPARE(f.issued().size(), requests);
        QCOMPARE(f.env.preferences->keys(), keys);
        QVERIFY(PosSessions::instance().sessions().isEmpty());
    }

    // Nothing is stored beforehand, so both the screen and loadCaisses() must come up with the
    // default till by themselves.
    void freshDeviceListsTheDefaultTill() {
        auto* screen = openHome();
        const auto shown = tiles(screen, QStringLiteral("caisses"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(tileName(shown[0]), QStringLiteral("Caisse principale"));
        // The sole till offers no deletion. createTill sees the button appear on both tiles once
        // there are two, and deleteTill sees it go again when one is left.
        QVERIFY(!shown[0].has(QStringLiteral("supprimer")));
        QCOMPARE(pos_models::loadCaisses().first().id, QStringLiteral("default"));
        QVERIFY(screen->findChild<QWidget*>(QStringLiteral("aucunServeur"))->isVisible());
        // The text is read from the last label found inside the notice, so a label added after it
        // would be the one compared.
        QCOMPARE(screen->findChild<QWidget*>(QStringLiteral("aucunServeur"))
                     ->findChildren<QLabel*>()
                     .last()
                     ->text(),
                 QStringLiteral("Aucun serveur — les ventes sont anonymes"));
    }

    // The stored name is the typed one without its outer blanks: "  Bar VIP  " becomes "Bar VIP",
    // and three blanks come down to nothing and are refused.
    void createTill_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: nothing created
        QTest::newRow("trimmed") << QStringLiteral("  Bar VIP  ") << QStringLiteral("Bar VIP");
        QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
        QTest::newRow("hostile") << kHostile << kHostile;
    }
    // The default till counts too, so a refusal leaves 1 till and a creation makes 2.
    void createTill() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        auto* screen = openHome();
        click(screen->findChild<QPushButton*>(QStringLiteral("nouvelleCaisse")));
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("nomCaisse"))->setText(typed);
        click(dialog->findChild<QPushButton*>(QStringLiteral("creer")));
        // Read straight after the click with no waiting: the new till must be stored by the time
        // the button's handler returns, not when the dialog has gone.
        const QList<Caisse> caisses = pos_models::loadCaisses();
        auto* erreur = dialog->findChild<QLabel*>(QStringLiteral("nomCaisseErreur"));
        QVERIFY(erreur);
        if (stored.isEmpty()) {
            QCOMPARE(caisses.size(), 1);
            QVERIFY(testenv::overlayOf<SheetScaffold>(f.nav())); // the dialog stays open, and says why
            QVERIFY(erreur->isVisibleTo(dialog));
            QCOMPARE(erreur->text(), QStringLiteral("Le nom est requis"));
            // A name typed then clears the message.
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("nomCaisse")), QStringLiteral("B"));
            QVERIFY(!erreur->isVisibleTo(dialog));
            return;
        }
        QVERIFY(!erreur->isVisibleTo(dialog));
        QCOMPARE(caisses.size(), 2);
        QCOMPARE(caisses.last().nom, stored);
        // toLongLong gives 0 for text that is no number, so this asks for a numeric id above zero;
        // an id such as "default" would fail.
        QVERIFY(caisses.last().id.toLongLong() > 0);
        // Closing may take a few turns of the event loop, so the tiles are counted once no overlay
        // is left.
        QTRY_VERIFY(!shownSheet());
        const auto shown = tiles(screen, QStringLiteral("caisses"));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(tileName(shown[1]), stored);
        // Both tiles offer deletion now.
        for (const Tile& tile : shown)
            QVERIFY(tile.has(QStringLiteral("supprimer")));
    }

    // A later column matters only when the earlier ones lead to it: "offline" needs a waiting sale
    // to be felt, and "confirm" answers the second dialog, which is expected just when sending
    // fails. In "send fails, kept" the first question is answered yes, the ledger refuses,
    // "garder" is clicked, and both tills remain.
    void deleteTill_data() {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("asked");   // the user answers "Supprimer" to the first question
        QTest::addColumn<bool>("waiting"); // the till holds an unsent sale
        QTest::addColumn<bool>("offline"); // the ledger refuses it
        QTest::addColumn<bool>("confirm"); // the user deletes anyway when asked
        QTest::addColumn<bool>("deleted");
        const QString bar = QStringLiteral("Bar");
        QTest::newRow("nothing waiting") << bar << true << false << false << false << true;
        QTest::newRow("sent first") << bar << true << true << false << false << true;
        QTest::newRow("send fails, kept") << bar << true << true << true << false << false;
        QTest::newRow("send fails, deleted anyway") << bar << true << true << true << true << true;
        QTest::newRow("kept at the question") << bar << false << true << false << false << false;
        QTest::newRow("long hostile name")
            << kHostile + QString(300, QLatin1Char('W')) << false << false << false << false << false;
    }
    // Follows one deletion through up to two dialogs: the question, then, when the waiting sale
    // could not be sent, a second one that offers to keep the till or delete it anyway. Both the
    // stored list and the tiles are checked at the end.
    void deleteTill() {
        QFETCH(QString, nom);
        QFETCH(bool, asked);
        QFETCH(bool, waiting);
        QFETCH(bool, offline);
        QFETCH(bool, confirm);
        QFETCH(bool, deleted);
        pos_models::saveCaisses({caisse(QStringLiteral("default"), QStringLiteral("Caisse principale")),
                                 caisse(QStringLiteral("bar"), nom)});
        // Stored under the till's id and left unsent, so that the deletion has a sale to send
        // first.
        if (waiting)
            pos_models::saveVentesCaisse(QStringLiteral("bar"), {pos_fixtures::vente(QStringLiteral("v1"))});
        // Set before the screen opens, so the ledger already refuses when the deletion tries to
        // send. clearFaults() lifts what is left of it in the last step.
        if (offline)
            f.backend().failNext(500, kLedger, 20);
        auto* screen = openHome();
        QCOMPARE(tiles(screen, QStringLiteral("caisses")).size(), 2);
        // Tiles follow the stored order, so index 1 is the till "bar".
        tiles(screen, QStringLiteral("caisses"))[1].click(QStringLiteral("supprimer"));
        // Asked first, naming the till as plain text, a long name cut short.
        QTRY_VERIFY(testenv::overlayOf<SheetScaffold>(f.nav()));
        auto* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QCOMPARE(question->objectName(), QStringLiteral("confirmation"));
        QCOMPARE(question->title()->text(), QStringLiteral("Supprimer la caisse ?"));
        auto* texte = question->findChild<QLabel*>(QStringLiteral("question"));
        QCOMPARE(texte->textFormat(), Qt::PlainText);
        const QString after =
            QStringLiteral(" » sera supprimée avec son catalogue et ne figurera plus dans les "
                           "résumés.");
        // "Bar" must appear whole between its isolating characters. The long name has 28 + 300 =
        // 328 characters: its first 20 must be there, an ellipsis must stand just before the
        // closing isolate, and the whole text must stay under the fixed ending plus 80 characters.
        if (nom.size() < 40) {
            QCOMPARE(texte->text(), QStringLiteral("« ") + isolated(nom) + after);
        } else {
            QVERIFY(texte->text().startsWith(QStringLiteral("« ") + kFirstStrongIsolate + nom.left(20)));
            QVERIFY(texte->text().endsWith(QString(QChar(0x2026)) + kPopDirectionalIsolate + after));
            QVERIFY(texte->text().size() < after.size() + 80);
        }
        // Until the question is answered, nothing may be deleted and nothing sent, even when a
        // sale is waiting.
        QCOMPARE(pos_models::loadCaisses().size(), 2);
        QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
        click(question->findChild<QPushButton*>(asked ? QStringLiteral("confirmer")
                                                      : QStringLiteral("annuler")));
        if (!asked) {
            QTRY_VERIFY(!shownSheet());
            // Nothing deleted, nothing sent, and the button serves again.
            QCOMPARE(pos_models::loadCaisses().size(), 2);
            QCOMPARE(tiles(screen, QStringLiteral("caisses")).size(), 2);
            // A request started late would escape a count made at once. A round trip to the
            // backend first gives it time to show up.
            QVERIFY(pos_waits::roundTrip(f.backend()));
            QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
            tiles(screen, QStringLiteral("caisses"))[1].click(QStringLiteral("supprimer"));
            QTRY_VERIFY(testenv::overlayOf<SheetScaffold>(f.nav()));
            return;
        }
        // The question may be destroyed as it closes. QPointer then becomes null by itself, where
        // the plain pointer would dangle.
        const QPointer<SheetScaffold> asking(question);
        // Waits until the first question is gone or another overlay has taken its place; otherwise
        // the lookup below could find the same question again instead of the second dialog.
        QTRY_VERIFY(!asking || testenv::shownOverlay<SheetScaffold>(f.nav()) != asking);
        if (offline) {
            QTRY_VERIFY(testenv::overlayOf<SheetScaffold>(f.nav()));
            auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
            // The second dialog says how many sales could not be sent, here the single one stored
            // above.
            QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("message"))
                        ->text()
                        .contains(QStringLiteral("1 vente")));
            click(dialog->findChild<QPushButton*>(confirm ? QStringLiteral("supprimerQuandMeme")
                                                          : QStringLiteral("garder")));
        }
        // The deletion may come after an attempt to send, so the stored list is waited for, and
        // then the tiles that follow it.
        QTRY_COMPARE(pos_models::loadCaisses().size(), deleted ? 1 : 2);
        QTRY_COMPARE(tiles(screen, QStringLiteral("caisses")).size(), deleted ? 1 : 2);
        if (deleted)
            QVERIFY(!tiles(screen, QStringLiteral("caisses"))[0].has(QStringLiteral("supprimer")));
        if (waiting) {
            QCOMPARE(f.backend().count(kLedger, "POST") > 0, true);
            // The stored sales stay in every case.
            const QList<Vente> ventes = pos_models::loadVentesCaisse(QStringLiteral("bar"));
            // Sales are kept under the till's id, so they can still be loaded when the till itself
            // is no longer listed.
            QCOMPARE(ventes.size(), 1);
            // The stored sale must tell what happened: marked as sent when the ledger took it,
            // still unsent when it refused.
            QCOMPARE(ventes[0].synced, !offline);
        }
        if (offline && deleted) {
            // Once the ledger answers again, the deleted till's sale goes with the next sync.
            f.backend().clearFaults();
            // The sync reports one sale sent, so it must look beyond the tills still listed; "bar"
            // is no longer among them.
            QCOMPARE(testenv::await(providers().read(posSyncServiceProvider)->synchroniser()), 1);
            QVERIFY(pos_models::loadVentesCaisse(QStringLiteral("bar"))[0].synced);
        }
    }

    // Makes seven attempts against one growing list: five refused, then two accepted. The order
    // counts, because each refusal checks that no server is stored yet; a refused entry placed
    // after "Awa" would fail that check.
    void addAndDeleteServers() {
        auto* screen = openHome();
        // What is typed is kept whole: a code with a letter, a blank or a fifth
        // digit is refused under its field, never filtered into another code.
        for (const auto& [nom, pin, refusal] :
             {std::tuple{QStringLiteral(" Awa "), QStringLiteral("123"), QStringLiteral("pinServeurErreur")},
              std::tuple{QStringLiteral(" Awa "), QStringLiteral("a1234"),
                         QStringLiteral("pinServeurErreur")},
              std::tuple{QStringLiteral(" Awa "), QStringLiteral("12345"),
                         QStringLiteral("pinServeurErreur")},
              std::tuple{QStringLiteral(" Awa "), QStringLiteral("12 34"),
                         QStringLiteral("pinServeurErreur")},
              std::tuple{QStringLiteral("  "), QStringLiteral("1234"), QStringLiteral("nomServeurErreur")},
              std::tuple{QStringLiteral(" Awa "), QStringLiteral("1234"), QString()},
              std::tuple{kHostile, QStringLiteral("9876"), QString()}}) {
            click(screen->findChild<QPushButton*>(QStringLiteral("ajouterServeur")));
            auto* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
            QVERIFY(sheet);
            auto* pinField = sheet->findChild<QLineEdit*>(QStringLiteral("pinServeur"));
            QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("nomServeur")), nom);
            // Typed key by key, because a validator on the field would drop characters here,
            // whereas setText would bypass it.
            QTest::keyClicks(pinField, pin);
            QCOMPARE(pinField->text(), pin);
            click(sheet->findChild<QPushButton*>(QStringLiteral("ajouter")));
            if (!refusal.isEmpty()) {
                QVERIFY(testenv::overlayOf<SheetScaffold>(f.nav()));
                auto* line = sheet->findChild<QLabel*>(refusal);
                // The message has to be visible and not empty, and on a failure the PIN tried is
                // printed, since it tells most of the attempts apart.
                QVERIFY2(line && line->isVisibleTo(sheet) && !line->text().isEmpty(), qPrintable(pin));
                QCOMPARE(pos_models::loadServeurs().size(), 0);
                // A refused sheet stays open, so the test closes it; left there, it would still be
                // the overlay found in the next round.
                sheet->close();
            }
            QTRY_VERIFY(!shownSheet());
        }
        const QList<Serveur> stored = pos_models::loadServeurs();
        QCOMPARE(stored.size(), 2);
        // Typed as " Awa ", stored without the outer blanks.
        QCOMPARE(stored[0].nom, QStringLiteral("Awa"));
        QVERIFY(stored[0].verifierPin(QStringLiteral("1234")));
        // The code can be checked through verifierPin, yet the stored form must have no entry
        // named "pin".
        QVERIFY(!stored[0].toJson().contains(QStringLiteral("pin")));
        auto shown = tiles(screen, QStringLiteral("serveurs"));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(tileName(shown[1]), kHostile);
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("aucunServeur"))->isVisibleTo(screen));
        // The tile itself deletes nothing.
        shown[0].click();
        QCOMPARE(pos_models::loadServeurs().size(), 2);
        shown[0].click(QStringLiteral("supprimer"));
        // Unlike a till, a server is deleted at the click with no question, so the list is read
        // back at once.
        QCOMPARE(pos_models::loadServeurs().size(), 1);
        // The tiles are fetched again because the rows have moved up: the server that was in row 1
        // is now in row 0.
        tiles(screen, QStringLiteral("serveurs"))[0].click(QStringLiteral("supprimer"));
        QVERIFY(pos_models::loadServeurs().isEmpty());
        QVERIFY(screen->findChild<QWidget*>(QStringLiteral("aucunServeur"))->isVisibleTo(screen));
        QVERIFY(tiles(screen, QStringLiteral("serveurs")).isEmpty());
    }

    // The label stays singular for 0 and for 1 sale and becomes plural from 2.
    void daySummary_data() {
        QTest::addColumn<QList<double>>("today");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << QList<double>{} << QStringLiteral("Vente");
        QTest::newRow("one") << QList<double>{1500} << QStringLiteral("Vente");
        QTest::newRow("two tills") << QList<double>{1500, 2500} << QStringLiteral("Ventes");
    }
    // In "two tills", 1500 goes to the default till and 2500 to the bar, so the screen must show 2
    // sales, a total of 4000 and an average of 2000.
    void daySummary() {
        QFETCH(QList<double>, today);
        QFETCH(QString, label);
        pos_models::saveCaisses({caisse(QStringLiteral("default"), QStringLiteral("Caisse principale")),
                                 caisse(QStringLiteral("bar"), QStringLiteral("Bar"))});
        const QDateTime now = QDateTime::currentDateTime();
        // The last minute of the day before, so a summary that counted the past 24 hours instead
        // of the calendar day would wrongly take this sale in.
        const QDateTime yesterday(now.date().addDays(-1), QTime(23, 59));
        double ca = 0;
        for (int i = 0; i < today.size(); ++i) {
            // Even positions go to the default till, odd ones to the bar.
            const QString till = i % 2 ? QStringLiteral("bar") : QStringLiteral("default");
            pos_models::ajouterVente(till, venteDu(QString::number(i), now, today[i]));
            ca += today[i];
        }
        // Left out: a cancelled sale of today, a sale of yesterday, a deleted till's sale.
        pos_models::ajouterVente(QStringLiteral("default"), venteDu(QStringLiteral("c"), now, 9000, true));
        pos_models::ajouterVente(QStringLiteral("bar"), venteDu(QStringLiteral("y"), yesterday, 7000));
        // No till with the id "gone" is saved above, so this sale exists in storage without a till
        // to count it for.
        pos_models::ajouterVente(QStringLiteral("gone"), venteDu(QStringLiteral("g"), now, 5000));
        auto* screen = openHome();
        // The figures and the labels are compared only when the computation has ended.
        QTRY_VERIFY(!screen->resumeEnCours());
        QCOMPARE(screen->resume().nbVentes, today.size());
        QCOMPARE(screen->resume().ca, ca);
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("nbVentes"))->text(),
                 QString::number(today.size()));
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("nbVentesLabel"))->text(), label);
        const QString expectedCa = moneyText(ca);
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("ca"))->text(), expectedCa);
        // With no sale the average must read as the amount 0; dividing by the count would have no
        // meaning there.
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("panierMoyen"))->text(),
                 moneyText(today.isEmpty() ? 0 : ca / today.size()));
    }

    // The figures are computed once the page shows, the indicator in their place
    // meanwhile; each return from a till computes them again, counting what
    // changed and keeping what did not.
    void daySummaryAfterATill() {
        pos_models::saveCaisses({caisse(QStringLiteral("default"), QStringLiteral("Caisse principale")),
                                 caisse(QStringLiteral("bar"), QStringLiteral("Bar"))});
        const QDateTime now = QDateTime::currentDateTime();
        pos_models::ajouterVente(QStringLiteral("default"), venteDu(QStringLiteral("a"), now, 1000));
        pos_models::ajouterVente(QStringLiteral("bar"), venteDu(QStringLiteral("b"), now, 2000));
        // Puts a simple page at the till's route, so the click below leaves the home without the
        // real selling screen, and sales can be changed in storage while the home is out of view.
        testenv::addStandInPage(route::posCaisse, QStringLiteral("venteStandIn"));
        // openHome() is not used here because the computation must be seen as pending before the
        // window is shown.
        auto* screen = f.open(new PosHomeScreen);
        QVERIFY(screen->resumeEnCours());
        f.show();
        QVERIFY(screen->findChild<QWidget*>(QStringLiteral("resumeEnCours"))->isVisibleTo(screen));
        QTRY_VERIFY(!screen->resumeEnCours());
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("resumeEnCours"))->isVisibleTo(screen));
        QCOMPARE(screen->resume().nbVentes, 2);
        QCOMPARE(screen->resume().ca, 3000.0);

        // No server is stored, so the tile leads straight to the till; pinSheet covers the case
        // where a PIN is asked first.
        tiles(screen, QStringLiteral("caisses"))[1].click();
        QTRY_VERIFY(f.nav()->findChild<QWidget*>(QStringLiteral("venteStandIn")));
        pos_models::ajouterVente(QStringLiteral("bar"), venteDu(QStringLiteral("c"), now, 500));
        pos_models::marquerVentes(QStringLiteral("default"), {{QStringLiteral("a"), {.annule = true}}});
        f.nav()->pop();
        // From 1000 + 2000, the new 500 comes in and the cancelled 1000 goes out, which gives
        // 2500. The count is 2 before and after, so the amount is the figure that shows the new
        // computation has arrived.
        QTRY_COMPARE(screen->resume().ca, 2500.0);
        QCOMPARE(screen->resume().nbVentes, 2);
        // The label is read once the indicator's state is over, not as soon as the amount matches.
        QTRY_VERIFY(!screen->resumeEnCours());
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("nbVentes"))->text(), QStringLiteral("2"));
    }

    // A till whose stored list holds an element that is no sale: its readable
    // sales count and the list is set aside, as when the till reads it.
    void daySummaryOverADamagedList() {
        const QDateTime now = QDateTime::currentDateTime();
        pos_models::ajouterVente(QStringLiteral("default"), venteDu(QStringLiteral("a"), now, 1000));
        const QString key = QStringLiteral("pos_ventes_default");
        const QString stored = *f.env.preferences->getString(key);
        // Cuts the closing bracket off the stored array and adds one more element, so [sale]
        // becomes [sale,{"id":5}]. The text is still valid JSON: the fault lies in the element,
        // not in the syntax.
        f.env.preferences->setString(key, stored.chopped(1) + QStringLiteral(",{\"id\":5}]"));
        auto* screen = openHome();
        QTRY_VERIFY(!screen->resumeEnCours());
        QCOMPARE(screen->resume().nbVentes, 1);
        QCOMPARE(screen->resume().ca, 1000.0);
        // Opening the summary must also have changed what is stored: the list under the till's key
        // no longer holds the bad element.
        QVERIFY(!f.env.preferences->getString(key)->contains(QStringLiteral("{\"id\":5}")));
    }

    // On the SQLite store each till's list is read on the summary's worker,
    // with a connection of its own, while the GUI thread goes on writing: a sale
    // written once the summary has started counts, as one written while a till
    // is open counts on the return; a damaged list is still set aside.
    void daySummaryReadApart() {
        // Declared before the guard below and therefore destroyed after it: the store is replaced
        // first, then the directory with the database file is removed.
        QTemporaryDir dir;
        // From here on this is the store in use, so the test reads and writes through
        // platform::preferences() and not through f.env.preferences.
        platform::setPreferences(
            std::make_unique<SqlitePreferenceStore>(dir.filePath(QStringLiteral("p.sqlite"))));
        // Runs on each way out, including the early return of a failed check, so that the tests
        // that follow do not inherit the SQLite store.
        const auto memory =
            qScopeGuard([] { platform::setPreferences(std::make_unique<MemoryPreferenceStore>()); });
        pos_models::saveCaisses({caisse(QStringLiteral("default"), QStringLiteral("Caisse principale")),
                                 caisse(QStringLiteral("bar"), QStringLiteral("Bar")),
                                 caisse(QStringLiteral("abime"), QStringLiteral("Abîmée"))});
        const QDateTime now = QDateTime::currentDateTime();
        pos_models::ajouterVente(QStringLiteral("default"), venteDu(QStringLiteral("a"), now, 1000));
        pos_models::ajouterVente(QStringLiteral("abime"), venteDu(QStringLiteral("d"), now, 300));
        const QString damaged = QStringLiteral("pos_ventes_abime");
        platform::preferences().setString(damaged, platform::preferences().getString(damaged)->chopped(1) +
                                                       QStringLiteral(",{\"id\":5}]"));
        // The task is started here and awaited further down, which leaves room for a write in
        // between. The till "bar" is already saved, so its list is among those to be read.
        QCoro::Task<ResumeJour> running = pos_home::calculerResumeJour(now, [] { return true; });
        pos_models::ajouterVente(QStringLiteral("bar"), venteDu(QStringLiteral("b"), now, 2000));
        const ResumeJour first = testenv::wait(std::move(running));
        // The readable sales of three tills: 1000 + 300 + 2000 = 3300. The 2000 was written after
        // the start, and the 300 comes from the damaged list.
        QCOMPARE(first.nbVentes, 3);
        QCOMPARE(first.ca, 3300.0);
        QVERIFY(!platform::preferences().getString(damaged)->contains(QStringLiteral("{\"id\":5}")));

        testenv::addStandInPage(route::posCaisse, QStringLiteral("venteStandIn"));
        auto* screen = openHome();
        QTRY_VERIFY(!screen->resumeEnCours());
        QCOMPARE(screen->resume().nbVentes, 3);
        QCOMPARE(screen->resume().ca, 3300.0);
        tiles(screen, QStringLiteral("caisses"))[1].click();
        QTRY_VERIFY(f.nav()->findChild<QWidget*>(QStringLiteral("venteStandIn")));
        pos_models::ajouterVente(QStringLiteral("bar"), venteDu(QStringLiteral("c"), now, 500));
        f.nav()->pop();
        // The sale of 500 made while the home was out of view brings 3300 to 3800 and the count
        // from 3 to 4.
        QTRY_COMPARE(screen->resume().ca, 3800.0);
        QCOMPARE(screen->resume().nbVentes, 4);
        QTRY_VERIFY(!screen->resumeEnCours());
    }

    // The PIN sheet: the keypad only once a server is chosen, only that server's PIN signs in,
    // the fourth digit checks, and five misses in a row make the keypad wait.
    void pinSheet() {
        // The clock and the first wait are set before the sheet exists. Time then moves only when
        // the test advances it, which lets the limits below be checked to the millisecond.
        ManualClock* clock = manualClock();
        _ServeurPinSheet::firstWaitMs() = 5000;
        const QList<Serveur> serveurs{
            serveur(QStringLiteral("1"), QStringLiteral("Awa"), QStringLiteral("1234")),
            serveur(QStringLiteral("2"), kHostile, QStringLiteral("5678"))};
        pos_models::saveServeurs(serveurs);
        testenv::addStandInPage(route::posCaisse, QStringLiteral("venteStandIn"));
        auto* screen = openHome();
        // With servers stored, the same click that leads straight to a till elsewhere opens the
        // PIN sheet.
        tiles(screen, QStringLiteral("caisses"))[0].click();
        QTRY_VERIFY(testenv::overlayOf<_ServeurPinSheet>(f.nav()));
        auto* sheet = testenv::overlayOf<_ServeurPinSheet>(f.nav());
        QVERIFY(!sheet->findChildren<QPushButton*>(QStringLiteral("_PinKey")).first()->isVisibleTo(sheet));
        const auto chips = sheet->findChildren<QPushButton*>(QStringLiteral("serveurChip"));
        QCOMPARE(chips.size(), 2);
        click(chips[0]);
        QVERIFY(sheet->findChildren<QPushButton*>(QStringLiteral("_PinKey")).first()->isVisibleTo(sheet));
        // Another server's PIN is refused; the next digit hides the error.
        typeDigits(sheet, QStringLiteral("5678"));
        // The fourth digit has set off the check by itself. The digits are emptied at once, ready
        // for another try, and this is the first miss.
        QVERIFY(sheet->wrongPin());
        QCOMPARE(sheet->digits(), QString());
        QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("pinErreur"))->isVisibleTo(sheet));
        typeDigits(sheet, QStringLiteral("1"));
        QVERIFY(!sheet->wrongPin());
        // Erasing keeps the flag; switching server clears the digits.
        click(sheet->findChildren<QPushButton*>(QStringLiteral("_PinKey")).last());
        // The last key found is the eraser, which takes back the single "1". Erased digits are not
        // checked, so they add no miss.
        QCOMPARE(sheet->digits(), QString());
        typeDigits(sheet, QStringLiteral("12"));
        click(chips[1]);
        // The "12" typed for the first server must not carry over to the second, where two more
        // digits would complete a code.
        QCOMPARE(sheet->digits(), QString());
        click(chips[0]);
        // Four more misses (five in all): the keypad waits.
        for (int i = 0; i < 4; ++i)
            typeDigits(sheet, QStringLiteral("0000"));
        // The first miss still counts although the server was changed and changed back: 1 + 4 = 5.
        // Switching servers is no way round the wait.
        QVERIFY(sheet->throttled());
        // The right PIN is typed during the wait: it must be ignored altogether, neither signing
        // in nor leaving digits behind.
        typeDigits(sheet, QStringLiteral("1234"));
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->digits(), QString());
        // Five seconds on the application's clock, not one less.
        clock->advance(std::chrono::milliseconds(4999));
        QVERIFY(sheet->throttled());
        QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("pinAttente"))->isVisibleTo(sheet));
        // Reaches 5000 exactly, the moment at which the wait must be over.
        clock->advance(std::chrono::milliseconds(1));
        QVERIFY(!sheet->throttled());
        QVERIFY(!sheet->findChild<QLabel*>(QStringLiteral("pinAttente"))->isVisibleTo(sheet));
        // A sixth miss waits again, twice as long.
        typeDigits(sheet, QStringLiteral("0000"));
        QVERIFY(sheet->throttled());
        // Twice the first wait is 10000: one millisecond short of it still blocks, the next one
        // frees the keypad.
        clock->advance(std::chrono::milliseconds(9999));
        QVERIFY(sheet->throttled());
        clock->advance(std::chrono::milliseconds(1));
        QVERIFY(!sheet->throttled());
        typeDigits(sheet, QStringLiteral("1234"));
        QTRY_VERIFY(f.nav()->findChild<QWidget*>(QStringLiteral("venteStandIn")));
        // A successful sign-in clears the run of misses, so a later user does not start at six.
        QCOMPARE(_ServeurPinSheet::missesInARow(), 0);
    }

    // The keyboard types on the PIN sheet: top-row and keypad digits, an AZERTY
    // top row without Shift, Backspace, and Enter, which checks fewer digits.
    void pinSheetTakesTheKeyboard() {
        pos_models::saveServeurs(
            {serveur(QStringLiteral("1"), QStringLiteral("Awa"), QStringLiteral("1234"))});
        testenv::addStandInPage(route::posCaisse, QStringLiteral("venteStandIn"));
        auto* screen = openHome();
        tiles(screen, QStringLiteral("caisses"))[0].click();
        QTRY_VERIFY(testenv::overlayOf<_ServeurPinSheet>(f.nav()));
        auto* sheet = testenv::overlayOf<_ServeurPinSheet>(f.nav());
        // No server chosen: the keys go nowhere.
        QTest::keyClick(sheet, Qt::Key_1);
        QCOMPARE(sheet->digits(), QString());
        QPushButton* chip = sheet->findChildren<QPushButton*>(QStringLiteral("serveurChip")).first();
        // Choosing the server is what lets the pad take keys; the same key pressed before this
        // left the digits empty.
        click(chip);
        // A key on the chip just clicked reaches the pad too.
        QTest::keyClick(chip, Qt::Key_1);
        QCOMPARE(sheet->digits(), QStringLiteral("1"));
        QTest::keyClick(sheet, Qt::Key_9, Qt::KeypadModifier);
        QCOMPARE(sheet->digits(), QStringLiteral("19"));
        QTest::keyClick(sheet, Qt::Key_Backspace);
        QCOMPARE(sheet->digits(), QStringLiteral("1"));
        // Return checks the single "1" without waiting for a fourth digit, so it is refused and
        // counts as a miss.
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(sheet->wrongPin());
        QCOMPARE(sheet->digits(), QString());
        QCOMPARE(_ServeurPinSheet::missesInARow(), 1);
        QTest::keyClick(sheet, Qt::Key_Enter, Qt::KeypadModifier); // nothing typed: nothing checked
        QCOMPARE(_ServeurPinSheet::missesInARow(), 1);
        // The next three digits come from different sources: a plain key, a key with Shift as an
        // AZERTY top row needs for digits, and the keypad. They must add up to one code.
        QTest::keyClick(sheet, Qt::Key_1);
        QTest::keyClick(sheet, Qt::Key_2, Qt::ShiftModifier);
        QTest::keyClick(sheet, Qt::Key_3, Qt::KeypadModifier);
        QCOMPARE(sheet->digits(), QStringLiteral("123"));
        // "4" without Shift on an AZERTY keyboard: the apostrophe of the top row's fourth key.
        QKeyEvent azerty4(QEvent::KeyPress, Qt::Key_Apostrophe, Qt::NoModifier, 13, 0, 0,
                          QStringLiteral("'"));
        // The event is built by hand and sent directly because QTest::keyClick has no way to give
        // a native scan code. It completes "1234", and the fourth digit signs in without Enter.
        QApplication::sendEvent(sheet, &azerty4);
        QTRY_VERIFY(f.nav()->findChild<QWidget*>(QStringLiteral("venteStandIn")));
        // The miss made earlier with Return is wiped by the sign-in, from 1 back to 0.
        QCOMPARE(_ServeurPinSheet::missesInARow(), 0);
    }

    // Key events as the platform gives them, with the native scan code of the
    // key's place (xkb keycodes on Linux, set-1 scan codes on Windows): a digit,
    // or an AZERTY top-row character typed by that very key.
    void pinKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scanCode");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("digit"); // empty: the key types nothing
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, keypad = Qt::KeypadModifier;
        // Keeps each case on a line. The texts go through fromUtf8 because characters such as é
        // take several bytes in the source.
        const auto row = [](const char* name, int key, int modifiers, const char* text, int scanCode,
                            bool windows, const char* digit) {
            QTest::newRow(name) << key << modifiers << QString::fromUtf8(text) << scanCode << windows
                                << QString::fromUtf8(digit);
        };
        row("top row 1", Qt::Key_1, none, "1", 10, false, "1");
        row("AZERTY Shift+1", Qt::Key_1, shift, "1", 10, false, "1");
        row("keypad 7", Qt::Key_7, keypad, "7", 79, false, "7");
        row("keypad 0", Qt::Key_0, keypad, "0", 90, false, "0");
        // Without a digit in the event, the place of the key decides: in xkb codes 10 to 18 stand
        // for 1 to 9, and 19 for 0. The character must also be one that this very key types on
        // AZERTY, so "&" with 10 gives 1.
        row("AZERTY &", Qt::Key_Ampersand, none, "&", 10, false, "1");
        row("AZERTY é", Qt::Key_Eacute, none, "é", 11, false, "2");
        row("AZERTY \"", Qt::Key_QuoteDbl, none, "\"", 12, false, "3");
        row("AZERTY '", Qt::Key_Apostrophe, none, "'", 13, false, "4");
        row("AZERTY (", Qt::Key_ParenLeft, none, "(", 14, false, "5");
        // The French and Belgian layouts have different signs on the same key, and both must
        // count: "-" and "§" on 15 give 6, "_" and "!" on 17 give 8.
        row("French AZERTY -", Qt::Key_Minus, none, "-", 15, false, "6");
        row("Belgian AZERTY §", Qt::Key_section, none, "§", 15, false, "6");
        row("AZERTY è", Qt::Key_Egrave, none, "è", 16, false, "7");
        row("French AZERTY _", Qt::Key_Underscore, none, "_", 17, false, "8");
        row("Belgian AZERTY !", Qt::Key_Exclam, none, "!", 17, false, "8");
        row("AZERTY ç", Qt::Key_Ccedilla, none, "ç", 18, false, "9");
        row("AZERTY à", Qt::Key_Agrave, none, "à", 19, false, "0");
        // Caps Lock on a Linux AZERTY layout: the accented letters as capitals, the signs as they are.
        row("Caps Lock AZERTY É", Qt::Key_Eacute, none, "É", 11, false, "2");
        row("Caps Lock AZERTY È", Qt::Key_Egrave, none, "È", 16, false, "7");
        row("Caps Lock AZERTY Ç", Qt::Key_Ccedilla, none, "Ç", 18, false, "9");
        row("Caps Lock AZERTY À", Qt::Key_Agrave, none, "À", 19, false, "0");
        row("Caps Lock AZERTY &", Qt::Key_Ampersand, none, "&", 10, false, "1");
        row("Caps Lock AZERTY _", Qt::Key_Underscore, none, "_", 17, false, "8");
        // Shift alone does not rule a character out: é on its own key 11 still gives 2.
        row("Caps Lock+Shift AZERTY é", Qt::Key_Eacute, shift, "é", 11, false, "2");
        row("É of another key", Qt::Key_Eacute, none, "É", 26, false, "");
        // Key 16 belongs to È, so É coming from it is refused although both the character and the
        // key occur in the accepted rows.
        row("É of the wrong top-row key", Qt::Key_Eacute, none, "É", 16, false, "");
        // With a scan code of 0 the place of the key is unknown, and a sign that could come from
        // another layout must then type nothing.
        row("no scan code À", Qt::Key_Agrave, none, "À", 0, false, "");
        row("keypad -", Qt::Key_Minus, keypad, "-", 82, false, "");
        // On QWERTY the "&" comes from key 16, while AZERTY has it on key 10. This mismatch
        // between character and key keeps QWERTY signs from typing digits, and the rows below
        // follow the same rule: "(" from 18 instead of 14, "!" from 10 instead of 17.
        row("QWERTY Shift+7 &", Qt::Key_Ampersand, shift, "&", 16, false, "");
        row("QWERTY apostrophe", Qt::Key_Apostrophe, none, "'", 48, false, "");
        row("QWERTY Shift+9 (", Qt::Key_ParenLeft, shift, "(", 18, false, "");
        row("QWERTY Shift+1 !", Qt::Key_Exclam, shift, "!", 10, false, "");
        row("QWERTY -", Qt::Key_Minus, none, "-", 20, false, "");
        row("AZERTY & of the wrong key", Qt::Key_Ampersand, none, "&", 11, false, "");
        row("no scan code &", Qt::Key_Ampersand, none, "&", 0, false, "");
        row("letter", Qt::Key_A, none, "a", 38, false, "");
        // Set-1 codes of the top row are 8 lower than the xkb ones: 10 becomes 0x02, 19 becomes
        // 0x0B and 15 becomes 0x07, with the same digits as before.
        row("Windows AZERTY &", Qt::Key_Ampersand, none, "&", 0x02, true, "1");
        row("Windows AZERTY à", Qt::Key_Agrave, none, "à", 0x0B, true, "0");
        row("Windows AZERTY -", Qt::Key_Minus, none, "-", 0x07, true, "6");
        row("Windows keypad -", Qt::Key_Minus, keypad, "-", 0x4A, true, "");
        row("Windows QWERTY Shift+7 &", Qt::Key_Ampersand, shift, "&", 0x08, true, "");
        row("Windows QWERTY Shift+1 !", Qt::Key_Exclam, shift, "!", 0x02, true, "");
        // Read as a set-1 code, 10 is 0x0A, the key of 9, and "&" does not belong there. The two
        // numberings must never be mixed.
        row("Windows, an xkb keycode", Qt::Key_Ampersand, none, "&", 10, true, "");
    }
    void pinKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(int, scanCode);
        QFETCH(bool, windows);
        QFETCH(QString, digit);
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), quint32(scanCode), 0, 0,
                        text);
        // The numbering is passed in, so the rules for both platforms are checked wherever the
        // test runs.
        const std::optional<QChar> typed =
            PinPad::digitOf(event, windows ? PinPad::ScanCodes::Windows : PinPad::ScanCodes::Xkb);
        QCOMPARE(typed ? QString(*typed) : QString(), digit);
        // The rest needs a real pad, which goes by the numbering of the platform it is built for,
        // so rows of the other platform end here.
        if (windows != (PinPad::kScanCodes == PinPad::ScanCodes::Windows))
            return;
        // The pad types what the rule gives, and nothing else.
        PinPad pad([](const QString&) { return false; }, QStringLiteral("Code incorrect"));
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        QApplication::sendEvent(&pad, &event);
        // For a row with an empty digit, this asks that the pad stayed empty.
        QCOMPARE(pad.digits(), digit);
    }

    // Pictures of the home, its questions and the PIN sheet (TAVIK_GRAB_DIR), at three window sizes.
    void grabs() {
        // Joins markup, a very wide run of letters, right-to-left text and an emoji in one name,
        // to show in the pictures how such a name is cut and drawn.
        const QString longName = kHostile + QString(300, QLatin1Char('W')) + QStringLiteral(" مطعم 🍺");
        pos_models::saveCaisses({caisse(QStringLiteral("default"), QStringLiteral("Caisse principale")),
                                 caisse(QStringLiteral("bar"), longName)});
        pos_models::saveServeurs({serveur(QStringLiteral("1"), QStringLiteral("Awa"), QStringLiteral("1234")),
                                  serveur(QStringLiteral("2"), longName, QStringLiteral("5678"))});
        pos_models::ajouterVente(QStringLiteral("default"),
                                 venteDu(QStringLiteral("a"), QDateTime::currentDateTime(), 1250000));
        for (const QSize size : {QSize(860, 600), QSize(1024, 600), QSize(1366, 768)}) {
            // Part of each picture's name, for example pos_home_860x600, so one size does not
            // overwrite another.
            const QString at = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
            f.nav()->resize(size);
            auto* screen = openHome();
            QTRY_COMPARE(tiles(screen, QStringLiteral("caisses")).size(), 2);
            pos_waits::bothThemes(f.nav(), QStringLiteral("pos_home") + at);
            tiles(screen, QStringLiteral("caisses"))[1].click(QStringLiteral("supprimer"));
            auto* question = testenv::overlayOf<SheetScaffold>(f.nav());
            QVERIFY(question);
            pos_waits::bothThemes(f.nav(), QStringLiteral("pos_supprimer_caisse") + at);
            // Answered with a refusal, so both tills are still there for the rest of this round
            // and for the next size.
            click(question->findChild<QPushButton*>(QStringLiteral("annuler")));
            QTRY_VERIFY(!shownSheet());
            click(screen->findChild<QPushButton*>(QStringLiteral("nouvelleCaisse")));
            auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
            QVERIFY(dialog);
            // The name is left empty on purpose, so the picture shows the dialog with its error
            // message.
            click(dialog->findChild<QPushButton*>(QStringLiteral("creer")));
            QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("nomCaisseErreur"))->isVisibleTo(dialog));
            pos_waits::bothThemes(f.nav(), QStringLiteral("pos_nouvelle_caisse") + at);
            dialog->close();
            QTRY_VERIFY(!shownSheet());
            tiles(screen, QStringLiteral("caisses"))[0].click();
            auto* sheet = testenv::overlayOf<_ServeurPinSheet>(f.nav());
            QVERIFY(sheet);
            click(sheet->findChildren<QPushButton*>(QStringLiteral("serveurChip"))[1]);
            // Two digits, short of the four that set off a check, so the picture shows a
            // half-filled code and no miss is counted.
            QTest::keyClicks(sheet, QStringLiteral("00"));
            QCOMPARE(sheet->digits(), QStringLiteral("00"));
            pos_waits::bothThemes(f.nav(), QStringLiteral("pos_pin") + at);
            sheet->close();
            QTRY_VERIFY(!shownSheet());
            // The next size opens a new home; without this the earlier ones would pile up in the
            // navigator.
            f.nav()->close(screen);
        }
    }

    // Thousands of tills and servers still open the screen.
    void thousands() {
        QList<Caisse> caisses;
        QList<Serveur> serveurs;
        for (int i = 0; i < 2000; ++i) {
            caisses.append(caisse(QString::number(i), QStringLiteral("Caisse ") + QString::number(i)));
            Serveur s;
            s.id = QString::number(i);
            s.nom = QStringLiteral("Serveur ") + QString::number(i);
            // No server signs in during this test, so the two fields are filled directly and no
            // PIN is set.
            s.pinSalt = s.pinHash = QStringLiteral("AAAA");
            serveurs.append(s);
        }
        pos_models::saveCaisses(caisses);
        pos_models::saveServeurs(serveurs);
        // Covers the opening and the reading of the tiles below. The time is logged and not
        // compared with a limit; the test passes on counts and texts.
        QElapsedTimer timer;
        timer.start();
        auto* screen = openHome();
        QCOMPARE(tiles(screen, QStringLiteral("caisses")).size(), 2000);
        QCOMPARE(tiles(screen, QStringLiteral("serveurs")).size(), 2000);
        // The page scrolls down to the last tiles, drawn whole.
        const Tile last = tiles(screen, QStringLiteral("caisses")).last();
        // The names start from 0, so the last of 2000 is number 1999.
        QCOMPARE(tileName(last), QStringLiteral("Caisse 1999"));
        QVERIFY(last.has(QStringLiteral("supprimer")));
        QCOMPARE(tileName(tiles(screen, QStringLiteral("serveurs")).last()), QStringLiteral("Serveur 1999"));
        qInfo() << "opened with 2000 tills and servers in" << timer.elapsed() << "ms";
    }

private:
    // Defined after the class, once the formatter's header is included.
    static QString moneyText(double v);
};

#include "core/format/money_formatter.h"
// The expected text comes from the shared money formatter, so these comparisons check the amount
// and the currency and follow the formatter if its layout changes.
QString TstPosHomeScreen::moneyText(double v) {
    return moneyFormatter(QStringLiteral("FCFA")).format(v);
}

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// after it because the Q_OBJECT class is declared in this source file and its generated code needs
// the full definition.
QTEST_MAIN(TstPosHomeScreen)
#include "tst_pos_home_screen.moc"
