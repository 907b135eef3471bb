#include "../auth/auth_screen_fixture.h"
#include "features/auth/screens/join_screen.h"
#include "features/auth/screens/register_screen.h"
#include "features/legal/legal_routes.h"
#include "features/main/main_routes.h"
#include "features/profile/screens/business_activity_sector_card.h"
#include "support/write_faults.h"

#include <QCheckBox>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

// An invitation's code used to join a team, before any session: the answer
// lost, then the same code sent again from the same page.
class TstTry75atSignedOutRetry : public QObject {
    Q_OBJECT

    AuthScreenFixture f;

private slots:
    void init() {
        f.start(AuthScreenFixture::kSignedOut);
        main_routes::install();
        legal_routes::install();
    }
    void cleanup() { f.stop(); }

    // The backend takes the code (the member is now active) and the answer
    // is lost. The page says so; the user sends the code again. Under a key
    // of its own the retry would be answered 404 (the code is used) and the
    // page would say the code is unknown while the member joined; under the
    // first key, the backend's first answer opens the session.
    void aCodeSentAgainAfterALostAnswerJoins() {
        QPointer<InvitationScreen> screen(f.open(new InvitationScreen));
        const QString invited = f.org().invite(u"Awa"_s, u"serveur"_s);
        f.type(screen, "Code d'invitation", invited);
        const QString path = u"/event/equipe/rejoindre"_s;
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = path, .method = "POST"});
        f.submit(screen);
        const auto settled = [&] { return !screen || f.mainScreen() || !f.shownError(screen).isEmpty(); };
        QVERIFY(testenv::waitFor(settled));
        if (!screen || f.mainScreen())
            return; // joined from the first sending
        const QString first = f.shownError(screen);
        QVERIFY2(!first.contains(u"Échec"_s), qPrintable(first));
        f.submit(screen);
        QVERIFY(testenv::waitFor([&] { return f.backend().count(path, "POST") == 2; }));
        QVERIFY(testenv::waitFor([&] { return !screen || f.mainScreen() || screen->isBusy() == false; }));
        const QList<FakeRequest> sent = f.backend().requestsTo(path, "POST");
        const bool sameKey = sent[1].header("Idempotency-Key") == sent[0].header("Idempotency-Key");
        const QString then = screen ? f.shownError(screen) : QString();
        const bool joined = f.mainScreenOpened();
        QVERIFY2(joined, qPrintable(u"first said \"%1\", then \"%2\"; the retry went under %3 key"_s.arg(
                             first, then, sameKey ? u"the first's"_s : u"another"_s)));
    }

    // An account created, the answer lost after the backend made it: said
    // uncertain, and "Créer mon compte" tapped again with the form as it is.
    // "/auth/" writes keep no key on the device, and the retry goes under
    // another: the backend answers that the address is taken, and the page
    // says "Un compte existe déjà avec cet email. Connectez-vous." of the
    // account this very page made.
    void anAccountCreatedAgainAfterALostAnswerOpens() {
        QPointer<RegisterScreen> screen(f.open(new RegisterScreen));
        f.type(screen, "Prénom *", u"Awa"_s);
        f.type(screen, "Email *", u"awa@tavik.ci"_s);
        f.type(screen, "Mot de passe *", u"secret1"_s);
        for (SectorCard* card : screen->findChildren<SectorCard*>())
            if (card->key() == u"maquis"_s)
                QTest::mouseClick(card, Qt::LeftButton);
        screen->findChild<QCheckBox*>()->click();
        const QString path = u"/auth/register"_s;
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = path, .method = "POST"});
        f.submit(screen);
        const auto settled = [&] { return !screen || f.mainScreen() || !f.shownError(screen).isEmpty(); };
        QVERIFY(testenv::waitFor(settled));
        if (!screen || f.mainScreen())
            return; // opened from the first sending
        const QString first = f.shownError(screen);
        f.submit(screen);
        QVERIFY(testenv::waitFor([&] { return f.backend().count(path, "POST") == 2; }));
        QVERIFY(testenv::waitFor([&] { return !screen || f.mainScreen() || !screen->isBusy(); }));
        const QList<FakeRequest> sent = f.backend().requestsTo(path, "POST");
        const bool sameKey = sent[1].header("Idempotency-Key") == sent[0].header("Idempotency-Key");
        const QString then = screen ? f.shownError(screen) : QString();
        const bool opened = f.mainScreenOpened();
        QVERIFY2(opened, qPrintable(u"first said \"%1\", then \"%2\"; the retry went under %3 key"_s.arg(
                             first, then, sameKey ? u"the first's"_s : u"another"_s)));
    }
};

QTEST_MAIN(TstTry75atSignedOutRetry)
#include "tst_try75at_signed_out_retry.moc"
