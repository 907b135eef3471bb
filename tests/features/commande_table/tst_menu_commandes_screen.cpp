/*
 * Drives the orders screen through its real widgets: it fills a fake backend with orders, clicks,
 * and checks both the requests sent and what the screen then shows. Helpers find a card once the
 * list has made it, press its buttons and work its status menu from inside the menu's own event
 * loop. A write that succeeds makes the list reload and replace the card, so the tests look cards
 * and controls up again after such a step. Other tests cover uncertain or refused writes, double
 * taps, the delivery and rental steps, the day's recap and long lists.
 */
#include "core/api/api_config.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "features/commande_table/presentation/livraison_controls.h"
#include "features/commande_table/presentation/location_controls.h"
#include "features/commande_table/presentation/menu_commandes_screen.h"
#include "features/commande_table/presentation/tone_widgets.h"
#include "platform/clipboard.h"
#include "platform/image_picker.h"
#include "support/app_fixture.h"
#include "support/fake_menu.h"
#include "support/posted_events.h"
#include "support/round_trip.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/async_state_view.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/error_view.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The same path names the collection in the fake backend and selects the requests to fail or
// count, which keeps the two in step.
const QString kOrders = FakeMenu::kOrders;

// A complete unpaid order with one line, 3 x 1500 = 4500. Its creation time is the current one.
// Tests pass what matters to them in extra.
QJsonObject order(const QString& id, const QString& statut, const QJsonObject& extra = {}) {
    QJsonObject o{{"id", id},
                  {"espaceId", "e1"},
                  {"reference", "CMD-" + id},
                  {"statut", statut},
                  {"total", 4500},
                  {"createdAt", QDateTime::currentDateTime().toString(Qt::ISODate)},
                  {"lignes", QJsonArray{QJsonObject{
                                 {"quantite", 3}, {"nomProduit", "Garba"}, {"prixUnitaire", 1500}}}}};
    // Keys in extra replace the defaults of the same name as well as adding new ones. The
    // replacement is shallow: a new "lignes" array takes the place of the whole default array.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

// The sum of the three channel differences, from 0 for equal colours to 765 between black and
// white. Transparency is not compared.
int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour of the text drawn in `box` of `picture`: its ink farthest from
// the background, right of the middle of all the ink (an icon may come first).
QColor inkIn(const QImage& picture, const QRect& box) {
    // One pixel in from the corner is taken as background, so a box must have no text, icon or
    // border at that point.
    const QColor background = picture.pixelColor(box.left() + 1, box.top() + 1);
    // The bounds start crossed over, with left at the right edge and right at the left edge, so
    // the first ink pixel found sets both.
    int left = box.right();
    int right = box.left();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (distance(picture.pixelColor(x, y), background) > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Starts from the background, at distance 0, so any pixel that differs more can replace it. If
    // no ink was found the bounds are still crossed, the second scan covers nothing in a box of
    // normal width, and the background is returned.
    QColor ink = background;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = (left + right) / 2; x <= right; ++x)
            if (distance(picture.pixelColor(x, y), background) > distance(ink, background))
                ink = picture.pixelColor(x, y);
    // Taking the farthest pixel gives the core of a stroke instead of its blended edges. With ink
    // from x = 10 to x = 110 the scan starts at 60, so an icon in the first half has no influence.
    return ink;
}

// Allows for the blending of thin strokes: channel differences of 10, 20 and 10 add up to 40 and
// pass, while three of 20 add up to 60 and do not.
bool near(const QColor& a, const QColor& b) {
    return distance(a, b) < 60;
}

} // namespace

// The orders screen through its widgets against the fake backend's menu.
class TstMenuCommandesScreen : public QObject {
    Q_OBJECT
    testenv::AppFixture f;
    // Works on the backend of the fixture, so it is created after f.start() and released before
    // f.stop().
    std::unique_ptr<FakeMenu> menu;

    MenuCommandesScreen* open() {
        auto* s = f.open(new MenuCommandesScreen("e1"));
        // QVERIFY contains a plain return, which does not compile in a function that returns a
        // pointer, hence the lambda. If the window does not show, the failure is recorded but
        // open() still returns the screen.
        [&] { QVERIFY(f.show()); }();
        return s;
    }
    // The card of the order at `row` once the list shows it.
    static CommandeCard* card(MenuCommandesScreen* s, int row) {
        // Cards exist for rows in view and are made some time after the data arrives, so a card
        // has to be waited for. The result is null when it does not appear in time, and callers
        // must check that. The pointer is good until the next reload of the list.
        const bool shown =
            testenv::waitFor([s, row] { return s->cardAt(row) && s->cardAt(row)->isVisible(); });
        return shown ? s->cardAt(row) : nullptr;
    }
    static QString statut(MenuCommandesScreen* s, int row) {
        CommandeCard* c = card(s, row);
        return c ? c->findChild<ToneChip*>("statut")->text() : QString();
    }
    // The checks return from this helper and not from the test that called it. A missing or hidden
    // button is recorded as a failure under its object name, and the caller goes on.
    static void click(MenuCommandesScreen* s, int row, const char* name) {
        CommandeCard* c = card(s, row);
        QVERIFY(c);
        auto* button = c->findChild<QAbstractButton*>(name);
        QVERIFY2(button && button->isVisible(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Presses the card's "Changer le statut" and runs `inside` on the menu it
    // opens, from within that menu's own loop; `inside` closes the menu.
    static void withStatutMenu(CommandeCard* c, const std::function<void(QMenu*)>& inside) {
        auto* button = c->findChild<QToolButton*>("changerStatut");
        QVERIFY(button && button->isVisible());
        // Tells whether a menu was seen at all, and becomes null by itself if the menu is deleted,
        // so the check after the click does not touch a dead object.
        QPointer<QMenu> opened;
        QTimer poll;
        poll.setInterval(10);
        // The click below does not return while the menu is open, because the menu runs its own
        // event loop. Whatever has to happen in the menu must therefore come from a timer that
        // this loop keeps serving.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            // Stopped before inside runs, since its clicks and grabs may process events, and
            // another tick would then start inside a second time.
            poll.stop();
            opened = menu;
            inside(menu);
            if (menu->isVisible()) // a failed check left it open
                menu->close();
        });
        // Must come before the click: started afterwards, the timer would have no chance to run
        // and the menu would stay open.
        poll.start();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(opened);
        QCOMPARE(opened->objectName(), "statutMenu");
    }
    // Clicks the entry `label` of an open menu.
    static void clickEntry(QMenu* menu, const QString& label) {
        // The entry is found by its exact text and clicked at the centre of its rectangle, in the
        // menu's own coordinates. The return after the click means that the failure below is
        // reached when no entry matches.
        for (QAction* a : menu->actions())
            if (a->text() == label) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        QFAIL(qPrintable("no entry " + label));
    }
    // A table of the two themes, and the theme of a row applied.
    static void themes() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    // The palette flag and the application theme are separate settings, and both have to change.
    // They are application-wide, so this is called before the screen is created.
    static void applyTheme(bool dark) {
        AppColors::setGlobalDark(dark);
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    }
    // Collects the texts of all labels with this object name, hidden ones included, which lets a
    // test compare a repeated part of the card, such as its lines, in one go.
    static QStringList texts(QWidget* w, const QString& name) {
        QStringList shown;
        for (QLabel* label : w->findChildren<QLabel*>(name))
            shown << label->text();
        return shown;
    }

private slots:
    void init() {
        f.start({.manualRetries = true});
        menu = std::make_unique<FakeMenu>(f.backend());
    }
    void cleanup() {
        // The fake menu goes first because it was built on the backend that stop() shuts down.
        menu.reset();
        f.stop();
    }

    void cancelledOrdersAreLeftOut() {
        // Of the three orders the cancelled one disappears, and the one without a status is shown
        // as "En attente". That leaves two rows, with "b" first. The check on the query shows that
        // the space is the sole filter sent, so the cancelled order is dropped on the screen's
        // side.
        f.backend().setCollection(kOrders, {order("a", "ANNULEE"), order("b", "SERVIE"),
                                            QJsonObject{{"id", "c"}, {"espaceId", "e1"}}});
        MenuCommandesScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 2);
        QCOMPARE(statut(s, 0), "Servie");
        QCOMPARE(statut(s, 1), "En attente");
        QCOMPARE(f.backend().lastRequest().query, (QMap<QString, QString>{{"espaceId", "e1"}}));

        // F5 reloads the list. The answer still holds one order, but as it is cancelled the screen
        // must show its empty state instead of a list without rows.
        f.backend().setCollection(kOrders, {order("a", "ANNULEE")});
        QTest::keyClick(s, Qt::Key_F5);
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Empty);
    }

    // No order left: the centred muted text alone, no icon, no other line.
    void emptyListIsOneMutedLine_data() { themes(); }
    void emptyListIsOneMutedLine() {
        QFETCH(bool, dark);
        applyTheme(dark);
        f.backend().setCollection(kOrders, {order("a", "ANNULEE")});
        MenuCommandesScreen* s = open();
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Empty);
        // Gathers each visible descendant of the current state page, so an icon, a button or a
        // second label added there would raise the count above one.
        QList<QWidget*> shown;
        for (QWidget* w : s->states()->currentWidget()->findChildren<QWidget*>())
            if (w->isVisible())
                shown << w;
        QCOMPARE(shown.size(), 1);
        auto* text = qobject_cast<QLabel*>(shown[0]);
        QVERIFY(text);
        QCOMPARE(text->text(), "Aucune commande pour le moment.");
        QCOMPARE(text->alignment(), Qt::AlignCenter);
        // The colour is read from the rendered label, not from its palette, so a style sheet that
        // overrides the palette is noticed too.
        const QColor ink = inkIn(text->grab().toImage(), text->rect());
        QVERIFY2(near(ink, AppColors::of(text).textMuted), qPrintable(ink.name()));
        testenv::saveGrab(f.nav(), QString("commandes_vide_%1.png").arg(dark ? "dark" : "light"));
    }

    // "Annulée" is written in the error colour, the other statuses in the
    // text colour, in either theme.
    void cancelledReadsInTheErrorColour_data() { themes(); }
    void cancelledReadsInTheErrorColour() {
        QFETCH(bool, dark);
        applyTheme(dark);
        const AppColorsData& c = dark ? AppColorsData::darkSet() : AppColorsData::lightSet();
        f.backend().setCollection(kOrders, {order("a", "EN_ATTENTE")});
        MenuCommandesScreen* s = open();
        CommandeCard* first = card(s, 0);
        QVERIFY(first);
        // Filled while the menu is open and checked after it has closed. A check that failed
        // inside the timer callback would return from the callback alone, and the test would go
        // on.
        QMap<QString, QColor> inks;
        withStatutMenu(first, [&inks](QMenu* menu) {
            const QImage picture = menu->grab().toImage();
            // The picture is written out when a directory for grabs is set; otherwise this step is
            // skipped and the test depends on nothing from it.
            if (const QString dir = testenv::grabDir(); !dir.isEmpty())
                picture.save(dir +
                             QString("/statut_menu_%1.png").arg(AppColors::globalDark() ? "dark" : "light"));
            for (QAction* a : menu->actions())
                inks[a->text()] = inkIn(picture, menu->actionGeometry(a));
            // Closing the menu without choosing an entry must not change the order, which the
            // count of zero status requests at the end confirms.
            menu->close();
        });
        QVERIFY2(near(inks["Annulée"], c.error), qPrintable(inks["Annulée"].name()));
        for (const QString& label : QStringList{"En attente", "En préparation", "Servie"})
            QVERIFY2(near(inks[label], c.textPrimary), qPrintable(label + " " + inks[label].name()));
        QCOMPARE(f.issuedCount("/statut"), 0);
    }

    void failedLoadOffersARetry() {
        f.backend().setCollection(kOrders, {order("a", "EN_ATTENTE")});
        // Fails the next request for the orders, which is the first load of the screen. The
        // collection is already filled, so the retry finds the order without further preparation.
        f.backend().failNext(500, kOrders);
        MenuCommandesScreen* s = open();
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Error);
        QCOMPARE(s->states()->errorView()->message(),
                 "Erreur de chargement.\nApiException(500): Erreur simulée");
        QTest::mouseClick(s->states()->errorView()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(s->list()->count(), 1);
    }

    // Each order of the list is its whole card: its lines with their options,
    // and while unpaid the status menu and "Encaisser", which reach the backend.
    void cardsOfTheListAct() {
        QJsonObject first = order("a", "SERVIE", {{"fraisLivraison", 1000}});
        // Replaces the default line with two, of which the second alone has options. The card must
        // then show two "ligne" labels but a single "options" label.
        first["lignes"] =
            QJsonArray{QJsonObject{{"quantite", 2}, {"nomProduit", "Garba"}, {"prixUnitaire", 1500}},
                       QJsonObject{{"quantite", 1},
                                   {"nomProduit", "Poulet braisé"},
                                   {"optionsTexte", "Sans piment, attiéké"},
                                   {"prixUnitaire", 4000}}};
        f.backend().setCollection(kOrders, {first, order("b", "EN_ATTENTE")});
        MenuCommandesScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 2);
        CommandeCard* c = card(s, 0);
        QVERIFY(c);
        QCOMPARE(texts(c, "ligne"), (QStringList{"Garba", "Poulet braisé"}));
        QCOMPARE(texts(c, "options"), QStringList{"Sans piment, attiéké"});
        // Compares the beginning alone, so the way 1000 is grouped and followed by a currency does
        // not matter here.
        QVERIFY(c->findChild<QLabel*>("frais")->text().startsWith("dont 1"));
        // Cards take the height they need: the second starts below the first.
        QVERIFY(card(s, 1));
        QVERIFY(s->cardAt(1)->geometry().top() > c->geometry().bottom());

        click(s, 0, "encaisser");
        QTRY_COMPARE(f.backend().count("/payer", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/payer")[0].apiPath, "/event/menu/commandes/a/payer");
        QVERIFY(f.backend().requestsTo("/payer")[0].body.isEmpty());
        // The chip shows up after the list has reloaded. By then the old card may be gone, so the
        // card is fetched again at each attempt instead of reusing c.
        QTRY_VERIFY(s->cardAt(0) && s->cardAt(0)->findChild<ToneChip*>("paye"));
        // On a paid order the payment button and the status menu do not exist at all, which is
        // stronger than being hidden or disabled.
        QVERIFY(!s->cardAt(0)->findChild<QPushButton*>("encaisser"));
        QVERIFY(!s->cardAt(0)->findChild<QToolButton*>("changerStatut"));

        CommandeCard* second = card(s, 1);
        QVERIFY(second);
        QCOMPARE(second->findChild<QToolButton*>("changerStatut")->toolTip(), "Changer le statut");
        QStringList labels;
        withStatutMenu(second, [&labels](QMenu* menu) {
            for (QAction* a : menu->actions())
                labels << a->text();
            // Choosing the status the order already has is not treated as a no-op: the request
            // goes out and carries EN_ATTENTE.
            clickEntry(menu, "En attente"); // the current status is sent too
        });
        QCOMPARE(labels, (QStringList{"En attente", "En préparation", "Servie", "Annulée"}));
        QTRY_COMPARE(f.backend().count("/statut", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/statut")[0].apiPath, "/event/menu/commandes/b/statut");
        QCOMPARE(f.backend().requestsTo("/statut")[0].jsonObject(), (QJsonObject{{"statut", "EN_ATTENTE"}}));
    }

    void refusedChangeSaysSo() {
        f.backend().setCollection(kOrders, {order("a", "SERVIE")});
        MenuCommandesScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 1);
        f.backend().failNext(409, "/payer");
        // Counted before the click, so the last check can show that a refused payment does not
        // make the screen load its list again.
        const int loads = f.issuedCount(kOrders, "GET");
        click(s, 0, "encaisser");
        QTRY_COMPARE(testenv::shownSnack(), "Échec : ApiException(409): Erreur simulée");
        QCOMPARE(f.issuedCount(kOrders, "GET"), loads);
    }

    // A payment or a status change whose answer is not the expected one says
    // what is known: a write that may have been carried out is never said
    // failed; one the backend refused or never got is.
    void aFailedWriteSaysWhatIsKnown_data() {
        // The said column holds the message expected on screen, and landed tells whether the
        // backend really stored the change. Four faults for each of the two actions give eight
        // rows.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("landed");
        const QString refused = "Échec : serveur injoignable (Connection refused)";
        // A lost answer and a 500 leave the outcome open, so the message must stay uncertain. A
        // 503 and a refused connection count as not carried out and are reported as failures with
        // their cause.
        for (const QString action : {"encaisser", "statut"}) {
            QTest::addRow("%s, réponse perdue", qPrintable(action))
                << action << "lost" << QString(write_faults::kUncertain) << true;
            QTest::addRow("%s, 500 après écriture", qPrintable(action))
                << action << "500" << QString(write_faults::kUncertain) << true;
            QTest::addRow("%s, 503", qPrintable(action))
                << action << "503"
                << "Échec : ApiException(503): Erreur simulée" << false;
            QTest::addRow("%s, connexion refusée", qPrintable(action))
                << action << "refused" << refused << false;
        }
    }
    void aFailedWriteSaysWhatIsKnown() {
        QFETCH(QString, action);
        QFETCH(QString, fault);
        QFETCH(QString, said);
        QFETCH(bool, landed);
        f.backend().setCollection(kOrders, {order("a", "SERVIE")});
        MenuCommandesScreen* s = open();
        CommandeCard* c = card(s, 0);
        QVERIFY(c);
        const QString path = action == "encaisser" ? "/payer" : "/statut";
        if (fault == "lost")
            f.backend().loseAnswerNext(path);
        if (fault == "500")
            f.backend().landThenFailNext(500, path);
        if (fault == "503")
            f.backend().failNext(503, path);
        // The address is changed after the first card has appeared, so the orders load normally
        // and the write is what fails.
        if (fault == "refused")
            ApiConfig::setBaseUrl(QUrl("http://127.0.0.1:1/api/v1")); // nothing listens there
        if (action == "encaisser")
            click(s, 0, "encaisser");
        else
            withStatutMenu(c, [](QMenu* menu) { clickEntry(menu, "En préparation"); });
        QTRY_COMPARE(testenv::shownSnack(), said);
        // Read straight from the backend's store and not from the screen, to show what really
        // happened to the order behind the message.
        const QJsonObject stored = f.backend().collection(kOrders)[0].toObject();
        const QString changed = action == "encaisser" ? "PAYEE" : "EN_PREPARATION";
        QCOMPARE(stored["statut"].toString(), landed ? changed : "SERVIE");
        // One request in the cases that reach the backend means that the screen did not repeat the
        // write on its own. With the connection refused the backend sees none.
        QCOMPARE(f.backend().count(path, "PATCH"), fault == "refused" ? 0 : 1);
    }

    // "Encaisser" or a status tapped again while the order's first write waits
    // for its answer sends nothing: a second payment would go under a key of
    // its own. Another order is not held up.
    void aSecondTapWhileTheFirstWaitsSendsNothing_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("encaisser, encaisser") << "encaisser"
                                              << "encaisser";
        QTest::newRow("encaisser, statut") << "encaisser"
                                           << "statut";
        QTest::newRow("statut, encaisser") << "statut"
                                           << "encaisser";
    }
    void aSecondTapWhileTheFirstWaitsSendsNothing() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        f.backend().setCollection(kOrders, {order("a", "SERVIE"), order("b", "SERVIE")});
        MenuCommandesScreen* s = open();
        CommandeCard* c = card(s, 0);
        QVERIFY(c);
        // The button may be deleted with its card when the list reloads. The guarded pointer turns
        // null in that case, and the check before the second tap would fail instead of using a
        // dead button.
        QPointer<QAbstractButton> encaisser = c->findChild<QAbstractButton*>("encaisser");
        const auto tap = [&](const QString& what) {
            if (what == "encaisser")
                QTest::mouseClick(encaisser, Qt::LeftButton);
            else
                withStatutMenu(c, [](QMenu* menu) { clickEntry(menu, "En préparation"); });
        };
        // Keeps the answer to the first write on order "a" back, whether it is a payment or a
        // status change, which gives the second tap time to happen while the first is pending.
        f.backend().holdNext("/a/", "PATCH");
        tap(first);
        QTRY_COMPARE(f.backend().heldCount(), 1);
        // The button is still enabled, so the second tap does reach the screen. It has to be
        // ignored there, and not because a disabled button swallowed the click.
        QVERIFY(encaisser && encaisser->isVisible() && encaisser->isEnabled());
        tap(second);
        // Order "b" is paid while "a" is still waiting, so the block applies to one order and not
        // to the whole screen.
        click(s, 1, "encaisser");
        QTRY_COMPARE(f.backend().count("/b/payer", "PATCH"), 1);
        f.backend().releaseHeld();
        QTRY_VERIFY(card(s, 0) && card(s, 0)->findChild<ToneChip*>("statut")->text() != "Servie");
        QVERIFY(testenv::roundTrip(f.backend())); // a second write would have gone out by now
        // Counts the writes issued for order "a" of either kind, so a second tap on the other
        // action would be found as well. The empty snack bar below shows that the ignored tap is
        // not reported as an error.
        QCOMPARE(f.issuedCount("/a/", "PATCH"), 1);
        QVERIFY(testenv::shownSnack().isEmpty());

        // Answered, the order takes its next write.
        if (first == "statut") {
            // Possible after a status change alone: when the first action was the payment, the
            // order is paid and its card has no such button any more.
            click(s, 0, "encaisser");
            QTRY_COMPARE(f.backend().count("/a/payer", "PATCH"), 1);
        }
    }

    // The delivery steps from the card in the list: preparation time, courier, delivered.
    void deliverySteps() {
        // The mode makes the card show the delivery controls. The two tokens end up in the links
        // for the customer and the courier that are checked further down.
        const QJsonObject extra{{"modeRetrait", "LIVRAISON"},
                                {"adresseLivraison", "Rue 12, Cocody"},
                                {"zoneLivraison", "Cocody"},
                                {"suiviToken", "suivi-a"},
                                {"livreurToken", "liv-a"}};
        f.backend().setCollection(kOrders, {order("a", "EN_ATTENTE", extra)});
        MenuCommandesScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 1);
        QVERIFY(card(s, 0));
        auto* controls = s->cardAt(0)->findChild<LivraisonControls*>();
        QVERIFY(controls);
        QPointer<LivraisonControls> before(controls);
        QCOMPARE(controls->findChild<QLabel*>("livraisonTitre")->text(), "Livraison : Reçue");
        // A newly received delivery already counts as one step done. The same counter must have
        // reached 4 once the order is delivered.
        QCOMPARE(controls->doneSteps(), 1);
        QVERIFY(controls->findChild<QPushButton*>("preparer")->isVisible());
        QVERIFY(controls->findChild<QPushButton*>("enRoute")->isVisible());
        QVERIFY(controls->findChild<QPushButton*>("lienLivreur")->isEnabled());

        QTest::mouseClick(controls->findChild<QPushButton*>("preparer"), Qt::LeftButton);
        SheetScaffold* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog && dialog->objectName() == "tempsPreparation");
        // Typed as text but sent as the number 45, as the comparison with the JSON body shows.
        QTest::keyClicks(dialog->findChild<QLineEdit*>("minutes"), "45");
        QTest::mouseClick(dialog->findChild<QPushButton*>("valider"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/livraison", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/livraison")[0].jsonObject(),
                 (QJsonObject{{"statut", "EN_PREPARATION"}, {"tempsPreparationMin", 45}}));

        // The list shows the reloaded order with a new card.
        QTRY_VERIFY(!before);
        // After each recorded step the reload replaces the card along with its controls, so a
        // pointer from before the step must not be used afterwards.
        const auto controlsOf = [s] {
            return s->cardAt(0) ? s->cardAt(0)->findChild<LivraisonControls*>() : nullptr;
        };
        // The assignment inside the condition refreshes the pointer at each attempt, so the lines
        // that follow use the controls of the card that met the condition.
        QTRY_VERIFY((controls = controlsOf()) && controls->_statut() == "EN_PREPARATION");
        // Preparation cannot be started twice, so its button goes away. Visibility is asked
        // relative to the controls, which leaves out whether their ancestors are shown.
        QTRY_VERIFY(!controls->findChild<QPushButton*>("preparer")->isVisibleTo(controls));
        before = controls;
        QTest::mouseClick(controls->findChild<QPushButton*>("enRoute"), Qt::LeftButton);
        auto* courier = testenv::overlayOf<LivreurSheet>(f.nav());
        QVERIFY(courier);
        // The blanks around the name must be trimmed. The fields left empty, such as the
        // telephone, must be missing from the request and not sent as empty strings.
        QTest::keyClicks(courier->findChild<QLineEdit*>("nom"), "  Koffi  ");
        QTest::keyClicks(courier->findChild<QLineEdit*>("plaque"), "AB-123");
        QTest::mouseClick(courier->findChild<QPushButton*>("demarrer"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/livraison", "PATCH"), 2);
        QCOMPARE(f.backend().requestsTo("/livraison")[1].jsonObject(),
                 (QJsonObject{{"statut", "EN_ROUTE"}, {"livreurNom", "Koffi"}, {"livreurPlaque", "AB-123"}}));
        // The courier's link goes to the clipboard at once.
        const QString origin = f.backend().origin().toString();
        QTRY_COMPARE(f.env.clipboard->text(),
                     "Lien de livraison (à ouvrir par le livreur, garder ouvert pendant la course) : " +
                         origin + "/livreur/liv-a");

        QTRY_VERIFY(!before);
        QTRY_VERIFY((controls = controlsOf()) && controls->_statut() == "EN_ROUTE");
        QTest::mouseClick(controls->findChild<QPushButton*>("suiviClient"), Qt::LeftButton);
        // Compared without waiting, because the customer's link is copied during the click itself.
        // The courier's link above depends on an answer from the backend and has to be waited for.
        QCOMPARE(f.env.clipboard->text(), "Suivez votre commande en direct : " + origin + "/suivi/suivi-a");
        QTest::mouseClick(controls->findChild<QPushButton*>("marquerLivree"), Qt::LeftButton);
        QTRY_VERIFY((controls = controlsOf()) && controls->_statut() == "LIVREE");
        QCOMPARE(controls->doneSteps(), 4);
        QTRY_COMPARE(controls->findChild<QLabel*>("livraisonTitre")->text(), "Livraison : Livrée");
    }

    void courierSheetChoices_data() {
        // An empty choice means that the sheet is closed without pressing any of its buttons. The
        // sent column is the number of requests this first opening must cause.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("sent");
        QTest::newRow("skip") << "passer" << 1;
        QTest::newRow("dismissed") << "" << 0;
    }
    void courierSheetChoices() {
        QFETCH(QString, choice);
        QFETCH(int, sent);
        f.backend().setCollection(kOrders, {order("a", "EN_ATTENTE", {{"modeRetrait", "LIVRAISON"}})});
        MenuCommandesScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 1);
        click(s, 0, "enRoute");
        auto* courier = testenv::overlayOf<LivreurSheet>(f.nav());
        QVERIFY(courier);
        if (choice.isEmpty())
            courier->close();
        else
            QTest::mouseClick(courier->findChild<QPushButton*>(choice), Qt::LeftButton);
        if (!sent) {
            // A dismissed sheet sends nothing: the next change of the order is the first one sent.
            QTRY_VERIFY(!testenv::shownOverlay<LivreurSheet>(f.nav()));
            testenv::runPosted(); // the sheet's answer is handled
            // Closing the sheet is not the same as skipping the courier's details: no request may
            // go out, and the order can still be sent off afterwards.
            QCOMPARE(f.issuedCount("/livraison", "PATCH"), 0);
            click(s, 0, "enRoute");
            courier = testenv::overlayOf<LivreurSheet>(f.nav());
            QVERIFY(courier);
            QTest::mouseClick(courier->findChild<QPushButton*>("passer"), Qt::LeftButton);
        }
        // One request in total for both rows. In the dismissed case it comes from the second
        // opening, so a late request from the first would raise the count to two. Skipping sends
        // the status with no courier fields.
        QTRY_COMPARE(f.backend().count("/livraison", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/livraison")[0].jsonObject(), (QJsonObject{{"statut", "EN_ROUTE"}}));
    }

    // A desktop has no camera: the courier's photo fails and says so; a camera
    // that gives a photo sends its address.
    void courierPhoto() {
        auto* courier = new LivreurSheet;
        courier->_addPhoto();
        QTRY_VERIFY(testenv::shownSnack().startsWith("Photo non envoyée : "));
        QVERIFY(!courier->photo());
        delete courier;

        // The test and the pickers made by the factory share this state. It holds the pictures to
        // hand out and records what was asked, and it outlives each picker.
        auto shared = std::make_shared<FakeImagePicker::Shared>();
        shared->queued.append(PickedImage{"C:\\photos\\koffi.jpg", testenv::imageBytes(Qt::red, {40, 30})});
        platform::setImagePickerFactory([shared] { return std::make_unique<FakeImagePicker>(shared); });
        courier = new LivreurSheet;
        courier->_addPhoto();
        QTRY_VERIFY(courier->photo().has_value());
        QCOMPARE(shared->asked[0].source, ImageSource::camera);
        // The address kept by the sheet is the one that goes into the courier's details, so what
        // is shown and what would be sent agree.
        QCOMPARE(courier->details().value("photo").toString(), *courier->photo());
        // The circle shows the picture read back from its address.
        QTRY_VERIFY(courier->showsPhoto());
        auto* target = courier->findChild<QToolButton*>("photo");
        QVERIFY(target->text().isEmpty());
        const QImage shown = target->icon().pixmap(64).toImage();
        // The centre has the red of the picture that was sent, while the corner is fully
        // transparent, which shows that the picture is cut to a circle and not drawn as a square.
        QCOMPARE(shown.pixelColor(shown.rect().center()), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(0, 0).alpha(), 0);
        delete courier;
        // The factory is global and would otherwise hand the fake camera to the tests that follow.
        platform::setImagePickerFactory({});
    }

    void rentalSteps() {
        // A rental that is already paid: the rental controls appear, the "paye" chip is there and
        // the payment button is not. No rental status is given, so the first step, "Réservé", is
        // assumed and the button offers the next one.
        f.backend().setCollection(kOrders, {order("r", "SERVIE",
                                                  {{"estLocation", true},
                                                   {"payee", true},
                                                   {"cautionTotal", 500},
                                                   {"dateEvenement", "2026-04-18T10:00:00"}})});
        MenuCommandesScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 1);
        CommandeCard* c = card(s, 0);
        QVERIFY(c);
        QVERIFY(c->findChild<ToneChip*>("paye"));
        QVERIFY(!c->findChild<QPushButton*>("encaisser"));
        auto* rental = c->findChild<LocationControls*>();
        QVERIFY(rental);
        QCOMPARE(rental->findChild<QLabel*>("locationTitre")->text(), "Location · 18/04/2026");
        QVERIFY(rental->findChild<QLabel*>("caution")->text().startsWith("Caution 500"));
        QCOMPARE(rental->findChild<QLabel*>("locationStatut")->text(), "Statut : Réservé");
        QCOMPARE(rental->findChild<QPushButton*>("locationSuivant")->text(), "→ Livré");
        QTest::mouseClick(rental->findChild<QPushButton*>("locationSuivant"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/location", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/location")[0].jsonObject(), (QJsonObject{{"statut", "LIVRE"}}));
        // The pointer is renewed inside the condition because the reload after the step replaces
        // the card. The checks that follow rely on it belonging to the new one.
        QTRY_VERIFY(s->cardAt(0) && (rental = s->cardAt(0)->findChild<LocationControls*>()) &&
                    rental->_statut() == "LIVRE");
        QCOMPARE(rental->findChild<QPushButton*>("locationSuivant")->text(), "→ Récupéré");

        // A 500 may come after the step was recorded: never said as failed.
        f.backend().failNext(500, "/location");
        QTest::mouseClick(rental->findChild<QPushButton*>("locationSuivant"), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), kUncertainWrite);
        // The controls keep the last status they know and are no longer busy, so the step can be
        // tried again after the uncertain message.
        QCOMPARE(rental->_statut(), "LIVRE");
        QVERIFY(!rental->isBusy());
    }

    // The recap is read anew at each opening.
    void dayRecapIsReadAgain() {
        // One order has a table and is paid, the other has neither. The recap must count both and
        // show a heading for table 4.
        f.backend().setCollection(
            kOrders, {order("a", "SERVIE", {{"table", QJsonObject{{"numero", 4}}}, {"payee", true}}),
                      order("b", "EN_ATTENTE")});
        MenuCommandesScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 2);
        QTest::mouseClick(s->findChild<QToolButton*>("recap"), Qt::LeftButton);
        auto* stats = testenv::overlayOf<StatsSheet>(f.nav());
        QVERIFY(stats);
        QTRY_VERIFY(stats->findChild<QLabel*>("tableNumero"));
        QCOMPARE(stats->findChild<QFrame*>("nbCommandes")->findChild<QLabel*>("valeur")->text(), "2");
        // The number is wrapped in direction isolates by isolated(), so a plain "Table 4" would
        // not be equal to the label's text.
        QCOMPARE(stats->findChild<QLabel*>("tableNumero")->text(), "Table " + isolated("4"));
        stats->close();
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // Replaces the answer for the recap while the orders stay the same. The second opening has
        // to show the line for no tables, which it cannot do with figures kept from the first, and
        // the two requests counted below confirm the new load.
        f.backend().route("GET", "/event/menu/stats/tables", [](const FakeRequest&) {
            return FakeResponse::json(QJsonObject{{"nbCommandes", 0}});
        });
        QTest::mouseClick(s->findChild<QToolButton*>("recap"), Qt::LeftButton);
        stats = testenv::overlayOf<StatsSheet>(f.nav());
        QVERIFY(stats);
        QTRY_VERIFY(stats->findChild<QLabel*>("aucuneTable"));
        QCOMPARE(f.backend().count("/stats/tables", "GET"), 2);
    }

    void publicOrigin_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("origin");
        // The API part of the path is cut off and the host is left. In the second row the host
        // itself starts with "api" but the path has no such part, so nothing may be cut. In the
        // third the API path stands at the very start, with no host before it, and the text stays
        // unchanged.
        QTest::newRow("api path") << "https://api.tavik.ci/api/v1"
                                  << "https://api.tavik.ci";
        QTest::newRow("no api") << "https://api.tavik.ci/v1"
                                << "https://api.tavik.ci/v1";
        QTest::newRow("api first") << "/api/v1"
                                   << "/api/v1";
    }
    void publicOrigin() {
        QFETCH(QString, base);
        QFETCH(QString, origin);
        QCOMPARE(menu_commandes_screen::publicOrigin(base), origin);
    }

    // Both themes, narrow and wide, a hostile name and a long list: cards are
    // made for the orders in view only, one under the other, and follow the scroll.
    void looks_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("dark") << true << 1000 << 800;
        QTest::newRow("light narrow") << false << 640 << 560;
    }
    void looks() {
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(int, height);
        QJsonArray orders;
        // The remainders mix the features of the cards. Order 0 is served, delivered with a fee, a
        // rental and paid, with one line. Order 7 is waiting, on site, not a rental and unpaid,
        // with four lines.
        for (int i = 0; i < 3000; ++i) {
            QJsonObject o = order(QString::number(i), i % 2 ? "EN_ATTENTE" : "SERVIE",
                                  {{"clientNom", "<img src=/etc/x.png><b>X</b>"},
                                   {"modeRetrait", i % 3 == 0 ? "LIVRAISON" : "SUR_PLACE"},
                                   {"adresseLivraison", "Rue des Jardins, Cocody 🛵"},
                                   {"estLocation", i % 5 == 0},
                                   {"fraisLivraison", i % 3 == 0 ? 1000 : 0},
                                   {"payee", i % 4 == 0}});
            QJsonArray lines;
            // Gives one to four lines per order, so neighbouring cards differ in height and a list
            // that assumed equal heights would overlap them or leave gaps. The first line also has
            // a long name with markup in it.
            for (int k = 0; k <= i % 4; ++k)
                lines.append(QJsonObject{{"quantite", k + 1},
                                         {"nomProduit", k == 0 ? "<b>Poulet</b> braisé à l'attiéké, sauce "
                                                                 "tomate pimentée et oignons confits 🍗"
                                                               : "Alloco"},
                                         {"optionsTexte", k % 2 ? "Sans piment" : ""},
                                         {"prixUnitaire", 1500}});
            o["lignes"] = lines;
            orders.append(o);
        }
        f.backend().setCollection(kOrders, orders);
        AppColors::setGlobalDark(dark);
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
        // Resized before the screen opens, so the first layout already uses the width under test.
        f.nav()->resize(width, height);
        MenuCommandesScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 3000);
        QVERIFY(card(s, 0));
        // Hidden cards may still be children of the viewport, so they are filtered out. The rest
        // are sorted by position, because findChildren follows the object tree and not the layout.
        const auto shownCards = [s] {
            QList<CommandeCard*> shown;
            for (CommandeCard* c : s->list()->viewport()->findChildren<CommandeCard*>())
                if (c->isVisible())
                    shown << c;
            std::sort(shown.begin(), shown.end(),
                      [](CommandeCard* a, CommandeCard* b) { return a->y() < b->y(); });
            return shown;
        };
        // The cards are laid out one below the other once the list has settled.
        const auto stacked = [&shownCards] {
            // Requires each card to start below the bottom of the one before it. An empty list
            // gives false, so waiting for this does not succeed before any card exists.
            const QList<CommandeCard*> shown = shownCards();
            for (qsizetype i = 1; i < shown.size(); ++i)
                if (shown[i]->y() <= shown[i - 1]->geometry().bottom())
                    return false;
            return !shown.isEmpty();
        };
        QTRY_VERIFY(stacked());
        QList<CommandeCard*> shown = shownCards();
        // With 3000 orders, fewer than 12 visible cards show that they are made for the view and
        // not for the whole list.
        QVERIFY2(!shown.isEmpty() && shown.size() < 12, qPrintable(QString::number(shown.size())));
        for (qsizetype i = 1; i < shown.size(); ++i)
            QVERIFY(shown[i]->y() > shown[i - 1]->geometry().bottom());
        QCOMPARE(texts(shown[0], "client"), QStringList{"👤 " + isolated("<img src=/etc/x.png><b>X</b>")});
        // With the plain text format the tags in the name are displayed as characters, and the
        // label does not try to load the image they mention.
        QCOMPARE(shown[0]->findChild<QLabel*>("client")->textFormat(), Qt::PlainText);
        testenv::saveGrab(
            f.nav(), QString("commandes_%1_%2x%3.png").arg(dark ? "dark" : "light").arg(width).arg(height));

        s->list()->scrollToBottom();
        // The last row's card is made after the scroll, so it is waited for. Its reference must be
        // that of order 2999, which shows that the row and its data still match far down the list.
        QTRY_VERIFY(s->cardAt(2999) && s->cardAt(2999)->isVisible());
        QCOMPARE(s->cardAt(2999)->findChild<QLabel*>("reference")->text(), "CMD-2999");
        // The card of the first row has been given up, so the number of cards does not grow with
        // scrolling.
        QVERIFY(!s->cardAt(0));
        // Heights are settled again after the jump to the end, so the layout is waited for once
        // more before the same check on the new set of cards.
        QTRY_VERIFY(stacked());
        shown = shownCards();
        for (qsizetype i = 1; i < shown.size(); ++i)
            QVERIFY(shown[i]->y() > shown[i - 1]->geometry().bottom());
        testenv::saveGrab(
            f.nav(),
            QString("commandes_%1_%2x%3_bas.png").arg(dark ? "dark" : "light").arg(width).arg(height));
    }
};

// The screen is made of widgets, so this main function has to create a full QApplication, unlike a
// test that gets by without a GUI.
QTEST_MAIN(TstMenuCommandesScreen)
#include "tst_menu_commandes_screen.moc"
