#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// Awa's reservation "Mariage" was queued by an earlier version, which kept no
// owner with it ("compte"): it is the write of the account whose values hold
// it, Awa's. A replay nobody waits for sends it; Awa signs out while its
// answer is on its way, and the answer (a refusal for good, or the
// reservation made) comes after. Moussa then signs in on the device, then Awa
// again. Moussa is never told of Awa's write; Awa is told its refusal once,
// the reservation is carried out once, every sending under its key.
class TstTry75arOwnerlessAcrossSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

    QStringList toldByANewBar() {
        testenv::SnackLog log;
        window.reset();
        queue_case::toldByANewBar(window);
        window.reset();
        return log.shown();
    }

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kReservations, {});
    }
    void cleanup() {
        window.reset();
        queue_case::stopReleasing(f);
    }

    void staysAwas_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refusée") << true;
        QTest::newRow("enregistrée") << false;
    }
    void staysAwas() {
        QFETCH(bool, refused);
        int carriedOut = 0;
        f.backend().route("POST", kReservations, [refused, &carriedOut](const FakeRequest& r) {
            if (refused)
                return FakeResponse::error(422, u"Salle déjà prise"_s);
            ++carriedOut;
            return FakeResponse::json(r.jsonObject(), 201);
        });
        // As the earlier version stored it: a key, no owner.
        const PendingWrite write =
            PendingWrite::create(u"POST"_s, kReservations, QJsonObject{{"nomEvenement", "Mariage"}},
                                 u"Réservation Mariage"_s, u"reservation"_s);
        QVERIFY(!write.account);
        await(queue_case::queue()->enqueue(write));
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kReservations, .method = "POST"});
        offline_queue::replayInBackground();
        QTRY_COMPARE(f.backend().heldCount(), 1);

        await(sign_out::signOut());
        f.backend().releaseHeld();
        queue_case::replaysEnded();

        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"M1"_s);
        await(
            session::openSession(u"moussa@tavik.ci"_s, tokens.access, tokens.refresh, u"M1"_s, u"Moussa"_s));
        queue_case::replaysEnded();
        const QStringList toMoussa = toldByANewBar();
        QVERIFY2(!toMoussa.join(QString()).contains(u"Mariage"_s) &&
                     !toMoussa.join(QString()).contains(u"Salle déjà prise"_s),
                 qPrintable(u"Moussa told: "_s + toMoussa.join(u" | "_s)));
        await(sign_out::signOut());

        write_faults::signIn(f.backend());
        queue_case::replaysEnded();
        const QStringList toAwa = toldByANewBar();
        // The sign-out cut the first answer: the next session of Awa sends it again under its key.
        const qsizetype posts = f.backend().requestsTo(kReservations, "POST").size();
        const QList<FakeRequest> sent = f.backend().requestsTo(kReservations, "POST");
        QCOMPARE(sent.last().header("Idempotency-Key"), sent.first().header("Idempotency-Key"));
        if (refused) {
            QVERIFY2(toAwa.size() == 1 && toAwa.first().contains(u"Salle déjà prise"_s),
                     qPrintable(u"Awa told: "_s + toAwa.join(u" | "_s) + u"; %1 POST(s)"_s.arg(posts)));
        } else {
            QCOMPARE(carriedOut, 1);
        }
        QVERIFY(pending_queue::load().isEmpty());
    }
};

QTEST_MAIN(TstTry75arOwnerlessAcrossSignOut)
#include "tst_try75ar_ownerless_across_sign_out.moc"
