/*
 * Runs the push set-up end to end against fakes and checks what each message leads to. Each test
 * starts with a fresh backend, clock, messaging service and local notifications from init(), then
 * calls PushService::init(), which makes the subscriptions that deliver(), open() and
 * refreshToken() feed. From there a message can become an entry in the notification list, a page
 * on the navigator or a ringing alert, and the tests read these back through notifications(),
 * opened and alertScreen(). Anything a test wants the set-up itself to meet, such as a failure or
 * a launch message, has to be in place before PushService::init() runs.
 */
#include "core/clock.h"
#include "core/notifications/notification_model.h"
#include "core/providers/provider_container.h"
#include "fake_push.h"
#include "features/notifications/booking_alert.h"
#include "features/notifications/push_service.h"
#include "features/notifications/screens/booking_alert_screen.h"
#include "support/app_fixture.h"
#include "support/fake_dashboard.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

// Lets QTest::addColumn and QFETCH carry an optional text, so that "no value" and "empty text"
// stay different in the data tables.
Q_DECLARE_METATYPE(std::optional<QString>)

class TstPushService : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // The plain pointers here own nothing. The fixture holds the backend, while the push,
    // notification and clock fakes are handed over by unique_ptr, so each pointer is good only
    // until its fake is replaced.
    FakeBackend* backend = nullptr;
    std::unique_ptr<FakeDashboard> dash;
    FakePushMessaging* push = nullptr;
    FakeLocalNotifications* local = nullptr;
    ManualClock* clock = nullptr;
    QList<QPair<QString, routes::Args>> opened; // route and arguments of each page built

    // Pages that record how they were opened.
    void recordPage(const QString& name) {
        // The lambda runs when a page is built, not when the route is added, so opened grows by
        // one for each real opening. It keeps its own copy of name, since the reference would be
        // gone by then.
        routes::add(name, [this, name](const routes::Args& args) {
            opened.append({name, args});
            auto* page = new QWidget;
            // The route's name doubles as the object name, which lets a test tell from
            // currentPage() which page is on top.
            page->setObjectName(name);
            return page;
        });
    }
    // Null while another kind of page is on top, so tests wait for it before using it.
    BookingAlertScreen* alertScreen() { return qobject_cast<BookingAlertScreen*>(f.nav()->currentPage()); }

    // Reads the provider anew on each call. QTRY_COMPARE evaluates its expression repeatedly and
    // so sees an entry that arrives late.
    QList<AppNotification> notifications() { return await(providers().readFuture(notificationsProvider)); }
    FakePushMessaging* installPush() {
        auto fake = std::make_unique<FakePushMessaging>();
        // The pointer is taken before the move, because fake is null afterwards.
        push = fake.get();
        platform::setPushMessaging(std::move(fake));
        return push;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // pages or messages of the one before. The fixture starts first because the backend, and the
    // dashboard built on it, come from there.
    void init() {
        f.start({.manualRetries = true});
        backend = &f.backend();
        opened.clear();
        recordPage(route::reservationDetail);
        recordPage(route::disputeDetail);
        recordPage(route::devisDetail);
        // Time stands still at this moment until a test calls advance(), which makes the delays
        // below exact and free of real waiting.
        auto manual = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 10), QTime(10, 0)));
        clock = manual.get();
        app_clock::setClock(std::move(manual));
        auto notifications = std::make_unique<FakeLocalNotifications>();
        local = notifications.get();
        platform::setLocalNotifications(std::move(notifications));
        dash = std::make_unique<FakeDashboard>(*backend);
        installPush();
    }
    // The dashboard was built on the fixture's backend, so it goes before the fixture stops.
    void cleanup() {
        dash.reset();
        f.stop();
    }

    // The desktop has no messaging service: nothing is set up, nothing is
    // registered, and neither call fails.
    void desktopFailsQuietly() {
        // Takes out the fakes that init() installed. They were handed over, so push and local may
        // dangle from here on and this test leaves them alone.
        platform::setPushMessaging(nullptr);
        platform::setLocalNotifications(nullptr);
        f.nav()->push(new QWidget);
        await(PushService::init(providers()));
        await(PushService::registerTokenNow());
        QCOMPARE(backend->issuedCount("/notifications/device-token"), 0);
        QVERIFY(!BookingAlert::channelReady());
    }

    void setUpRegistersTheToken() {
        await(PushService::init(providers()));
        // Compares the whole list, so an extra, missing or reordered call fails. Permission comes
        // before the token, and the launch message is asked for last. The outer parentheses keep
        // the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(push->calls, (QStringList{"initializeApp", "requestPermission", "setBackgroundHandler",
                                           "getToken", "getInitialMessage"}));
        QVERIFY(BookingAlert::channelReady());
        QCOMPARE(local->created.size(), 1);
        QCOMPARE(local->created[0].id, "tavik_reservations");
        // One registration from the set-up itself; the refresh below brings it to 2 and the
        // explicit call to 3.
        QCOMPARE(backend->count("/notifications/device-token", "POST"), 1);
        const FakeRequest& request = backend->lastRequest();
        QCOMPARE(request.jsonObject(),
                 (QJsonObject{{"token", "fcm-token-1"}, {"platform", "android"}, {"app", "event"}}));
        // The registration goes out with the signed-in user's credentials, not anonymously.
        QVERIFY(!request.bearer().isEmpty());

        // Nothing here can be awaited: the new token travels through the subscription made during
        // set-up, hence the waiting comparison.
        push->refreshToken("fcm-token-2");
        QTRY_COMPARE(backend->count("/notifications/device-token", "POST"), 2);
        QCOMPARE(backend->lastRequest().jsonObject().value("token").toString(), "fcm-token-2");

        // After a sign-in the same token goes again.
        await(PushService::registerTokenNow());
        QCOMPARE(backend->count("/notifications/device-token", "POST"), 3);
    }

    // Each row names the call that fails and the calls seen by then, the failing one included.
    // With "getToken" the background handler is already set, yet "getInitialMessage" never follows
    // and no token is registered.
    void firstFailureEndsSetUp_data() {
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("registrations");
        QTest::newRow("initializeApp") << "initializeApp" << QStringList{"initializeApp"} << 0;
        QTest::newRow("requestPermission")
            << "requestPermission" << QStringList{"initializeApp", "requestPermission"} << 0;
        QTest::newRow("getToken") << "getToken"
                                  << QStringList{"initializeApp", "requestPermission", "setBackgroundHandler",
                                                 "getToken"}
                                  << 0;
    }
    void firstFailureEndsSetUp() {
        QFETCH(QString, failAt);
        // Must be set before the set-up starts, as the fake is first called from there.
        push->failAt = failAt;
        await(PushService::init(providers()));
        QTEST(push->calls, "calls");
        QTEST(backend->count("/notifications/device-token", "POST"), "registrations");
        // No subscription was made: a message in front adds nothing.
        push->deliver({"Titre", "Texte", {}});
        QCOMPARE(notifications().size(), 1); // the welcome note only
    }

    // A refused registration is swallowed, with no retry.
    void refusedRegistrationSwallowed() {
        // Queued ahead of the set-up, so that the registration made inside it is the request that
        // gets the 500.
        backend->failNext(500, "/notifications/device-token");
        await(PushService::init(providers()));
        // The refused request counts too, so 1 means a single attempt.
        QCOMPARE(backend->count("/notifications/device-token", "POST"), 1);
        QCOMPARE(push->calls.last(), "getInitialMessage"); // the set-up went on
    }

    // Route and type are worked out separately from the same data. In the first row "devis:d1" is
    // taken as it stands while the type still comes from "dispute", giving litige. Otherwise the
    // route is a prefix plus an id, as in "litige:L7".
    void routes_data() {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<std::optional<QString>>("route");
        QTest::addColumn<int>("type"); // NotifType
        const std::optional<QString> none;
        QTest::newRow("ready-made route wins")
            << QJsonObject{{"route", "devis:d1"}, {"type", "dispute"}, {"id", "x"}}
            << std::optional<QString>("devis:d1") << int(NotifType::litige);
        QTest::newRow("dispute") << QJsonObject{{"type", "dispute"}, {"id", "L7"}}
                                 << std::optional<QString>("litige:L7") << int(NotifType::litige);
        QTest::newRow("dispute without id")
            << QJsonObject{{"type", "dispute"}} << none << int(NotifType::litige);
        // The id counts only as text: the number 7 gives no route, the same as a missing id.
        QTest::newRow("dispute with numeric id")
            << QJsonObject{{"type", "dispute"}, {"id", 7}} << none << int(NotifType::litige);
        // With both keys present reservationId is preferred, so the result is R1 and not x; the
        // next row shows id used when it is alone.
        QTest::newRow("booking request")
            << QJsonObject{{"type", "marketplace_event"}, {"reservationId", "R1"}, {"id", "x"}}
            << std::optional<QString>("reservation:R1") << int(NotifType::reservation);
        QTest::newRow("booking request by id")
            << QJsonObject{{"type", "marketplace_event"}, {"id", "R2"}}
            << std::optional<QString>("reservation:R2") << int(NotifType::reservation);
        // An empty route is treated like an absent one, and the type "devis" by itself yields
        // none.
        QTest::newRow("empty route") << QJsonObject{{"route", ""}, {"type", "devis"}} << none
                                     << int(NotifType::devis);
        QTest::newRow("type named like a notification")
            << QJsonObject{{"type", "prospect"}} << none << int(NotifType::prospect);
        // An unknown or missing type falls back to systeme and has no route.
        QTest::newRow("unknown type") << QJsonObject{{"type", "promo"}} << none << int(NotifType::systeme);
        QTest::newRow("no type") << QJsonObject{} << none << int(NotifType::systeme);
    }
    // Needs no set-up, since both functions work on the data alone. The slot shares its name with
    // the namespace routes, which is harmless because lookup before "::" ignores functions.
    void routes() {
        QFETCH(QJsonObject, data);
        QFETCH(int, type);
        QTEST(PushService::routeFromData(data), "route");
        QCOMPARE(int(PushService::_typeFromData(data.value("type"))), type);
    }

    // Just the text "1" and the number 1 ring; "true" and 2 do not, so this is no general truth
    // test.
    void ring_data() {
        QTest::addColumn<QJsonValue>("ring");
        QTest::addColumn<bool>("rings");
        QTest::newRow("text 1") << QJsonValue("1") << true;
        QTest::newRow("number 1") << QJsonValue(1) << true;
        QTest::newRow("text true") << QJsonValue("true") << false;
        QTest::newRow("number 2") << QJsonValue(2) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void ring() {
        QFETCH(QJsonValue, ring);
        QJsonObject data{{"type", "marketplace_event"}};
        // An undefined value stands for a message that lacks the key, so the object then holds the
        // type alone.
        if (!ring.isUndefined())
            data.insert("ring", ring);
        QTEST(BookingAlert::isRing(data), "rings");
    }

    // A dispute in front: an in-app notification of type litige with its
    // route, and the dispute counter reloads.
    void foregroundDispute() {
        await(PushService::init(providers()));
        // Has to exist before the message is delivered, as a spy records only signals emitted
        // after it is connected.
        QSignalSpy disputes(&PushService::instance(), &PushService::disputeReceived);
        push->deliver(
            {"Nouveau litige", "Un client conteste", QJsonObject{{"type", "dispute"}, {"id", "L7"}}});
        // Two entries: the welcome note that is there from the start and the new one.
        QTRY_COMPARE(notifications().size(), 2);
        // The newest entry comes first. It is copied because the list returned by notifications()
        // is a temporary.
        const AppNotification n = notifications().first();
        QCOMPARE(n.titre, "Nouveau litige");
        QCOMPARE(n.message, "Un client conteste");
        QCOMPARE(n.type, NotifType::litige);
        QCOMPARE(n.route, std::optional<QString>("litige:L7"));
        QVERIFY(!n.lu);
        QCOMPARE(disputes.count(), 1);
    }

    // Texts are looked for in order: the notification part, then titre and message in the data,
    // then "Notification" with an empty message. The first row fills both sources to show that "T"
    // beats "x" and "B" beats "y".
    void foregroundTexts_data() {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<QString>>("body");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("message");
        const std::optional<QString> none;
        QTest::newRow("notification part") << std::optional<QString>("T") << std::optional<QString>("B")
                                           << QJsonObject{{"titre", "x"}, {"message", "y"}} << "T"
                                           << "B";
        QTest::newRow("data texts") << none << none << QJsonObject{{"titre", "Devis"}, {"message", "Signé"}}
                                    << "Devis"
                                    << "Signé";
        QTest::newRow("nothing") << none << none << QJsonObject{} << "Notification"
                                 << "";
    }
    void foregroundTexts() {
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<QString>, body);
        QFETCH(QJsonObject, data);
        await(PushService::init(providers()));
        push->deliver({title, body, data});
        // An entry is stored even for the row without any text or data.
        QTRY_COMPARE(notifications().size(), 2);
        QTEST(notifications().first().titre, "titre");
        QTEST(notifications().first().message, "message");
    }

    // A "devis:" route is stored with the notification; opening the message does nothing.
    void devisRouteStoredOnly() {
        await(PushService::init(providers()));
        push->deliver({"Devis signé", "", QJsonObject{{"route", "devis:d9"}, {"type", "devis"}}});
        QTRY_COMPARE(notifications().size(), 2);
        // The route is kept whole, prefix included, so whoever reads the entry later can still
        // tell the kind from the id.
        QCOMPARE(notifications().first().route, std::optional<QString>("devis:d9"));
        QCOMPARE(notifications().first().type, NotifType::devis);
    }

    // A message the user opens shows its dispute or its reservation over the
    // current page; other routes open nothing here.
    void openedMessages_data() {
        // An empty route column means that no page may open. The expected id is the part after the
        // prefix: "reservation:R2" gives the reservation page with R2, even though that row has no
        // type.
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("reference");
        QTest::newRow("dispute") << QJsonObject{{"type", "dispute"}, {"id", "L7"}} << route::disputeDetail
                                 << "L7"
                                 << "";
        QTest::newRow("booking without reference")
            << QJsonObject{{"type", "marketplace_event"}, {"reservationId", "R1"}} << route::reservationDetail
            << "R1"
            << "Demande Tavikplace";
        QTest::newRow("booking with reference")
            << QJsonObject{{"route", "reservation:R2"}, {"reference", "KRV-2025-0007"}}
            << route::reservationDetail << "R2"
            << "KRV-2025-0007";
        QTest::newRow("quote") << QJsonObject{{"route", "devis:d1"}} << ""
                               << ""
                               << "";
        QTest::newRow("nothing") << QJsonObject{{"type", "promo"}} << ""
                                 << ""
                                 << "";
    }
    void openedMessages() {
        QFETCH(QJsonObject, data);
        QFETCH(QString, route);
        QVERIFY(f.show());
        // Gives the navigator a page to open over, so depth 1 below means nothing was added and 2
        // means one page was.
        f.nav()->push(new QWidget);
        // Comes before open(), because the set-up makes the subscription that hears opened
        // messages.
        await(PushService::init(providers()));
        push->open({"Titre", "", data});
        if (route.isEmpty()) {
            // The list knows only the three recorded routes; the depth check also catches a page
            // of any other kind.
            QVERIFY(opened.isEmpty());
            QCOMPARE(f.nav()->depth(), 1);
            return;
        }
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].first, route);
        QTEST(opened[0].second.value("id").toString(), "id");
        // The dispute row leaves its reference column unchecked, since a reference is expected for
        // reservations alone.
        if (route == route::reservationDetail)
            QTEST(opened[0].second.value("reference").toString(), "reference");
        QCOMPARE(f.nav()->depth(), 2);
        QCOMPARE(f.nav()->currentPage()->objectName(), route);
    }

    // The message that launched the application opens 1500 ms after the
    // set-up reached that step.
    void launchMessageOpensAfterDelay() {
        f.nav()->push(new QWidget);
        // Stored before the set-up, which reads it in its getInitialMessage step.
        push->initial =
            PushMessage{std::nullopt, std::nullopt, QJsonObject{{"type", "dispute"}, {"id", "L1"}}};
        await(PushService::init(providers()));
        // Tests both sides of the limit: nothing at 1499 ms, and the page as soon as one more
        // millisecond makes 1500.
        clock->advance(std::chrono::milliseconds(1499));
        QVERIFY(opened.isEmpty());
        clock->advance(std::chrono::milliseconds(1));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].second.value("id").toString(), "L1");
    }

    // Without a navigator at that moment, nothing opens.
    void launchMessageWithoutNavigator() {
        push->initial =
            PushMessage{std::nullopt, std::nullopt, QJsonObject{{"type", "dispute"}, {"id", "L1"}}};
        await(PushService::init(providers()));
        // Two seconds is past the 1500 ms delay, so the opening has had its turn and done nothing.
        clock->advance(std::chrono::seconds(2));
        QVERIFY(opened.isEmpty());
    }

    // A booking request that rings: its notification, then the ringing page;
    // answering opens the reservation, then the ringing is cancelled.
    void ringingRequestAnswered() {
        // The window has to be shown because the answer button is clicked with a real mouse event
        // further down.
        QVERIFY(f.show());
        f.nav()->push(new QWidget);
        await(PushService::init(providers()));
        push->deliver({std::nullopt, std::nullopt,
                       QJsonObject{{"type", "marketplace_event"}, {"reservationId", "R9"}, {"ring", "1"}}});
        // The entry is stored before the alert page is waited for; the page and the ringing
        // notification each follow on their own time, hence a separate wait for each.
        QTRY_COMPARE(notifications().size(), 2);
        QCOMPARE(notifications().first().type, NotifType::reservation);
        QCOMPARE(notifications().first().route, std::optional<QString>("reservation:R9"));
        QTRY_VERIFY(alertScreen());
        QVERIFY(BookingAlert::isShowing());
        QCOMPARE(alertScreen()->findChild<QLabel*>("alertTitle")->text(), "Nouvelle demande de réservation");
        QTRY_COMPARE(local->shown.size(), 1);
        // A reference into the fake's list, read before the next message is delivered, as an added
        // element could move it.
        const LocalNotification& ring = local->shown[0];
        // The same id is used for the cancel at the end, which is how the ringing is found again.
        QCOMPARE(ring.id, 7700);
        QCOMPARE(ring.title, "Nouvelle demande de réservation");
        QCOMPARE(ring.channelId, "tavik_reservations");
        QCOMPARE(ring.vibrationPattern, (QList<int>{0, 600, 300, 600, 300, 600, 1200}));
        QCOMPARE(ring.extraFlags, 4);
        QCOMPARE(ring.timeout, std::chrono::milliseconds(30000));

        // A second ringing message: its notification only.
        push->deliver(
            {"Autre demande", "", QJsonObject{{"type", "marketplace_event"}, {"id", "R10"}, {"ring", 1}}});
        // Welcome note, R9 and R10. The second request carries a valid ring value, but while one
        // alert is showing it reaches the list without ringing, so the answer below still concerns
        // R9.
        QTRY_COMPARE(notifications().size(), 3);
        QCOMPARE(local->shown.size(), 1);

        // Five seconds stays inside the 30 s timeout, so the request is answered while it is still
        // ringing.
        clock->advance(std::chrono::seconds(5));
        QTest::mouseClick(alertScreen()->findChild<QAbstractButton*>("alertAnswer"), Qt::LeftButton);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened[0].first, route::reservationDetail);
        QCOMPARE(opened[0].second.value("id").toString(), "R9");
        QCOMPARE(opened[0].second.value("reference").toString(), "Demande Tavikplace");
        QTRY_COMPARE(local->cancelled, QList<int>{7700});
        QVERIFY(!BookingAlert::isShowing());
        // The reservation, not the alert, is on top once the ringing has ended.
        QCOMPARE(f.nav()->currentPage()->objectName(), route::reservationDetail);
    }
};

// The class lives in a .cpp file, so its generated meta-object code is included below it; without
// that Qt Test could not find the private slots.
QTEST_MAIN(TstPushService)
#include "tst_push_service.moc"
