#include "core/models/team_providers.h"
#include "core/providers/provider_container.h"
#include "features/employees/screens/team_screen.h"
#include "features/employees/team_invite.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// A staff invitation whose answer was lost, made again from the sheet left
// open by a user who takes a moment, or with the sheet closed and opened again.
class TstTry75avInviteRetry : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    const QString invitations = u"/event/equipe/invitations"_s;

    int invited(const QString& nom) const {
        int n = 0;
        for (const QJsonValue& v : f.backend().collection(u"/event/equipe"_s))
            n += v.toObject().value("nom").toString() == nom;
        return n;
    }
    _InviteSheet* openSheet(TeamScreen* screen) {
        QTest::mouseClick(screen->findChild<QToolButton*>(u"inviter"_s), Qt::LeftButton);
        auto* sheet = testenv::overlayOf<_InviteSheet>(f.nav());
        if (!sheet)
            return nullptr;
        sheet->findChild<QLineEdit*>(u"nomInvite"_s)->setText(u"Awa Diallo"_s);
        sheet->findChild<QLineEdit*>(u"telephoneInvite"_s)->setText(u"0707070707"_s);
        return sheet;
    }

private slots:
    void init() { f.start({.manualRetries = true, .window = {1000, 800}}); }
    void cleanup() { f.stop(); }

    // "reopen": the sheet closed after the first's "incertain", then opened again.
    void invitedAgainAfterAMoment_data() {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("sheet left open") << false;
        QTest::newRow("sheet opened again") << true;
    }
    void invitedAgainAfterAMoment() {
        QFETCH(bool, reopen);
        f.backend().setCollection(u"/event/equipe"_s, QJsonArray{});
        auto* screen = f.open(new TeamScreen);
        QVERIFY(f.show());
        QVERIFY(testenv::waitFor([&] { return screen->state() != TeamScreen::State::Loading; }));
        _InviteSheet* sheet = openSheet(screen);
        QVERIFY(sheet);
        testenv::SnackLog log;
        f.backend().loseAnswerNext(invitations);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"genererCode"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return !log.shown().isEmpty(); }));
        QVERIFY2(log.shown().join(u" | "_s).contains(QString::fromUtf8(write_faults::kUncertain)),
                 qPrintable(log.shown().join(u" | "_s)));
        QCOMPARE(invited(u"Awa Diallo"_s), 1);
        // What the screen does on its own is over: the team's reads answered.
        testenv::runPostedAndDue(); // a page gone ends here, and reads its list
        QVERIFY(testenv::waitFor([] { return !providers().read(equipeProvider).isLoading(); }));
        testenv::runPostedAndDue();
        if (reopen) {
            QPointer<_InviteSheet> gone(sheet);
            f.nav()->pop();
            QVERIFY(testenv::waitFor([&] { return !gone || !f.nav()->contains(gone); }));
            // What the screen does on its own is over: the team's reads answered.
            testenv::runPostedAndDue(); // a page gone ends here, and reads its list
            QVERIFY(testenv::waitFor([] { return !providers().read(equipeProvider).isLoading(); }));
            testenv::runPostedAndDue();
            // The team read again shows her invited: the user who still invites
            // her again makes a second invitation knowingly.
            if (screen->headers().join(u" "_s).contains(u"En attente"_s))
                return;
            sheet = openSheet(screen);
            QVERIFY(sheet);
        }
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"genererCode"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return f.backend().count(invitations, "POST") == 2; }));
        // What the screen does on its own is over: the team's reads answered.
        testenv::runPostedAndDue(); // a page gone ends here, and reads its list
        QVERIFY(testenv::waitFor([] { return !providers().read(equipeProvider).isLoading(); }));
        testenv::runPostedAndDue();
        QVERIFY2(invited(u"Awa Diallo"_s) == 1,
                 qPrintable(u"%1 invitations; said \"%2\"; one key: %3"_s.arg(invited(u"Awa Diallo"_s))
                                .arg(log.shown().join(u" | "_s))
                                .arg(write_faults::oneKey(f.backend(), invitations))));
    }
};

QTEST_MAIN(TstTry75avInviteRetry)
#include "tst_try75av_invite_retry.moc"
