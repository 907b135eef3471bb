#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

namespace {

enum class Told { Created, Queued, Refused, Uncertain };
} // namespace

Q_DECLARE_METATYPE(Told)

// A reservation sent at once whose first sending goes unanswered is replayed
// at once under its key. What the replay's answer says is what the user is
// told: a refusal the backend gave after looking at the key is the answer
// (queued, it would only be refused again); a turning away before the key was
// looked at (503, 429, 401 with the renewal refused) says nothing of the
// first sending, which may have landed: never a failure (the same made again
// would be booked twice), it waits or is uncertain. So does a 409, which a
// backend gives a copy whose key's first request may still be under way.
class TstReservationReplayAtOnce : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Both tokens end once the first sending has reached the backend.
    void endTokensAtTheFirstSending() {
        auto* once = new QObject(&f.backend());
        connect(&f.backend(), &FakeBackend::requestReceived, once, [this, once](const FakeRequest& r) {
            if (r.method == "POST" && r.path.contains(kReservations)) {
                f.backend().expireAccessTokens();
                f.backend().revokeRefreshTokens();
                once->deleteLater();
            }
        });
    }

private slots:
    void init() { queue_case::start(f); }
    void cleanup() { f.stop(); }

    // | first sending            | the replay at once              | told                | held |
    // | cut before carried out   | answered                        | created             | 1    |
    // | cut before carried out   | refused 400 / 422               | the refusal         | 0    |
    // | cut before carried out   | 409 (the first may be under way) | queued or uncertain | 0    |
    // | answer lost              | answer lost                     | queued              | 1    |
    // | answer lost              | 503 / 429 / 408 / 409 / 401 renewal refused | queued or uncertain | 1 |
    void aReplayAtOnce_data() {
        QTest::addColumn<bool>("landed");
        QTest::addColumn<int>("replay");
        QTest::addColumn<Told>("told");
        QTest::newRow("coupée, renvoi répondu") << false << 0 << Told::Created;
        QTest::newRow("coupée, renvoi refusé (400)") << false << 400 << Told::Refused;
        QTest::newRow("coupée, renvoi refusé (422)") << false << 422 << Told::Refused;
        QTest::newRow("coupée, renvoi: clé en cours (409)") << false << 409 << Told::Uncertain;
        QTest::newRow("réponse perdue, renvoi perdu aussi") << true << 0 << Told::Queued;
        QTest::newRow("réponse perdue, renvoi: service indisponible (503)") << true << 503 << Told::Uncertain;
        QTest::newRow("réponse perdue, renvoi: trop de requêtes (429)") << true << 429 << Told::Uncertain;
        QTest::newRow("réponse perdue, renvoi: lu trop lentement (408)") << true << 408 << Told::Uncertain;
        QTest::newRow("réponse perdue, renvoi: clé en cours (409)") << true << 409 << Told::Uncertain;
        QTest::newRow("réponse perdue, renvoi: jeton expiré, renouvellement refusé (401)")
            << true << 401 << Told::Uncertain;
    }
    void aReplayAtOnce() {
        QFETCH(bool, landed);
        QFETCH(int, replay);
        QFETCH(Told, told);
        if (!landed)
            f.backend().dropNext(kReservations);
        else
            f.backend().loseAnswerNext(kReservations);
        if (landed && replay == 0)
            f.backend().loseAnswerNext(kReservations);
        else if (replay == 401)
            endTokensAtTheFirstSending();
        else if (replay != 0)
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                                .response = FakeResponse::error(replay, u"Créneau déjà réservé"_s),
                                .pathContains = kReservations,
                                .method = "POST"});

        QString what;
        int refusal = 0;
        bool queued = false;
        try {
            queued = await(offline_queue::sendOrQueue(
                               providers(), kReservations,
                               QJsonObject{{"nomEvenement", "Mariage"}, {"espaceId", "esp-1"}},
                               u"Réservation Mariage"_s, u"reservation"_s))
                         .queued;
            what = queued ? u"queued"_s : u"created"_s;
        } catch (const UncertainWrite&) {
            what = u"uncertain"_s;
        } catch (const ApiException& e) {
            refusal = e.statusCode();
            what = u"failed %1"_s.arg(refusal);
        } catch (const std::exception& e) {
            what = QString::fromUtf8(e.what());
        }
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 2);
        const qsizetype held = f.backend().collection(kReservations).size();
        const int waiting = int(pending_queue::load().size());
        const QString seen =
            u"told \"%1\", %2 write(s) waiting, the backend holds %3 reservation(s)"_s.arg(what)
                .arg(waiting)
                .arg(held);
        switch (told) {
        case Told::Created:
            QVERIFY2(what == u"created"_s && waiting == 0 && held == 1, qPrintable(seen));
            break;
        case Told::Refused:
            QVERIFY2(refusal == replay && waiting == 0 && held == 0, qPrintable(seen));
            break;
        case Told::Queued:
            QVERIFY2(queued && waiting == 1 && held == 1, qPrintable(seen));
            break;
        case Told::Uncertain:
            QVERIFY2((queued || what == u"uncertain"_s) && held == (landed ? 1 : 0), qPrintable(seen));
            break;
        }
    }
};

QTEST_MAIN(TstReservationReplayAtOnce)
#include "tst_reservation_replay_at_once.moc"
