#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

using queue_case::kReservations;

// A refusal kept untold names a write by its id and the view it was made in.
// A queued write that was never sent, with the same id but made in another
// view (ids are the clock's microseconds: a clock set back between two runs,
// or a device store restored from another, gives the same id again), is not
// that write: it must be sent in its own session, or keep waiting for its
// view, never dropped as refused without being sent.
class TstTry75anRefusalOfAnotherWrite : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        queue_case::start(f);
        f.backend().route("POST", kReservations, [this](const FakeRequest& r) {
            f.backend().add(kReservations, r.jsonObject());
            return FakeResponse::json(r.jsonObject(), 201);
        });
    }
    void cleanup() { f.stop(); }

    // | the queued write made in | the kept refusal's view | expected                        |
    // | the own session          | a view of user-x        | sent once by the own session    |
    // | a view of user-x         | the own session         | still queued, waiting for user-x |
    void aWriteOfAnotherViewIsNotDropped_data() {
        QTest::addColumn<QString>("writeView");
        QTest::addColumn<QString>("refusalView");
        QTest::newRow("écriture propre, refus de la vue") << QString() << u"user-x"_s;
        QTest::newRow("écriture de la vue, refus propre") << u"user-x"_s << QString();
    }
    void aWriteOfAnotherViewIsNotDropped() {
        QFETCH(QString, writeView);
        QFETCH(QString, refusalView);
        queue_case::queueReservation(u"Mariage"_s, writeView);
        QCOMPARE(queue_case::stored().size(), 1);
        const QString id = queue_case::stored().first().id;
        platform::preferences().setString(
            QString::fromLatin1(pending_queue::kUntoldRefusalsKey),
            QString::fromUtf8(
                QJsonDocument(
                    QJsonArray{QJsonObject{{"id", id}, {"vue", refusalView}, {"message", u"Salle fermée"_s}}})
                    .toJson(QJsonDocument::Compact)));

        offline_queue::replayInBackground();
        queue_case::replaysEnded();

        const int sent = f.backend().count(kReservations, "POST");
        const qsizetype left = queue_case::stored().size();
        const QString where = u"sent %1, still queued %2"_s.arg(sent).arg(left);
        if (writeView.isEmpty())
            QVERIFY2(sent == 1 && left == 0, qPrintable(where));
        else
            QVERIFY2(sent == 0 && left == 1, qPrintable(where));
    }
};

QTEST_MAIN(TstTry75anRefusalOfAnotherWrite)
#include "tst_try75an_refusal_of_another_write.moc"
