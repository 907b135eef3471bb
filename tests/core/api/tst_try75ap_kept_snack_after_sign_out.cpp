#include "core/offline/offline_queue.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// The administrator's sync bar tells her refused reservation "Mariage", a
// snack kept in sight. She signs out at once; the sign-in screen (or Moussa's
// first screen, once he signed in on the same till) has something to say. It
// is said then, not four seconds later behind the administrator's refusal,
// which is not shown to whoever comes after her.
class TstTry75apKeptSnackAfterSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() { queue_case::startRefusingReservations(f); }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void theNextSnackIsShownAtOnce_data() {
        QTest::addColumn<bool>("nextSignsIn");
        QTest::addColumn<QString>("said");
        QTest::newRow("écran de connexion")
            << false << u"Trousseau verrouillé : saisissez le mot de passe."_s;
        QTest::newRow("Moussa connecté") << true << u"Réservation en attente de synchronisation"_s;
    }
    void theNextSnackIsShownAtOnce() {
        QFETCH(bool, nextSignsIn);
        QFETCH(QString, said);
        queue_case::queueReservation(u"Mariage"_s);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        queue_case::barShown(window);
        testenv::runPosted();
        QVERIFY(SnackBar::current());
        QVERIFY2(SnackBar::current()->text().contains(u"Refus Mariage"_s),
                 qPrintable(SnackBar::current()->text()));

        await(sign_out::signOut());
        if (nextSignsIn) {
            const FakeBackend::Tokens tokens = f.backend().issueTokens(u"M1"_s);
            await(session::openSession(u"moussa@tavik.ci"_s, tokens.access, tokens.refresh, u"M1"_s,
                                       u"Moussa"_s));
            QCOMPARE(session::storeAccount(), u"id:M1"_s);
        }
        // The next screen's own snack, over the same window.
        SnackBar* next = showSnackBar(said, SnackKind::Neutral, kSnackDuration, window.get());
        QVERIFY2(next, "the next screen's snack waits behind the signed-out account's refusal");
        QCOMPARE(SnackBar::current(), next);
        QVERIFY(next->isVisible());
        QCOMPARE(next->text(), said);
    }

    // The till goes to whoever signs in next: the administrator's refusal
    // (her reservation's name, the backend's words) is not left over it.
    void theSignedOutAccountsRefusalLeaves() {
        queue_case::queueReservation(u"Mariage"_s);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        queue_case::barShown(window);
        testenv::runPosted();
        QVERIFY(SnackBar::current() && SnackBar::current()->text().contains(u"Refus Mariage"_s));

        await(sign_out::signOut());
        testenv::runPosted();
        const SnackBar* left = SnackBar::current();
        QVERIFY2(!left || !left->isVisible() || !left->text().contains(u"Mariage"_s),
                 qPrintable(u"still on screen after the sign-out: "_s + (left ? left->text() : QString())));
    }
};

QTEST_MAIN(TstTry75apKeptSnackAfterSignOut)
#include "tst_try75ap_kept_snack_after_sign_out.moc"
