#include "features/finance/finance_fixture.h"
#include "support/queue_case.h"
#include "support/test_env.h"

#include <QPushButton>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
const bool kZone = testenv::useTimeZone("Africa/Lagos");
const QString kLedger = u"/event/finance/transactions"_s;
const QString kQueued = u"Transaction enregistrée hors-ligne — synchronisation au retour du réseau."_s;
} // namespace

// An expense typed in the finance sheet, its sending and the replay at once
// both without an answer: it waits in the queue ("hors-ligne"). The user taps
// the bar to send it; the backend turns that replay away before it looks at
// its key (a rate limit, 429, a 408, or a 403 of rights changed meanwhile),
// which says nothing of the expense.
// Turned away for a while (429, 408), it must stay queued, never leave the
// queue told "refusée": when the first sending landed, the user types it
// again and it is counted twice; when it did not, it is lost. A 403 will not
// pass later: it leaves the queue told "refusée", rather than holding every
// later write back.
class TstTry75aiQueuedExpenseRateLimited : public QObject {
    Q_OBJECT

    FinanceFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() {
        QVERIFY(kZone);
        f.start();
    }
    void cleanup() {
        window.reset();
        f.stop();
    }

    // | first sending, replay at once | the bar's replay | held | queue | told            |
    // | carried out, answers lost     | 429              | 1    | kept  | not "refusée"   |
    // | cut before it landed (twice)  | 429              | 0    | kept  | not "refusée"   |
    // | carried out, answers lost     | 408              | 1    | kept  | not "refusée"   |
    // | carried out, answers lost     | 403 (rights)     | 1    | gone  | "refusée"       |
    void replayTurnedAwayKeepsTheExpense_data() {
        QTest::addColumn<bool>("landed");
        QTest::addColumn<int>("status");
        QTest::newRow("enregistrée, réponses perdues, 429") << true << 429;
        QTest::newRow("coupée avant, 429") << false << 429;
        QTest::newRow("enregistrée, réponses perdues, 408") << true << 408;
        QTest::newRow("enregistrée, réponses perdues, 403") << true << 403;
    }
    void replayTurnedAwayKeepsTheExpense() {
        QFETCH(bool, landed);
        QFETCH(int, status);
        _AddTransactionSheet* sheet = f.openSheet();
        QVERIFY(sheet);
        FinanceFixture::typeExpense(sheet);
        if (landed)
            f.backend().loseAnswerNext(kLedger, 2);
        else
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                                .pathContains = kLedger,
                                .method = "POST",
                                .count = 2});
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QTRY_VERIFY(!f.sheetOpen());
        QCOMPARE(FinanceFixture::snack(), kQueued);
        QCOMPARE(queue_case::stored().size(), 1);
        QCOMPARE(f.backend().collection(kLedger).size(), landed ? 1 : 0);

        // The bar, tapped: the backend is rate limiting.
        PendingSyncBar* bar = queue_case::barShown(window);
        QVERIFY(bar->isVisible());
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(status, u"Trop de requêtes"_s),
                            .pathContains = kLedger,
                            .method = "POST"});
        const int posts = f.backend().count(kLedger, "POST");
        QTest::mouseClick(bar, Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), posts + 1);
        QTRY_VERIFY(SnackBar::current() && SnackBar::current()->text() != kQueued);
        const QString told = SnackBar::current()->text();
        const qsizetype queued = queue_case::stored().size();
        const qsizetype held = f.backend().collection(kLedger).size();
        const bool forGood = status == 403;
        QVERIFY2(forGood ? queued == 0 && told.contains(u"refusée"_s)
                         : queued == 1 && !told.contains(u"refusée"_s),
                 qPrintable(u"the replay answered %1: told \"%2\"; the queue holds %3 write(s), the backend "
                            u"%4 expense(s)"_s.arg(status)
                                .arg(told)
                                .arg(queued)
                                .arg(held)));
    }
};

QTEST_MAIN(TstTry75aiQueuedExpenseRateLimited)
#include "tst_try75ai_queued_expense_rate_limited.moc"
