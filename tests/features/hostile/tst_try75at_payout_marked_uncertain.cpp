#include "../payout/payout_fixture.h"
#include "features/payout/screens/wallet_admin_screen.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/async_state_view.h"

#include <QJsonArray>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;

// An owner's withdrawal marked paid or failed by an administrator, the answer lost.
class TstTry75atPayoutMarkedUncertain : public QObject {
    Q_OBJECT

    PayoutFixture f;

private slots:
    void init() {
        f.start({820, 900});
        f.accounts().meIsPlatformAdmin = true;
    }
    void cleanup() { f.stop(); }

    // Said uncertain; the backend has settled the withdrawal and taken it out
    // of the list, while the screen still lists it with "Payé" and "Échoué".
    // Told to check, the administrator finds it waiting and settles it again
    // the other way (the backend refuses that one, after a second question
    // about money already sent).
    void aWithdrawalMarkedUncertainLeavesTheList_data() {
        QTest::addColumn<bool>("paid");
        QTest::newRow("payé") << true;
        QTest::newRow("échoué") << false;
    }
    void aWithdrawalMarkedUncertainLeavesTheList() {
        QFETCH(bool, paid);
        f.backend().setCollection(FakePayout::kPayouts, QJsonArray{QJsonObject{{"id", "a"},
                                                                               {"montant", 5000},
                                                                               {"number", "0707070707"},
                                                                               {"method", "Wave"},
                                                                               {"ownerNom", "Salle a"}}});
        auto* screen = f.open(new WalletAdminScreen);
        auto* payouts = screen->findChild<AsyncStateView*>(u"retraitsEtat"_s);
        QVERIFY(testenv::waitFor([payouts] { return payouts->state() != AsyncStateView::State::Loading; }));
        ListView* list = screen->payouts();
        QVERIFY(testenv::waitFor([list] { return !list->paintedRow(0).isEmpty(); }));
        testenv::SnackLog log;
        const QString path = paid ? u"/a/paid"_s : u"/a/failed"_s;
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = path, .method = "PATCH"});
        PayoutFixture::clickPart(list, 0, paid ? "paye" : "echoue");
        QTest::mouseClick(PayoutFixture::dialogChild<QPushButton>("confirmer"), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return f.backend().count(path, "PATCH") == 1; }));
        QVERIFY(testenv::waitFor([&] { return !log.shown().isEmpty(); }));
        QCOMPARE(log.shown().first(), QString::fromUtf8(write_faults::kUncertain));
        QCOMPARE(f.backend().collection(FakePayout::kPayouts).size(), 0);
        QVERIFY2(QTest::qWaitFor([list] { return list->count() == 0; }, 3000),
                 qPrintable(u"the screen still lists %1 withdrawal(s)"_s.arg(list->count())));
        testenv::grabAtSizes(screen->window(), u"retrait-incertain-"_s + (paid ? u"paye"_s : u"echoue"_s),
                             {QSize(860, 600), QSize(1366, 768)});
    }
};

QTEST_MAIN(TstTry75atPayoutMarkedUncertain)
#include "tst_try75at_payout_marked_uncertain.moc"
