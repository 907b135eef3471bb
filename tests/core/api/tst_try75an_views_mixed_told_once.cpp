#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// The administrator's refused writes made in two views and in the own
// session, each replayed with no bar on screen (kept), then the sessions
// walked: a view of user-y, the own session, after a sign-out and sign-in or
// not. Each refusal is told once: a view's in a view of the same user or in
// the own session, never in a view of another user; the own one never in a
// view.
class TstTry75anViewsMixedToldOnce : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

    // The names of the reservations the snacks told refused (their words are "Refus <name>").
    static QStringList refusedNames(const QStringList& texts) {
        static const QRegularExpression words(u"Refus (\\w+)"_s);
        QStringList names;
        for (const QString& text : texts)
            for (auto it = words.globalMatch(text); it.hasNext();)
                names << it.next().captured(1);
        return names;
    }
    static int countTold(const QStringList& texts) {
        static const QRegularExpression told(u"(\\d+) action\\(s\\) refusée\\(s\\)"_s);
        int count = 0;
        for (const QString& text : texts)
            if (const QRegularExpressionMatch m = told.match(text); m.hasMatch())
                count += m.captured(1).toInt();
        return count;
    }

    void view(const QString& user) {
        const FakeBackend::Tokens tokens = f.backend().issueTokens(user);
        await(ImpersonationNotifier::instance().start(tokens.access, u"Vue "_s + user, user));
    }
    void stopView() { await(ImpersonationNotifier::instance().stop()); }

    // The reservation `name` queued in the session in use, viewing `viewed`,
    // then replayed before any bar is there.
    void refusedUnseen(const QString& name, const QString& viewed) {
        queue_case::queueReservation(name, viewed);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
    }

    // What a new bar tells now.
    QStringList toldNow() {
        testenv::SnackLog log;
        window.reset();
        queue_case::toldByANewBar(window);
        window.reset();
        return log.shown();
    }

private slots:
    void init() { queue_case::startRefusingReservations(f); }
    void cleanup() {
        window.reset();
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    void eachToldOnceInItsPlace_data() {
        QTest::addColumn<bool>("signOutBetween");
        QTest::newRow("sans déconnexion") << false;
        QTest::newRow("déconnexion et retour avant la session propre") << true;
    }
    void eachToldOnceInItsPlace() {
        QFETCH(bool, signOutBetween);
        refusedUnseen(u"Propre"_s, {});
        view(u"user-x"_s);
        refusedUnseen(u"VueX"_s, u"user-x"_s);
        stopView();
        // The own session's bar is not shown yet: the view of user-y comes first.
        view(u"user-y"_s);
        refusedUnseen(u"VueY"_s, u"user-y"_s);
        const QStringList inViewY = toldNow();
        QVERIFY2(refusedNames(inViewY) == QStringList{u"VueY"_s} && countTold(inViewY) == 1,
                 qPrintable(u"in the view of user-y: "_s + inViewY.join(u" | "_s)));
        stopView();
        if (signOutBetween) {
            await(sign_out::signOut());
            write_faults::signIn(f.backend());
            queue_case::replaysEnded();
        }
        const QStringList own = toldNow();
        QVERIFY2(countTold(own) == 2 &&
                     (refusedNames(own).contains(u"VueX"_s) || refusedNames(own).contains(u"Propre"_s)),
                 qPrintable(u"in the own session: "_s + own.join(u" | "_s)));
        const QStringList again = toldNow();
        QVERIFY2(countTold(again) == 0, qPrintable(u"told again: "_s + again.join(u" | "_s)));
        QVERIFY(!platform::preferences().contains(QString::fromLatin1(pending_queue::kUntoldRefusalsKey)));
        QCOMPARE(f.backend().count(kReservations, "POST"), 3);
    }
};

QTEST_MAIN(TstTry75anViewsMixedToldOnce)
#include "tst_try75an_views_mixed_told_once.moc"
