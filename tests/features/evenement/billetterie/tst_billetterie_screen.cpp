/*
 * Drives the online ticketing screens through the real widgets while a fake backend answers, and
 * checks what is painted, copied, sent and said on failure. A test puts events into the fake,
 * opens a list or event screen through a helper that waits for loading to end, acts by clicks and
 * key presses, then compares painted cells, labels and the requests that arrived. The fixture
 * holds what the tests share: navigator, clipboard and backend. It has to be started before the
 * fake is built on its backend, and events have to be added before the load that is meant to show
 * them.
 */
#include "../event_fixture.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "features/evenement/billetterie/billetterie_screen.h"
#include "support/fake_billetterie.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/widgets/error_view.h"

#include <QCalendarWidget>

using namespace Qt::StringLiterals;

// Qt Test uses one instance for the whole run, so the members outlive a single test. It calls
// init() and cleanup() around each test function, and around each row of a data-driven one, so
// that requests and events do not carry over.
class TstBilletterieScreen : public QObject {
    Q_OBJECT

    EventFixture f;
    // Exists only between init() and cleanup(), because it is built on the backend of a started
    // fixture.
    std::unique_ptr<FakeBilletterie> events;

    // Waits only for the state to leave Loading, so the caller may get Content, Empty or Error and
    // has to check which. A timeout gives null: QVERIFY returns without a value and cannot be used
    // in a function that returns a pointer, so the callers test the result themselves.
    BilletterieScreen* openList() {
        auto* screen = f.open(new BilletterieScreen);
        if (!testenv::waitFor(
                [screen] { return screen->states()->state() != AsyncStateView::State::Loading; }))
            return nullptr;
        return screen;
    }
    // Same contract as openList(). The id is handed over as it stands, without encoding, which
    // lets eventIdsAndFailures() check how the screen itself deals with a slash or an empty id.
    BilletterieEventScreen* openEvent(const QString& id) {
        auto* screen = f.open(new BilletterieEventScreen(id));
        if (!testenv::waitFor(
                [screen] { return screen->states()->state() != AsyncStateView::State::Loading; }))
            return nullptr;
        return screen;
    }
    // The rows are painted, so there is no button widget to look up. The rectangle painted for the
    // named part is clicked at its centre instead, on the viewport, which is the widget that
    // receives the mouse in a scrolling view.
    void clickPart(ListView* list, int row, const QString& part) {
        const QRect box = list->paintedRow(row)[part].rect;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Goes through the button instead of building the sheet directly, so the sheet belongs to the
    // screen that opened it. createSendsTheBody() depends on that when it expects the list behind
    // the sheet to load again.
    _CreateSheet* openCreate(BilletterieScreen* screen) {
        if (!f.click(screen, "nouvelEvenement"))
            return nullptr;
        return f.overlay<_CreateSheet>();
    }

private slots:
    // The order matters: the backend handed to the fake is the one of the fixture just started.
    void init() {
        f.start();
        events = std::make_unique<FakeBilletterie>(f.backend());
    }
    // The fixture stops while the fake built on its backend is still alive. Resetting the fake
    // first would leave that backend running without it.
    void cleanup() {
        f.stop();
        events.reset();
    }

    // The two events are opposites. The first has a place and a token and says nothing of "actif",
    // which must read as on sale; the second is closed, has its own link and no place, so its row
    // must have no "lieu" part at all.
    void listedSharedAndOpened() {
        // The markup in the title must come out as typed. The 12.7 sold must be painted as 12: the
        // count is cut, since rounding would give 13.
        events->add({{"titre", "Concert <b>Live</b>"},
                     {"lieu", "Salle Akwaba"},
                     {"token", "tk1"},
                     {"vendus", 12.7},
                     {"revenu", 150000}});
        events->add({{"titre", "Gala"}, {"url", "https://billets.example/gala"}, {"actif", false}});
        auto* screen = openList();
        QVERIFY(screen);
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Content);
        auto* list = screen->list();
        QCOMPARE(list->count(), 2);
        const auto first = list->paintedRow(0);
        QCOMPARE(first["titre"].text, "Concert <b>Live</b>");
        QCOMPARE(first["statut"].text, "En vente");
        QCOMPARE(first["statut"].color, AppColors::of(screen).success);
        QCOMPARE(first["lieu"].text, "📍 Salle Akwaba");
        QCOMPARE(first["vendus"].text, "12");
        // digits() leaves the thousands separators out of the comparison, so the check holds
        // whatever kind of space is painted between them.
        QCOMPARE(EventFixture::digits(first["revenu"].text), "150000F");
        const auto second = list->paintedRow(1);
        QCOMPARE(second["statut"].text, "Fermé");
        QVERIFY(!second.contains("lieu"));

        // Shared: the link built from the token, or the event's own "url".
        clickPart(list, 0, "partager");
        // The expected text uses isolated() around the title, as the screen does: anything that
        // function puts around a name is part of what lands in the clipboard.
        QCOMPARE(f.env.clipboard->text(), "Achetez votre ticket pour « " + isolated("Concert <b>Live</b>") +
                                              " » : " + f.backend().origin().toString() + "/billet/tk1");
        QCOMPARE(testenv::shownSnack(), "Lien copié dans le presse-papiers");
        clickPart(list, 1, "partager");
        QCOMPARE(f.env.clipboard->text(),
                 "Achetez votre ticket pour « " + isolated("Gala") + " » : https://billets.example/gala");

        clickPart(list, 1, "details");
        BilletterieEventScreen* detail = nullptr;
        // QTRY_VERIFY evaluates its expression again on each poll, so the assignment is repeated
        // until the page on top is the event screen. Until then the cast gives null.
        QTRY_VERIFY((detail = qobject_cast<BilletterieEventScreen*>(f.nav()->currentPage())));
        QTRY_COMPARE(detail->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(EventFixture::labelText(detail, "lien"), "https://billets.example/gala");
        // The button names the action, not the state: this event is closed, so it offers to
        // reopen.
        QCOMPARE(detail->findChild<QPushButton*>("basculer")->text(), "Rouvrir");
    }

    // Takes one screen through Empty, Error and Content. Each prepared answer serves a single
    // request, so the retry at the end reaches the fake and its stored events again.
    void emptyAndFailure() {
        // An object with no list of events in it counts as an empty list, not as a malformed
        // answer.
        f.backend().answerNext(FakeResponse::json(QJsonObject{}), "/billetterie/events");
        auto* screen = openList();
        QVERIFY(screen);
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Empty);
        // isVisibleTo() asks whether the button would show if the screen did, so the check does
        // not need a window on display.
        QVERIFY(screen->findChild<QPushButton*>("creerEvenement")->isVisibleTo(screen));

        f.backend().failNext(500, "/billetterie/events");
        QVERIFY(f.click(screen, "actualiser"));
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Error);
        QVERIFY2(screen->states()->errorText().startsWith("Erreur : ApiException(500"),
                 qPrintable(screen->states()->errorText()));
        QVERIFY(screen->states()->errorText().endsWith("Erreur simulée"));
        // Added while the error is shown, so the one row counted at the end can only come from the
        // load that the retry button starts.
        events->add({{"titre", "Gala"}, {"token", "g"}});
        QTest::mouseClick(screen->states()->errorView()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(screen->list()->count(), 1);
    }

    // Each row spoils one thing and keeps the fields checked before it acceptable, so the message
    // can be traced to that fault. The values are raw keystrokes, spaces included.
    void createValidation_data() {
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QStringList>("row"); // nom, prix, quota
        QTest::addColumn<QString>("message");
        // Three characters are typed but one is left after trimming, which is too short. The two
        // letters of "Go" pass in createSendsTheBody(), so two is the least accepted.
        QTest::newRow("one character")
            << " A " << QStringList{"VIP", "100", "1"} << "Titre de l'événement requis.";
        // A blank name beside a price or a quota is an error to settle, not an empty row to skip.
        // With all three fields blank, as in the next case, the row is skipped and the complaint
        // is that no type is left.
        QTest::newRow("no named row")
            << "Gala" << QStringList{"  ", "5000", "10"} << "Type sans nom : nommez-le ou videz la ligne.";
        QTest::newRow("empty row") << "Gala" << QStringList{"  ", "", ""}
                                   << "Ajoutez au moins un type de ticket.";
        QTest::newRow("no price") << "Gala" << QStringList{"VIP", "", "10"}
                                  << "Prix de « " + isolated("VIP") + " » : Requis";
        QTest::newRow("price with cents")
            << "Gala" << QStringList{"VIP", "2,5", "10"}
            << "Prix de « " + isolated("VIP") + " » : Pas de décimales : les montants sont en FCFA entiers";
        QTest::newRow("negative price")
            << "Gala" << QStringList{"VIP", "-5000", "10"}
            << "Prix de « " + isolated("VIP") + " » : Un montant ne peut pas être négatif";
        // A comma followed by three digits could mean 2500 or two and a half, so it is refused
        // instead of guessed, unlike "2,5", which is plainly a decimal. The suggested amount is
        // written with a narrow no-break space (U+202F).
        QTest::newRow("price written the English way")
            << "Gala" << QStringList{"VIP", "2,500", "10"}
            << "Prix de « " + isolated("VIP") + " » : Montant ambigu : écrivez 2\u202F500";
        QTest::newRow("quota with a decimal")
            << "Gala" << QStringList{"VIP", "2500", "1,5"}
            << "Quota de « " + isolated("VIP") + " » : Pas de décimales : un nombre entier est attendu";
    }
    // Types into the line the sheet already has when it opens, submits, then checks the refusal in
    // three places: the sheet's message, the absence of any POST, and the line under the field at
    // fault.
    void createValidation() {
        QFETCH(QString, titre);
        QFETCH(QStringList, row);
        QFETCH(QString, message);
        auto* screen = openList();
        QVERIFY(screen);
        auto* sheet = openCreate(screen);
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QLineEdit*>("titre"), titre);
        _TypeRow* r = sheet->rows().first();
        QTest::keyClicks(r->nom, row[0]);
        QTest::keyClicks(r->prix, row[1]);
        QTest::keyClicks(r->quota, row[2]);
        QVERIFY(f.click(sheet, "creer"));
        QTRY_COMPARE(EventFixture::labelText(sheet, "message"), message);
        QCOMPARE(f.issuedCount("/billetterie/events", "POST"), 0);
        // A refused price or quota is said under its field too, as it is typed.
        for (const QString& name : {QStringLiteral("prix"), QStringLiteral("quota")}) {
            auto* line = r->findChild<QLabel*>(name + "Erreur");
            QVERIFY(line);
            // The field at fault is derived from the start of the message. "Prix de « VIP » :
            // Requis" expects the price line to be visible and to end that message, here with
            // "Requis", and the quota line to be hidden. A message about the title or the type's
            // name expects both hidden.
            const bool refused = message.startsWith(name == "prix" ? "Prix" : "Quota");
            QCOMPARE(line->isVisibleTo(r), refused);
            if (refused)
                QVERIFY(message.endsWith(line->text()));
        }
    }

    // A title pasted as marks that show nothing is as blank as spaces.
    void createRefusesAnUnseenTitle_data() {
        // Apart from the plain space, none of these characters is whitespace to
        // QString::trimmed(). Two zero-width spaces still count as two characters after trimming,
        // so a length check alone would let them through.
        QTest::addColumn<QString>("titre");
        QTest::newRow("zero-width spaces") << "\u200B\u200B";
        QTest::newRow("direction marks") << "\u202E\u200F\u202C";
        QTest::newRow("isolate marks with a space") << "\u2066 \u2069";
        QTest::newRow("byte order marks") << "\uFEFF\uFEFF";
    }
    void createRefusesAnUnseenTitle() {
        QFETCH(QString, titre);
        auto* screen = openList();
        QVERIFY(screen);
        auto* sheet = openCreate(screen);
        QVERIFY(sheet);
        // setText() stands for the paste. QTest::keyClicks() turns each character into Latin-1,
        // where these have no equivalent.
        sheet->findChild<QLineEdit*>("titre")->setText(titre);
        _TypeRow* r = sheet->rows().first();
        QTest::keyClicks(r->nom, "VIP");
        QTest::keyClicks(r->prix, "100");
        QTest::keyClicks(r->quota, "1");
        // Becomes null if the sheet is destroyed, so the poll below can watch a widget that may
        // vanish. Reading the message through the raw pointer would then touch freed memory.
        const QPointer<QWidget> open(sheet);
        QVERIFY(f.click(sheet, "creer"));
        // Sent, the sheet closes: the message is looked for while it stands.
        QTRY_VERIFY(!open || !EventFixture::labelText(open, "message").isEmpty());
        QVERIFY(open);
        QCOMPARE(EventFixture::labelText(open, "message"), "Titre de l'événement requis.");
        QCOMPARE(f.issuedCount("/billetterie/events", "POST"), 0);
    }

    // Fills four type lines, removes one, has the first attempt refused and the second accepted,
    // then compares the accepted body as a whole, so that an extra or missing key fails the test
    // as well.
    void createSendsTheBody() {
        auto* screen = openList();
        QVERIFY(screen);
        auto* sheet = openCreate(screen);
        QVERIFY(sheet);
        // A lone type line cannot be removed; its button shows once there are others.
        QVERIFY(!sheet->rows().first()->retirer->isVisibleTo(sheet));
        QTest::keyClicks(sheet->findChild<QLineEdit*>("titre"), "  Go  ");
        QVERIFY(f.click(sheet, "ajouterType"));
        QVERIFY(f.click(sheet, "ajouterType"));
        QVERIFY(f.click(sheet, "ajouterType"));
        QCOMPARE(sheet->rows().size(), 4);
        QVERIFY(sheet->rows().first()->retirer->isVisibleTo(sheet));
        // A row left empty is no type; an empty quota is none.
        const QList<QStringList> rows{
            {" VIP ", "25 000", "50"}, {"", "", ""}, {"Libre", "0", ""}, {"Retire", "1", "1"}};
        for (int i = 0; i < rows.size(); ++i) {
            QTest::keyClicks(sheet->rows()[i]->nom, rows[i][0]);
            QTest::keyClicks(sheet->rows()[i]->prix, rows[i][1]);
            QTest::keyClicks(sheet->rows()[i]->quota, rows[i][2]);
        }
        // The removed line is complete and valid, so its absence from the body shows that removal,
        // not validation, kept it out.
        QTest::mouseClick(sheet->rows()[3]->retirer, Qt::LeftButton);
        QTRY_COMPARE(sheet->rows().size(), 3);

        // A failure keeps the sheet and what was typed.
        f.backend().failNext(422, "/billetterie/events");
        // A 422 is a definite refusal, so the message says "Échec". The 500 in
        // closingAndReopening() is announced as uncertain instead, because the change may have
        // been made.
        QVERIFY(f.click(sheet, "creer"));
        QTRY_VERIFY(EventFixture::labelText(sheet, "message").startsWith("Échec : "));
        QVERIFY(!EventFixture::labelText(sheet, "message").contains("Exception: "));
        QCOMPARE(f.overlay<_CreateSheet>(), sheet);
        // The first attempt has to be over before the next click, or the click would meet a button
        // that is still busy.
        QTRY_VERIFY(!sheet->findChild<BusyButton*>("creer")->isBusy());

        QVERIFY(f.click(sheet, "creer"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        const QList<FakeRequest> posts = f.backend().requestsTo("/billetterie/events", "POST");
        QCOMPARE(posts.size(), 2);
        // From typed to sent: "  Go  " is trimmed to "Go", " VIP " to "VIP", and "25 000" becomes
        // the number 25000. The blank second line is dropped. "Libre" shows that a price of 0 is
        // accepted where an empty one is refused, and that an empty quota is sent as 0.
        QCOMPARE(
            posts.last().jsonObject(),
            (QJsonObject{{"titre", "Go"},
                         {"types", QJsonArray{QJsonObject{{"nom", "VIP"}, {"prix", 25000}, {"quota", 50}},
                                              QJsonObject{{"nom", "Libre"}, {"prix", 0}, {"quota", 0}}}}}));
        // The list is loaded again with the new event.
        QTRY_COMPARE(screen->list()->count(), 1);
    }

    // Covers the optional place and date. The date is chosen through a second overlay that opens
    // above the create sheet and gives its result back to it.
    void createWithPlaceAndDate() {
        auto* screen = openList();
        QVERIFY(screen);
        auto* sheet = openCreate(screen);
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QLineEdit*>("titre"), "Gala");
        QTest::keyClicks(sheet->findChild<QLineEdit*>("lieu"), " Salle Akwaba ");
        QTest::keyClicks(sheet->rows().first()->nom, "Table");
        QTest::keyClicks(sheet->rows().first()->prix, "250000");
        QVERIFY(f.click(sheet, "date"));
        auto* dialog = f.overlay<SheetScaffold>();
        // The create sheet could itself answer to the type asked for here, so the inequality is
        // what shows that another overlay has opened on top.
        QVERIFY(dialog && dialog != sheet);
        auto* calendar = dialog->findChild<QCalendarWidget*>("calendrier");
        // Read once, so the limits, the chosen day and the button's text are all worked out from
        // the same date.
        const QDate today = QDate::currentDate();
        QCOMPARE(calendar->minimumDate(), today.addDays(-1));
        QCOMPARE(calendar->maximumDate(), today.addDays(730));
        // Forty days on is inside the allowed range and always in another month than today, so the
        // selection is not limited to the month the calendar would first show.
        const QDate day = today.addDays(40);
        calendar->setSelectedDate(day);
        QVERIFY(f.click(dialog, "ok"));
        QTRY_COMPARE(sheet->date(), std::optional<QDate>(day));
        QCOMPARE(sheet->findChild<QPushButton*>("date")->text(),
                 QLocale(QLocale::French, QLocale::France).toString(day, "dddd d MMMM yyyy"));
        QVERIFY(f.click(sheet, "creer"));
        QTRY_COMPARE(f.backend().count("/billetterie/events", "POST"), 1);
        const QJsonObject body = f.backend().requestsTo("/billetterie/events", "POST").last().jsonObject();
        QCOMPARE(body.value("lieu"), "Salle Akwaba");
        // The day goes out as midnight with milliseconds and no zone suffix: 25 July 2026 would be
        // "2026-07-25T00:00:00.000".
        QCOMPARE(body.value("dateEvent"), day.toString(Qt::ISODate) + "T00:00:00.000");
    }

    // The data has gaps on purpose: a type without a name and with a quota of 0, a ticket without
    // a buyer, and a ticket without a status.
    void detailShowsTypesAndTickets() {
        const QJsonObject e = events->add(
            {{"titre", "Concert"},
             {"token", "tk9"},
             {"types",
              QJsonArray{QJsonObject{{"nom", "VIP"}, {"prix", 25000}, {"quota", 100}, {"vendus", 12}},
                         QJsonObject{{"prix", 5000}, {"quota", 0}, {"vendus", 3.0}}}},
             {"tickets", QJsonArray{QJsonObject{{"acheteurNom", "Awa"},
                                                {"codeQr", "B-1"},
                                                {"statut", "SCANNE"},
                                                {"prix", 25000}},
                                    QJsonObject{{"codeQr", "B-2"}, {"statut", "VALIDE"}, {"prix", 5000}},
                                    QJsonObject{{"acheteurNom", "Yao"}, {"codeQr", "B-3"}}}}});
        // The id goes through QVariant because QJsonValue::toString() gives an empty string for a
        // value that is a number.
        auto* screen = openEvent(e.value("id").toVariant().toString());
        QVERIFY(screen);
        QCOMPARE(EventFixture::labelText(screen, "lien"), f.backend().origin().toString() + "/billet/tk9");
        QCOMPARE(screen->findChild<QPushButton*>("basculer")->text(), "Fermer la vente");
        const auto rows = screen->findChildren<QWidget*>("type");
        QCOMPARE(rows.size(), 2);
        // A quota of 100 is shown beside the sales, while a quota of 0 means no limit and leaves
        // the sales alone. The 3.0 sold must lose its decimal.
        QCOMPARE(EventFixture::labelText(rows[0], "ventes"), "12 / 100");
        QCOMPARE(EventFixture::labelText(rows[1], "ventes"), "3");
        QCOMPARE(EventFixture::labelText(rows[1], "nom"), "—");
        QCOMPARE(EventFixture::digits(EventFixture::labelText(rows[0], "prix")), "25000F");
        // The header counts the tickets listed, 3, and not the sales of the types, which add up to
        // 15.
        QCOMPARE(EventFixture::labelText(screen, "enteteTickets"), "Tickets vendus (3)");
        auto* list = screen->findChild<ListView*>("tickets");
        QVERIFY(list);
        QCOMPARE(list->paintedRow(0)["code"].text, isolated("B-1") + " · entré");
        QCOMPARE(list->paintedRow(0)["marque"].color, AppColors::of(screen).success);
        QCOMPARE(list->paintedRow(1)["acheteur"].text, "—");
        QCOMPARE(list->paintedRow(1)["code"].text, isolated("B-2") + " · valide");
        // A ticket without a status is treated as valid; "SCANNE" is what turns it into "entré".
        QCOMPARE(list->paintedRow(2)["code"].text, isolated("B-3") + " · valide");
        QVERIFY(f.click(screen, "partager"));
        QCOMPARE(f.env.clipboard->text(), "Achetez votre ticket pour « " + isolated("Concert") +
                                              " » : " + f.backend().origin().toString() + "/billet/tk9");
    }

    // The event page is opened above the list, which stays underneath, so the pop at the end can
    // show whether the list took in the change made on the page.
    void closingAndReopening() {
        evenement_routes::install();
        const QJsonObject e = events->add({{"titre", "Soirée"}, {"token", "s"}});
        auto* screen = openList();
        QVERIFY(screen);
        QCOMPARE(screen->list()->paintedRow(0)["statut"].text, "En vente");
        auto* detail = openEvent(e.value("id").toVariant().toString());
        QVERIFY(detail);
        QCOMPARE(EventFixture::labelText(detail, "aucunTicket"), "Aucun ticket vendu pour l'instant.");
        QCOMPARE(EventFixture::labelText(detail, "enteteTickets"), "Tickets vendus (0)");
        // A 500 may follow a change carried out: said uncertain, never silent,
        // and the event read again shows it still on sale.
        f.backend().failNext(500, "/active");
        // Called directly instead of through the button to get hold of the task: the message is
        // looked at once the whole operation has ended, not at some point during it.
        QCoro::Task<> failed = detail->_toggle();
        QTRY_VERIFY(failed.isReady());
        QCOMPARE(f.backend().count("/active", "PATCH"), 1);
        QCOMPARE(testenv::shownSnack(), kUncertainWrite);
        // One GET comes from opening the page; the second shows that the event was read again
        // after the uncertain failure.
        QTRY_VERIFY(f.backend().count("/billetterie/events/" + e.value("id").toVariant().toString(), "GET") >=
                    2);
        QTRY_COMPARE(detail->findChild<QPushButton*>("basculer")->text(), "Fermer la vente");

        QVERIFY(f.click(detail, "basculer"));
        QTRY_COMPARE(detail->findChild<QPushButton*>("basculer")->text(), "Rouvrir");
        // The body states the wanted value instead of asking for a flip, so sending it again after
        // an uncertain answer ends in the same state.
        QCOMPARE(f.backend().requestsTo("/active", "PATCH").last().jsonObject(),
                 (QJsonObject{{"actif", false}}));
        f.nav()->pop();
        QTRY_COMPARE(screen->list()->paintedRow(0)["statut"].text, "Fermé");
    }

    // The slash must travel as %2F and the space as %20, so that the id stays a single segment of
    // the path. An empty id would leave a path with no event in it, so no request may go out.
    void eventIdsAndFailures_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("rawPath"); // empty: no request
        QTest::newRow("encoded") << "a/b c"
                                 << "/api/v1/billetterie/events/a%2Fb%20c";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Both rows must end in Error with no retry button on offer. They differ in the number of
    // requests: one for the id the backend does not know, none for the empty id.
    void eventIdsAndFailures() {
        QFETCH(QString, id);
        QFETCH(QString, rawPath);
        auto* screen = openEvent(id);
        QVERIFY(screen);
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Error);
        QVERIFY(screen->states()->errorText().startsWith("Erreur : "));
        QVERIFY(!screen->states()->errorView()->retryButton()->isVisibleTo(screen));
        const QList<FakeRequest> gets = f.backend().requestsTo("/billetterie/events", "GET");
        QCOMPARE(gets.size(), rawPath.isEmpty() ? 0 : 1);
        if (!rawPath.isEmpty())
            QCOMPARE(gets.first().rawPath, rawPath);
    }

    // Takes pictures of the list, the create sheet and the event page in both themes, with
    // thousands of rows so that the painted lists are also built at that size.
    void looks() {
        // Event 0 has markup for a title and no sales; even numbers are on sale and odd ones
        // closed. Event 3 is thus "Concert 3", with 3 sold, 30000 in revenue, and closed.
        for (int i = 0; i < 2000; ++i)
            events->add({{"titre", i ? "Concert " + QString::number(i) : "<img src=/etc/x.png><b>X</b>"},
                         {"lieu", "Salle Akwaba"},
                         {"token", "t" + QString::number(i)},
                         {"vendus", i},
                         {"revenu", i * 10000},
                         {"actif", i % 2 == 0}});
        QJsonArray tickets;
        for (int i = 0; i < 3000; ++i)
            tickets.append(QJsonObject{{"acheteurNom", "Client " + QString::number(i)},
                                       {"codeQr", "B-" + QString::number(i)},
                                       {"statut", i % 4 ? "VALIDE" : "SCANNE"},
                                       {"prix", 10000}});
        const QJsonObject big = events->add(
            {{"titre", "Grand concert"},
             {"token", "g"},
             {"tickets", tickets},
             {"types",
              QJsonArray{QJsonObject{{"nom", "VIP"}, {"prix", 25000}, {"quota", 100}, {"vendus", 12}}}}});
        f.nav()->resize(820, 900);
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            auto* list = openList();
            QVERIFY(list);
            f.grab(f.nav(), dark ? "online_events_dark" : "online_events_light");
            QVERIFY(f.click(list, "nouvelEvenement"));
            QVERIFY(f.overlay<_CreateSheet>());
            f.grab(f.nav(), dark ? "online_create_dark" : "online_create_light");
            // Closes the create sheet. The two pops at the end of the loop remove the event page
            // and the list, so the second theme starts from the same navigator as the first.
            f.nav()->pop();
            auto* detail = openEvent(big.value("id").toVariant().toString());
            QVERIFY(detail);
            QCOMPARE(detail->findChild<ListView*>("tickets")->count(), 3000);
            f.grab(f.nav(), dark ? "online_event_dark" : "online_event_light");
            f.nav()->pop();
            f.nav()->pop();
        }
    }
};

// The class is declared in a .cpp file, so the meta-object code that moc generates for it has to
// be included after it, or the test would not link.
QTEST_MAIN(TstBilletterieScreen)
#include "tst_billetterie_screen.moc"
