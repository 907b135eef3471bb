/*
 * Drives the calendar screen as a user would, against a backend filled with reservations and
 * spaces. Before each test the collections are set and the navigator shown; a test then changes
 * the data or injects a fault if it needs to, pushes the screen, waits for loading to end, clicks,
 * and reads back the day's rows, labels and dots. Changes to the data have to come before the
 * screen is opened, since they are meant for its first load. Most dates are offsets from the first
 * of the current month, so that they can be clicked without paging the calendar.
 */
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/espaces/espaces_provider.h"
#include "features/reservations/reservations_routes.h"
#include "features/reservations/screens/calendrier_screen.h"
#include "features/reservations/screens/reservation_detail_screen.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "ui/kit/async_state_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/event_calendar.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Daylight saving: 30 March lasts 23 hours, and the calendar must still reach the 31st.
static const bool g_paris = testenv::useTimeZone("Europe/Paris");

namespace {

// A reservation from `debut` to `fin`, local times of this month's `day`.
QJsonObject resa(const QString& id, const QDateTime& debut, const std::optional<QDateTime>& fin,
                 const QString& statut = "OPTION", const QString& espace = "esp-1") {
    // Times are given in local time and sent in UTC, so the screen has to convert them back: 22:00
    // in Paris leaves here as 21:00Z in winter and 20:00Z in summer.
    QJsonObject r{
        {"id", id},
        {"reference", "KRV-" + id},
        {"statut", statut},
        {"nomEvenement", "Événement " + id},
        {"client", QJsonObject{{"nom", "Client " + id}}},
        {"espace", QJsonObject{{"id", espace}, {"nom", espace == "esp-1" ? "Salle Akwaba" : "Rooftop"}}},
        {"dateDebut", debut.toUTC().toString(Qt::ISODate)}};
    // Without an end the key is left out altogether, not sent as null.
    if (fin)
        r["dateFin"] = fin->toUTC().toString(Qt::ISODate);
    return r;
}

QDateTime at(const QDate& day, int hour) {
    return QDateTime(day, QTime(hour, 0));
}

} // namespace

class TstCalendrierScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    QDate first; // the first day of this month

    // Returns once the screen has left the Loading state, whether it then shows content or an
    // error. A timeout only logs a warning and the test goes on, so the first sign of a stuck load
    // may be a later comparison.
    CalendrierScreen* open() {
        auto* screen = new CalendrierScreen;
        f.nav()->push(screen);
        if (!testenv::waitFor(
                [screen] { return screen->states()->state() != AsyncStateView::State::Loading; }))
            qWarning("calendar still loading");
        return screen;
    }
    // Reads the records afresh on each call, in the order of the rows, so an index into the result
    // is also a row number of the list.
    static QStringList names(const CalendrierScreen* screen) {
        QStringList shown;
        for (const ReservationRecord& r : screen->dayRecords())
            shown << r.id;
        return shown;
    }
    // The object name must belong to a QLabel inside the screen, as the result of findChild is
    // used without a null check.
    static QString label(const CalendrierScreen* screen, const char* name) {
        return screen->findChild<QLabel*>(name)->text();
    }
    // Sends a real click to the child widget under the middle of the day's cell, so the calendar's
    // own mouse handling is exercised. The day must be among those on display. A failed QVERIFY
    // marks the test as failed but returns from this helper only, not from the calling test.
    static void clickDay(CalendrierScreen* screen, const QDate& day) {
        EventCalendar* calendar = screen->calendar();
        const QPoint point = calendar->dayRect(day).center();
        // childAt() takes calendar coordinates while the click needs those of the child, hence the
        // mapFrom() below.
        QWidget* target = calendar->childAt(point);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(calendar, point));
    }

private slots:
    void initTestCase() { QVERIFY(g_paris); }
    void init() {
        f.start({.manualRetries = true});
        // Steps back by the day number less one: on the 17th, 16 days back gives the 1st.
        first = QDate::currentDate().addDays(1 - QDate::currentDate().day());
        // Offsets count from 0, so addDays(9) is the 10th. The largest, 19, is the 20th, which
        // exists in every month including February.
        f.backend().setCollection(
            "/event/reservations",
            QJsonArray{
                resa("span", at(first.addDays(9), 22), at(first.addDays(11), 2)),
                resa("conf", at(first.addDays(14), 10), at(first.addDays(14), 12), "CONFIRME", "esp-2"),
                resa("annule", at(first.addDays(14), 10), std::nullopt, "ANNULE"),
                resa("fini", at(first.addDays(14), 18), std::nullopt, "TERMINE"),
                resa("d1", at(first.addDays(19), 9), std::nullopt),
                resa("d2", at(first.addDays(19), 10), std::nullopt, "CONFIRME"),
                resa("d3", at(first.addDays(19), 11), std::nullopt, "TERMINE"),
                resa("d4", at(first.addDays(19), 12), std::nullopt)});
        f.backend().setCollection("/event/espaces",
                                  QJsonArray{QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}},
                                             QJsonObject{{"id", "esp-2"}, {"nom", "Rooftop"}}});
        reservations_routes::install();
        f.nav()->show();
    }
    // Qt Test calls this after each test function and each data row, even a failed one, so the
    // next init() starts from a stopped fixture.
    void cleanup() { f.stop(); }

    void daysListTheirReservations_data() {
        QTest::addColumn<int>("day"); // of this month, from 0
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("dots");
        // "span" runs from 22:00 on the 10th to 02:00 on the 12th, so these three rows cover its
        // first, middle and last day, each with one entry and one dot.
        QTest::newRow("first of three days") << 9 << QStringList{"span"} << "1 événement" << 1;
        QTest::newRow("middle day") << 10 << QStringList{"span"} << "1 événement" << 1;
        QTest::newRow("last day") << 11 << QStringList{"span"} << "1 événement" << 1;
        QTest::newRow("cancelled left out") << 14 << QStringList{"conf", "fini"} << "2 événements" << 2;
        // The count label gives the full number while the dots stop at three.
        QTest::newRow("four on a day, three dots")
            << 19 << QStringList{"d1", "d2", "d3", "d4"} << "4 événements" << 3;
        QTest::newRow("free day") << 2 << QStringList{} << "Aucun événement" << 0;
    }
    void daysListTheirReservations() {
        QFETCH(int, day);
        QFETCH(QStringList, ids);
        QFETCH(QString, count);
        QFETCH(int, dots);
        CalendrierScreen* screen = open();
        clickDay(screen, first.addDays(day));
        QCOMPARE(screen->selectedDay(), first.addDays(day));
        QCOMPARE(names(screen), ids);
        QCOMPARE(label(screen, "jourCompte"), count);
        QCOMPARE(label(screen, "jourTitre"), calendrier_screen::jourTitre(first.addDays(day)));
        QCOMPARE(screen->calendar()->markersOf(first.addDays(day)).size(), dots);
        // The placeholder shows exactly when the day has no rows. isVisible() also needs the
        // parents to be shown, which is why init() shows the navigator.
        QCOMPARE(screen->findChild<QWidget*>("jourVide")->isVisible(), ids.isEmpty());
        // On the middle day the row still gives the reservation's own start and end, not hours cut
        // to that day.
        if (day == 10) {
            QCOMPARE(screen->list()->paintedRow(0)["horaires"].text, QStringLiteral("22:00 – 02:00"));
            QCOMPARE(screen->list()->paintedRow(0)["pill"].text, QStringLiteral("Option"));
            QCOMPARE(screen->calendar()->markersOf(first.addDays(day)).first(), AppColors::of().warning);
        }
        if (day == 14) {
            QCOMPARE(screen->list()->paintedRow(0)["pill"].text, QStringLiteral("Confirmée"));
            QCOMPARE(screen->list()->paintedRow(1)["pill"].text, QStringLiteral("Terminée"));
            // The dots follow the order of the rows: "conf" first, then "fini".
            QCOMPARE(screen->calendar()->markersOf(first.addDays(day)),
                     QList<QColor>({AppColors::of().success, AppColors::of().textMuted}));
        }
        if (day == 19) {
            // Light comes last, so the narrow grab after the loop is taken in the light theme.
            for (const bool dark : {true, false}) {
                AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
                testenv::saveGrab(screen, dark ? "calendar-dark.png" : "calendar-light.png");
            }
            f.nav()->resize(420, 800);
            testenv::saveGrab(screen, "calendar-narrow.png");
        }
    }

    void spaceChipsFilterTheDays() {
        CalendrierScreen* screen = open();
        // open() waits for the screen's state only, and the chips also depend on the spaces, hence
        // the retrying comparison. Three is the chip for all spaces plus one for each of the two
        // spaces in init().
        QTRY_COMPARE(screen->chips().size(), 3);
        QStringList labels;
        for (QPushButton* chip : screen->chips())
            labels << chip->text();
        QCOMPARE(labels, QStringList({"Tous les espaces", "Salle Akwaba", "Rooftop"}));
        QVERIFY(screen->chips()[0]->isChecked());
        clickDay(screen, first.addDays(14));
        QCOMPARE(names(screen), QStringList({"conf", "fini"}));
        // Emptied just before the filter clicks, so the count at the end covers those clicks and
        // not the first load.
        f.backend().clearRequests();
        QTest::mouseClick(screen->chips()[2], Qt::LeftButton);
        QCOMPARE(names(screen), QStringList({"conf"}));
        // "span" belongs to esp-1, so choosing Rooftop takes its dot away too: the filter acts on
        // the whole calendar and not just on the selected day.
        QVERIFY(screen->calendar()->markersOf(first.addDays(9)).isEmpty());
        QTest::mouseClick(screen->chips()[0], Qt::LeftButton);
        QCOMPARE(names(screen), QStringList({"conf", "fini"}));
        QCOMPARE(f.issued().size(), 0); // nothing reloaded for a filter
    }

    void failedSpacesLeaveTheFirstChip() {
        f.backend().failNext(500, "/event/espaces", -1);
        CalendrierScreen* screen = open();
        // Waiting for the provider's error makes the chip count below speak for a failed load and
        // not for one still under way.
        QTRY_VERIFY(providers().read(espacesProvider).hasError());
        testenv::runPosted();
        QCOMPARE(screen->chips().size(), 1);
        QCOMPARE(screen->chips()[0]->text(), QStringLiteral("Tous les espaces"));
        clickDay(screen, first.addDays(19));
        // The four reservations of the 20th are still listed: losing the spaces costs the filter
        // chips, not the calendar.
        QCOMPARE(names(screen).size(), 4);
    }

    void failedLoadShowsTheErrorThenRetries() {
        f.backend().dropNext("/event/reservations", -1);
        auto* screen = new CalendrierScreen;
        f.nav()->push(screen);
        // Waits for the Error state itself, where open() would accept whatever follows Loading.
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Error);
        ErrorView* error = screen->states()->errorView();
        QCOMPARE(error->message(), QStringLiteral("Erreur de chargement"));
        // The fault has to be lifted before the click, so that the retried load can succeed.
        f.backend().clearFaults();
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Content);
    }

    void formatButtonAndToday() {
        CalendrierScreen* screen = open();
        EventCalendar* calendar = screen->calendar();
        // The button names the format it switches to, not the current one: "2 sem." while the
        // month is shown, "Mois" while two weeks are.
        QCOMPARE(calendar->formatButton()->text(), QStringLiteral("2 sem."));
        QTest::mouseClick(calendar->formatButton(), Qt::LeftButton);
        QCOMPARE(calendar->format(), EventCalendar::Format::TwoWeeks);
        QCOMPARE(calendar->formatButton()->text(), QStringLiteral("Mois"));
        QCOMPARE(calendar->visibleDays().size(), 14);
        QTest::mouseClick(calendar->formatButton(), Qt::LeftButton);
        // Moves the focused day into another month first; otherwise the check on the today button
        // could pass without the button doing anything.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(calendar->previousButton(), Qt::LeftButton);
        QVERIFY(calendar->focusedDay().month() != QDate::currentDate().month());
        QTest::mouseClick(screen->findChild<QToolButton*>("aujourdhui"), Qt::LeftButton);
        QCOMPARE(calendar->focusedDay(), QDate::currentDate());
        QCOMPARE(screen->selectedDay(), QDate::currentDate());
    }

    void lastDayOfMarchUnderDaylightSaving() {
        // Replaces the collection from init() with fixed dates around the 2026 change, which falls
        // on 29 March. 20:00 that evening is already UTC+2, so the stay covers the 29th, 30th and
        // 31st.
        f.backend().setCollection("/event/reservations", QJsonArray{resa("mars", at(QDate(2026, 3, 29), 20),
                                                                         at(QDate(2026, 3, 31), 10))});
        CalendrierScreen* screen = open();
        // The day is set by call, since it may lie outside the month on display, where clickDay()
        // could not reach it. The next check shows that the calendar moved along with the
        // selection.
        screen->selectDay(QDate(2026, 3, 31));
        QVERIFY(screen->calendar()->visibleDays().contains(QDate(2026, 3, 31)));
        QCOMPARE(names(screen), QStringList{"mars"});
        QCOMPARE(screen->calendar()->markersOf(QDate(2026, 3, 31)).size(), 1);
        QCOMPARE(label(screen, "jourTitre"), QStringLiteral("Mardi 31 mars"));
    }

    void cardOpensTheDetailAndPendingRowsRefuse() {
        // The write is awaited so that it is queued before the screen opens. It carries no space,
        // which the filter step further down relies on.
        testenv::await(
            providers()
                .read(pendingWritesProvider.notifier())
                ->enqueue(PendingWrite::create(
                    "POST", "/event/reservations",
                    QJsonObject{{"nomEvenement", "Gala"},
                                {"dateDebut", at(first.addDays(19), 8).toUTC().toString(Qt::ISODate)}},
                    "Réservation Gala", "reservation")));
        CalendrierScreen* screen = open();
        clickDay(screen, first.addDays(19));
        // Five is d1 to d4 from the backend plus the queued write.
        QTRY_COMPARE(names(screen).size(), 5);
        QCOMPARE(screen->calendar()->markersOf(first.addDays(19)).first(), AppColors::of().warning);
        // The queued row's id is not known in advance, so it is found by its prefix; -1 means that
        // no such row is listed.
        int pending = -1;
        for (int i = 0; i < names(screen).size(); ++i)
            if (names(screen)[i].startsWith("pending_"))
                pending = i;
        QVERIFY(pending >= 0);
        // Rows are painted and have no widgets of their own, so the click goes to the viewport at
        // the centre of the row's rectangle.
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                          screen->list()->rowRect(pending).center());
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(),
                 QStringLiteral(
                     "Réservation en attente de synchronisation — détail disponible une fois envoyée."));
        QCOMPARE(f.nav()->currentPage(), screen);

        // With a space chosen, the queued row (no space) goes.
        QTRY_COMPARE(screen->chips().size(), 3);
        QTest::mouseClick(screen->chips()[1], Qt::LeftButton);
        QCOMPARE(names(screen), QStringList({"d1", "d2", "d3", "d4"}));

        // Looked up after filtering, because the queued row has gone and the positions may have
        // shifted.
        const int row = static_cast<int>(names(screen).indexOf("d3"));
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                          screen->list()->rowRect(row).center());
        // The cast gives null if another kind of page is on top, so the check below also proves
        // that the click navigated.
        auto* detail = qobject_cast<ReservationDetailScreen*>(f.nav()->currentPage());
        QVERIFY(detail);
        QCOMPARE(detail->id(), QStringLiteral("d3"));
        // Cleared before going back, so the single GET counted below is the reload caused by
        // returning from the detail.
        f.backend().clearRequests();
        f.nav()->pop();
        QTRY_COMPARE(f.backend().count("/event/reservations", "GET"), 1);
    }

    void thousandsOnOneDayAreOneList() {
        QJsonArray many;
        // Start hours cycle from 8 to 19 (i = 11 gives 19, i = 12 gives 8 again), so all 3000 stay
        // on the 5th of the month.
        for (int i = 0; i < 3000; ++i)
            many.append(resa(QString::number(i), at(first.addDays(4), 8 + i % 12), std::nullopt));
        f.backend().setCollection("/event/reservations", many);
        CalendrierScreen* screen = open();
        // Counted after loading and before the day is selected. The same count afterwards shows
        // that listing 3000 rows created no widget per row.
        const qsizetype widgets = screen->findChildren<QWidget*>().size();
        clickDay(screen, first.addDays(4));
        QCOMPARE(screen->list()->count(), 3000);
        QCOMPARE(label(screen, "jourCompte"), QStringLiteral("3000 événements"));
        QCOMPARE(screen->calendar()->markersOf(first.addDays(4)).size(), 3);
        QCOMPARE(screen->findChildren<QWidget*>().size(), widgets);
    }

    void hostileNamesArePaintedAsTyped() {
        QJsonObject hostile = resa("h", at(first.addDays(2), 9), std::nullopt);
        // A label that detects rich text would render this as a bold X; the painted text has to
        // keep each character of the tags.
        hostile["nomEvenement"] = "<img src=/etc/x.png><b>X</b>";
        f.backend().setCollection("/event/reservations", QJsonArray{hostile});
        CalendrierScreen* screen = open();
        clickDay(screen, first.addDays(2));
        QCOMPARE(screen->list()->paintedRow(0)["nomEvenement"].text,
                 QStringLiteral("<img src=/etc/x.png><b>X</b>"));
    }
};

// The Q_OBJECT class is defined in this .cpp file, so its moc file is included below, after the
// class definition it needs.
QTEST_MAIN(TstCalendrierScreen)
#include "tst_calendrier_screen.moc"
