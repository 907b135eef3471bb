#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/screens/profile_screen.h"
#include "features/profile/screens/settings_widgets.h"
#include "support/app_fixture.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/password_field.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// The password changed from the profile, its answer lost, then changed again
// the same way.
class TstTry75atPasswordRetry : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Opens the dialog from `screen`, types the change and confirms; what is then said.
    QString change(ProfileScreen* screen) {
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        QTest::mouseClick(screen->tile(u"Changer le mot de passe"_s), Qt::LeftButton);
        auto* dialog = testenv::overlayOf<_ChangePasswordDialog>(f.nav());
        if (!dialog)
            return u"(no dialog)"_s;
        QTest::keyClicks(dialog->current(), u"secret123"_s);
        QTest::keyClicks(dialog->next(), u"nouveau-123"_s);
        QTest::keyClicks(dialog->confirmation(), u"nouveau-123"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
        (void)testenv::waitFor([] { return !testenv::shownSnack().isEmpty(); });
        return testenv::shownSnack();
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // The backend changes the password and the answer is lost: "incertain".
    // The user, told to check, does it again as typed the first time. The
    // retry goes under a key of its own: the backend, whose password is now
    // the new one, answers "Mot de passe actuel incorrect", and the user is
    // told the current password is wrong while the change was made, and
    // takes the old password for the one in use.
    void aPasswordChangeRetriedAfterALostAnswerIsNotSaidWrong() {
        auto* screen = f.open(new ProfileScreen);
        QVERIFY(f.show());
        QVERIFY(testenv::waitFor([&] { return f.backend().count(u"/auth/me"_s) > 0; }));
        const QString path = u"/auth/change-password"_s;
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = path, .method = "POST"});
        const QString first = change(screen);
        QCOMPARE(first, QString::fromUtf8(write_faults::kUncertain));
        QCOMPARE(f.backend().count(path, "POST"), 1);
        const QString second = change(screen);
        QVERIFY(testenv::waitFor([&] { return f.backend().count(path, "POST") == 2; }));
        const QList<FakeRequest> sent = f.backend().requestsTo(path, "POST");
        QVERIFY2(!second.contains(u"incorrect"_s),
                 qPrintable(u"said \"%1\"; the retry's key is %2"_s.arg(
                     second, sent[1].header("Idempotency-Key") == sent[0].header("Idempotency-Key")
                                 ? u"the first's"_s
                                 : u"another"_s)));
    }
};

QTEST_MAIN(TstTry75atPasswordRetry)
#include "tst_try75at_password_retry.moc"
