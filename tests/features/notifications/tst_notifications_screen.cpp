/*
 * Tests the notifications page, the bell and the push test dialog on top of the list kept in the
 * device preferences. A test writes that list as JSON before anything reads it; the page and the
 * bell then follow the same provider, so a change made through one shows in the other. The clock
 * stands still at a known moment, a fake dashboard answers the backend calls, and blank pages note
 * which route was opened with which arguments. Loading and saving are asynchronous, so most
 * results are awaited, and a check without a wait means the effect must be immediate.
 */
#include "core/clock.h"
#include "core/notifications/notification_model.h"
#include "core/session/session_events.h"
#include "features/notifications/screens/notif_tile.h"
#include "features/notifications/screens/notification_bell.h"
#include "features/notifications/screens/notifications_screen.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_dashboard.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/error_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;
using testenv::await;

namespace {

// Stored rows are dated backwards from this moment, which is also what the app's clock says, so an
// age does not depend on the day the tests run.
const QDateTime kNow(QDate(2025, 3, 10), QTime(10, 0));

// Makes one unread record of type "reservation" that differs from its neighbours by id and date.
QJsonObject stored(const QString& id, const QDateTime& at, const QJsonObject& extra = {}) {
    QJsonObject o{{"id", id},
                  {"type", "reservation"},
                  {"titre", "Titre " + id},
                  {"message", "Message " + id},
                  {"lu", false},
                  {"createdAt", at.toString(Qt::ISODateWithMs)}};
    // insert() replaces a key that is already there, so extra can override a default, for example
    // "lu" or "titre", as well as add "route".
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace

class TstNotificationsScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<FakeDashboard> dash;
    ManualClock* clock = nullptr;
    // One entry for each opening, in order: the route name and the arguments it received.
    QList<QPair<QString, routes::Args>> opened;

    // Writes straight to the store and tells no provider, so call it before the page, the bell or
    // list() reads the notifications for the first time.
    void seed(const QJsonArray& list) {
        f.env.preferences->setString(notification_model::kStorageKey,
                                     QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    }
    NotificationsScreen* openScreen() {
        auto* screen = f.open(new NotificationsScreen);
        f.show();
        return screen;
    }
    // Reads through the provider and blocks until the value is there, so it shows what the app
    // holds rather than the raw stored text.
    QList<AppNotification> list() { return await(providers().readFuture(notificationsProvider)); }

private slots:
    void init() {
        f.start({.manualRetries = true});
        auto manual = std::make_unique<ManualClock>(kNow);
        clock = manual.get();
        app_clock::setClock(std::move(manual));
        // Built on the fixture's backend, so it has to come after f.start().
        dash = std::make_unique<FakeDashboard>(f.backend());
        // Qt Test uses one object for all tests and data rows; without this, openings from an
        // earlier row would be counted again.
        opened.clear();
        for (const QString& name : {route::devisDetail, route::prospectDetail, route::reservationDetail,
                                    route::disputeDetail, route::bookingLinks, route::notifications})
            routes::add(name, [this, name](const routes::Args& args) {
                opened.append({name, args});
                auto* page = new QWidget;
                page->setObjectName(name);
                return page;
            });
    }
    void cleanup() {
        // Goes before the fixture stops, because it was built on the fixture's backend.
        dash.reset();
        f.stop();
    }

    void welcomeOnFreshDevice() {
        NotificationsScreen* screen = openScreen();
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Content);
        // Nothing was seeded, so the key is absent, and that yields one welcome entry. A stored
        // empty list is another case: toutLireOnEmptyList() expects the empty state for it.
        QCOMPARE(screen->list()->count(), 1);
        // Reads back what was painted for the row, by field name, since the texts of a row are not
        // labels that could be looked up.
        const RowCanvas::Recording row = screen->list()->paintedRow(0);
        QCOMPARE(row.value("titre").text, "Bienvenue sur Tavik Event 👋");
        QCOMPARE(row.value("temps").text, "À l'instant");
    }

    void relativeTimes_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(0) << "À l'instant";
        QTest::newRow("59 s") << qint64(59) << "À l'instant";
        QTest::newRow("1 min") << qint64(60) << "Il y a 1 min";
        // Units are cut off, not rounded: 59 * 60 + 59 = 3599 seconds is still 59 minutes, and one
        // second more gives "1 h".
        QTest::newRow("59 min 59 s") << qint64(59 * 60 + 59) << "Il y a 59 min";
        QTest::newRow("60 min") << qint64(3600) << "Il y a 1 h";
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "Il y a 23 h";
        QTest::newRow("24 h") << qint64(24 * 3600) << "Il y a 1 j";
        QTest::newRow("6 j 23 h") << qint64(6 * 86400 + 23 * 3600) << "Il y a 6 j";
        // From seven full days on, the date replaces the age: 10 March less 7 days is 03/03/2025.
        // An hour less still reads "6 j".
        QTest::newRow("7 j") << qint64(7 * 86400) << "03/03/2025";
        // A negative age, here a date one hour ahead, reads as just now instead of giving a
        // negative count.
        QTest::newRow("future") << qint64(-3600) << "À l'instant";
    }
    void relativeTimes() {
        QFETCH(qint64, secondsAgo);
        // The age is subtracted from kNow and kNow is passed in as the present, so this check does
        // not involve the app's clock.
        QTEST(notif_tile::_relatif(kNow.addSecs(-secondsAgo), kNow), "text");
    }

    void routesOpenTheirPages_data() {
        // A JSON value rather than a text, so that the row "none" can stand for a record without
        // the key.
        QTest::addColumn<QJsonValue>("route");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("id");
        // The text before the colon chooses the page and the rest is the id: "devis:d1" opens the
        // quote page with id "d1".
        QTest::newRow("devis") << QJsonValue("devis:d1") << route::devisDetail << "d1";
        QTest::newRow("prospect") << QJsonValue("prospect:p1") << route::prospectDetail << "p1";
        QTest::newRow("reservation") << QJsonValue("reservation:r1") << route::reservationDetail << "r1";
        QTest::newRow("litige") << QJsonValue("litige:l1") << route::disputeDetail << "l1";
        QTest::newRow("lien") << QJsonValue("lien") << route::bookingLinks << "";
        // "lien" has to match as a whole; one letter more and nothing opens.
        QTest::newRow("lien and more") << QJsonValue("liens") << ""
                                       << "";
        // The prefix is case-sensitive.
        QTest::newRow("other case") << QJsonValue("Devis:d1") << ""
                                    << "";
        QTest::newRow("empty") << QJsonValue("") << ""
                               << "";
        QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << ""
                              << "";
    }
    // A tap marks the row read and opens its page; a route that names nothing
    // opens nothing, but marks it read all the same.
    void routesOpenTheirPages() {
        QFETCH(QJsonValue, route);
        QFETCH(QString, page);
        QJsonObject extra;
        // Undefined leaves the key out of the record, unlike the row "empty", which stores an
        // empty text.
        if (!route.isUndefined())
            extra.insert("route", route);
        seed({stored("n1", kNow.addSecs(-120), extra)});
        NotificationsScreen* screen = openScreen();
        QTRY_COMPARE(screen->list()->count(), 1);
        // Rows are painted by the list and are not widgets of their own, so the click goes to the
        // viewport at the centre of the row's rectangle.
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                          screen->list()->rowRect(0).center());
        QTRY_VERIFY(list().first().lu);
        // The read mark has arrived, so the tap is known to have been handled before the log is
        // found empty.
        if (page.isEmpty()) {
            QVERIFY(opened.isEmpty());
            return;
        }
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].first, page);
        // "lien" carries no id; an absent or empty argument both read as the empty text expected
        // there.
        QTEST(opened[0].second.value("id").toString(), "id");
        if (page == route::reservationDetail)
            QCOMPARE(opened[0].second.value("reference").toString(), "Demande Tavikplace");
        // Back to the list: the row now reads as read; tapped again, it opens again.
        f.nav()->pop();
        QTRY_COMPARE(f.nav()->currentPage(), screen);
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                          screen->list()->rowRect(0).center());
        // Compared without waiting: tapping a row that is already read has to open its page within
        // the click.
        QCOMPARE(opened.size(), 2);
    }

    void toutLireAndBell() {
        QJsonArray many;
        // One minute apart with the newest first, all unread by default, so the bell should count
        // the full 120.
        for (int i = 0; i < 120; ++i)
            many.append(stored(QString::number(i), kNow.addSecs(-60 * i)));
        seed(many);
        // Lives outside the page and shares just the provider with it; its count falling to 0
        // shows that the button changed the common list.
        NotificationBell bell;
        QTRY_COMPARE(bell.count(), 120);
        NotificationsScreen* screen = openScreen();
        QTRY_COMPARE(screen->list()->count(), 120);
        QTest::mouseClick(screen->toutLireButton(), Qt::LeftButton);
        QTRY_COMPARE(bell.count(), 0);
        // Marking everything read must not remove the rows.
        QVERIFY(!screen->list()->paintedRow(0).isEmpty());
        // The bell opens the notifications page.
        QTest::mouseClick(&bell, Qt::LeftButton);
        QCOMPARE(opened.last().first, route::notifications);
    }

    void toutLireOnEmptyList() {
        // Stores an empty list, which is not the same as storing nothing: no welcome entry is
        // added.
        seed({});
        NotificationsScreen* screen = openScreen();
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Empty);
        QTest::mouseClick(screen->toutLireButton(), Qt::LeftButton);
        // The state is expected to stay as it is, so there is no change to wait for; the queued
        // events have to run first or the check would prove nothing.
        testenv::runPosted(); // the click is handled
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Empty);
    }

    // An unreadable stored list shows its failure; "Tout effacer" replaces it.
    void unreadableThenCleared() {
        // Not valid JSON, so the list cannot be read at all.
        f.env.preferences->setString(notification_model::kStorageKey, "{pas une liste");
        NotificationsScreen* screen = openScreen();
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Error);
        QVERIFY(screen->states()->errorText().startsWith("Erreur : "));
        // Reading the same stored text again would fail in the same way, so no retry is offered.
        QVERIFY(!screen->states()->errorView()->retryButton()->isVisible());
        QMenu* menu = screen->menuButton()->menu();
        // The order of the entries matters here: other tests trigger the push test as entry 0, and
        // "Tout effacer" is entry 1.
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[1]->text(), "Tout effacer");
        menu->actions()[1]->trigger();
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Empty);
        // Clearing writes an empty list and does not remove the key, so the next start finds an
        // empty list and neither the broken text nor the welcome entry.
        QCOMPARE(f.env.preferences->getString(notification_model::kStorageKey), std::optional<QString>("[]"));
    }

    void pushTestText_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("text");
        // The parts come in a fixed order: message, server state, device count. The closing hint
        // about the variables appears when firebaseReady is true, and the rows without it end at
        // the count.
        QTest::newRow("ready, ok")
            << QJsonObject{{"message", "Envoyé"}, {"firebaseReady", true}, {"deviceTokens", 2}, {"ok", true}}
            << "Envoyé\n\nFirebase serveur : configuré ✅\nAppareils enregistrés : 2\n\nSi le "
               "push n'arrive pas, vérifie que les variables FIREBASE_* pointent vers « "
               "tavik-event ».";
        // No device: whatever the backend says, nothing was sent.
        QTest::newRow("bare") << QJsonObject{{"ok", false}}
                              << "Aucun appareil enregistré : rien n'a été envoyé.\n\nFirebase serveur : NON "
                                 "configuré ❌\nAppareils enregistrés : 0";
        // With a count of 0 the backend's own message, which claims a sending, is replaced; the
        // server state and the hint stay.
        QTest::newRow("sent to no device") << QJsonObject{{"message", "Notification de test envoyée."},
                                                          {"firebaseReady", true},
                                                          {"deviceTokens", 0},
                                                          {"ok", true}}
                                           << "Aucun appareil enregistré : rien n'a été envoyé.\n\nFirebase "
                                              "serveur : configuré ✅\nAppareils "
                                              "enregistrés : 0\n\nSi le push n'arrive pas, vérifie que les "
                                              "variables FIREBASE_* pointent vers « "
                                              "tavik-event ».";
        // A count that arrives as the text "3" is still read as 3. firebaseReady is missing, which
        // reads as not configured.
        QTest::newRow("count as text")
            << QJsonObject{{"message", "Envoyé"}, {"deviceTokens", "3"}}
            << "Envoyé\n\nFirebase serveur : NON configuré ❌\nAppareils enregistrés : 3";
    }
    void pushTestText() {
        QFETCH(QJsonObject, answer);
        QTEST(NotificationsScreen::pushTestText(answer), "text");
    }

    void pushTestDialog_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("start");
        QTest::newRow("answered") << ""
                                  << "Notification de test";
        QTest::newRow("refused") << "refuse"
                                 << "Erreur : ApiException(503): Erreur simulée";
        // Just the prefix is compared, as the rest is the wording of the connection error.
        QTest::newRow("offline") << "drop"
                                 << "Erreur : ";
    }
    void pushTestDialog() {
        QFETCH(QString, fault);
        // One device, not zero: with none, the text would open with "Aucun appareil enregistré"
        // and the row "answered" would fail.
        dash->pushTest = {{"message", "Notification de test"}, {"firebaseReady", false}, {"deviceTokens", 1}};
        if (fault == "refuse")
            f.backend().failNext(503, "/notifications/test");
        if (fault == "drop")
            f.backend().dropNext("/notifications/test", -1);
        NotificationsScreen* screen = openScreen();
        screen->menuButton()->menu()->actions()[0]->trigger();
        // The label is read as soon as the dialog exists, so the dialog has to open with its final
        // text, after the answer or the failure has come.
        QTRY_VERIFY(qobject_cast<SheetScaffold*>(f.nav()->currentOverlay()));
        auto* dialog = qobject_cast<SheetScaffold*>(f.nav()->currentOverlay());
        QCOMPARE(dialog->title()->text(), "Test du push");
        QFETCH(QString, start);
        QVERIFY2(dialog->findChild<QLabel*>("pushTestText")->text().startsWith(start),
                 qPrintable(dialog->findChild<QLabel*>("pushTestText")->text()));
        // One request in all three rows: a push test that is refused or cut off is not sent again
        // by itself.
        QCOMPARE(f.backend().count("/notifications/test", "POST"), 1);
        QVERIFY(f.backend().lastRequest().body.isEmpty());
        QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
    }

    // Each test of the push is a new one: after one whose answer was lost,
    // the next is carried out and its own answer shown, never taken for the
    // lost one sent again.
    void pushTestAgainAfterLostAnswer() {
        dash->pushTest = {{"message", "Premier envoi"}, {"deviceTokens", 1}};
        // Unlike a refusal, this loses the answer on its way back, so the page cannot tell whether
        // the push was sent.
        f.backend().loseAnswerNext("/notifications/test");
        NotificationsScreen* screen = openScreen();
        // The waiting macros expand to a plain return, so the lambda returns nothing and hands the
        // text back by reference. If one fails, the text may stay empty, and the startsWith()
        // checks below then fail as well.
        const auto test = [this, screen](QString& text) {
            screen->menuButton()->menu()->actions()[0]->trigger();
            QTRY_VERIFY(qobject_cast<SheetScaffold*>(f.nav()->currentOverlay()));
            auto* dialog = qobject_cast<SheetScaffold*>(f.nav()->currentOverlay());
            text = dialog->findChild<QLabel*>("pushTestText")->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
            QTRY_VERIFY(!f.nav()->currentOverlay());
        };
        QString first, second;
        test(first);
        QVERIFY2(first.startsWith("Erreur : "), qPrintable(first));
        // The answer is changed between the two tests, so a repeated first answer would be
        // recognised by its message.
        dash->pushTest = {{"message", "Second envoi"}, {"deviceTokens", 1}};
        test(second);
        QVERIFY2(second.startsWith("Second envoi"), qPrintable(second));
    }

    // A notification added while the page is open shows at once.
    void followsAdditions() {
        NotificationsScreen* screen = openScreen();
        // The one row is the welcome entry of a fresh device; the addition below makes two and is
        // expected on top.
        QTRY_COMPARE(screen->list()->count(), 1);
        notification_model::pousserNotif(
            providers(), {.titre = "Lien de réservation créé", .type = NotifType::lien, .route = "lien"});
        QTRY_COMPARE(screen->list()->count(), 2);
        QCOMPARE(screen->list()->paintedRow(0).value("titre").text, "Lien de réservation créé");
    }

    // The next account on the device sees nothing of the previous one's list.
    void sessionChange() {
        NotificationBell bell;
        notification_model::pousserNotif(
            providers(),
            {.titre = "Réservation de Aya", .type = NotifType::reservation, .route = "reservation:r1"});
        // The welcome entry and the booking, both unread.
        QTRY_COMPARE(bell.count(), 2);
        // Sign-out: the device data and the values in memory go.
        f.env.preferences->remove(notification_model::kStorageKey);
        // The stored text is removed before the memory is reset; the other way round, a provider
        // reading again could bring the old list back.
        emit SessionEvents::instance().sessionCleared();
        providers().resetSession();
        // The key is gone, so the device counts as fresh and the bell shows the welcome entry
        // alone.
        QTRY_COMPARE(bell.count(), 1);
        // Adding also writes the list. If it started from rows still held in memory, the previous
        // account's booking would return here, which the count of 2 and the loop below would
        // catch.
        notification_model::pousserNotif(providers(), {.titre = "Compte suivant"});
        QTRY_COMPARE(list().size(), 2);
        for (const AppNotification& n : list())
            QVERIFY(n.titre != "Réservation de Aya");
    }

    // Looked at: both themes, a narrow window, a hostile title, five thousand rows.
    void looks() {
        QJsonArray many;
        const QStringList types{"reservation", "devis",  "pos",     "prospect",
                                "lien",        "litige", "systeme", "autre"};
        // At 97 seconds apart the last row is 4999 * 97 = 484903 seconds old, a little over 5
        // days, so the ages run from just now to "Il y a 5 j". The types repeat every eight rows,
        // and every third row from row 0 is read.
        for (int i = 0; i < 5000; ++i)
            many.append(stored(
                QString::number(i), kNow.addSecs(-97 * i),
                {{"type", types[i % types.size()]},
                 {"lu", i % 3 == 0},
                 {"titre", i == 1 ? "<img src=/etc/x.png><b>X</b>" : "Notification " + QString::number(i)}}));
        seed(many);
        NotificationsScreen* screen = openScreen();
        QTRY_COMPARE(screen->list()->count(), 5000);
        // The markup in row 1 has to be painted letter by letter, neither loading an image nor
        // turning bold.
        QCOMPARE(screen->list()->paintedRow(1).value("titre").text, "<img src=/etc/x.png><b>X</b>");
        // Gives four pictures, two themes by two widths, for example
        // dash_notifications_dark_420.png.
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            for (int width : {1100, 420}) {
                f.nav()->resize(width, 800);
                testenv::saveGrab(
                    f.nav(), QString("dash_notifications_%1_%2.png").arg(dark ? "dark" : "light").arg(width));
            }
        }
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included below,
// after the class; without it the program would not link.
QTEST_MAIN(TstNotificationsScreen)
#include "tst_notifications_screen.moc"
