#include "features/reservations/reservation_record.h"
#include "features/reservations/reservations_fixture.h"
#include "features/reservations/reservations_provider.h"
#include "features/reservations/screens/date_time_picker.h"
#include "features/reservations/screens/reservation_form_screen.h"
#include "support/test_wait.h"
#include "support/write_faults.h"
#include "ui/widgets/snack_bar.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTimeEdit>
#include <algorithm>

using namespace Qt::StringLiterals;

// A reservation created from its form while the network is up, its answer
// lost, and the list the user comes back to.
class TstTrial75wReservationShownTwice : public QObject {
    Q_OBJECT

    ReservationsFixture f;
    ReservationsScreen* list = nullptr;

    ReservationFormScreen* openForm() {
        QTest::mouseClick(list->findChild<QPushButton*>("fab"), Qt::LeftButton);
        auto* form = qobject_cast<ReservationFormScreen*>(f.nav()->currentPage());
        if (form && !testenv::waitFor([form] { return !form->isLoadingEspaces(); }))
            return nullptr;
        return form;
    }
    static void type(ReservationFormScreen* form, const char* name, const QString& text) {
        auto* edit = form->findChild<QLineEdit*>(QLatin1String(name));
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void pickStart(ReservationFormScreen* form, const QDate& date, const QTime& time) {
        QTest::mouseClick(form->findChild<QPushButton*>("debut"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<DatePickerPanel*>(f.nav()->currentOverlay()));
        auto* days = static_cast<DatePickerPanel*>(f.nav()->currentOverlay());
        days->calendar()->setSelectedDate(date);
        QTest::mouseClick(days->findChild<QPushButton*>("ok"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<TimePickerPanel*>(f.nav()->currentOverlay()));
        auto* hours = static_cast<TimePickerPanel*>(f.nav()->currentOverlay());
        hours->timeEdit()->setTime(time);
        QTest::mouseClick(hours->findChild<QPushButton*>("ok"), Qt::LeftButton);
        QTRY_COMPARE(form->debut().value_or(QDateTime()), QDateTime(date, time));
    }
    int shown(const QString& event) const { return int(ReservationsFixture::events(list).count(event)); }
    // The rows of creations the list shows as waiting in the offline queue.
    int queuedShown() const {
        const QList<ReservationRecord> rows = list->records();
        return int(
            std::count_if(rows.begin(), rows.end(), [](const ReservationRecord& r) { return r.pending; }));
    }

private slots:
    void init() {
        f.start();
        list = f.openList();
        SETTLE(list);
    }
    void cleanup() { f.stop(); }

    // "Gala Akwaba" is created from the form, the device online; the backend
    // stores it and its answer is lost (the connection cut, or a 500 after
    // writing). The form closes; the list is read again.
    //
    // Found: the creation waits in the offline queue under its key, and the
    // list shows it twice: the backend's "Gala Akwaba" and the queued one,
    // "À synchroniser" (150 000 FCFA each). Nothing replays the queue while
    // the network stays up, so the two stay side by side until the user
    // syncs by hand or restarts; the form said "Réservation enregistrée
    // hors-ligne" though the device never was.
    void aCreationWhoseAnswerWasLostIsListedOnce_data() {
        QTest::addColumn<int>("status"); // answered after writing; 0: the connection cut
        QTest::newRow("réponse coupée") << 0;
        QTest::newRow("500 après avoir écrit") << 500;
        QTest::newRow("502 après avoir écrit") << 502;
        QTest::newRow("504 après avoir écrit") << 504;
    }
    void aCreationWhoseAnswerWasLostIsListedOnce() {
        QFETCH(int, status);
        const QString path = u"/event/reservations"_s;
        const qsizetype before = f.backend().collection(path).size();
        ReservationFormScreen* form = openForm();
        QVERIFY(form);
        form->findChild<QComboBox*>("espace")->setCurrentIndex(1);
        type(form, "clientNom", u"Awa Kone"_s);
        type(form, "clientTelephone", u"0707070707"_s);
        form->findChild<QComboBox*>("typeEvenement")->setCurrentIndex(0);
        type(form, "nomEvenement", u"Gala Akwaba"_s);
        type(form, "nbInvites", u"25"_s);
        type(form, "montantTotal", u"150000"_s);
        pickStart(form, QDate::currentDate().addDays(10), QTime(10, 30));
        if (status == 0)
            f.backend().loseAnswerNext(path);
        else
            write_faults::answerNext(f.backend(), status, true, path, "POST");
        QTest::mouseClick(form->findChild<QPushButton*>("creerReservation"), Qt::LeftButton);
        QTRY_COMPARE(f.nav()->depth(), 1);
        const QString said = SnackBar::current() ? SnackBar::current()->text() : QString();
        QCOMPARE(f.backend().collection(path).size(), before + 1);

        // The list as the user sees it once it has read the backend again.
        f.backend().clearRequests();
        providers().invalidate(reservationsProvider(std::nullopt));
        QTRY_VERIFY(f.backend().count(path, "GET") >= 1);
        SETTLE(list);
        QTRY_VERIFY(shown(u"Gala Akwaba"_s) >= 1);
        // A replay of the queue, had one started, has had its turn: the list,
        // settled, shows no copy waiting in the queue (or the wait's limit passed).
        (void)testenv::waitFor([this] { return list->bodyState() != "loading" && queuedShown() == 0; });
        QVERIFY2(shown(u"Gala Akwaba"_s) == 1,
                 qPrintable(u"one reservation on the backend, listed %1 times; the form said \"%2\""_s
                                .arg(shown(u"Gala Akwaba"_s))
                                .arg(said)));
    }
};

QTEST_MAIN(TstTrial75wReservationShownTwice)
#include "tst_trial75w_reservation_shown_twice.moc"
