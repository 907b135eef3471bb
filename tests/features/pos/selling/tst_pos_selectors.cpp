/*
 * Drives the point-of-sale screen's customer and reservation sheets with simulated keys, mouse and
 * wheel, then checks what lands on the order. Customers come from the device's saved list, written
 * before the screen opens, while reservations are answered by the fixture's fake backend. Each
 * test opens a screen, opens a sheet over it through a helper, acts on widgets found by object
 * name, and reads the result from the current ticket through _t(). Choices reach the ticket
 * through the event loop, so checks that follow a click wait with QTRY macros, while filtering and
 * dragging are checked at once.
 */
#include "core/format/bidi_text.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_waits.h"
#include "features/pos/selling/client_selector_sheet.h"
#include "features/pos/selling/panier_view.h"
#include "features/pos/selling/pos_screen.h"
#include "features/pos/selling/reservation_selector.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_theme.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// A name full of markup: wherever it is shown, the tests expect these exact characters back, never
// an image or bold text.
const QString kHostile = u"<img src=/etc/x.png><b>X</b>"_s;
const QString kResas = u"/event/reservations"_s;

// QVERIFY returns from this helper alone: with a null button the failure is recorded, but the
// calling test carries on with its next line.
void click(QAbstractButton* b) {
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// A row has no valid rectangle until the list has laid it out, hence the wait. The rectangle is in
// viewport coordinates, so the click goes to the viewport and not to the list itself.
void clickRow(ListView* list, int row) {
    QTRY_VERIFY(list->rowRect(row).isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
}

// Flattens customers to "nom/tel" so that a whole list compares in one go. The slash stays when a
// part is empty: a customer with only a phone gives "/0505050505".
QStringList noms(const QList<PosClient>& clients) {
    QStringList out;
    for (const PosClient& c : clients)
        out << c.nom + u"/"_s + c.tel;
    return out;
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, so no ticket, saved customer or backend
// answer passes from one row to the next. Private slots are run as tests, apart from init, cleanup
// and the _data tables, which is why the helpers sit outside that section.
class TstPosSelectors : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    PosScreen* openScreen() {
        return f.open(new PosScreen({u"c1"_s, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}));
    }
    // Waits until the sheet has finished loading, so callers may look at its rows straight away.
    // The wait's own result is dropped: a sheet that never loads shows up as a failure in the
    // caller's checks. Null when no such sheet opened.
    _ClientSelectorSheet* openClients(PosScreen* s) {
        s->_showClientSelector();
        auto* sheet = testenv::overlayOf<_ClientSelectorSheet>(f.nav());
        if (sheet)
            (void)testenv::waitFor([sheet] { return !sheet->loading(); });
        return sheet;
    }
    // This overlay appears only once the backend has answered with a list, so it is looked up
    // afresh on each poll. Don't use it where the request is meant to fail, as it would wait for a
    // sheet that never comes.
    SheetScaffold* openReservations(PosScreen* s) {
        s->_showReservationSelector();
        SheetScaffold* sheet = nullptr;
        (void)testenv::waitFor([&] {
            sheet = qobject_cast<SheetScaffold*>(f.nav()->currentOverlay());
            return sheet && sheet->objectName() == u"reservationSelector"_s;
        });
        return sheet;
    }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        f.backend().setCollection(u"/event/pos/produits"_s, {});
    }
    void cleanup() { f.stop(); }

    // Each row gives what is typed, the customers left as "nom/tel" in saved order, and the text
    // of the empty label, which is checked only when not empty.
    void clientSearch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("empty");
        QTest::newRow("all, remembered order")
            << QString() << QStringList{u"awa diallo/0701020304"_s, u"/0505050505"_s, kHostile + u"/"_s}
            << QString();
        // The spaces around the query are ignored as well as its case: " AWA " still finds "awa
        // diallo".
        QTest::newRow("capitals find small letters")
            << u" AWA "_s << QStringList{u"awa diallo/0701020304"_s} << QString();
        QTest::newRow("digits find phones") << u"0505"_s << QStringList{u"/0505050505"_s} << QString();
        QTest::newRow("markup is text") << u"<b>"_s << QStringList{kHostile + u"/"_s} << QString();
        QTest::newRow("nothing") << u"zzz"_s << QStringList{} << u"Aucun résultat"_s;
    }
    // Remembered customers filtered by name (without case) and phone (as stored).
    void clientSearch() {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        QFETCH(QString, empty);
        pos_models::saveClients(
            {{u"awa diallo"_s, u"0701020304"_s}, {QString(), u"0505050505"_s}, {kHostile, QString()}});
        auto* sheet = openClients(openScreen());
        QVERIFY(sheet);
        QVERIFY(!sheet->findChild<QPushButton*>(u"retirerClient"_s)); // no customer yet
        auto* search = sheet->findChild<QLineEdit*>(u"rechercheClient"_s);
        QVERIFY(search->isVisibleTo(sheet));
        QTest::keyClicks(search, query);
        // Compared without waiting: the filter has to follow each key as it is typed, with no
        // delay.
        QCOMPARE(noms(sheet->shown()), shown);
        if (!empty.isEmpty())
            QCOMPARE(sheet->findChild<QLabel*>(u"clientsVide"_s)->text(), empty);
        auto* list = sheet->findChild<ListView*>(u"clientsListe"_s);
        // Row 1 is the customer without a name: "?" stands in for the initial and the phone
        // becomes the title. Row 2 must paint the markup name character for character.
        if (query.isEmpty()) {
            QTRY_VERIFY(list->rowRect(1).isValid());
            QCOMPARE(list->paintedRow(1).value(u"initiale"_s).text, u"?"_s);
            QCOMPARE(list->paintedRow(1).value(u"titre"_s).text, u"0505050505"_s);
            QCOMPARE(list->paintedRow(2).value(u"titre"_s).text, kHostile);
        }
    }

    // A new customer typed in, a remembered one picked, and "Retirer".
    void clientChoices() {
        pos_models::saveClients({{u"Koffi"_s, QString()}});
        PosScreen* s = openScreen();
        auto* sheet = openClients(s);
        auto* use = sheet->findChild<QPushButton*>(u"utiliserClient"_s);
        QVERIFY(!use->isEnabled());
        // Blanks alone in both fields do not count as a customer, so the button stays off.
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"nomClient"_s), u"   "_s);
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"telClient"_s), u"  "_s);
        QVERIFY(!use->isEnabled());
        // The phone field now holds "  0707 ", with the earlier blanks in front; the ticket must
        // receive "0707", trimmed at both ends.
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"telClient"_s), u"0707 "_s);
        QVERIFY(use->isEnabled());
        click(use);
        QTRY_COMPARE(s->_t().clientTel, std::optional(u"0707"_s));
        QCOMPARE(s->_t().clientNom, std::optional(QString())); // an empty name, not none

        // "Retirer" is offered now; a remembered customer without phone leaves none.
        sheet = openClients(s);
        QVERIFY(sheet->findChild<QPushButton*>(u"retirerClient"_s));
        QVERIFY(sheet->findChild<QLineEdit*>(u"nomClient"_s)->text().isEmpty()); // fields start empty
        // Picking Koffi replaces the whole customer: the "0707" left by the previous choice must
        // go, not stay beside the new name.
        clickRow(sheet->findChild<ListView*>(u"clientsListe"_s), 0);
        QTRY_COMPARE(s->_t().clientNom, std::optional(u"Koffi"_s));
        QCOMPARE(s->_t().clientTel, std::nullopt);

        sheet = openClients(s);
        click(sheet->findChild<QPushButton*>(u"retirerClient"_s));
        // Waiting on the name is enough: name and phone are cleared together, so the phone is
        // checked at once.
        QTRY_VERIFY(!s->_t().clientNom);
        QVERIFY(!s->_t().clientTel);
        // Dismissed: nothing changes.
        s->_t().clientNom = u"Awa"_s;
        sheet = openClients(s);
        f.nav()->pop();
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QCOMPARE(s->_t().clientNom, std::optional(u"Awa"_s));
    }

    // Nothing remembered, and a damaged list: the empty text, not a spinner; typing still works.
    void clientEmptyStates_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing") << QString();
        QTest::newRow("damaged") << u"{not json"_s;
    }
    void clientEmptyStates() {
        QFETCH(QString, stored);
        // Written straight into the preference, since saveClients() could not produce a damaged
        // list. In the other row the key is left unset.
        if (!stored.isEmpty())
            f.env.preferences->setString(u"pos_clients"_s, stored);
        PosScreen* s = openScreen();
        auto* sheet = openClients(s);
        QVERIFY(sheet);
        // With no customer to search, the search field is hidden, though it still exists in the
        // sheet.
        QVERIFY(!sheet->findChild<QLineEdit*>(u"rechercheClient"_s)->isVisibleTo(sheet));
        auto* body = sheet->findChild<QStackedWidget*>();
        QCOMPARE(body->currentWidget()->objectName(), u"clientsVide"_s);
        QCOMPARE(sheet->findChild<QLabel*>(u"clientsVide"_s)->text(),
                 u"Aucun client enregistré pour l'instant"_s);
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"nomClient"_s), kHostile);
        click(sheet->findChild<QPushButton*>(u"utiliserClient"_s));
        QTRY_COMPARE(s->_t().clientNom, std::optional(kHostile));
    }

    // The sheet opens at 72 % of the window's height; its handle drags it
    // between 50 % and 94 %; thrown further down it closes, leaving the order's
    // customer as it was.
    void clientSheetDrag_data() {
        QTest::addColumn<QList<int>>("moves"); // pixels per move, upwards
        QTest::addColumn<double>("share");     // the height after the release; 0: closed
        // From 720 px in a 1000 px window, 50 + 50 upwards gives 820, or 0.82.
        QTest::newRow("up a little") << QList<int>{50, 50} << 0.82;
        QTest::newRow("up past the most") << QList<int>{200, 200} << 0.94;
        QTest::newRow("down a little") << QList<int>{-60, -40} << 0.62;
        // 720 - 150 - 100 asks for 470, under the 500 minimum: the sheet stops at 500 and stays
        // open. The "thrown down" row asks for 370 and closes, so the closing point lies between
        // the two.
        QTest::newRow("down past the least") << QList<int>{-150, -100} << 0.50;
        // The overshoot is remembered: 720 + 300 asks for 1020 and shows 940, then 500 down gives
        // 520. Counting from the 940 shown would give 440, held at 500.
        QTest::newRow("up then down") << QList<int>{300, -500} << 0.52;
        QTest::newRow("thrown down") << QList<int>{-150, -200} << 0.0;
    }
    void clientSheetDrag() {
        QFETCH(QList<int>, moves);
        QFETCH(double, share);
        PosScreen* s = openScreen();
        // At 1000 px high each percent is 10 px, so 72, 50 and 94 % are exactly 720, 500 and 940.
        f.nav()->resize(800, 1000);
        QVERIFY(f.show());
        s->_t().clientNom = u"Awa"_s;
        auto* sheet = openClients(s);
        QVERIFY(sheet);
        QWidget* panel = sheet->parentWidget();
        const int window = f.nav()->height();
        QTRY_COMPARE(panel->height(), 720);
        // QRect::bottom() is top + height - 1, hence window - 1: the sheet stays against the
        // window's lower edge whatever its height.
        QCOMPARE(panel->geometry().bottom(), window - 1);
        auto* handle = sheet->findChild<QWidget*>(u"dragHandle"_s);
        QVERIFY(handle && handle->isVisible());
        QCOMPARE(handle->mapTo(f.nav(), QPoint(0, 0)).y(), window - 720 + 12);

        // The pointer as it moves, in the window; the handle follows the sheet's top.
        QPoint at = handle->mapTo(f.nav(), handle->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        // The height the pointer asks for, kept unclamped across moves; only the comparison below
        // clamps it to 500..940.
        int asked = 720;
        for (int dy : moves) {
            // Moves are counted upwards while y grows downwards, hence the minus. The point is
            // mapped back to the handle at each event because the handle has moved with the sheet
            // since the last one.
            at.ry() -= dy;
            asked += dy;
            QTest::mouseMove(handle, handle->mapFrom(f.nav(), at));
            QCOMPARE(panel->height(), std::clamp(asked, 500, 940));
            QCOMPARE(panel->geometry().bottom(), window - 1);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(f.nav(), at));
        if (share > 0) {
            QCOMPARE(f.nav()->currentOverlay(), sheet);
            QCOMPARE(panel->height(), qRound(share * window));
            QCOMPARE(sheet->heightShare(), share);
        } else {
            QTRY_VERIFY(!f.nav()->currentOverlay());
            QCOMPARE(s->_t().clientNom, std::optional(u"Awa"_s));
        }
    }

    // The list drags the sheet too: upwards it grows the sheet to 94 % before it
    // scrolls, downwards it scrolls back to the top before the sheet shrinks, and
    // thrown down it closes the sheet; a drag chooses no customer, a tap still does.
    void clientSheetListDrag_data() {
        QTest::addColumn<QList<int>>("moves");   // pixels per move, upwards
        QTest::addColumn<QList<int>>("heights"); // the sheet's height after each
        QTest::addColumn<QList<int>>("scrolls"); // the list's scroll after each
        QTest::addColumn<int>("released");       // the height after the release; 0: closed
        QTest::newRow("up") << QList<int>{40, 60} << QList<int>{760, 820} << QList<int>{0, 0} << 820;
        // The first move gives 720 + 150 = 870. Of the next 100 px, 70 bring the sheet to 940 and
        // the remaining 30 scroll the list.
        QTest::newRow("up past the most, then the list scrolls")
            << QList<int>{150, 100} << QList<int>{870, 940} << QList<int>{0, 30} << 940;
        // 250 up is 220 for the sheet and 30 for the list. 100 down first undoes those 30, then
        // takes 70 off the sheet: 940 to 870.
        QTest::newRow("back down: the list first")
            << QList<int>{250, -100} << QList<int>{940, 870} << QList<int>{30, 0} << 870;
        // 570 - 80 asks for 490, which is held at 500 without closing; the next row asks for 370
        // and closes.
        QTest::newRow("down past the least")
            << QList<int>{-150, -80} << QList<int>{570, 500} << QList<int>{0, 0} << 500;
        QTest::newRow("thrown down") << QList<int>{-150, -200} << QList<int>{570, 500} << QList<int>{0, 0}
                                     << 0;
    }
    void clientSheetListDrag() {
        QFETCH(QList<int>, moves);
        QFETCH(QList<int>, heights);
        QFETCH(QList<int>, scrolls);
        QFETCH(int, released);
        // Enough rows to overflow the list even at 940 px; a short list would have nothing to
        // scroll and the expected 30 could not be reached.
        QList<PosClient> many;
        for (int i = 0; i < 60; ++i)
            many.append({u"Client %1"_s.arg(i), u"0700%1"_s.arg(i)});
        pos_models::saveClients(many);
        PosScreen* s = openScreen();
        f.nav()->resize(800, 1000);
        QVERIFY(f.show());
        auto* sheet = openClients(s);
        QVERIFY(sheet);
        QWidget* panel = sheet->parentWidget();
        QTRY_COMPARE(panel->height(), 720);
        auto* list = sheet->findChild<ListView*>(u"clientsListe"_s);
        QTRY_VERIFY(list->isVisible() && list->rowRect(0).isValid());
        QWidget* viewport = list->viewport();

        // The press lands on the first customer's row on purpose: if the release counted as a tap,
        // that customer would end up on the order.
        QPoint at = viewport->mapTo(f.nav(), list->rowRect(0).center());
        QTest::mousePress(viewport, Qt::LeftButton, {}, viewport->mapFrom(f.nav(), at));
        for (qsizetype i = 0; i < moves.size(); ++i) {
            at.ry() -= moves[i];
            // The viewport shifts as the sheet's top moves, so the window position is mapped into
            // it again for each event.
            QTest::mouseMove(viewport, viewport->mapFrom(f.nav(), at));
            QCOMPARE(panel->height(), heights[i]);
            QCOMPARE(list->verticalScrollBar()->value(), scrolls[i]);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, viewport->mapFrom(f.nav(), at));
        if (released == 0) {
            QTRY_VERIFY(!f.nav()->currentOverlay());
            QCOMPARE(s->_t().clientNom, std::nullopt);
            return;
        }
        QCOMPARE(f.nav()->currentOverlay(), sheet);
        QCOMPARE(panel->height(), released);
        QCOMPARE(s->_t().clientNom, std::nullopt);
        // The wheel grows the sheet before it scrolls the list.
        if (released < 940) {
            QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120),
                              Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
            QCOMPARE(panel->height(), std::min(940, released + 60));
        }
        // The row is looked up under a fixed point because the list may still be scrolled by 30
        // px, which leaves row 0 partly or wholly out of view.
        clickRow(list, list->indexAt(QPoint(10, 10)).row());
        QTRY_VERIFY(s->_t().clientNom.has_value());
    }

    // Reference and name are isolated separately, with the dash outside both. A missing part
    // leaves the dash in place, and a numeric id such as 12 is read as the text "12".
    void reservationLabels_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("id");
        QTest::newRow("full") << QJsonObject{{u"id"_s, u"r1"_s},
                                             {u"reference"_s, u"RES-1"_s},
                                             {u"client"_s, QJsonObject{{u"nom"_s, u"Awa"_s}}}}
                              << isolated(u"RES-1"_s) + u" — "_s + isolated(u"Awa"_s) << u"r1"_s;
        QTest::newRow("no reference")
            << QJsonObject{{u"id"_s, 12}, {u"client"_s, QJsonObject{{u"nom"_s, u"Awa"_s}}}}
            << u" — "_s + isolated(u"Awa"_s) << u"12"_s;
        QTest::newRow("no client") << QJsonObject{{u"id"_s, u"r3"_s}, {u"reference"_s, u"RES-3"_s}}
                                   << isolated(u"RES-3"_s) + u" — "_s << u"r3"_s;
    }
    void reservationLabels() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, label);
        QFETCH(QString, id);
        QCOMPARE(pos_selling::reservationLabel(record), label);
        QCOMPARE(pos_selling::reservationId(record), id);
    }

    // Linking and unlinking through the sheet; each order keeps its own link.
    void reservationLink() {
        // The first reservation has the status ANNULE and can still be listed and linked: the
        // sheet does not filter on it.
        f.backend().setCollection(kResas, {QJsonObject{{u"id"_s, u"r1"_s},
                                                       {u"reference"_s, u"RES-1"_s},
                                                       {u"statut"_s, u"ANNULE"_s},
                                                       {u"client"_s, QJsonObject{{u"nom"_s, kHostile}}}},
                                           QJsonObject{{u"id"_s, u"r2"_s}, {u"reference"_s, u"RES-2"_s}},
                                           QJsonValue(3)});
        PosScreen* s = openScreen();
        auto* sheet = openReservations(s);
        QVERIFY(sheet);
        QVERIFY(!sheet->findChild<QPushButton*>(u"dissocier"_s));
        auto* list = sheet->findChild<ListView*>(u"reservationsListe"_s);
        QCOMPARE(list->count(), 2); // the element that is not an object is skipped
        clickRow(list, 0);
        QTRY_COMPARE(s->_t().reservationId, std::optional(u"r1"_s));
        auto* title = s->findChild<QLabel*>(u"titreReservation"_s);
        QCOMPARE(title->text(), u"📋 "_s + isolated(u"RES-1"_s) + u" — "_s + isolated(kHostile));
        // text() returns the source string even when a label renders it as rich text, so the
        // comparison above would not notice markup being interpreted; the format has to be checked
        // too.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QVERIFY(title->isVisibleTo(s));
        // The new ticket becomes the current one and has no link, so the title hides; going back
        // to ticket 0 brings its link back.
        s->_addTicket();
        QVERIFY(!title->isVisibleTo(s));
        s->_switchTicket(0);
        QVERIFY(title->isVisibleTo(s));

        sheet = openReservations(s);
        list = sheet->findChild<ListView*>(u"reservationsListe"_s);
        QTRY_VERIFY(list->rowRect(0).isValid());
        // The check mark is painted on the linked reservation only, here r1 in row 0.
        QVERIFY(list->paintedRow(0).contains(u"coche"_s));
        QVERIFY(!list->paintedRow(1).contains(u"coche"_s));
        click(sheet->findChild<QPushButton*>(u"dissocier"_s));
        QTRY_VERIFY(!s->_t().reservationId);
        // The label is cleared in the same step as the id, so it needs no wait of its own.
        QVERIFY(!s->_t().reservationLabel);
        QVERIFY(!title->isVisibleTo(s));
    }

    // A failed request, or an answer that is not a list: a red snack bar, no change.
    void reservationFailure_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refused") << true;
        QTest::newRow("not a list") << false;
    }
    void reservationFailure() {
        QFETCH(bool, refused);
        // The prepared failure or odd answer is tied to the reservations path, so other requests
        // the screen makes do not use it up.
        f.backend().setCollection(kResas, {});
        if (refused)
            f.backend().failNext(500, kResas);
        else
            f.backend().answerNext(FakeResponse::json(QJsonObject{{u"a"_s, 1}}), kResas);
        PosScreen* s = openScreen();
        // Called directly, since openReservations() would wait for an overlay that must not appear
        // here.
        s->_showReservationSelector();
        QTRY_VERIFY(testenv::shownSnack().startsWith(u"Erreur : "_s));
        // Only the refused request has a status to report; the answer that is not a list shares
        // just the "Erreur : " prefix.
        if (refused)
            QVERIFY(testenv::shownSnack().contains(u"500"_s));
        QVERIFY(!f.nav()->currentOverlay());
        QVERIFY(!s->_t().reservationId);
    }

    // PNGs of the sheets in both themes (TAVIK_GRAB_DIR).
    void grabs() {
        if (testenv::grabDir().isEmpty())
            QSKIP("TAVIK_GRAB_DIR not set");
        pos_models::saveClients(
            {{u"Awa Diallo"_s, u"0701020304"_s}, {QString(), u"0505"_s}, {kHostile, QString()}});
        f.backend().setCollection(kResas, {QJsonObject{{u"id"_s, u"r1"_s},
                                                       {u"reference"_s, u"RES-1"_s},
                                                       {u"client"_s, QJsonObject{{u"nom"_s, kHostile}}}}});
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            f.nav()->resize(800, 700);
            PosScreen* s = openScreen();
            QVERIFY(f.show());
            // With a customer and a reservation already on the ticket, the pictures include the
            // "Retirer" and unlink buttons, which are absent otherwise.
            s->_t().clientNom = u"Awa"_s;
            s->_t().reservationId = u"r1"_s;
            QVERIFY(openClients(s));
            pos_waits::picture(f.nav(), u"clients_%1"_s.arg(dark ? u"dark"_s : u"light"_s));
            f.nav()->pop();
            // The sheet must be gone before the next one opens, or the lookup of the current
            // overlay could still meet the old one.
            QTRY_VERIFY(!f.nav()->currentOverlay());
            QVERIFY(openReservations(s));
            pos_waits::picture(f.nav(), u"resas_%1"_s.arg(dark ? u"dark"_s : u"light"_s));
            f.nav()->pop();
            QTRY_VERIFY(!f.nav()->currentOverlay());
            // Each theme gets a screen of its own, built after the theme is applied.
            f.nav()->close(s);
        }
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it; without
// that the program does not link.
QTEST_MAIN(TstPosSelectors)
#include "tst_pos_selectors.moc"
