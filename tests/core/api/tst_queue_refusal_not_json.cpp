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
// it is replayed with a 403. Answered in JSON, the backend refused it: it
// carried nothing out and will not pass, so it is dropped and the next one
// goes. Answered as an HTML page, nothing says the backend gave it (a
// network's own login page answers so before anything reaches the backend):
// the replay stops there and both writes stay queued, never dropped.
//
// | the refusal of the first | after two replays                        |
// | 403 in JSON              | the second carried out, nothing queued   |
// | 403 as an HTML page      | nothing carried out, both still queued   |
class TstQueueRefusalNotJson : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    bool holds(const QString& name) const {
        const QJsonArray items = f.backend().collection(kReservations);
        return std::any_of(items.begin(), items.end(), [&name](const QJsonValue& v) {
            return v.toObject().value("nomEvenement").toString() == name;
        });
    }

private slots:
    void init() { queue_case::start(f); }
    void cleanup() { f.stop(); }

    void aRefusedWriteAndTheNext_data() {
        QTest::addColumn<bool>("html");
        QTest::newRow("403 en JSON") << false;
        QTest::newRow("403 en page HTML") << true;
    }
    void aRefusedWriteAndTheNext() {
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
        const int queued = providers().read(pendingCountProvider);
        QVERIFY2(html ? !holds(u"Baptême"_s) && queued == 2 : holds(u"Baptême"_s) && queued == 0,
                 qPrintable(u"two replays: %1; \"Baptême\" held: %2, %3 write(s) still queued"_s.arg(told)
                                .arg(holds(u"Baptême"_s) ? u"yes"_s : u"no"_s)
                                .arg(queued)));
    }
};

QTEST_MAIN(TstQueueRefusalNotJson)
#include "tst_queue_refusal_not_json.moc"
