#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {
const QString kReservations = u"/event/reservations"_s;
} // namespace

// A reservation sent at once: the backend carries it out and the answer is
// lost, so it is replayed at once under its key; that replay is turned away
// before the backend looks at its key (the service restarting behind its
// gateway: 503; a rate limit: 429; the token expired meanwhile, and its
// renewal refused: 401). The replay says nothing of the first
// sending, which landed: the user must not be told the reservation failed
// (the same made again would be booked twice); it is uncertain, or waits.
class TstTry75aeReplayAtOnceUnavailable : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kReservations, {});
    }
    void cleanup() { f.stop(); }

    // | first sending | the replay at once | the user is told            | held |
    // | answer lost   | answer lost        | waits (queued)              | 1    |
    // | answer lost   | 503                | uncertain or waits, no fail | 1    |
    // | answer lost   | 429                | uncertain or waits, no fail | 1    |
    // | answer lost   | 401, renewal refused | uncertain or waits, no fail | 1  |
    void aLandedWriteWhoseReplayIsTurnedAway_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("renvoi perdu aussi") << 0;
        QTest::newRow("renvoi: service indisponible (503)") << 503;
        QTest::newRow("renvoi: trop de requêtes (429)") << 429;
        QTest::newRow("renvoi: jeton expiré, renouvellement refusé (401)") << 401;
    }
    void aLandedWriteWhoseReplayIsTurnedAway() {
        QFETCH(int, status);
        f.backend().loseAnswerNext(kReservations);
        if (status == 0) {
            f.backend().loseAnswerNext(kReservations);
        } else if (status == 401) {
            // Both tokens end once the first sending was carried out.
            auto* once = new QObject(&f.backend());
            connect(&f.backend(), &FakeBackend::requestReceived, once, [this, once](const FakeRequest& r) {
                if (r.method == "POST" && r.path.contains(kReservations)) {
                    f.backend().expireAccessTokens();
                    f.backend().revokeRefreshTokens();
                    once->deleteLater();
                }
            });
        } else {
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                                .response = FakeResponse::error(status, u"Service indisponible"_s),
                                .pathContains = kReservations,
                                .method = "POST"});
        }
        QString told;
        bool queued = false;
        try {
            queued = await(offline_queue::sendOrQueue(
                               providers(), kReservations,
                               QJsonObject{{"nomEvenement", "Mariage"}, {"espaceId", "esp-1"}},
                               u"Réservation Mariage"_s, u"reservation"_s))
                         .queued;
        } catch (const UncertainWrite&) {
            told = u"uncertain"_s;
        } catch (const ApiException& e) {
            told = u"failed %1"_s.arg(e.statusCode());
        } catch (const std::exception& e) {
            told = QString::fromUtf8(e.what());
        }
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 2);
        const qsizetype held = f.backend().collection(kReservations).size();
        QCOMPARE(held, 1);
        QVERIFY2(queued || told == u"uncertain"_s,
                 qPrintable(u"the replay at once answered %1: told \"%2\", queued %3, the backend holds %4 "
                            u"reservation(s)"_s.arg(status)
                                .arg(told)
                                .arg(queued ? u"yes"_s : u"no"_s)
                                .arg(held)));
    }
};

QTEST_MAIN(TstTry75aeReplayAtOnceUnavailable)
#include "tst_try75ae_replay_at_once_unavailable.moc"
