#include "core/api/api_client.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/device_store.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::failureOf;

namespace {
const QString kLedger = u"/event/finance/transactions"_s;
const QJsonObject kExpense{
    {"libelle", "Traiteur"}, {"type", "SORTIE"}, {"montant", 180000}, {"modePaiement", "especes"}};
} // namespace

// An expense recorded, its answer lost (it landed). The program is killed;
// meanwhile the device's clock, which ran ahead, is set right by the network.
// A minute after the first sending, the user records the same expense again:
// it is the same action, whose key the backend still holds. The stored moment
// of its key lies ahead of now by as much as the clock was ahead.
// | the clock ran ahead by | the expense held |
// | nothing (control)      | once            |
// | 22 hours               | once            |
class TstTry75ajClockSetBack : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kLedger, {});
    }
    void cleanup() { f.stop(); }

    void sameExpenseAMinuteLater_data() {
        QTest::addColumn<qint64>("ahead");
        QTest::newRow("horloge juste") << qint64(0);
        QTest::newRow("horloge en avance de 22 h, remise à l'heure") << qint64(22 * 3600);
    }
    void sameExpenseAMinuteLater() {
        QFETCH(qint64, ahead);
        f.backend().loseAnswerNext(kLedger);
        QVERIFY(failureOf(apiClient().post(kLedger, kExpense)));
        QCOMPARE(f.backend().collection(kLedger).size(), 1);

        // Killed; the moment its clock gave the key, a minute before now as set right.
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        const QString made = QString::number(QDateTime::currentSecsSinceEpoch() - 60 + ahead);
        const QRegularExpression stored(u"^(\\S* \\S* )\\d+"_s);
        QCOMPARE(testenv::editActionKeys(*disk, stored, u"\\1"_s + made), 1);
        platform::setPreferences(std::move(disk));

        const std::exception_ptr again = failureOf(apiClient().post(kLedger, kExpense));
        const QList<FakeRequest> posts = f.backend().requestsTo(kLedger, "POST");
        QCOMPARE(posts.size(), 2);
        QVERIFY2(
            f.backend().collection(kLedger).size() == 1,
            qPrintable(u"the same expense sent again a minute later %1 under %2 key; the backend holds %3"_s
                           .arg(again ? u"failed"_s : u"answered"_s)
                           .arg(posts[1].header("Idempotency-Key") == posts[0].header("Idempotency-Key")
                                    ? u"the same"_s
                                    : u"a new"_s)
                           .arg(f.backend().collection(kLedger).size())));
    }
};

QTEST_MAIN(TstTry75ajClockSetBack)
#include "tst_try75aj_clock_set_back.moc"
