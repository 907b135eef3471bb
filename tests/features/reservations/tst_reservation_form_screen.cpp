/*
 * Drives the reservation form as a user would, through mouse clicks and typed text, against a fake
 * backend and a local queue of unsent writes. Before each test the fixture starts afresh and opens
 * the list page; the test then opens the form from it, fills the fields, submits, and reads the
 * outcome from four places: the form's messages, the backend's requests and collection, the stored
 * queue and the list. Most answers come asynchronously, so the tests wait on a condition before
 * they compare. The list pointer is shared by the helpers and must be fetched again whenever a
 * test closes the window.
 */
#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "features/espaces/espaces_provider.h"
#include "features/reservations/screens/date_time_picker.h"
#include "features/reservations/screens/reservation_form_screen.h"
#include "platform/platform.h"
#include "platform/sqlite_preference_store.h"
#include "reservations_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/screen_grab.h"
#include "support/spin_box_probe.h"
#include "support/write_faults.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <ctime>

namespace {

// Compared for exact equality with the snack bar's text, both to prove that a creation was queued
// and, in the online test, that it was not.
const QString kQueued =
    QStringLiteral("Réservation enregistrée hors-ligne — synchronisation au retour du réseau.");

} // namespace

// Helpers come first, then the slots that Qt Test runs: initTestCase once, init and cleanup around
// each test and around each row of its data.
class TstReservationFormScreen : public QObject {
    Q_OBJECT

    ReservationsFixture f;
    // Belongs to the window, not to this class. It goes stale when the window closes, so the tests
    // that restart the program assign it again from openList().
    ReservationsScreen* list = nullptr;
    QDate day; // a day the picker offers

    // Clicks the list's add button and takes the page now on top, which must be the form. Returns
    // null when another page is there or when the spaces never finish loading.
    ReservationFormScreen* openForm() {
        QTest::mouseClick(list->findChild<QPushButton*>("fab"), Qt::LeftButton);
        auto* form = qobject_cast<ReservationFormScreen*>(f.nav()->currentPage());
        // The spaces arrive after the page is shown, and submitting does nothing until they are
        // there, so a test that skipped this wait would pick from an empty box.
        if (form && !testenv::waitFor([form] { return !form->isLoadingEspaces(); }))
            return nullptr;
        return form;
    }
    // Finds a child by type and object name, and gives null when either does not match. The
    // callers use the result unchecked, so renaming a widget in the form means renaming it here.
    template <class T> static T* field(ReservationFormScreen* form, const char* name) {
        return form->findChild<T*>(QLatin1String(name));
    }
    // Replaces the whole content of a line edit: the old text is cleared first, so a second call
    // on the same field does not append.
    static void type(ReservationFormScreen* form, const char* name, const QString& text) {
        auto* edit = field<QLineEdit>(form, name);
        edit->clear();
        // Key events carry Latin-1 only; other text is typed as one input.
        const bool latin = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
        // The test above stops at 128, so an accented letter also takes the second way: "Awa Koné"
        // goes in as one insertion while "Gala Akwaba" is sent key by key.
        if (latin)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }
    // Picks a day and a time through the two dialogs of a date tile.
    void pick(ReservationFormScreen* form, const char* tile, const QDate& date, const QTime& time) {
        // The two dialogs follow each other: accepting the day opens the time. Each is awaited
        // before it is used, since the overlay changes only once the previous dialog has been
        // answered.
        QTest::mouseClick(field<QPushButton>(form, tile), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<DatePickerPanel*>(f.nav()->currentOverlay()));
        // The qobject_cast awaited just above has proved the type, so a static_cast is enough here
        // and for the time panel below.
        auto* days = static_cast<DatePickerPanel*>(f.nav()->currentOverlay());
        days->calendar()->setSelectedDate(date);
        QTest::mouseClick(days->findChild<QPushButton*>("ok"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<TimePickerPanel*>(f.nav()->currentOverlay()));
        auto* hours = static_cast<TimePickerPanel*>(f.nav()->currentOverlay());
        hours->timeEdit()->setTime(time);
        QTest::mouseClick(hours->findChild<QPushButton*>("ok"), Qt::LeftButton);
        // The tile's name tells which of the two dates to read back. An unset date becomes an
        // invalid QDateTime, which differs from the expected one, so the comparison keeps retrying
        // until the form has stored the choice.
        const bool start = qstrcmp(tile, "debut") == 0;
        QTRY_COMPARE((start ? form->debut() : form->fin()).value_or(QDateTime()), QDateTime(date, time));
    }
    // Every required field filled, dates included.
    void fillValid(ReservationFormScreen* form) {
        // Index 1 is "Rooftop Lagune", sent as "esp-2". When the box holds fewer than two spaces
        // the index is out of range and the box is left with no choice, which two tests below have
        // to reckon with.
        field<QComboBox>(form, "espace")->setCurrentIndex(1);
        type(form, "clientNom", "Awa Koné");
        type(form, "clientTelephone", "0707070707");
        field<QComboBox>(form, "typeEvenement")->setCurrentIndex(0);
        type(form, "nomEvenement", "Gala Akwaba");
        type(form, "nbInvites", "25");
        type(form, "montantTotal", "150000");
        // Only the start is picked. The form then sets the end eight hours later, 18:30 for a
        // start at 10:30, so both dates are filled.
        pick(form, "debut", day, QTime(10, 30));
    }
    // Reads the error label that carries the field's name followed by "Erreur". A hidden or absent
    // label gives an empty string, so no message and no label look the same. isHidden() looks at
    // the label's own state, so a message scrolled out of sight still counts.
    static QString message(ReservationFormScreen* form, const QString& name) {
        auto* label = form->findChild<QLabel*>(name + "Erreur");
        return label && !label->isHidden() ? label->text() : QString();
    }
    // Clicks one of the form's two submit buttons; "creer" is the other, and some tests click it
    // directly to cover both.
    void submit(ReservationFormScreen* form) {
        QTest::mouseClick(field<QPushButton>(form, "creerReservation"), Qt::LeftButton);
    }
    // Names the events of the records the list still marks as waiting to be sent, in list order.
    QStringList pendingEvents() {
        QStringList names;
        for (const ReservationRecord& record : list->records())
            if (record.pending)
                names << record.nomEvenement;
        return names;
    }

private slots:
    // The zone is set before the first date is computed, and tzset() makes the C library read it
    // again. The expected UTC times in the body test rest on this one-hour offset.
    void initTestCase() {
        // A fixed zone an hour ahead of UTC, without summer time.
        qputenv("TZ", "Africa/Lagos");
        tzset();
        // Ten days ahead falls inside the picker's range, which ends on 1 January three years on,
        // whatever day the tests run.
        day = QDate::currentDate().addDays(10);
    }
    // Runs before each data row too, so no row sees the requests, queue or pages of the one
    // before.
    void init() {
        f.start();
        list = f.openList();
        SETTLE(list);
    }
    void cleanup() { f.stop(); }

    // The time picker's spin buttons show whole on a small window and a large one.
    void timePickerShowsItsButtons() {
        AppTheme::apply(AppTheme::dark());
        for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
            f.nav()->resize(size);
            auto* panel = new TimePickerPanel(QTime(10, 30));
            // The dialog is awaited in a coroutine of its own so that the test can go on while it
            // is open. The lambda takes its pointers as parameters, which are copied into the
            // coroutine; captures would die with the temporary lambda while the coroutine is still
            // suspended.
            [](Navigator* nav, QWidget* content) -> QCoro::Task<> {
                co_await nav->showDialog(content);
            }(f.nav(), panel);
            QTRY_VERIFY(panel->timeEdit()->isVisible());
            // Lets pending layout work run before the spin buttons are measured.
            QApplication::processEvents();
            QVERIFY2(testenv::spinButtonsCut(panel->timeEdit()).isEmpty(),
                     qPrintable(testenv::spinButtonsCut(panel->timeEdit())));
            testenv::grabBothThemes(
                panel, QStringLiteral("choix-heure-reservation-%1x%2").arg(size.width()).arg(size.height()));
            // Cancelling ends the awaited dialog, and the wait below makes sure the next size
            // starts without an overlay.
            QTest::mouseClick(panel->findChild<QPushButton*>("annuler"), Qt::LeftButton);
            QTRY_VERIFY(!f.nav()->currentOverlay());
        }
    }

    void checksShowTheirTexts_data() {
        // Either the object name of the field to empty or the name of a special case that the test
        // handles itself: dates, endBeforeStart, lonePoint, cents, negative.
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<QStringList>("messages"); // field=message, or banner=text
        QTest::newRow("space") << "espace" << QStringList{"espace=Sélectionnez un espace"};
        QTest::newRow("client name blank") << "clientNom" << QStringList{"clientNom=Champ requis"};
        QTest::newRow("telephone") << "clientTelephone" << QStringList{"clientTelephone=Champ requis"};
        QTest::newRow("type") << "typeEvenement" << QStringList{"typeEvenement=Sélectionnez un type"};
        QTest::newRow("event name") << "nomEvenement" << QStringList{"nomEvenement=Champ requis"};
        QTest::newRow("guests") << "nbInvites" << QStringList{"nbInvites=Requis"};
        QTest::newRow("total") << "montantTotal" << QStringList{"montantTotal=Requis"};
        QTest::newRow("dates") << "dates"
                               << QStringList{"banner=Veuillez sélectionner les dates de début et de fin."};
        QTest::newRow("end before start")
            << "endBeforeStart" << QStringList{"banner=La date de fin doit être après la date de début."};
        QTest::newRow("total a lone point")
            << "lonePoint"
            << QStringList{"montantTotal=Montant illisible : des chiffres, groupés par des espaces"};
        QTest::newRow("total with cents")
            << "cents" << QStringList{"montantTotal=Pas de décimales : les montants sont en FCFA entiers"};
        QTest::newRow("negative total")
            << "negative" << QStringList{"montantTotal=Un montant ne peut pas être négatif"};
    }
    // Starts from a valid form, spoils one thing, submits, then gathers whatever messages are
    // visible. The whole list is compared, so a message too many fails the row just as a missing
    // one does.
    void checksShowTheirTexts() {
        QFETCH(QString, emptied);
        QFETCH(QStringList, messages);
        ReservationFormScreen* form = openForm();
        QVERIFY(form);
        // This row cannot start from fillValid(), which picks a start date that is not taken back
        // afterwards.
        if (emptied == "dates") {
            type(form, "clientNom", "Awa");
            // Filled as fillValid, dates aside.
            field<QComboBox>(form, "espace")->setCurrentIndex(0);
            type(form, "clientTelephone", "0707");
            field<QComboBox>(form, "typeEvenement")->setCurrentIndex(2);
            type(form, "nomEvenement", "Gala");
            type(form, "nbInvites", "10");
            type(form, "montantTotal", "1000");
        } else {
            fillValid(form);
        }
        // Each kind of field is spoiled in its own way: a choice by index -1, the client name by
        // three spaces to show that blanks count as empty, the other line edits by clearing. For
        // endBeforeStart the end becomes 09:00 on the day that starts at 10:30.
        if (emptied == "espace" || emptied == "typeEvenement")
            field<QComboBox>(form, emptied.toLatin1())->setCurrentIndex(-1);
        else if (emptied == "clientNom")
            type(form, "clientNom", "   ");
        else if (emptied == "endBeforeStart")
            pick(form, "fin", day, QTime(9, 0));
        else if (emptied == "lonePoint")
            type(form, "montantTotal", ".");
        else if (emptied == "cents")
            type(form, "montantTotal", "150 000,50");
        else if (emptied == "negative")
            type(form, "montantTotal", "-150000");
        else if (emptied != "dates")
            field<QLineEdit>(form, emptied.toLatin1())->clear();

        // Forgets the requests made while opening the form, so that the count below covers the
        // submission alone.
        f.backend().clearRequests();
        submit(form);
        QStringList shown;
        // The fixed order of these names decides the order of the collected messages; the banner
        // comes last.
        for (const char* name : {"espace", "clientNom", "clientTelephone", "typeEvenement", "nomEvenement",
                                 "nbInvites", "montantTotal"})
            if (const QString text = message(form, name); !text.isEmpty())
                shown << QString::fromLatin1(name) + "=" + text;
        if (!form->errorText().isEmpty())
            shown << "banner=" + form->errorText();
        QCOMPARE(shown, messages);
        QCOMPARE(f.nav()->currentPage(), form);
        // A form that fails its checks must neither send the creation nor leave it in the queue
        // for later.
        QCOMPARE(f.issuedCount("/event/reservations", "POST"), 0);
        QVERIFY(queue_case::stored().isEmpty());
    }

    // Submits an untouched form, then types unreadable values into it. The email gets no message
    // because it is optional.
    void everyMessageAtOnceAndInputFilters() {
        ReservationFormScreen* form = openForm();
        QTest::mouseClick(field<QPushButton>(form, "creer"), Qt::LeftButton);
        QCOMPARE(message(form, "espace"), QStringLiteral("Sélectionnez un espace"));
        QCOMPARE(message(form, "montantTotal"), QStringLiteral("Requis"));
        QCOMPARE(message(form, "clientEmail"), QString());
        type(form, "clientTelephone", "07 07-a9");
        type(form, "nbInvites", "2.5x");
        type(form, "montantTotal", "1500.5x");
        // A phone keeps what is typed in sight too, to refuse it with a word.
        QCOMPARE(field<QLineEdit>(form, "clientTelephone")->text(), QStringLiteral("07 07-a9"));
        // There was no second submission: after the first one, the messages follow the text as it
        // is typed.
        QCOMPARE(message(form, "clientTelephone"),
                 QStringLiteral("Numéro illisible : des chiffres et des espaces, un + au début au besoin"));
        // A count keeps what is typed in sight, to refuse it with a word.
        QCOMPARE(field<QLineEdit>(form, "nbInvites")->text(), QStringLiteral("2.5x"));
        QCOMPARE(message(form, "nbInvites"), QStringLiteral("Nombre illisible : des chiffres seulement"));
        QCOMPARE(field<QLineEdit>(form, "montantTotal")->text(), QStringLiteral("1500.5x"));
    }

    // Follows one creation from the empty form to the reloaded list, with the optional fields
    // filled too, and compares the posted body as a whole.
    void onlineCreationPostsTheBody() {
        ReservationFormScreen* form = openForm();
        auto* espaces = field<QComboBox>(form, "espace");
        QCOMPARE(espaces->count(), 2);
        QCOMPARE(espaces->itemText(1), QStringLiteral("Rooftop Lagune"));
        // No space is preselected, so the user has to choose one.
        QCOMPARE(espaces->currentIndex(), -1);
        QCOMPARE(f.backend().requestsTo("/event/espaces", "GET").last().rawQuery, QString());

        // The day picker runs from yesterday to 1 January three years ahead.
        QTest::mouseClick(field<QPushButton>(form, "debut"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<DatePickerPanel*>(f.nav()->currentOverlay()));
        auto* days = static_cast<DatePickerPanel*>(f.nav()->currentOverlay());
        QCOMPARE(days->calendar()->minimumDate(), QDate::currentDate().addDays(-1));
        QCOMPARE(days->calendar()->maximumDate(), QDate(QDate::currentDate().year() + 3, 1, 1));
        QTest::mouseClick(days->findChild<QPushButton*>("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // Cancelling the day dialog leaves the start unset instead of storing the day it showed.
        QVERIFY(!form->debut());

        fillValid(form);
        QCOMPARE(form->fin(), QDateTime(day, QTime(18, 30))); // start + 8 h
        // Replaces the end the form had proposed by 02:00 the next day, so the body also shows a
        // reservation that runs past midnight.
        pick(form, "fin", day.addDays(1), QTime(2, 0));
        type(form, "clientEmail", "awa@exemple.ci");
        type(form, "acompteVerse", "50 000"); // grouped as written
        field<QPlainTextEdit>(form, "notes")->insertPlainText("Décor blanc et or");
        QCOMPARE(field<QPushButton>(form, "debut")->text(),
                 QLocale(QLocale::French, QLocale::France)
                     .toString(QDateTime(day, QTime(10, 30)), "dd MMM yyyy · HH:mm"));

        // The delay keeps the answer away long enough for the busy state and the two disabled
        // buttons to be seen.
        f.backend().delayNext(200, "/event/reservations");
        f.backend().clearRequests();
        submit(form);
        QVERIFY(form->isBusy());
        QVERIFY(!field<QPushButton>(form, "creer")->isEnabled());
        QVERIFY(!field<QPushButton>(form, "creerReservation")->isEnabled());
        // Depth 1 means that the form has closed and only the list is left. The other tests use it
        // in the same way to tell that a creation was accepted or queued.
        QTRY_COMPARE(f.nav()->depth(), 1);

        const QList<FakeRequest> posts = f.backend().requestsTo("/event/reservations", "POST");
        QCOMPARE(posts.size(), 1);
        // Local times go out in UTC, one hour earlier here: 10:30 becomes 09:30, and 02:00 the
        // next day becomes 01:00 on that same next day.
        const QString debut = day.toString(Qt::ISODate) + "T09:30:00.000Z";
        const QString fin = day.addDays(1).toString(Qt::ISODate) + "T01:00:00.000Z";
        // QJsonObject equality ignores the order of keys but needs the same set, so an extra or
        // missing key fails. Amounts and guests are numbers, not text: "50 000" typed with a space
        // is sent as 50000.
        QCOMPARE(posts[0].jsonObject(), QJsonObject({{"espaceId", "esp-2"},
                                                     {"clientNom", "Awa Koné"},
                                                     {"clientTelephone", "0707070707"},
                                                     {"clientEmail", "awa@exemple.ci"},
                                                     {"typeEvenement", "mariage"},
                                                     {"nomEvenement", "Gala Akwaba"},
                                                     {"dateDebut", debut},
                                                     {"dateFin", fin},
                                                     {"nbInvites", 25},
                                                     {"montantTotal", 150000.0},
                                                     {"acompteVerse", 50000.0},
                                                     {"notes", "Décor blanc et or"}}));
        QVERIFY(queue_case::stored().isEmpty());
        // The list reads again and shows the backend's record.
        QTRY_VERIFY(f.events(list).contains("Gala Akwaba"));
        QVERIFY(pendingEvents().isEmpty());
        // Another snack bar may be on show after a creation; only the one announcing a queued
        // write is ruled out.
        QVERIFY(!SnackBar::current() || SnackBar::current()->text() != kQueued);
    }

    // A deposit above the total (150 000) is kept only once the user confirms
    // it, the excess named; cancelled, nothing is sent and the form stays.
    void depositAboveTheTotalAsksFirst_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    // The total is 150 000 and the deposit 200 000, so the dialog has to name an excess of 50 000.
    // The deposit is typed with ",00" to show that zero cents are accepted, whereas "150 000,50"
    // is refused for the total in the checks above.
    void depositAboveTheTotalAsksFirst() {
        QFETCH(bool, confirmed);
        ReservationFormScreen* form = openForm();
        fillValid(form);
        type(form, "acompteVerse", "200 000,00");
        f.backend().clearRequests();
        submit(form);
        QWidget* dialog = nullptr;
        // The assignment sits inside the condition so that each retry reads the overlay again; the
        // name is looked at only once there is one.
        QTRY_VERIFY((dialog = f.nav()->currentOverlay()) && dialog->objectName() == "confirmationExcedent");
        // The expected text is built with the program's own formatter, so the test does not depend
        // on which spaces group the digits.
        const MoneyFormatter money = moneyFormatter("FCFA");
        QCOMPARE(dialog->findChild<QLabel*>("excedent")->text(),
                 "L'acompte dépasse de " + money.format(50000) + " le montant total (" +
                     money.format(150000) + "). Créer la réservation quand même ?");
        QTest::mouseClick(dialog->findChild<QPushButton*>(confirmed ? "confirmer" : "annuler"),
                          Qt::LeftButton);
        if (confirmed) {
            QTRY_COMPARE(f.nav()->depth(), 1);
            QCOMPARE(
                f.backend().requestsTo("/event/reservations", "POST")[0].jsonObject().value("acompteVerse"),
                QJsonValue(200000.0));
        } else {
            // Cancelling must release the form as well, or the user could not correct the deposit
            // and submit again.
            QTRY_VERIFY(!form->isBusy());
            QCOMPARE(f.issuedCount("/event/reservations", "POST"), 0);
            QCOMPARE(f.nav()->currentPage(), form);
        }
    }

    // A 400 is an answer, not a lost connection, so the creation is shown as refused instead of
    // being queued. The typed values stay in place, and since the prepared answer serves only
    // once, the second submission succeeds.
    void refusalKeepsTheFormOpen() {
        ReservationFormScreen* form = openForm();
        fillValid(form);
        f.backend().answerNext(FakeResponse::error(400, "Ce créneau est déjà réservé"),
                               "/event/reservations");
        submit(form);
        QTRY_COMPARE(form->errorText(), QStringLiteral("Ce créneau est déjà réservé"));
        QVERIFY(!form->isBusy());
        QCOMPARE(f.nav()->currentPage(), form);
        QCOMPARE(field<QLineEdit>(form, "nomEvenement")->text(), QStringLiteral("Gala Akwaba"));
        QVERIFY(queue_case::stored().isEmpty());
        // A second try goes through and clears the banner.
        submit(form);
        QTRY_COMPARE(f.nav()->depth(), 1);
    }

    void queuedCreationSurvivesRestartAndIsSentOnReturn_data() {
        QTest::addColumn<bool>("offline"); // else: online, but the backend cannot be reached
        QTest::newRow("backend unreachable") << false;
        QTest::newRow("device offline") << true;
    }
    // Runs the program twice on one preferences file: the first run queues a creation, the second
    // finds it there and sends it. The body kept from the queue is compared with the one finally
    // posted, so nothing may change on the way.
    void queuedCreationSurvivesRestartAndIsSentOnReturn() {
        QFETCH(bool, offline);
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.db");
        f.closeWindow();
        f.restartProviders();
        // Installed after the providers have restarted and before the list opens, so that the
        // first read already lands in the file that the second run will use.
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        f.backend().signIn();
        f.nav()->show();
        list = f.openList();
        QTRY_COMPARE(f.events(list).size(), 3); // a good read, kept on the device

        // Offline, no request leaves the device. In the other row the requests leave but go on
        // being lost until clearFaults(), so the immediate replay is lost as well and the creation
        // ends up in the queue.
        if (offline)
            f.env.connectivity->setOffline(true);
        else
            f.backend().dropNext("/event/reservations", -1);
        ReservationFormScreen* form = openForm();
        fillValid(form);
        f.backend().clearRequests();
        submit(form);
        QTRY_COMPARE(f.nav()->depth(), 1);
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), kQueued);
        // Unreachable: the sending and its replay at once.
        QCOMPARE(f.backend().count("/event/reservations", "POST"), offline ? 0 : 2);
        QTRY_COMPARE(f.events(list).value(0), QStringLiteral("Gala Akwaba"));
        QCOMPARE(f.card(list, 0)["pill"].text, QStringLiteral("À synchroniser"));
        // Three records of the last good read plus the queued one, which is shown first.
        QCOMPARE(f.events(list).size(), 4);
        QList<PendingWrite> queued = queue_case::stored();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued[0].label, QStringLiteral("Réservation Gala Akwaba"));
        QCOMPARE(queued[0].kind, QStringLiteral("reservation"));
        QCOMPARE(queued[0].method, QStringLiteral("POST"));
        QCOMPARE(queued[0].path, QStringLiteral("/event/reservations"));
        const QJsonObject body = *queued[0].body;

        // The program stops and starts again on the same device.
        f.closeWindow();
        f.restartProviders();
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        f.nav()->show();
        list = f.openList();
        // The network is still away, so these four come from the device: the three kept records
        // and the queued creation.
        QTRY_COMPARE(f.events(list).size(), 4);
        QCOMPARE(pendingEvents(), QStringList{"Gala Akwaba"});

        // The network comes back and the queue is replayed.
        f.backend().clearFaults();
        f.env.connectivity->setOffline(false);
        f.backend().clearRequests();
        // The result is 1 for the single write that was waiting.
        QCOMPARE(testenv::await(providers().read(pendingWritesProvider.notifier())->synchroniser()), 1);
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/reservations", "POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].jsonObject(), body);
        QVERIFY(queue_case::stored().isEmpty());
        QTRY_VERIFY(pendingEvents().isEmpty());
        // Still four, not five: the record read from the backend takes the place of the queued one
        // instead of joining it.
        QTRY_COMPARE(f.events(list).size(), 4);
        QVERIFY(f.events(list).contains("Gala Akwaba"));
        QCOMPARE(f.backend().collection("/event/reservations").size(), 4);
    }

    // A creation whose answer is lost is asked again at once under its key,
    // and waits in the queue with that key when the replay is lost too:
    // whatever is lost, restarted or renewed, one reservation.
    void oneReservationWhateverIsLost_data() { write_faults::queuedRows(); }
    // The rows name a fault and say whether the replay is lost too. The backend must hold one more
    // record than before, both right after the submission and after the last synchronisation.
    void oneReservationWhateverIsLost() {
        QFETCH(QString, fault);
        QFETCH(bool, replayLost);
        const QString path = "/event/reservations";
        const qsizetype before = f.backend().collection(path).size();
        write_faults::begin(f.backend(), fault);
        ReservationFormScreen* form = openForm();
        QVERIFY(form);
        fillValid(form);
        // The fault on the creation is set once the form is open and filled, just before the
        // submission it is meant for.
        write_faults::arm(f.backend(), fault, path);
        if (replayLost)
            write_faults::loseReplay(f.backend(), path);
        submit(form);
        QTRY_COMPARE(f.nav()->depth(), 1);
        QCOMPARE(SnackBar::current() ? SnackBar::current()->text() : QString(),
                 write_faults::queuedSaid(replayLost, kQueued));
        QCOMPARE(f.backend().collection(path).size(), before + 1);
        // A replay that got through leaves nothing to send. A lost one leaves the write queued,
        // although the backend already holds the record.
        QCOMPARE(queue_case::stored().size(), replayLost ? 1 : 0);
        // What happens between the two attempts depends on the fault. The callback shows the
        // window again and replaces the list pointer, which the old window would have taken with
        // it.
        write_faults::between(f, fault, [this] {
            f.nav()->show();
            list = f.openList();
        });
        (void)testenv::await(providers().read(pendingWritesProvider.notifier())->synchroniser());
        // The count returned by the synchronisation is ignored because it depends on the row; the
        // empty queue is what has to hold in each of them.
        QVERIFY(queue_case::stored().isEmpty());
        QCOMPARE(f.backend().collection(path).size(), before + 1);
        QVERIFY(write_faults::oneKey(f.backend(), path));
    }

    // Leaves by the app bar's button without creating anything. The posted events are run first,
    // so a reload asked by the list would have shown up in the count.
    void closingDoesNotReload() {
        ReservationFormScreen* form = openForm();
        f.backend().clearRequests();
        QTest::mouseClick(form->findChild<AppBar*>()->leadingButton(), Qt::LeftButton);
        QCOMPARE(f.nav()->depth(), 1);
        // The form's answer is handled: no reload was asked.
        testenv::runPosted();
        QCOMPARE(f.issuedCount("/event/reservations", "GET"), 0);
    }

    // Closing the form does not cancel the request already sent: the backend goes from three
    // records to four, nothing is queued, and the list is not read again.
    void closingWhileBusyLetsTheCreationFinishQuietly() {
        ReservationFormScreen* form = openForm();
        fillValid(form);
        f.backend().delayNext(200, "/event/reservations");
        f.backend().clearRequests();
        submit(form);
        QTest::mouseClick(form->findChild<AppBar*>()->leadingButton(), Qt::LeftButton);
        QCOMPARE(f.nav()->depth(), 1);
        QTRY_COMPARE(f.backend().collection("/event/reservations").size(), 4);
        // The answer comes 200 ms after the record is stored, to a closed form
        // that keeps nothing to show it was handled: only time can tell here.
        QTest::qWait(400);
        QCOMPARE(f.nav()->depth(), 1);
        QCOMPARE(f.issuedCount("/event/reservations", "GET"), 0);
        QVERIFY(queue_case::stored().isEmpty());
    }

    // After one good read, a form opened while the backend cannot answer offers
    // the spaces of the last good copy, so that a reservation can still be made.
    void spacesFromTheLastGoodCopy_data() {
        QTest::addColumn<bool>("unreachable"); // else: the backend fails
        QTest::newRow("backend unreachable: queued") << true;
        QTest::newRow("spaces failing: created") << false;
    }
    // The first form fills the copy kept on the device, then closes. The second has to fall back
    // on that copy, since its own read of the spaces fails.
    void spacesFromTheLastGoodCopy() {
        QFETCH(bool, unreachable);
        ReservationFormScreen* form = openForm();
        QCOMPARE(field<QComboBox>(form, "espace")->count(), 2);
        QTest::mouseClick(form->findChild<AppBar*>()->leadingButton(), Qt::LeftButton);
        QCOMPARE(f.nav()->depth(), 1);
        QTRY_VERIFY(!providers().exists(espacesProvider)); // nothing holds the spaces any more

        // The first fault matches each path under /event/, the creation included, so the
        // reservation is queued. The second touches the spaces alone, so the reservation goes
        // through.
        if (unreachable)
            f.backend().dropNext("/event/", -1);
        else
            f.backend().failNext(500, "/event/espaces", -1);
        f.backend().clearRequests();
        form = openForm();
        // One request shows that the form did ask the backend before using the copy.
        QCOMPARE(f.backend().count("/event/espaces", "GET"), 1);
        auto* espace = field<QComboBox>(form, "espace");
        QCOMPARE(espace->count(), 2);
        QCOMPARE(espace->itemText(1), QStringLiteral("Rooftop Lagune"));
        fillValid(form);
        submit(form);
        QTRY_COMPARE(f.nav()->depth(), 1);
        const QList<PendingWrite> queued = queue_case::stored();
        QCOMPARE(queued.size(), unreachable ? 1 : 0);
        // The chosen space is read from the queued body or from the posted one, whichever this row
        // produces, to show that the copy keeps the ids as well as the names.
        const QJsonObject sent =
            unreachable ? *queued[0].body
                        : f.backend().requestsTo("/event/reservations", "POST").value(0).jsonObject();
        QCOMPARE(sent.value("espaceId"), QJsonValue("esp-2"));
        if (unreachable)
            QCOMPARE(SnackBar::current()->text(), kQueued);
    }

    // Nothing has read the spaces before in this test, so there is no copy to fall back on and the
    // box stays empty.
    void failedSpaceLoadLeavesAnEmptyChoice() {
        FakeBackend::Fault slow;
        slow.response = FakeResponse::error(500, "Erreur simulée");
        slow.delayMs = 200;
        slow.pathContains = "/event/espaces";
        f.backend().inject(slow);
        // openForm() is not used because it waits for the loading to end, and the loading state is
        // what is looked at first.
        QTest::mouseClick(list->findChild<QPushButton*>("fab"), Qt::LeftButton);
        auto* form = qobject_cast<ReservationFormScreen*>(f.nav()->currentPage());
        QVERIFY(form && form->isLoadingEspaces());
        QTest::mouseClick(field<QPushButton>(form, "creer"), Qt::LeftButton); // does nothing yet
        QCOMPARE(message(form, "espace"), QString());
        QTRY_VERIFY(!form->isLoadingEspaces());
        QCOMPARE(field<QComboBox>(form, "espace")->count(), 0);
        QCOMPARE(form->errorText(), QString());
        // Fills the rest of the form. Choosing index 1 in an empty box leaves no choice, so the
        // missing space is what stops the submission.
        fillValid(form);
        submit(form);
        QCOMPARE(message(form, "espace"), QStringLiteral("Sélectionnez un espace"));
    }

    // The creation is answered while the date picker is open: the form closes
    // with the picker, one reservation reached the backend, the list reloads.
    void answerWhilePickerIsOpenClosesTheForm() {
        ReservationFormScreen* form = openForm();
        fillValid(form);
        // Turns null when the form is destroyed, which lets the test watch for that without
        // touching the form itself.
        QPointer<ReservationFormScreen> guard(form);
        f.backend().delayNext(300, "/event/reservations");
        f.backend().clearRequests();
        submit(form);
        QVERIFY(form->isBusy());
        // The date tiles still answer while the form is busy. The picker has to be open before the
        // 300 ms are over, so it is checked at once, without waiting.
        QTest::mouseClick(field<QPushButton>(form, "fin"), Qt::LeftButton);
        QVERIFY(qobject_cast<DatePickerPanel*>(f.nav()->currentOverlay()));
        QTRY_COMPARE(f.nav()->depth(), 1);
        QCOMPARE(f.nav()->currentOverlay(), nullptr);
        QCOMPARE(f.nav()->currentPage(), list);
        QTRY_VERIFY(f.events(list).contains("Gala Akwaba"));
        // The page may be destroyed some time after it has left the navigator, hence a wait
        // instead of a plain check.
        QTRY_VERIFY(!guard);
        QCOMPARE(f.backend().count("/event/reservations", "POST"), 1);
        QCOMPARE(f.backend().collection("/event/reservations").size(), 4);
    }

    // Text from the data and from the backend shows as written.
    void hostileTextsShowAsWritten() {
        const QString image = "<img src=/etc/x.png><b>X</b>";
        const QString span = "<span style='font-size:40px;color:red'>Refus</span>";
        // Set before the form opens, because the form reads the spaces as it opens.
        f.backend().setCollection("/event/espaces", QJsonArray{QJsonObject{{"id", "esp-1"}, {"nom", image}}});
        ReservationFormScreen* form = openForm();
        QCOMPARE(field<QComboBox>(form, "espace")->itemText(0), image);
        fillValid(form);
        // With a single space, index 1 in fillValid() is out of range and clears the choice, so
        // the space is chosen again here.
        field<QComboBox>(form, "espace")->setCurrentIndex(0);
        type(form, "clientNom", image);
        f.backend().answerNext(FakeResponse::error(400, span), "/event/reservations");
        submit(form);
        QTRY_COMPARE(form->errorText(), span);
        QCOMPARE(f.backend().requestsTo("/event/reservations", "POST").at(0).jsonObject().value("clientNom"),
                 QJsonValue(image));
        // QLabel guesses the format by default and would render such text as markup, so each label
        // of the form must be set to plain text explicitly.
        for (QLabel* label : form->findChildren<QLabel*>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
    }

    // Submitting shows every message and brings the first field in error into view.
    void submitScrollsToTheFirstError() {
        // A window this small cannot show the whole form, so the scroll area has something to
        // scroll.
        f.nav()->resize(500, 400);
        ReservationFormScreen* form = openForm();
        fillValid(form);
        field<QLineEdit>(form, "clientNom")->clear();
        auto* scroll = form->findChild<QScrollArea*>();
        // Starts from the bottom, with the client name out of view, so that the submission has to
        // move the page.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        submit(form);
        QCOMPARE(message(form, "clientNom"), QStringLiteral("Champ requis"));
        auto* edit = field<QLineEdit>(form, "clientNom");
        // The edit's rectangle in viewport coordinates; being contained in the viewport means the
        // field is visible as a whole, not just at one edge.
        const QRect shown(edit->mapTo(scroll->viewport(), QPoint()), edit->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
        // The message goes once the field is filled again.
        type(form, "clientNom", "Awa");
        QCOMPARE(message(form, "clientNom"), QString());
    }

    void wheelLeavesTheChoicesAlone() {
        ReservationFormScreen* form = openForm();
        auto* types = field<QComboBox>(form, "typeEvenement");
        // Starts at the first type because a downward notch would move an ordinary combo box to
        // the next one.
        types->setCurrentIndex(0);
        const QString chosen = types->currentText();
        const QPointF at = QRectF(types->rect()).center();
        // A vertical angle of -120 is one notch of a usual wheel, turned down.
        QWheelEvent notch(at, types->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(types, &notch);
        QCOMPARE(types->currentText(), chosen);
        QVERIFY(!notch.isAccepted()); // it goes on to the page
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstReservationFormScreen)
#include "tst_reservation_form_screen.moc"
