/*
 * Queues one reservation, lets a background replay have it refused while no window exists, ends
 * the session, then reads what each newly built sync bar says. The two flags of a data row choose
 * how the session ends and whether a second account uses the device before the first returns.
 * Order matters: the refusal must happen before any bar is built, and replays must be over before
 * a bar is read.
 */
#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// Awa's reservation is refused for good by a replay with no bar there: the
// refusal is kept. Her session then ends (signed out, or on its own), and
// another account (Moussa) signs in on the device, or Awa again. Moussa's
// bar never tells Awa's refusal; Awa's next session tells it once.
class TstTry75anRefusalOtherAccount : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

    // The log is opened before the bar is built, so snacks shown during its construction count
    // too. Dropping the window on both sides leaves one bar at a time to speak, and none listening
    // during the next session change. An empty list means nothing was told.
    QStringList toldByANewBar() {
        testenv::SnackLog log;
        window.reset();
        queue_case::toldByANewBar(window);
        window.reset();
        return log.shown();
    }
    void moussaSignsIn() {
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"M1"_s);
        await(
            session::openSession(u"moussa@tavik.ci"_s, tokens.access, tokens.refresh, u"M1"_s, u"Moussa"_s));
        queue_case::replaysEnded();
    }

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kReservations, {});
        f.backend().route("POST", kReservations,
                          [](const FakeRequest&) { return FakeResponse::error(422, u"Salle déjà prise"_s); });
    }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void toldToItsAccountOnly_data() {
        QTest::addColumn<bool>("endedOnItsOwn");
        QTest::addColumn<bool>("moussaBetween");
        QTest::newRow("déconnexion, Moussa, puis Awa") << false << true;
        QTest::newRow("session finie d'elle-même, Moussa, puis Awa") << true << true;
        QTest::newRow("session finie d'elle-même, Awa") << true << false;
    }
    void toldToItsAccountOnly() {
        QFETCH(bool, endedOnItsOwn);
        QFETCH(bool, moussaBetween);
        queue_case::queueReservation(u"Mariage"_s);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        QCOMPARE(f.backend().count(kReservations, "POST"), 1);

        // The first branch clears the tokens directly and never goes through sign_out.
        if (endedOnItsOwn)
            await(TokenStorage::clear(session::ClearMode::HoldDeviceLists));
        else
            await(sign_out::signOut());
        if (moussaBetween) {
            moussaSignsIn();
            // Proves the device store is now under the second account; otherwise the bar's silence
            // below would prove nothing about accounts.
            QCOMPARE(session::storeAccount(), u"id:M1"_s);
            const QStringList toMoussa = toldByANewBar();
            QVERIFY2(!toMoussa.join(QString()).contains(u"Salle déjà prise"_s),
                     qPrintable(u"Moussa told: "_s + toMoussa.join(u" | "_s)));
            await(sign_out::signOut());
        }
        write_faults::signIn(f.backend());
        queue_case::replaysEnded();
        const QStringList toAwa = toldByANewBar();
        // One queued reservation gives one refusal, so exactly one snack with a count of 1 is
        // expected; a repeat within the same bar fails too.
        QVERIFY2(toAwa.size() == 1 && toAwa.first().contains(u"1 action(s) refusée(s)"_s) &&
                     toAwa.first().contains(u"Salle déjà prise"_s),
                 qPrintable(u"Awa told: "_s + toAwa.join(u" | "_s)));
        // Same session, new bar: the previous telling must have used up the kept refusal.
        const QStringList again = toldByANewBar();
        QVERIFY2(again.isEmpty(), qPrintable(u"told again: "_s + again.join(u" | "_s)));
    }
};

QTEST_MAIN(TstTry75anRefusalOtherAccount)
#include "tst_try75an_refusal_other_account.moc"
