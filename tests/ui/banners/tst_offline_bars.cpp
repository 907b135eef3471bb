/*
 * Runs the pending-writes bar and the offline banner in a real window against a test backend and a
 * connectivity switch. A test first sets up the network state or the faults to come, fills the
 * queue through the provider container, then shows the widget and usually clicks it. What comes
 * out is read in three places: the widget itself (visibility, text, height), the current snack
 * bar, and the pending count or the requests that reached the backend. The fixture is started and
 * stopped around each test, so no queue or window is carried over by the tests.
 */
#include "core/format/bidi_text.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_generation.h"
#include "platform/connectivity.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "ui/banners/offline_banner.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>
#include <QVBoxLayout>

using testenv::await;

class TstOfflineBars : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Refers to a member of f, so f must stay declared above it: members are initialised in
    // declaration order.
    testenv::Platform& env = f.env;
    // Owns the widget under test through Qt's parent link; replaced by each show() and emptied by
    // cleanup().
    std::unique_ptr<QWidget> window;

    // Each write is awaited before the next is queued, so callers can check the count or the bar
    // straight after. The index goes into the body: queueWrites(3) queues "0", "1" and "2".
    void queueWrites(int n) {
        auto queue = providers().read(pendingWritesProvider.notifier());
        for (int i = 0; i < n; ++i)
            await(queue->enqueue(PendingWrite::create("POST", "/event/reservations",
                                                      QJsonObject{{"nomEvenement", QString::number(i)}}, "",
                                                      "autre")));
    }
    // The layout makes the window the parent of the new widget, so the returned pointer is good
    // only until the next show() or cleanup(). The stretch below takes the spare height, which
    // leaves the widget at its own height for the tests that compare it. The window has to be
    // shown, since isVisible() is false for a child of a hidden one.
    template <class W> W* show() {
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        auto* w = new W;
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(w);
        column->addStretch();
        window->show();
        return w;
    }

private slots:
    void init() {
        f.start({.requireAuth = false});
        f.backend().setCollection("/event/reservations", {});
    }
    void cleanup() {
        // The widgets go while the fixture is still running; the other order would leave them
        // alive after the stop.
        window.reset();
        f.stop();
    }

    // Here the bar exists before the write, so it has to appear by itself when the queue grows;
    // the other tests fill the queue first.
    void pendingBarAbsentWithEmptyQueue() {
        auto* bar = show<PendingSyncBar>();
        QVERIFY(!bar->isVisible());
        queueWrites(1);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->height(), 28);
    }

    void pendingBarText_data() {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("text");
        QTest::newRow("online") << false << "3 action(s) à synchroniser — appuyez pour envoyer";
        QTest::newRow("offline") << true << "3 action(s) en attente de réseau";
    }
    void pendingBarText() {
        QFETCH(bool, offline);
        // Set before the bar is built, so the text checked is the one it starts with and not the
        // result of a later change.
        env.connectivity->setOffline(offline);
        queueWrites(3);
        auto* bar = show<PendingSyncBar>();
        QVERIFY(bar->isVisible());
        QTEST(bar->text(), "text");
    }

    void tapOfflineExplains() {
        env.connectivity->setOffline(true);
        queueWrites(2);
        auto* bar = show<PendingSyncBar>();
        QTest::mouseClick(bar, Qt::LeftButton);
        // Looked for without waiting: the explanation has to be up by the time the click returns.
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), "Hors-ligne : synchronisation au retour du réseau.");
        QCOMPARE(f.issued().size(), 0);
    }

    // The result is told only while the bar is still there: with every write
    // sent it has gone, and so has anything to say.
    void tapOnlineReplays_data() {
        QTest::addColumn<QString>("fault"); // of the second of three writes
        // Writes that leave the queue; the test derives the count left from it, 3 - sent.
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("snack");
        QTest::newRow("all sent") << "" << 3 << "";
        QTest::newRow("stopped by a server failure")
            << "502" << 1 << "1 action(s) synchronisée(s) ✓ ; Passerelle";
    }
    // With the 502, the first write is accepted and the second stops the replay, so the third is
    // not tried: 2 POSTs, 3 - 1 = 2 writes left and the bar still up. Without a fault there are 3
    // POSTs, nothing left and no bar.
    void tapOnlineReplays() {
        QFETCH(QString, fault);
        QFETCH(int, sent);
        queueWrites(3);
        if (fault == "502") {
            // The counter lives in the lambda and is kept between requests, hence mutable; only
            // the request that brings it to 2 fails.
            f.backend().route("POST", "/event/reservations", [n = 0](const FakeRequest&) mutable {
                return ++n == 2 ? FakeResponse::error(502, "Passerelle")
                                : FakeResponse::json(QJsonObject{}, 201);
            });
        }
        auto* bar = show<PendingSyncBar>();
        QTest::mouseClick(bar, Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/event/reservations", "POST"), fault.isEmpty() ? 3 : 2);
        QTRY_COMPARE(providers().read(pendingCountProvider), 3 - sent);
        QFETCH(QString, snack);
        // An expected empty text would match at the first look, before a late message had its
        // chance to show, so the posted events are run first.
        if (snack.isEmpty())
            testenv::runPosted(); // the sync's end is handled
        QTRY_COMPARE(SnackBar::current() ? SnackBar::current()->text() : QString(), snack);
        QCOMPARE(bar->isVisible(), sent < 3);
    }

    // A replay that sends nothing says why; the count shows what is left.
    void tapWithNothingSentSaysWhy_data() {
        QTest::addColumn<int>("status"); // 0: the connection drops
        QTest::addColumn<int>("faults");
        QTest::addColumn<QString>("text");
        // Refused writes (422, 400) leave the queue, while a dropped connection or a server
        // failure keeps the write: two refusals leave 0, one refusal then a stop leaves 1.
        QTest::addColumn<int>("left");
        QTest::newRow("no answer")
            << 0 << 1 << "Aucune action envoyée : serveur injoignable, nouvel essai au retour du réseau" << 2;
        QTest::newRow("server failure") << 502 << 1 << "Aucune action envoyée : Erreur simulée" << 2;
        QTest::newRow("every write refused")
            << 422 << 2
            << "Aucune action envoyée : 2 action(s) refusée(s) par le serveur (" +
                   isolated("Erreur simulée") + ")"
            << 0;
        QTest::newRow("refused, then stopped")
            << 400 << 1
            << "Aucune action envoyée : 1 action(s) refusée(s) par le serveur (" +
                   isolated("Erreur simulée") + ") ; Erreur simulée"
            << 1;
    }
    void tapWithNothingSentSaysWhy() {
        QFETCH(int, status);
        QFETCH(int, faults);
        QFETCH(int, left);
        queueWrites(2);
        if (status == 0) {
            f.backend().dropNext("/event/reservations", faults);
        } else {
            f.backend().failNext(status, "/event/reservations", faults);
            // Needs a second kind of fault that the columns can't express, so the row is known by
            // its name, which must match this string. The 400 is set first to meet the first
            // write, and the 500 meets the second.
            if (QByteArray(QTest::currentDataTag()) == "refused, then stopped")
                f.backend().failNext(500, "/event/reservations");
        }
        auto* bar = show<PendingSyncBar>();
        QTest::mouseClick(bar, Qt::LeftButton);
        // Only the message is waited for; the count and the bar are then compared at once, so they
        // must be settled when it shows.
        QTRY_VERIFY(SnackBar::current());
        QTEST(SnackBar::current()->text(), "text");
        QCOMPARE(providers().read(pendingCountProvider), left);
        QCOMPARE(bar->isVisible(), left > 0);
        if (left > 0)
            QVERIFY(bar->text().startsWith(QString::number(left) + " action(s)"));
    }

    // A replay run in the background before any bar is on screen (as a
    // session starts, before its main screen) that dropped a refused write:
    // the first bar to come tells it, in a session of the same account (a
    // view of another account is told nothing of it: see the trials).
    // | before the bar comes                         | told        |
    // | nothing                                      | the refusal |
    // | the account signed out and back in           | the refusal |
    // | a bar in a window never shown (told nothing) | the refusal |
    void backgroundRefusalToldByTheNextBar_data() {
        QTest::addColumn<bool>("sessionMoved");
        QTest::addColumn<bool>("hiddenBarFirst");
        QTest::newRow("même session") << false << false;
        QTest::newRow("déconnecté puis reconnecté au même compte") << true << false;
        QTest::newRow("une barre dans une fenêtre cachée d'abord") << false << true;
    }
    // The replay must be over, with its posted events run, before a session change or a bar comes
    // in; otherwise the refusal could reach a bar directly instead of being kept for the next one.
    // Each boundary scope has its own block, so the sign-out ends before the sign-in begins.
    void backgroundRefusalToldByTheNextBar() {
        QFETCH(bool, sessionMoved);
        QFETCH(bool, hiddenBarFirst);
        queueWrites(1);
        f.backend().failNext(422, "/event/reservations");
        offline_queue::replayInBackground();
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
        testenv::runPosted();
        if (sessionMoved) {
            { const session::BoundaryScope out(session::Boundary::SignOut); }
            { const session::BoundaryScope in(session::Boundary::SignIn); }
        }
        if (hiddenBarFirst) {
            // Has no window and is destroyed at the end of this block, before the visible bar is
            // made; had it used up the refusal, the text read below would be empty.
            const auto hidden = std::make_unique<PendingSyncBar>();
            testenv::runPosted();
        }
        show<PendingSyncBar>();
        testenv::runPosted();
        const QString told = SnackBar::current() ? SnackBar::current()->text() : QString();
        QCOMPARE(told, "1 action(s) refusée(s) par le serveur (" + isolated("Erreur simulée") + ")");
    }

    void bannerOpensWhileOffline() {
        auto* banner = show<OfflineBanner>();
        QCOMPARE(banner->height(), 0);
        env.connectivity->setOffline(true);
        // The height is polled, so the banner may take time to open or close; only the end value
        // counts.
        QTRY_COMPARE(banner->height(), OfflineBanner::kOpenHeight);
        env.connectivity->setOffline(false);
        QTRY_COMPARE(banner->height(), 0);
    }
};

QTEST_MAIN(TstOfflineBars)
#include "tst_offline_bars.moc"
