#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::expense;
using queue_case::kLedger;

// Two writes with the same id (a clock set back) and keys of their own: the
// expense "Traiteur" and the expense "Carburant". Each kept in flight while it
// is sent; the answer of one lets go of that one alone, and a program stopped
// meanwhile replays whichever was still unanswered, even beside a queued
// write of the same id.
class TstTry75apSameIdInFlight : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    static QStringList keysIn(const char* key) {
        QStringList keys;
        for (const QJsonValue& element :
             pending_queue::parse(platform::preferences().getString(QString::fromLatin1(key))))
            keys << element.toObject().value("cle").toString();
        return keys;
    }

private slots:
    void init() { queue_case::start(f, {kLedger}); }
    void cleanup() { f.stop(); }

    // Both sent at once; one answer comes first.
    void theAnsweredOneAloneLeaves_data() {
        QTest::addColumn<bool>("firstAnswered");
        QTest::newRow("Carburant répond d'abord") << false;
        QTest::newRow("Traiteur répond d'abord") << true;
    }
    void theAnsweredOneAloneLeaves() {
        QFETCH(bool, firstAnswered);
        PendingWrite first = expense(u"Traiteur"_s);
        PendingWrite second = expense(u"Carburant"_s);
        second.id = first.id;
        QVERIFY(first.key != second.key);
        pending_queue::holdInFlight(first);
        pending_queue::holdInFlight(second);
        const PendingWrite& answered = firstAnswered ? first : second;
        const PendingWrite& waiting = firstAnswered ? second : first;
        pending_queue::releaseInFlight(answered);
        const QStringList left = keysIn(pending_queue::kInFlightKey);
        pending_queue::releaseInFlight(waiting);
        QVERIFY2(left == QStringList{waiting.key},
                 qPrintable(u"still in flight: "_s +
                            (left.value(0) == answered.key ? u"the answered one"_s : left.join(u", "_s))));
    }

    // Traiteur waits in the queue; Carburant was on its way when the program stopped.
    void theOneLeftInFlightIsReplayed() {
        PendingWrite queued = expense(u"Traiteur"_s);
        PendingWrite sending = expense(u"Carburant"_s);
        sending.id = queued.id;
        await(queue_case::queue()->enqueue(queued));
        // What the stopped program left: the write in flight, nobody sending it.
        platform::preferences().setString(QString::fromLatin1(pending_queue::kInFlightKey),
                                          *pending_queue::serialise(QJsonArray{sending.toJson()}));

        QStringList keys;
        for (const PendingWrite& write : pending_queue::load())
            keys << write.key;
        keys.sort();
        QStringList expected{queued.key, sending.key};
        expected.sort();
        QVERIFY2(keys == expected, qPrintable(u"queued after the restart: "_s + keys.join(u", "_s)));
    }
};

QTEST_MAIN(TstTry75apSameIdInFlight)
#include "tst_try75ap_same_id_in_flight.moc"
