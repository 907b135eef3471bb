#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/device_store.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// The expense "Carburant" was being sent at once when the program stopped:
// the device holds it in flight only (maybe with an earlier version's mark
// by id). The next start's first look at the queue takes it in; that start is
// killed after each write it makes to the device. The start after that must
// still hold the expense, once, said maybe received, and carry it out once.
class TstTry75auAdoptKilled : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        queue_case::start(f, {kLedger});
        queue_case::ledgerAnswering(f.backend(), {}, {});
    }
    void cleanup() { f.stop(); }

    void keptAcrossTheKill_data() {
        QTest::addColumn<int>("killAt");
        QTest::addColumn<bool>("oldMark");
        for (int killAt = 1; killAt <= 4; ++killAt) {
            QTest::addRow("tuée à l'écriture %d", killAt) << killAt << false;
            QTest::addRow("marque par id, tuée à l'écriture %d", killAt) << killAt << true;
        }
    }
    void keptAcrossTheKill() {
        QFETCH(int, killAt);
        QFETCH(bool, oldMark);
        const PendingWrite write = queue_case::expense(u"Carburant"_s);
        platform::preferences().setString(QString::fromLatin1(pending_queue::kInFlightKey),
                                          *pending_queue::serialise(QJsonArray{write.toJson()}));
        if (oldMark)
            platform::preferences().setString(QString::fromLatin1(pending_queue::kMaybeReceivedKey),
                                              *pending_queue::serialise(QJsonArray{write.id}));

        testenv::StoreKilledAtWrite* device = testenv::killedAtWrite(killAt);
        (void)pending_queue::load();
        if (!device->left)
            QSKIP("the start makes fewer writes");
        platform::setPreferences(std::move(device->left));
        f.restartProviders();

        const QList<PendingWrite> queued = pending_queue::load();
        const qsizetype copies = std::count(queued.cbegin(), queued.cend(), write);
        QVERIFY2(copies == 1,
                 qPrintable(u"killed after write %1: the next start holds %2 copies of the expense "
                            "(in flight: %3)"_s.arg(killAt)
                                .arg(copies)
                                .arg(platform::preferences()
                                         .getString(QString::fromLatin1(pending_queue::kInFlightKey))
                                         .value_or(u"none"_s))));
        QVERIFY2(offline_queue::held().hereMaybeReceived == 1,
                 qPrintable(u"killed after write %1: the expense is not said maybe received"_s.arg(killAt)));
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
    }
};

QTEST_MAIN(TstTry75auAdoptKilled)
#include "tst_try75au_adopt_killed.moc"
