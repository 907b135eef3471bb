/*
 * Checks that a refusal already told by the sync bar is still readable after the bar is tapped.
 * Each case first replays a refused reservation with no bar on screen, then shows a bar that tells
 * it while a second reservation waits. The tap then comes either offline or during a held send,
 * and the snack current afterwards must still carry the backend's reason.
 */
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kReservations;

// The sync bar tells the refused reservation "Mariage" while "Bapteme" still
// waits; at once the user taps the bar, the network gone again or back with
// another replay under way. The bar's next snack keeps the refusal in sight.
class TstTry75aoOfflineTapAfterRefusal : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kReservations, {});
        // Refuses by name, so one backend serves both reservations: "Mariage" gets a 422, any
        // other name is stored and answered 201.
        f.backend().route("POST", kReservations, [this](const FakeRequest& r) {
            const QString name = r.jsonObject().value("nomEvenement").toString();
            if (name == u"Mariage"_s)
                return FakeResponse::error(422, u"Salle déjà prise"_s);
            f.backend().add(kReservations, r.jsonObject());
            return FakeResponse::json(r.jsonObject(), 201);
        });
    }
    void cleanup() {
        window.reset();
        queue_case::stopReleasing(f);
    }

    void theRefusalStaysInSight_data() {
        QTest::addColumn<bool>("offline");
        QTest::newRow("hors ligne") << true;
        QTest::newRow("en ligne, un envoi en cours") << false;
    }
    void theRefusalStaysInSight() {
        QFETCH(bool, offline);
        queue_case::queueReservation(u"Mariage"_s);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        // Queued only once the first replay has ended; otherwise that replay would send it too and
        // nothing would be left waiting for the bar.
        queue_case::queueReservation(u"Bapteme"_s);
        PendingSyncBar* bar = queue_case::barShown(window);
        testenv::runPosted();
        QVERIFY(SnackBar::current());
        QVERIFY2(SnackBar::current()->text().contains(u"Salle déjà prise"_s),
                 qPrintable(SnackBar::current()->text()));
        QVERIFY(bar->isVisible());

        if (offline) {
            queue_case::setOffline(f, true);
        } else {
            // Set before the replay starts, or the POST could be answered before the tap.
            f.backend().holdNext(kReservations, "POST");
            offline_queue::replayInBackground();
            // Mariage's refused POST is the first and Bapteme's held one the second, so reaching 2
            // proves the send is under way when the tap comes.
            QTRY_COMPARE(f.backend().count(kReservations, "POST"), 2);
        }
        QTest::mouseClick(bar, Qt::LeftButton);
        if (!offline) {
            f.backend().releaseHeld();
            queue_case::replaysEnded();
        }
        testenv::runPosted();
        QVERIFY(SnackBar::current());
        const QString now = SnackBar::current()->text();
        QVERIFY2(now.contains(u"Salle déjà prise"_s), qPrintable(u"after the tap: "_s + now));
    }
};

QTEST_MAIN(TstTry75aoOfflineTapAfterRefusal)
#include "tst_try75ao_offline_tap_after_refusal.moc"
