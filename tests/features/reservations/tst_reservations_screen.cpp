/*
 * Drives the reservations list with clicks and keys against a fake backend and reads back the
 * event names, the body state and the recorded drawing of the rows. A test opens the list, waits
 * for it to settle and then acts. Creations waiting in the queue are merged ahead of the backend's
 * rows, and they disappear with the list when a load fails. Faults and queued writes set before
 * opening shape the first load; those set after settling shape a reload.
 */
#include "core/format/money_formatter.h"
#include "features/reservations/screens/reservation_form_screen.h"
#include "reservations_fixture.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/snack_bar.h"

#include <QToolButton>

class TstReservationsScreen : public QObject {
    Q_OBJECT

    ReservationsFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void eachChipListsItsStatus_data() {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("Toutes") << "Toutes"
                                << "" << QStringList{"Anniversaire Yao", "Mariage Koné", "Séminaire Orange"};
        QTest::newRow("Option") << "Option"
                                << "statut=OPTION" << QStringList{"Anniversaire Yao"};
        QTest::newRow("Confirmées") << "Confirmées"
                                    << "statut=CONFIRME" << QStringList{"Mariage Koné"};
        QTest::newRow("Terminées") << "Terminées"
                                   << "statut=TERMINE" << QStringList{"Séminaire Orange"};
    }
    void eachChipListsItsStatus() {
        QFETCH(QString, chip);
        QFETCH(QString, query);
        QFETCH(QStringList, events);
        ReservationsScreen* screen = f.openList();
        SETTLE(screen);
        // "Toutes" is already selected when the page opens, which is why clicking it below must
        // send nothing.
        QVERIFY(f.chip(screen, "Toutes")->isChecked());
        // Forgets the opening request, so the count below is that of the chip alone.
        f.backend().clearRequests();
        QTest::mouseClick(f.chip(screen, chip), Qt::LeftButton);
        QTRY_COMPARE(f.events(screen), events);
        QVERIFY(f.chip(screen, chip)->isChecked());
        if (chip != "Toutes") {
            QCOMPARE(f.backend().count("/event/reservations", "GET"), 1);
            // The chip's label is not what is sent: "Confirmées" asks for statut=CONFIRME.
            QCOMPARE(f.backend().lastRequest().rawQuery, query);
        } else {
            QCOMPARE(f.issuedCount("/event/reservations", "GET"), 0); // the selected chip keeps its list
        }
    }

    void queuedCreationsComeFirst() {
        f.queue({{"nomEvenement", "Gala Akwaba"}, {"clientNom", "Awa"}, {"montantTotal", 250000.0}});
        f.queue({{"clientNom", "Yao"}}); // no event name, no amount
        ReservationsScreen* screen = f.openList();
        SETTLE(screen);
        // Queued rows keep the order in which they were queued, and the one without an event name
        // shows a dash.
        QCOMPARE(f.events(screen),
                 QStringList({"Gala Akwaba", "—", "Anniversaire Yao", "Mariage Koné", "Séminaire Orange"}));
        const QList<ReservationRecord> records = screen->records();
        // Records and cards share one index, so rows 0 and 1 are the two queued creations in both.
        for (int row : {0, 1}) {
            const RowCanvas::Recording pending = f.card(screen, row);
            QCOMPARE(pending["pill"].text, QStringLiteral("À synchroniser"));
            QCOMPARE(ReservationCard::colour(records[row], AppColors::of()), AppColors::gold());
            QCOMPARE(pending["pill"].color, AppColors::gold());
            // A queued row leaves the venue blank and draws no badges at all, so the recording has
            // no entry for them.
            QCOMPARE(pending["espaceNom"].text, QString());
            QVERIFY(!pending.contains("badges"));
        }
        // A missing amount is written as zero in the currency and not left blank.
        QCOMPARE(f.card(screen, 1)["montant"].text, moneyFormatter("FCFA").format(0));
        // The first backend row follows the two queued ones and keeps its own status.
        QCOMPARE(f.card(screen, 2)["pill"].text, QStringLiteral("Option"));

        // The queued bodies hold no status, yet their rows count as options: they stay on top
        // under "Option" and are gone under "Confirmées".
        QTest::mouseClick(f.chip(screen, "Option"), Qt::LeftButton);
        QTRY_COMPARE(f.events(screen), QStringList({"Gala Akwaba", "—", "Anniversaire Yao"}));
        QTest::mouseClick(f.chip(screen, "Confirmées"), Qt::LeftButton);
        QTRY_COMPARE(f.events(screen), QStringList({"Mariage Koné"}));
    }

    void queuedRowOpensNothing_backendRowOpensDetailAndReloads() {
        QString opened;
        routes::add(route::reservationDetail, [&opened](const routes::Args& args) {
            opened = args.value("id").toString() + " " + args.value("reference").toString();
            return new QLabel("détail");
        });
        f.queue({{"nomEvenement", "Gala Akwaba"}});
        ReservationsScreen* screen = f.openList();
        SETTLE(screen);

        f.clickCard(screen, 0);
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(),
                 QStringLiteral(
                     "Réservation en attente de synchronisation — détail disponible une fois envoyée."));
        // A depth of 1 is the list alone: the queued row gave a message and opened no page.
        QCOMPARE(f.nav()->depth(), 1);

        // Cleared before leaving the list, so the single GET counted at the end is the reload made
        // on coming back.
        f.backend().clearRequests();
        f.clickCard(screen, 1);
        QCOMPARE(opened, QStringLiteral("r1 KRV-r1"));
        QCOMPARE(f.nav()->depth(), 2);
        f.nav()->pop();
        QTRY_COMPARE(f.backend().count("/event/reservations", "GET"), 1);
    }

    void emptyListOffersCreation() {
        ReservationsScreen* screen = f.openList();
        SETTLE(screen);
        // The fixture's three reservations are an option, a confirmed one and a finished one, so
        // this filter has nothing to show.
        QTest::mouseClick(f.chip(screen, "Annulées"), Qt::LeftButton);
        QTRY_COMPARE(screen->bodyState(), QStringLiteral("empty"));
        auto* create = screen->findChild<QPushButton*>("nouvelleReservation");
        // The pointer is tested first, so a missing button fails the check and is not
        // dereferenced.
        QVERIFY(create && create->isVisible());
        QTest::mouseClick(create, Qt::LeftButton);
        QVERIFY(qobject_cast<ReservationFormScreen*>(f.nav()->currentPage()));
    }

    void failedLoadShowsErrorThenRetries_data() {
        QTest::addColumn<int>("fault"); // 0: server error, 1: dropped, 2: not a list
        QTest::newRow("500") << 0;
        QTest::newRow("unreachable") << 1;
        QTest::newRow("answer not a list") << 2;
    }
    void failedLoadShowsErrorThenRetries() {
        QFETCH(int, fault);
        // Queued before the page opens, so there is a row the screen could show even though the
        // backend's list cannot be read.
        f.queue({{"nomEvenement", "Gala Akwaba"}});
        if (fault == 0)
            f.backend().failNext(500, "/event/reservations", -1);
        else if (fault == 1)
            f.backend().dropNext("/event/reservations", -1);
        else
            f.backend().answerNext(FakeResponse::json(QJsonObject{{"data", QJsonArray{}}}),
                                   "/event/reservations", -1);
        ReservationsScreen* screen = f.openList();
        // No earlier read has left a copy to fall back on, so each of the three faults must end in
        // the error view.
        QTRY_COMPARE(screen->bodyState(), QStringLiteral("error"));
        auto* error = screen->findChild<ErrorView*>();
        QCOMPARE(error->message(), QStringLiteral("Erreur de chargement"));
        QVERIFY(screen->records().isEmpty()); // queued rows go with the list

        // The fault has to be lifted before the click, because the retry asks for the same list
        // again.
        f.backend().clearFaults();
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(f.events(screen),
                     QStringList({"Gala Akwaba", "Anniversaire Yao", "Mariage Koné", "Séminaire Orange"}));
    }

    void storedCopyServesWhenTheBackendFails() {
        ReservationsScreen* screen = f.openList();
        SETTLE(screen);
        // Taken while the backend still answers; these are the rows the stored copy must give
        // back.
        const QStringList firstRead = f.events(screen);
        // The backend is emptied as well as cut off, so the three old rows can only come from the
        // stored copy. Both steps have to precede the queueing below.
        f.backend().setCollection("/event/reservations", {});
        f.backend().dropNext("/event/reservations", -1);
        // Queueing a write makes the open list reload on its own; no key or click is needed.
        f.queue({{"nomEvenement", "Gala Akwaba"}});
        QTRY_COMPARE(f.events(screen), QStringList{"Gala Akwaba"} + firstRead);

        // A filter never read before has no copy to fall back on.
        QTest::mouseClick(f.chip(screen, "Option"), Qt::LeftButton);
        QTRY_COMPARE(screen->bodyState(), QStringLiteral("error"));
    }

    void refreshKeepsRowsWhileQueueChangeShowsProgress() {
        ReservationsScreen* screen = f.openList();
        SETTLE(screen);
        // Holds the answer back long enough to look at the body while the request is under way.
        f.backend().delayNext(300, "/event/reservations");
        QTest::keyClick(screen, Qt::Key_F5);
        QCOMPARE(screen->bodyState(), QStringLiteral("list"));
        // Two requests: the opening read, which was not cleared, and this refresh. The old rows
        // must show both right after the key press and once the request is out.
        QTRY_COMPARE(f.backend().count("/event/reservations", "GET"), 2);
        QCOMPARE(screen->bodyState(), QStringLiteral("list"));
        QTRY_COMPARE(screen->records().size(), 3);

        f.backend().delayNext(300, "/event/reservations");
        f.queue({{"nomEvenement", "Gala Akwaba"}});
        // Read with no wait, so the switch to progress has to happen during the queueing call
        // itself. F5 above keeps the rows; a queue change does not.
        QCOMPARE(screen->bodyState(), QStringLiteral("loading"));
        QTRY_COMPARE(screen->records().size(), 4);
    }

    void thousandsOfRowsBuildNoWidgetPerRow() {
        ReservationsScreen* screen = f.openList();
        SETTLE(screen);
        // Counted with three rows in the list. The same number must hold for 3,000 rows and after
        // each change of chip.
        const qsizetype widgets = screen->findChildren<QWidget*>().size();
        const char* statuts[] = {"OPTION", "CONFIRME", "TERMINE", "ANNULE"};
        QJsonArray many;
        // The remainder of i by 4 spreads the statuses evenly, 750 rows each.
        for (int i = 0; i < 3000; ++i)
            many.append(
                f.reservation(QString::number(i), statuts[i % 4], QStringLiteral("Événement %1").arg(i)));
        f.backend().setCollection("/event/reservations", many);
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE(screen->records().size(), 3000);
        QCOMPARE(screen->findChildren<QWidget*>().size(), widgets);
        // The last row is drawn on request from its record: 3,000 rows arrive in the backend's
        // order, so index 2999 is event 2999.
        QCOMPARE(f.card(screen, 2999)["nomEvenement"].text, QStringLiteral("Événement 2999"));

        // Each chip lists its status among the 3,000.
        for (const auto& [chip, statut] :
             {std::pair{"Confirmées", "CONFIRME"}, {"Annulées", "ANNULE"}, {"Toutes", ""}}) {
            QTest::mouseClick(f.chip(screen, chip), Qt::LeftButton);
            SETTLE(screen);
            // The first character of an empty string is zero, so "Toutes" expects all 3,000 rows
            // and accepts every status in the loop below. The other chips expect 3000 / 4 = 750.
            QTRY_COMPARE(screen->records().size(), *statut ? 750 : 3000);
            for (const ReservationRecord& record : screen->records())
                QVERIFY(!*statut || record.statut == QLatin1String(statut));
            QCOMPARE(screen->findChildren<QWidget*>().size(), widgets);
        }
    }

    void dataIsShownAsTypedAndFitsItsRow() {
        // The names and the status hold markup that rich text would render; they must be drawn
        // character for character. The status matches none of the chips and is shown as received.
        QJsonObject hostile = f.reservation("h1", "<b>LITIGE</b>", "<img src=/etc/x.png><b>X</b>");
        hostile["client"] = QJsonObject{{"nom", "<span style='font-size:60px'>Awa</span>"}};
        // Far too wide for one line of a 700-pixel page, so it has to be cut.
        hostile["espace"] = QJsonObject{{"nom", QString(3000, QLatin1Char('W'))}};
        // Close to the largest double, and more than 300 digits long when written out.
        hostile["montantTotal"] = 1e308;
        f.backend().setCollection("/event/reservations", QJsonArray{hostile});
        f.nav()->resize(700, 800);
        ReservationsScreen* screen = f.openList();
        SETTLE(screen);
        const RowCanvas::Recording card = f.card(screen, 0);
        QCOMPARE(card["nomEvenement"].text, QStringLiteral("<img src=/etc/x.png><b>X</b>"));
        QCOMPARE(card["clientNom"].text, QStringLiteral("<span style='font-size:60px'>Awa</span>"));
        QCOMPARE(card["pill"].text, QStringLiteral("<b>LITIGE</b>"));
        // An absurd amount is written in digits and cut to its place, never in powers of ten.
        const QString amount = card["montant"].text;
        QVERIFY2(amount.endsWith(QChar(0x2026)), qPrintable(amount));
        // Removes the ellipsis and checks that the rest is the beginning of the full amount, so
        // the text was cut and not rounded or rewritten.
        QVERIFY(moneyFormatter("FCFA").format(1e308).startsWith(amount.chopped(1)));
        QVERIFY(!amount.contains(QLatin1Char('e')));
        QVERIFY(card["espaceNom"].text.endsWith(QChar(0x2026)));
        const QRect row = screen->list()->rowRect(0);
        // QRect::right() is the last column inside the rectangle, hence strictly less than the
        // width.
        QVERIFY(row.right() < screen->list()->viewport()->width());
        // Each recorded piece must lie inside the row. An empty rectangle covers no pixels and is
        // let through.
        for (const auto& drawn : card)
            QVERIFY2(row.contains(drawn.rect) || drawn.rect.isEmpty(), qPrintable(drawn.text));
    }

    void barActionsOpenTheirPages() {
        routes::add(route::reservationsCalendar, [] { return new QLabel("calendrier"); });
        routes::add(route::bookingLinks, [] { return new QLabel("liens"); });
        ReservationsScreen* screen = f.openList();
        SETTLE(screen);
        const QList<std::pair<const char*, QString>> actions{{"lienReservation", "liens"},
                                                             {"calendrier", "calendrier"}};
        for (const auto& [name, page] : actions) {
            QTest::mouseClick(screen->findChild<QToolButton*>(name), Qt::LeftButton);
            QCOMPARE(qobject_cast<QLabel*>(f.nav()->currentPage())->text(), page);
            // Goes back to the list so that the next button is on the visible page.
            f.nav()->pop();
        }
        QTest::mouseClick(screen->findChild<QToolButton*>("nouvelleReservationAction"), Qt::LeftButton);
        QVERIFY(qobject_cast<ReservationFormScreen*>(f.nav()->currentPage()));
    }
};

QTEST_MAIN(TstReservationsScreen)
#include "tst_reservations_screen.moc"
