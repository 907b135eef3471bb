#include "features/finance/finance_fixture.h"
#include "support/test_env.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const bool kZone = testenv::useTimeZone("Africa/Lagos");
const QString kLedger = u"/event/finance/transactions"_s;
} // namespace

// An expense saved from the finance sheet: the backend carries it out and
// closes the connection before any byte of the answer, and the network layer
// sends it again by itself under the same key. That copy is answered 408 or
// 409 (the same key's first request still being carried out) before the
// backend looks at what its key holds. The sheet says "Erreur" and stays open;
// saved again, the expense goes under a new key: two expenses for one.
class TstTry75aiExpenseResendAnswered : public QObject {
    Q_OBJECT

    FinanceFixture f;

private slots:
    void init() {
        QVERIFY(kZone);
        f.start();
    }
    void cleanup() { f.stop(); }

    // | the copy after the first (carried out, unanswered) | first message | expenses held |
    // | Qt's own, 408                                      | not "Erreur"  | 1             |
    // | Qt's own, 409                                      | not "Erreur"  | 1             |
    // | the replay at once of the lost answer, 409         | not "Erreur"  | 1             |
    // (saved again while the sheet stays open)
    void resendAnsweredThenSavedAgain_data() {
        QTest::addColumn<bool>("byQt"); // else the sheet's own replay at once of a lost answer
        QTest::addColumn<int>("status");
        QTest::newRow("renvoi de Qt: 408") << true << 408;
        QTest::newRow("renvoi de Qt: 409, la même clé en cours") << true << 409;
        QTest::newRow("réponse perdue, renvoi immédiat: 409") << false << 409;
    }
    void resendAnsweredThenSavedAgain() {
        QFETCH(bool, byQt);
        QFETCH(int, status);
        _AddTransactionSheet* sheet = f.openSheet();
        QVERIFY(sheet);
        FinanceFixture::typeExpense(sheet);
        if (byQt)
            f.backend().closeUnansweredNext(kLedger);
        else
            f.backend().loseAnswerNext(kLedger);
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(status, u"Requête en cours"_s),
                            .pathContains = kLedger,
                            .method = "POST"});
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        // Saved, the sheet closes without a word; else something is told.
        QTRY_VERIFY(!f.sheetOpen() || !FinanceFixture::snack().isEmpty());
        const QString first = FinanceFixture::snack();
        QCOMPARE(f.backend().collection(kLedger).size(), 1);

        // Still open (told it failed): the user saves again.
        QString second;
        if (f.sheetOpen()) {
            QTRY_VERIFY(sheet->findChild<QPushButton*>("enregistrer")->isEnabled());
            if (SnackBar* shown = SnackBar::current())
                delete shown;
            QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
            // Saved, the sheet closes without a word.
            QTRY_VERIFY(!f.sheetOpen() || !FinanceFixture::snack().isEmpty());
            second = f.sheetOpen() ? FinanceFixture::snack() : u"(fermée)"_s;
        }
        const qsizetype held = f.backend().collection(kLedger).size();
        QVERIFY2(held == 1 && !first.startsWith(u"Erreur"_s),
                 qPrintable(u"the copy answered %1: first told \"%2\", saved again told \"%3\"; the backend "
                            u"holds %4 expense(s)"_s.arg(status)
                                .arg(first, second)
                                .arg(held)));
    }
};

QTEST_MAIN(TstTry75aiExpenseResendAnswered)
#include "tst_try75ai_expense_resend_answered.moc"
