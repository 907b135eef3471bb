/*
 * Follows the page that rings for a booking request, from BookingAlert::present() until someone
 * answers, puts it off or leaves it. Notifications, haptics and the clock are replaced by fakes
 * before the window is shown, and time moves when a test advances the clock, so thirty seconds
 * pass at once. Ringing is judged by what the notification fake has shown and cancelled, the page
 * by its chip text and BookingAlert::isShowing().
 */
#include "core/clock.h"
#include "fake_push.h"
#include "features/notifications/booking_alert.h"
#include "features/notifications/screens/booking_alert_screen.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

class TstBookingAlert : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Borrowed pointers: ownership moves to the platform and the clock module in init(). A test
    // that installs another service must stop using the matching pointer.
    FakeLocalNotifications* local = nullptr;
    FakeHaptics* haptics = nullptr;
    ManualClock* clock = nullptr;

    // Null whenever another page is on top; the tests use this both to wait for the alert and to
    // see that it has gone.
    BookingAlertScreen* screen() { return qobject_cast<BookingAlertScreen*>(f.nav()->currentPage()); }
    // Looks the button up by object name on the current alert, so wait for screen() before calling
    // it.
    void click(const char* name) {
        QTest::mouseClick(screen()->findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton);
    }

private slots:
    void init() {
        f.start({.signedIn = false});
        auto notifications = std::make_unique<FakeLocalNotifications>();
        // Taken before the move, which leaves the unique_ptr empty.
        local = notifications.get();
        platform::setLocalNotifications(std::move(notifications));
        auto impulse = std::make_unique<FakeHaptics>();
        haptics = impulse.get();
        platform::setHaptics(std::move(impulse));
        auto manual = std::make_unique<ManualClock>();
        clock = manual.get();
        app_clock::setClock(std::move(manual));
        QVERIFY(f.show());
        // A page for the alert to lie on: once the alert closes, later() expects a depth of 1,
        // this page alone.
        f.nav()->push(new QWidget);
    }
    void cleanup() { f.stop(); }

    // Nobody answers: after 30 ticks the ringing stops and the chip loses its
    // count; the page waits for a choice.
    void countsDownThirtySeconds() {
        bool answered = false;
        BookingAlert::present("Demande de Aya", "Mariage, 200 invités", [&] { answered = true; });
        QTRY_VERIFY(screen());
        QCOMPARE(haptics->impulses, 1);
        QCOMPARE(screen()->chipText(), "Le client attend votre réponse · sonnerie 30 s");
        // 30 - 29 leaves one second, and the ringing must not be cancelled yet; the thirtieth
        // second does that.
        clock->advance(29s);
        QCOMPARE(screen()->chipText(), "Le client attend votre réponse · sonnerie 1 s");
        QVERIFY(local->cancelled.isEmpty());
        clock->advance(1s);
        QCOMPARE(screen()->chipText(), "Le client attend votre réponse");
        QVERIFY(!screen()->isCountingDown());
        // The cancellation goes through a coroutine and may finish after the tick, hence the
        // retrying comparison. The list holds notification ids.
        QTRY_COMPARE(local->cancelled, QList<int>{7700});
        clock->advance(60s);
        QVERIFY(screen());
        QVERIFY(BookingAlert::isShowing());
        QVERIFY(!answered);
    }

    // "Plus tard": the page closes, the ringing stops, nothing opens.
    void later() {
        bool answered = false;
        BookingAlert::present("Demande", "", [&] { answered = true; });
        QTRY_VERIFY(screen());
        click("alertLater");
        QTRY_VERIFY(!BookingAlert::isShowing());
        QVERIFY(!screen());
        QCOMPARE(f.nav()->depth(), 1);
        QCOMPARE(local->cancelled, QList<int>{7700});
        QVERIFY(!answered);
    }

    // Leaving the page another way counts as later.
    void leftAnotherWay() {
        bool answered = false;
        BookingAlert::present("Demande", "", [&] { answered = true; });
        QTRY_VERIFY(screen());
        // Removes the page through the navigator, so neither of its buttons is involved.
        f.nav()->pop();
        QTRY_VERIFY(!BookingAlert::isShowing());
        QVERIFY(!answered);
    }

    // Without a local-notification service the page still shows and counts, silently.
    void silentWithoutService() {
        platform::setLocalNotifications(nullptr);
        platform::setHaptics(nullptr);
        // The callback is empty, so the click on "alertAnswer" has to close the page without
        // calling one.
        BookingAlert::present("Demande", "", {});
        QTRY_VERIFY(screen());
        clock->advance(30s);
        QCOMPARE(screen()->chipText(), "Le client attend votre réponse");
        QVERIFY(!BookingAlert::channelReady());
        click("alertAnswer");
        QTRY_VERIFY(!BookingAlert::isShowing());
    }

    // No navigator yet: nothing shows and nothing rings.
    void noNavigator() {
        // The navigator must be gone before present() is called.
        f.closeWindow();
        BookingAlert::present("Demande", "", {});
        // Gives work queued by present() a chance to run; without it the checks below could pass
        // just because nothing had happened yet.
        QCoreApplication::processEvents();
        QVERIFY(!BookingAlert::isShowing());
        QVERIFY(local->shown.isEmpty());
    }

    // The channel is created once, with the settings of the ring.
    void channelOnce() {
        // waitFor() blocks until the task ends, so the second call starts on a finished
        // preparation and must neither initialise nor create again.
        QCoro::waitFor(BookingAlert::init());
        QCoro::waitFor(BookingAlert::init());
        QCOMPARE(local->initialisations, 1);
        QCOMPARE(local->created.size(), 1);
        const NotificationChannel& c = local->created[0];
        QCOMPARE(c.name, "Nouvelles réservations");
        QCOMPARE(c.description, "Sonnerie des demandes de réservation reçues depuis Tavikplace");
        QVERIFY(c.maxImportance && c.sound && c.vibration && !c.lights && c.badge);
        QCOMPARE(c.soundResource, "reservation");
    }

    // A failed preparation leaves the channel unprepared; the next ring tries again.
    void failedPreparationRetried() {
        // The fake now throws from initialize(). ring() has to absorb that, since waitFor() would
        // pass the exception on to the test.
        local->fail = true;
        QCoro::waitFor(BookingAlert::ring("A", "B"));
        QVERIFY(!BookingAlert::channelReady());
        local->fail = false;
        QCoro::waitFor(BookingAlert::ring("A", "B"));
        QVERIFY(BookingAlert::channelReady());
        // One entry for two rings: the failed one showed nothing.
        QCOMPARE(local->shown.size(), 1);
    }

    // The page on a narrow window, as the user sees it.
    void looks() {
        f.nav()->resize(420, 760);
        BookingAlert::present("Nouvelle demande de réservation",
                              "<b>Aya</b> — Mariage, samedi 14 juin, 200 invités", {});
        QTRY_VERIFY(screen());
        // Puts the picture in the middle of the count, with 30 - 12 = 18 seconds left.
        clock->advance(12s);
        testenv::saveGrab(f.nav(), QStringLiteral("dash_booking_alert.png"));
        // The message carries a b tag on purpose: as plain text it is displayed as typed instead
        // of turning bold.
        QCOMPARE(screen()->findChild<QLabel*>("alertText")->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TstBookingAlert)
#include "tst_booking_alert.moc"
