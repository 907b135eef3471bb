/*
 * Cuts a sign-out short in the middle of its sending and counts how often the refused expense is
 * named afterwards. The fake backend does the cutting: its POST route kills the session's tokens
 * while it answers "Traiteur". The texts from the dialog, the note that replaces it and two later
 * bars go into one list, in which the expense must be named once in total. One data row puts
 * another account on the device in between; its texts are checked apart and must not name the
 * expense.
 */
#include "app_root.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// Signing out, the user sends what waits first: the backend refuses the
// expense "Traiteur" for good, then the session ends on its own before
// "Carburant" goes (its token no longer renewed). The dialog gives way to
// "Session expirée". The refusal is told exactly once: by the dialog, the
// note, or the account's next session; never to Moussa, who signs in on the
// device in between or not.
class TstTry75aoSessionEndsWhileSending : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

    // Sums occurrences, not texts: a single label naming the expense twice counts 2 and fails a
    // check for 1.
    static int timesNamed(const QStringList& texts) {
        static const QRegularExpression traiteur(u"Transaction Traiteur"_s);
        int named = 0;
        for (const QString& text : texts)
            named += int(text.count(traiteur));
        return named;
    }
    // The log is created before the bar so that it covers whatever the bar shows. The window is
    // dropped before and after, so a second call starts with no earlier bar alive.
    QStringList toldByANewBar() {
        testenv::SnackLog log;
        window.reset();
        queue_case::toldByANewBar(window);
        window.reset();
        return log.shown();
    }

private slots:
    void init() {
        f.start();
        app_root::installSessionExpiredHandler();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kLedger, {});
        f.backend().route("POST", kLedger, [this](const FakeRequest& r) {
            if (r.jsonObject().value("libelle").toString() == u"Traiteur"_s) {
                // Both calls are needed: with the access token merely expired, a refresh could
                // renew it and "Carburant" would still go. The 422 is returned after them, so the
                // refusal and the end of the session come from the same request.
                f.backend().expireAccessTokens();
                f.backend().revokeRefreshTokens();
                return FakeResponse::error(422, u"Fournisseur inconnu"_s);
            }
            // Accepted expenses alone enter the collection, which lets the test check first that
            // it is empty, then that it holds exactly 1.
            f.backend().add(kLedger, r.jsonObject());
            return FakeResponse::json(r.jsonObject(), 201);
        });
        f.nav()->push(new QWidget);
        QVERIFY(f.show());
    }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void toldOnceToItsAccount_data() {
        QTest::addColumn<bool>("moussaBetween");
        QTest::newRow("retour du compte") << false;
        QTest::newRow("Moussa, puis retour du compte") << true;
    }
    void toldOnceToItsAccount() {
        QFETCH(bool, moussaBetween);
        queue_case::queueExpenses({u"Traiteur"_s, u"Carburant"_s});

        // Kept as a task instead of awaited: a QCoro task starts running at once, so the dialog
        // opens while the test goes on to click in it. Awaiting here would wait for an answer that
        // nothing has given yet.
        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        // A QPointer because the dialog may be destroyed when the session ends; it then reads as
        // null below.
        QPointer<_SignOutDialog> dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        QStringList told;
        dialog->sendFirst()->click();
        SheetScaffold* note = nullptr;
        // The assignment sits inside the condition so that each retry looks the overlay up again,
        // and the name check keeps another sheet from passing for the note.
        QTRY_VERIFY((note = testenv::shownOverlay<SheetScaffold>(f.nav())) &&
                    note->objectName() == u"sessionTerminee"_s);
        if (dialog)
            if (auto* refused = dialog->findChild<QLabel*>(u"refusees"_s); refused && refused->isVisible())
                told << refused->text();
        for (QLabel* label : note->findChildren<QLabel*>())
            told << label->text();
        QTest::mouseClick(note->findChild<QPushButton*>(u"ok"_s), Qt::LeftButton);
        (void)await(std::move(asking));
        // "Traiteur" was refused and "Carburant" has not gone, so the session did end between the
        // two.
        QVERIFY(f.backend().collection(kLedger).isEmpty());

        if (moussaBetween) {
            const FakeBackend::Tokens tokens = f.backend().issueTokens(u"M1"_s);
            await(session::openSession(u"moussa@tavik.ci"_s, tokens.access, tokens.refresh, u"M1"_s,
                                       u"Moussa"_s));
            queue_case::replaysEnded();
            // Kept out of the told list, so that a text shown to the wrong account fails here and
            // cannot make up the expected total of 1.
            const QStringList toMoussa = toldByANewBar();
            QVERIFY2(timesNamed(toMoussa) == 0, qPrintable(u"Moussa told: "_s + toMoussa.join(u" | "_s)));
            await(sign_out::signOut());
        }
        write_faults::signIn(f.backend());
        queue_case::replaysEnded();
        // Two bars, because the second must not repeat the first. If the dialog or note already
        // told it, the count is 1+0+0; if not, 0+1+0. A refusal told again by the second bar gives
        // 2.
        told << toldByANewBar();
        told << toldByANewBar();
        QVERIFY2(timesNamed(told) == 1, qPrintable(u"told: "_s + told.join(u" | "_s)));
        QCOMPARE(f.backend().collection(kLedger).size(), 1); // Carburant, once
    }
};

QTEST_MAIN(TstTry75aoSessionEndsWhileSending)
#include "tst_try75ao_session_ends_while_sending.moc"
