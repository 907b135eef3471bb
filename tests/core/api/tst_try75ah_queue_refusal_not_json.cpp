#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;
using queue_case::queue;

// Two reservations wait offline. Back online, the first is refused every time
// it is replayed: a 403 from the filter in front of the backend, which
// answers its refusals as an HTML page, not JSON. A refusal carried nothing
// out and will not pass: answered in JSON the write is dropped and the next
// one goes; answered in HTML the replay stops at it, every time, and the
// second reservation, which nothing refuses, never leaves the device.
//
// | the refusal of the first | after two replays: the second reservation |
// | 403 in JSON              | carried out                               |
// | 403 as an HTML page      | carried out                               |
class TstTry75ahQueueRefusalNotJson : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    bool holds(const QString& name) const {
        const QJsonArray items = f.backend().collection(kReservations);
        return std::any_of(items.begin(), items.end(), [&name](const QJsonValue& v) {
            return v.toObject().value("nomEvenement").toString() == name;
        });
    }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kReservations, {});
    }
    void cleanup() { f.stop(); }

    void aRefusedWriteDoesNotHoldTheOthersBack_data() {
        QTest::addColumn<bool>("html");
        QTest::newRow("403 en JSON") << false;
        QTest::newRow("403 en page HTML") << true;
    }
    void aRefusedWriteDoesNotHoldTheOthersBack() {
        QFETCH(bool, html);
        QVERIFY(queue_case::queueOffline(f, u"Gala"_s));
        QVERIFY(queue_case::queueOffline(f, u"Baptême"_s));
        QString told;
        for (int replay = 0; replay < 2; ++replay) {
            if (html)
                f.backend().nonJsonNext(403, kReservations);
            else
                f.backend().failNext(403, kReservations);
            const ReplayReport report = await(queue()->replay());
            told += u"[sent %1, refused %2, stopped %3] "_s.arg(report.sent)
                        .arg(report.refused)
                        .arg(report.stoppedBy ? u"yes"_s : u"no"_s);
        }
        QVERIFY2(
            holds(u"Baptême"_s),
            qPrintable(u"two replays: %1; \"Baptême\" never sent, %2 write(s) still queued"_s.arg(told).arg(
                providers().read(pendingCountProvider))));
    }
};

QTEST_MAIN(TstTry75ahQueueRefusalNotJson)
#include "tst_try75ah_queue_refusal_not_json.moc"
