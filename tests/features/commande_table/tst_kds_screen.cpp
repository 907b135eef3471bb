/*
 * Opens the kitchen screen on a fake backend and acts on it as a cook would, with clicks, wheel
 * turns and drags on the painted cards. A test puts orders in the backend, opens the screen or
 * moves the clock to make it poll, then reads the result from the widgets, from the recording of
 * what each card painted, and from the requests, alerts and print jobs that were counted. Answers
 * come asynchronously, so the tests wait for a load before they judge it. The clock and the alert
 * counter are set anew before each test.
 */
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "features/commande_table/presentation/kds_screen.h"
#include "platform/alert_service.h"
#include "platform/print_service.h"
#include "support/app_fixture.h"
#include "support/pdf_probe.h"
#include "support/round_trip.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_theme.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

// Serves as the key of the backend's collection and as the path that counts and faults are matched
// on.
const QString kOrders = "/event/menu/commandes";

// By default the order is 12 minutes old on the test's clock, which starts at 19:42.
QJsonObject order(const QString& id, const QString& statut, const QString& mode = {},
                  const QString& createdAt = "2026-03-05T19:30:00") {
    QJsonObject o{{"id", id},
                  {"espaceId", "e1"},
                  {"reference", "CMD-" + id},
                  {"createdAt", createdAt},
                  {"lignes", QJsonArray{QJsonObject{{"quantite", 2}, {"nomProduit", "Garba"}}}}};
    // An empty argument leaves the key out instead of writing an empty text, so a test can send an
    // order without a status or a mode.
    if (!statut.isEmpty())
        o["statut"] = statut;
    if (!mode.isEmpty())
        o["modeRetrait"] = mode;
    return o;
}

// An order too long for its card: its body scrolls.
QJsonObject longOrder(const QString& id, const QString& statut,
                      const QString& createdAt = "2026-03-05T19:30:00") {
    // Fourteen lines, each with its options and its note, are what makes the body overflow.
    QJsonObject o = order(id, statut, {}, createdAt);
    QJsonArray lines;
    for (int k = 0; k < 14; ++k)
        lines.append(QJsonObject{{"quantite", k + 1},
                                 {"nomProduit", QString("Plat %1").arg(k)},
                                 {"optionsTexte", QString("Option %1, bien cuit").arg(k)},
                                 {"note", QString("Note %1").arg(k)}});
    o["lignes"] = lines;
    return o;
}

} // namespace

// The kitchen display driven through its widgets, on a clock the test moves.
class TstKdsScreen : public QObject {
    Q_OBJECT
    testenv::AppFixture f;
    // Not owned: init() hands the object over and keeps only this pointer, which is good until
    // cleanup().
    ManualClock* clock = nullptr;
    CountingAlertService* alerts = nullptr;

    // The first load is still under way when this returns, so callers wait with QTRY_ before they
    // read any orders.
    KdsScreen* open(const QString& nom = "Maquis Chez Awa") {
        auto* screen = f.open(new KdsScreen("e1", nom));
        return screen;
    }
    static ListView* grid(KdsScreen* s) { return s->findChild<ListView*>("grille"); }
    // Name of the page now in front: "grille" for the cards, "vide" when there is nothing to show,
    // "erreur" after a failed load.
    static QString body(KdsScreen* s) {
        return s->findChild<QStackedWidget*>()->currentWidget()->objectName();
    }
    // Limited to GET because the path of a status change starts with the same text.
    int loads() const { return f.backend().count(kOrders, "GET"); }
    // One poll: the clock passes 12 s and the answer is applied.
    void tick() {
        KdsScreen* s = f.nav()->findChild<KdsScreen*>();
        QVERIFY(s);
        // Read before the clock moves, so that the poll it sets off is counted as exactly one more
        // load.
        const int before = loads();
        clock->advance(12s);
        QTRY_COMPARE(loads(), before + 1);
        QTRY_VERIFY(!s->awaitingAnswer());
    }
    // The screen knows nothing of the change until its next load.
    void setOrders(const QJsonArray& orders) { f.backend().setCollection(kOrders, orders); }
    // How far the body of the card at `row` is scrolled, as its indicator tells.
    static int bodyOffset(KdsScreen* s, int row) {
        // A card that does not scroll paints no indicator; the empty text then reads as 0.
        return grid(s)->paintedRow(row).value("defilement").text.toInt();
    }
    // Scrolls the body of the card at `row` by `notches` of the wheel (down when positive).
    static void wheelBody(KdsScreen* s, int row, int notches) {
        const QPoint over = grid(s)->rowRect(row).center();
        // Qt gives 120 units for a notch and counts down as negative, hence the sign: 2 notches
        // down are sent as -240.
        QWheelEvent wheel(over, grid(s)->viewport()->mapToGlobal(over), {}, {0, -120 * notches}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid(s)->viewport(), &wheel);
    }
    // The left button pressed at `from`, moved to `to` in steps, released there.
    static void drag(QWidget* viewport, QPoint from, QPoint to) {
        // Moves in eight equal steps, as a hand would, instead of one jump. The last step, i = 8,
        // falls exactly on `to`, so the release adds no movement of its own.
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        const int steps = 8;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(viewport, from + (to - from) * i / steps);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
    // Clicks the painted part `name` of the card at `row`.
    static void clickPart(KdsScreen* s, int row, const char* name) {
        ListView* list = grid(s);
        // The place is read from the latest painting, so the click follows a card that has moved
        // or changed. A part that is not painted has no valid rectangle and fails the test under
        // its name.
        const QRect box = list->paintedRow(row).value(QString::fromLatin1(name)).rect;
        QVERIFY2(box.isValid(), name);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }

private slots:
    void init() {
        f.start();
        auto manual = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 5), QTime(19, 42)));
        // Taken before the move below, which leaves the unique_ptr empty.
        clock = manual.get();
        app_clock::setClock(std::move(manual));
        auto counting = std::make_unique<CountingAlertService>();
        alerts = counting.get();
        platform::setAlerts(std::move(counting));
        // Plays the server's part in a status change: the new status is written into the
        // collection, so the next load reads it back. The other orders are put back unchanged, and
        // an unknown id changes nothing but is still answered with ok.
        f.backend().route("PATCH", "/event/menu/commandes/:id/statut", [this](const FakeRequest& r) {
            QJsonArray items = f.backend().collection(kOrders);
            for (qsizetype i = 0; i < items.size(); ++i) {
                QJsonObject item = items[i].toObject();
                if (item["id"].toString() == r.params["id"])
                    item["statut"] = r.jsonObject()["statut"];
                items[i] = item;
            }
            f.backend().setCollection(kOrders, items);
            return FakeResponse::json(QJsonObject{{"ok", true}});
        });
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    // Polls every 12 s; a load that brings unseen waiting orders alerts once
    // (sound, impulse, sound again 350 ms later); the first load never does.
    void alertsOncePerLoadWithNewWaitingOrders() {
        setOrders({order("c1", "EN_ATTENTE")});
        KdsScreen* s = open();
        QTRY_COMPARE(s->keptOrders().size(), 1);
        QCOMPARE(alerts->sounds, 0);
        // A second load with the same order: c1 is known by now, and still waiting is not new.
        tick();
        QCOMPARE(alerts->sounds, 0);

        // c2 and c3 are both new and waiting, yet they ring once together; c4 is new but already
        // in preparation.
        setOrders({order("c1", "EN_ATTENTE"), order("c2", "EN_ATTENTE"), order("c3", "EN_ATTENTE"),
                   order("c4", "EN_PREPARATION")});
        tick();
        QCOMPARE(s->keptOrders().size(), 4);
        QCOMPARE(alerts->sounds, 1);
        QCOMPARE(alerts->impacts, 1);
        QVERIFY(alerts->lastPath.endsWith("sounds/nouvelle_commande.wav"));
        // 349 ms is one short of the delay, so the second sound must not have come yet; the next
        // millisecond brings it.
        clock->advance(349ms);
        QCOMPARE(alerts->sounds, 1);
        clock->advance(1ms);
        QCOMPARE(alerts->sounds, 2);

        // Seen first in preparation, or gone and back: never new again.
        setOrders({order("c4", "EN_ATTENTE")});
        // c4 now waits but was seen before, and c1 is gone; the next load brings c1 back. Neither
        // may ring, so the two sounds counted above stay two.
        tick();
        setOrders({order("c1", "EN_ATTENTE"), order("c4", "EN_ATTENTE")});
        tick();
        QCOMPARE(alerts->sounds, 2);
        QCOMPARE(alerts->impacts, 1);
        // The whole query is compared, so a parameter added to the load would fail here too.
        QCOMPARE(f.backend().lastRequest().query, (QMap<QString, QString>{{"espaceId", "e1"}}));
    }

    void failedFirstLoadShowsTheErrorAndNeverAlerts() {
        setOrders({order("c1", "EN_ATTENTE")});
        // Only the first load fails; the poll in tick() below is answered normally.
        f.backend().failNext(503, kOrders);
        KdsScreen* s = open();
        QTRY_COMPARE(body(s), "erreur");
        QCOMPARE(s->findChild<QLabel*>("erreur")->text(), "Erreur : ApiException(503): Erreur simulée");
        // This is the first load to bring orders. c1 is waiting and unseen, yet it must stay
        // silent as on a normal opening.
        tick();
        QCOMPARE(body(s), "grille");
        QCOMPARE(alerts->sounds, 0);
        // A later failure keeps the chips' counts of the last orders.
        f.backend().dropNext(kOrders);
        // The answer is lost this time: the page goes back to the error while the chip still
        // counts the one order it had.
        tick();
        QCOMPARE(body(s), "erreur");
        QCOMPARE(s->findChild<QPushButton*>("chip_ALL")->text(), "Toutes (1)");
    }

    // A slow answer to an older load never replaces a newer one.
    void staleAnswerIsDropped() {
        setOrders({order("c1", "EN_ATTENTE")});
        KdsScreen* s = open();
        QTRY_COMPARE(s->keptOrders().size(), 1);
        // The late answer holds an extra waiting order, "old", so that applying it by mistake
        // would show in the list and in the alerts.
        FakeBackend::Fault slow;
        slow.response = FakeResponse::json(QJsonArray{order("c1", "EN_ATTENTE"), order("old", "EN_ATTENTE")});
        slow.delayMs = 500;
        slow.pathContains = kOrders;
        f.backend().inject(slow);
        // Called directly so that the slow load leaves first, without moving the clock. The
        // collection is changed afterwards, and the refresh button then sends the newer load.
        s->_fetch();
        setOrders({order("c1", "EN_PREPARATION")});
        QTest::mouseClick(s->findChild<QToolButton*>("actualiser"), Qt::LeftButton);
        QTRY_COMPARE(s->keptOrders().value(0)["statut"].toString(), "EN_PREPARATION");
        // The slow answer comes last and is dropped.
        QTRY_VERIFY(!s->awaitingAnswer());
        // The opening, the slow load and the button make three, so the slow one did leave and was
        // not merely skipped.
        QCOMPARE(loads(), 3);
        QCOMPARE(s->keptOrders().size(), 1);
        QCOMPARE(s->keptOrders()[0]["statut"].toString(), "EN_PREPARATION");
        // "old" was never seen before; silence means the dropped answer did not reach the alerts
        // either.
        QCOMPARE(alerts->sounds, 0);
    }

    // "Commencer" then "Prête" through the card's painted buttons.
    void startThenReady() {
        setOrders({order("c1", "EN_ATTENTE")});
        KdsScreen* s = open();
        // Cards have painted parts only once the window is shown, so this comes before any look at
        // paintedRow().
        QVERIFY(f.show());
        QTRY_COMPARE(body(s), "grille");
        QTRY_VERIFY(grid(s)->paintedRow(0).contains("action"));
        QCOMPARE(grid(s)->paintedRow(0).value("action").text, "Commencer");
        clickPart(s, 0, "action");
        QTRY_COMPARE(f.backend().count("/statut", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/statut", "PATCH")[0].apiPath, "/event/menu/commandes/c1/statut");
        // No tick() in between: the clock stands still, so the new label has to come without
        // waiting for a poll.
        QTRY_COMPARE(grid(s)->paintedRow(0).value("action").text, "Prête");
        clickPart(s, 0, "action");
        // A served order leaves the screen, and as it was the only one the empty page takes over.
        QTRY_COMPARE(body(s), "vide");
        QCOMPARE(f.backend().requestsTo("/statut", "PATCH")[1].jsonObject(),
                 (QJsonObject{{"statut", "SERVIE"}}));
        QCOMPARE(s->findChild<QLabel*>("aPreparer")->text(), "0 à préparer");

        // A refused change says so and reloads nothing.
        setOrders({order("c2", "EN_ATTENTE")});
        tick();
        // Matched on "/statut" so that the refusal hits the status change and not a load of the
        // orders.
        f.backend().failNext(409, "/statut");
        // Counted after the poll and just before the click, so any load from here on would be the
        // refused change's doing.
        const int before = loads();
        clickPart(s, 0, "action");
        QTRY_COMPARE(testenv::shownSnack(), "Échec : ApiException(409): Erreur simulée");
        QCOMPARE(loads(), before);
    }

    // "Commencer" tapped again before the orders are read back sends nothing
    // more; another order's card is not held up.
    void aSecondTapWhileTheFirstWaitsSendsNothing() {
        // The dates fix the rows: c1, one minute older, is row 0 and c2 is row 1.
        setOrders({order("c1", "EN_ATTENTE", {}, "2026-03-05T19:30:00"),
                   order("c2", "EN_ATTENTE", {}, "2026-03-05T19:31:00")});
        KdsScreen* s = open();
        QVERIFY(f.show());
        QTRY_COMPARE(body(s), "grille");
        QTRY_VERIFY(grid(s)->paintedRow(1).contains("action"));
        // The backend keeps the answer to c1's change back until releaseHeld(), which leaves the
        // first tap pending for as long as the test needs.
        f.backend().holdNext("/c1/statut", "PATCH");
        clickPart(s, 0, "action");
        QTRY_COMPARE(f.backend().heldCount(), 1);
        clickPart(s, 0, "action");
        // Goes out while c1 is still held: the wait belongs to an order, not to the screen.
        clickPart(s, 1, "action");
        QTRY_COMPARE(f.backend().count("/c2/statut", "PATCH"), 1);
        f.backend().releaseHeld();
        QTRY_COMPARE(grid(s)->paintedRow(0).value("action").text, "Prête");
        QVERIFY(testenv::roundTrip(f.backend())); // a second write would have gone out by now
        // One change for two taps. The count is taken after the round trip, as an earlier one
        // could miss a second request still on its way.
        QCOMPARE(f.issuedCount("/c1/statut", "PATCH"), 1);

        // Read back, the order takes its next step.
        clickPart(s, 0, "action");
        QTRY_COMPARE(f.backend().count("/c1/statut", "PATCH"), 2);
        // The card accepts taps again, and the second change carries the next status, not a repeat
        // of the first.
        QCOMPARE(f.backend().requestsTo("/c1/statut", "PATCH")[1].jsonObject(),
                 (QJsonObject{{"statut", "SERVIE"}}));
    }

    void printsTheTicketThroughThePrintDialog() {
        setOrders({order("c1", "EN_ATTENTE", "A_EMPORTER")});
        // The name holds tags to check that the ticket prints them as plain text.
        KdsScreen* s = open("<b>Maquis</b>");
        QVERIFY(f.show());
        QTRY_VERIFY(grid(s)->paintedRow(0).contains("imprimer"));
        const QPoint print = grid(s)->paintedRow(0).value("imprimer").rect.center();
        // The tooltip event is sent by hand, at the button's place, instead of waiting for the
        // pointer to rest there.
        QHelpEvent help(QEvent::ToolTip, print, grid(s)->viewport()->mapToGlobal(print));
        QApplication::sendEvent(grid(s)->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), "Ticket cuisine");
        clickPart(s, 0, "imprimer");
        // Compared without waiting: the job must be there when the click returns.
        QCOMPARE(f.env.printer->jobs.size(), 1);
        // The job keeps the dialog's usual name.
        QCOMPARE(f.env.printer->jobs[0].name, "Document");
        const PdfProbe pdf(f.env.printer->jobs[0].pdf);
        // 80 mm (226.77 points; the PDF writer keeps whole points).
        const double width = pdf.info("Page size").section(' ', 0, 0).toDouble();
        // 80 / 25.4 x 72 = 226.77 points. The margin of one point lets the rounded width pass.
        QVERIFY2(qAbs(width - 226.77) < 1, qPrintable(pdf.info("Page size")));
        const QString text = pdf.text();
        // 19:42 is the clock's time, that of the printing; the order itself dates from 19:30.
        QVERIFY2(text.contains("<b>Maquis</b>") && text.contains("À EMPORTER") &&
                     text.contains("05/03 19:42"),
                 qPrintable(text));
        // Printing a ticket must not move the order to another step.
        QCOMPARE(f.issuedCount("/statut"), 0);

        // From here the printer refuses the job, and its own words must reach the message shown to
        // the user.
        f.env.printer->failure = "Imprimante injoignable";
        clickPart(s, 0, "imprimer");
        QTRY_VERIFY(testenv::shownSnack().startsWith("Impression impossible : "));
        QVERIFY(testenv::shownSnack().contains("Imprimante injoignable"));
    }

    // A long order is read whole in its card: the wheel over the card's body
    // scrolls every line, its options, its notes and the order's note into view,
    // names wrapped rather than cut; the grid stays put and a poll keeps the place.
    void longOrderScrollsInItsCard() {
        QJsonObject o = order("c1", "EN_ATTENTE");
        QJsonArray lines;
        const QString longName = "Poulet braisé entier mariné au gingembre, servi avec attiéké, alloco et "
                                 "sauce <b>claire</b> 🌶️";
        // The first name is long and holds tags and an emoji, to test wrapping and plain text at
        // once; the others are short and numbered so that each can be found later.
        for (int k = 0; k < 14; ++k)
            lines.append(QJsonObject{{"quantite", k + 1},
                                     {"nomProduit", k == 0 ? longName : QString("Plat %1").arg(k)},
                                     {"optionsTexte", QString("Option %1, bien cuit").arg(k)},
                                     {"note", QString("Note %1").arg(k)}});
        o["lignes"] = lines;
        o["note"] = "Allergie aux arachides";
        setOrders({o, order("c2", "EN_ATTENTE")});
        f.nav()->resize(720, 700);
        KdsScreen* s = open();
        QVERIFY(f.show());
        QTRY_VERIFY(grid(s)->paintedRow(0).contains("produit0"));
        RowCanvas::Recording drawn = grid(s)->paintedRow(0);
        QCOMPARE(drawn.value("produit0").text, longName);
        // The quantity takes one line of text; a name taller than it has been wrapped.
        QVERIFY(drawn.value("produit0").rect.height() > drawn.value("quantite0").rect.height());
        QVERIFY(drawn.contains("defilement"));
        // The last line and the order's note lie below the visible part, so they are not painted
        // yet.
        QVERIFY(!drawn.contains("produit13"));
        QVERIFY(!drawn.contains("note"));

        // One view shows only some of the lines, so what was painted is gathered over the whole
        // scroll as "name=text".
        QSet<QString> seen;
        const QRect card = grid(s)->rowRect(0);
        const QPoint over = card.center();
        // Stops once the order's note is in view. The limit of 60 notches ends the loop if the
        // body does not move, and the check on the note then fails.
        for (int i = 0; i < 60 && !drawn.contains("note"); ++i) {
            QWheelEvent wheel(over, grid(s)->viewport()->mapToGlobal(over), {}, {0, -120}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid(s)->viewport(), &wheel);
            drawn = grid(s)->paintedRow(0);
            for (auto it = drawn.cbegin(); it != drawn.cend(); ++it)
                seen.insert(it.key() + "=" + it->text);
        }
        QCOMPARE(drawn.value("note").text, "📝 " + isolated("Allergie aux arachides"));
        for (int k = 1; k < 14; ++k) {
            QVERIFY2(seen.contains(QString("produit%1=Plat %1").arg(k)), qPrintable(QString::number(k)));
            QVERIFY(seen.contains(QString("options%1=Option %1, bien cuit").arg(k)));
            QVERIFY(seen.contains(QString("noteLigne%1=📝 ").arg(k) + isolated(QString("Note %1").arg(k))));
        }
        // The card's body took the wheel: the grid around it has not moved.
        QCOMPARE(grid(s)->verticalScrollBar()->value(), 0);
        // The short card beside it has nothing to scroll.
        QVERIFY(!grid(s)->paintedRow(1).contains("defilement"));
        // The poll brings the same orders again; the body must still be at its end, with the note
        // in view.
        tick();
        QVERIFY(grid(s)->paintedRow(0).contains("note"));
        testenv::saveGrab(f.nav(), "kds_long_order.png");

        // A single turn of 60 notches, far more than the body is long: the offset has to stop at 0
        // and not go below it.
        QWheelEvent back(over, grid(s)->viewport()->mapToGlobal(over), {}, {0, 120 * 60}, Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid(s)->viewport(), &back);
        QVERIFY(grid(s)->paintedRow(0).contains("produit0"));
        QCOMPARE(grid(s)->paintedRow(0).value("defilement").text, "0");

        // A drag on the body scrolls it as well, and sends nothing.
        QTest::mousePress(grid(s)->viewport(), Qt::LeftButton, {}, over);
        // 60 pixels up with the button held: the body follows the pointer one for one, so the
        // offset goes from 0 to 60.
        QTest::mouseMove(grid(s)->viewport(), over - QPoint(0, 60));
        QTest::mouseRelease(grid(s)->viewport(), Qt::LeftButton, {}, over - QPoint(0, 60));
        QCOMPARE(grid(s)->paintedRow(0).value("defilement").text, "60");
        QCOMPARE(f.issuedCount("/statut"), 0);
    }

    // A press and a release are a click only on one part with no drag between:
    // dragging a scrolled body down to read it from the top, or sliding from
    // one button to another, sends nothing wherever it ends.
    void dragIsNoClick_data() {
        // The "action" part is "Commencer" on a waiting order and "Prête" on one in preparation,
        // so the status of a row decides which button is meant.
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QString>("from"); // a painted part, or the body
        QTest::addColumn<QString>("to");
        QTest::newRow("body down to Commencer") << "EN_ATTENTE"
                                                << "body"
                                                << "action";
        QTest::newRow("body down to Prête") << "EN_PREPARATION"
                                            << "body"
                                            << "action";
        QTest::newRow("body down to print") << "EN_ATTENTE"
                                            << "body"
                                            << "imprimer";
        QTest::newRow("print to Commencer") << "EN_ATTENTE"
                                            << "imprimer"
                                            << "action";
        QTest::newRow("Prête to print") << "EN_PREPARATION"
                                        << "action"
                                        << "imprimer";
    }
    void dragIsNoClick() {
        QFETCH(QString, statut);
        QFETCH(QString, from);
        QFETCH(QString, to);
        setOrders({longOrder("c1", statut)});
        f.nav()->resize(720, 700);
        KdsScreen* s = open();
        QVERIFY(f.show());
        QTRY_VERIFY(grid(s)->paintedRow(0).contains("defilement"));
        // Scrolled down first, since a body already at its top would have nothing to give when
        // dragged down.
        wheelBody(s, 0, 2);
        const int scrolled = bodyOffset(s, 0);
        QVERIFY(scrolled > 0);
        const RowCanvas::Recording drawn = grid(s)->paintedRow(0);
        // The middle of the card is body and not a button; the other starts are the middle of the
        // named part.
        const QPoint start = from == "body" ? grid(s)->rowRect(0).center() : drawn.value(from).rect.center();
        const QPoint end = drawn.value(to).rect.center();
        QVERIFY(drawn.value(to).rect.isValid());

        drag(grid(s)->viewport(), start, end);
        tick(); // a change sent by the drag would have reached the backend first
        QCOMPARE(f.issuedCount("/statut"), 0);
        QCOMPARE(f.env.printer->jobs.size(), 0);
        // The way down to the buttons is longer than two notches of scroll, so the body ends at
        // its top. A drag that starts on a button does not scroll at all.
        if (from == "body")
            QCOMPARE(bodyOffset(s, 0), 0); // read back from the top
        else
            QCOMPARE(bodyOffset(s, 0), scrolled);
        // Had "Prête" been pressed, the order would have been served and would be gone from the
        // list.
        QCOMPARE(s->keptOrders().size(), 1);
    }

    // A reload that lands mid-drag puts another order under the pointer: that
    // order's body does not move and its button, where the drag ends, is not pressed.
    void reloadMidDragKeepsTheGestureOnItsOrder() {
        setOrders({longOrder("c1", "EN_ATTENTE")});
        f.nav()->resize(720, 700);
        KdsScreen* s = open();
        QVERIFY(f.show());
        QTRY_VERIFY(grid(s)->paintedRow(0).contains("defilement"));
        wheelBody(s, 0, 2);
        QWidget* viewport = grid(s)->viewport();
        const QPoint at = grid(s)->rowRect(0).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        // A first move of 20 pixels, so that the gesture is a drag on c1 before the reload comes.
        QTest::mouseMove(viewport, at - QPoint(0, 20));

        // An older order comes first now, in the card under the pointer.
        setOrders({longOrder("c1", "EN_ATTENTE"), longOrder("c0", "EN_ATTENTE", "2026-03-05T19:00:00")});
        // The poll runs while the button is still held down.
        tick();
        QCOMPARE(s->_visibles().value(0)["id"].toString(), "c0");
        const QPoint moved = at - QPoint(0, 80);
        // 60 pixels further up. If the gesture had passed on to c0, its body would be scrolled by
        // now.
        QTest::mouseMove(viewport, moved);
        QCOMPARE(bodyOffset(s, 0), 0);
        // Read after the reload, so this is c0's own button, the one a wrong click would press.
        const QPoint button = grid(s)->paintedRow(0).value("action").rect.center();
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(viewport, moved + (button - moved) * i / 8);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, button);
        tick(); // a change sent by the drag would have reached the backend first
        QCOMPARE(bodyOffset(s, 0), 0);
        QCOMPARE(f.issuedCount("/statut"), 0);
    }

    // Counts by mode, the selected chip's count in the bar, oldest first.
    void chipsCountAndFilter() {
        // The six orders differ in one thing each that matters: d has no status and e is served,
        // so both are left out and four remain; f has an empty date; c has a mode without a chip
        // of its own.
        setOrders({order("a", "EN_ATTENTE", "LIVRAISON", "2026-03-05T19:20:00"),
                   order("b", "EN_PREPARATION", {}, "2026-03-05T19:10:00"),
                   order("c", "EN_ATTENTE", "DRIVE", "2026-03-05T19:00:00"), order("d", {}),
                   order("e", "SERVIE"), order("f", "EN_ATTENTE", "SUR_PLACE", "")});
        KdsScreen* s = open();
        QTRY_COMPARE(s->keptOrders().size(), 4);
        const QStringList chips{s->findChild<QPushButton*>("chip_ALL")->text(),
                                s->findChild<QPushButton*>("chip_SUR_PLACE")->text(),
                                s->findChild<QPushButton*>("chip_A_EMPORTER")->text(),
                                s->findChild<QPushButton*>("chip_LIVRAISON")->text()};
        // 2 + 0 + 1 is less than 4: an order may match none of the mode chips, and then only
        // "Toutes" counts it.
        QCOMPARE(chips, (QStringList{"Toutes (4)", "Sur place (2)", "À emporter (0)", "Livraison (1)"}));
        QStringList ids;
        for (const QJsonObject& o : s->_visibles())
            ids << o["id"].toString();
        // Without a date f comes before the dated orders, which follow as 19:00, 19:10 and 19:20.
        QCOMPARE(ids, (QStringList{"f", "c", "b", "a"}));
        QTest::mouseClick(s->findChild<QPushButton*>("chip_SUR_PLACE"), Qt::LeftButton);
        // The label follows the chosen chip: 2, no longer the 4 of the whole list.
        QCOMPARE(s->findChild<QLabel*>("aPreparer")->text(), "2 à préparer");
        QCOMPARE(grid(s)->count(), 2);
        QTest::mouseClick(s->findChild<QPushButton*>("chip_A_EMPORTER"), Qt::LeftButton);
        QCOMPARE(body(s), "vide");
        QCOMPARE(s->findChild<QLabel*>("aPreparer")->text(), "0 à préparer");
    }

    void columns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 300 << 1;
        // 679 and 680 sit on both sides of the step from one column to two. The narrow row checks
        // that there is still one column at 300.
        QTest::newRow("679") << 679 << 1;
        QTest::newRow("680") << 680 << 2;
        QTest::newRow("1359") << 1359 << 3;
        QTest::newRow("2000") << 2000 << 4;
    }
    void columns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(kds::columns(width), columns);
    }

    void ages_data() {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<int>("minutes");
        QTest::newRow("absent") << "" << 0;
        QTest::newRow("unreadable") << "hier soir" << 0;
        QTest::newRow("future") << "2026-03-05T20:00:00" << 0;
        // The clock says 19:42:00. 4 min 59 s gives 4, so minutes are cut and not rounded; one
        // second more gives 5.
        QTest::newRow("4 min 59") << "2026-03-05T19:37:01" << 4;
        QTest::newRow("5 min") << "2026-03-05T19:37:00" << 5;
        // 4 days, 9 hours and 42 minutes make 6342 minutes, brought down to 999.
        QTest::newRow("999 capped") << "2026-03-01T10:00:00" << 999;
        QTest::newRow("with a zone")
            << QDateTime(QDate(2026, 3, 5), QTime(19, 32)).toUTC().toString(Qt::ISODate) << 10;
    }
    void ages() {
        QFETCH(QString, createdAt);
        QFETCH(int, minutes);
        // Works on the function alone, with the test's clock as the present; no screen is opened.
        QCOMPARE(kds::ageMinutes(createdAt, clock->now()), minutes);
    }

    void ageColours() {
        // Ages of 4 min 59 s, 5 min and 10 min on the test's clock, given youngest first so that
        // the order of the rows shows the sorting too.
        setOrders({order("a", "EN_ATTENTE", {}, "2026-03-05T19:37:01"),
                   order("b", "EN_ATTENTE", {}, "2026-03-05T19:37:00"),
                   order("c", "EN_ATTENTE", {}, "2026-03-05T19:32:00")});
        KdsScreen* s = open();
        QVERIFY(f.show());
        QTRY_COMPARE(grid(s)->count(), 3);
        QTRY_VERIFY(grid(s)->paintedRow(2).contains("age"));
        const AppColorsData& c = AppColorsData::darkSet();
        // Oldest first.
        QCOMPARE(grid(s)->paintedRow(0).value("age").text, "10 min");
        // 10 minutes is already red and 5 minutes already orange, while 4 min 59 s is still green:
        // both limits belong to the more urgent colour.
        QCOMPARE(grid(s)->paintedRow(0).value("age").color, c.error);
        QCOMPARE(grid(s)->paintedRow(1).value("age").color, c.warning);
        QCOMPARE(grid(s)->paintedRow(2).value("age").text, "4 min");
        QCOMPARE(grid(s)->paintedRow(2).value("age").color, c.success);
    }

    // Both themes, narrow and wide, a hostile name and many orders.
    void looks_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("dark wide") << true << 1400;
        QTest::newRow("light narrow") << false << 640;
    }
    void looks() {
        QFETCH(bool, dark);
        QFETCH(int, width);
        QJsonArray orders;
        // The remainders mix the cases: one order in three is in preparation, and the minutes run
        // from 00 to 59 and start again, so order 65 is dated 19:05.
        for (int i = 0; i < 3000; ++i) {
            QJsonObject o = order(QString::number(i), i % 3 ? "EN_ATTENTE" : "EN_PREPARATION",
                                  i % 4 == 1   ? "LIVRAISON"
                                  : i % 4 == 2 ? "A_EMPORTER"
                                               : "SUR_PLACE",
                                  QString("2026-03-05T19:%1:00").arg(i % 60, 2, 10, QChar('0')));
            if (i % 4 == 0)
                o["table"] = QJsonObject{{"numero", i % 12 + 1}};
            QJsonArray lines;
            // From 1 to 9 lines according to the order, so that short and long cards stand side by
            // side.
            for (int k = 0; k <= i % 9; ++k)
                lines.append(QJsonObject{
                    {"quantite", k + 1},
                    {"nomProduit", k == 0 ? "<img src=/etc/x.png><b>X</b> poulet braisé" : "Alloco"},
                    {"optionsTexte", k % 2 ? "Sans piment, sauce à part" : ""},
                    {"note", k == 1 ? "Bien cuit" : ""}});
            o["lignes"] = lines;
            if (i % 5 == 0)
                o["note"] = "Client pressé, servir en premier";
            orders.append(o);
        }
        setOrders(orders);
        // The theme is set before the screen is built, so it is painted in its colours from the
        // start.
        AppColors::setGlobalDark(dark);
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
        f.nav()->resize(width, 800);
        KdsScreen* s = open();
        QVERIFY(f.show());
        QTRY_COMPARE(grid(s)->count(), 3000);
        // Each order has this first product, so the check holds whichever one is sorted first; the
        // tags must come out as text.
        QTRY_COMPARE(grid(s)->paintedRow(0).value("produit0").text,
                     "<img src=/etc/x.png><b>X</b> poulet braisé");
        // Saves one picture for each row, for example kds_dark_1400.png.
        testenv::saveGrab(f.nav(), QString("kds_%1_%2.png").arg(dark ? "dark" : "light").arg(width));
    }
};

// The full application is needed here, as the tests open widgets and send them events.
QTEST_MAIN(TstKdsScreen)
#include "tst_kds_screen.moc"
