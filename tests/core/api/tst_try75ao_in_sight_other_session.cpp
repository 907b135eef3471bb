#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QLayout>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// The administrator's sync bar tells her refused reservation "Mariage"; its
// snack is still on screen when the session changes: she signs out and
// Moussa signs in on the same till, or she opens "Voir comme" user-y. A
// reservation "Bapteme" of the new session is refused, and a bar there (the
// same one, or the next screen's) tells it while the old snack shows. The
// new session's snack names its own refusal, never the administrator's.
class TstTry75aoInSightOtherSession : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() { queue_case::startRefusingReservations(f); }
    void cleanup() {
        window.reset();
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    void neverAnotherSessionsRefusal_data() {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<bool>("nextScreen");
        QTest::newRow("déconnexion, Moussa, même barre") << true << false;
        QTest::newRow("déconnexion, Moussa, écran suivant") << true << true;
        QTest::newRow("Voir comme, même barre") << false << false;
        QTest::newRow("Voir comme, écran suivant") << false << true;
    }
    void neverAnotherSessionsRefusal() {
        QFETCH(bool, signOut);
        QFETCH(bool, nextScreen);
        queue_case::queueReservation(u"Mariage"_s);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        PendingSyncBar* bar = queue_case::barShown(window);
        testenv::runPosted();
        QVERIFY(SnackBar::current());
        QVERIFY2(SnackBar::current()->text().contains(u"Refus Mariage"_s),
                 qPrintable(SnackBar::current()->text()));

        QString viewed;
        if (signOut) {
            await(sign_out::signOut());
            const FakeBackend::Tokens tokens = f.backend().issueTokens(u"M1"_s);
            await(session::openSession(u"moussa@tavik.ci"_s, tokens.access, tokens.refresh, u"M1"_s,
                                       u"Moussa"_s));
            QCOMPARE(session::storeAccount(), u"id:M1"_s);
        } else {
            viewed = u"user-y"_s;
            const FakeBackend::Tokens tokens = f.backend().issueTokens(viewed);
            await(ImpersonationNotifier::instance().start(tokens.access, u"Vue user-y"_s, viewed));
        }
        queue_case::replaysEnded();
        if (nextScreen)
            delete bar; // the screen of the old session goes; its window and snack stay
        queue_case::queueReservation(u"Bapteme"_s, viewed);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        if (nextScreen) {
            window->layout()->addWidget(new PendingSyncBar);
            testenv::runPosted();
        }

        QVERIFY(SnackBar::current());
        const QString told = SnackBar::current()->text();
        QVERIFY2(told.contains(u"Refus Bapteme"_s), qPrintable(told));
        QVERIFY2(!told.contains(u"Mariage"_s), qPrintable(u"the new session is told: "_s + told));
    }
};

QTEST_MAIN(TstTry75aoInSightOtherSession)
#include "tst_try75ao_in_sight_other_session.moc"
