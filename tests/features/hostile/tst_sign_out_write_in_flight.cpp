#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/test_wait.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

const QString kReservations = u"/event/reservations"_s;
const QString kLabel = u"Réservation Baptême"_s;

} // namespace

// A reservation sent at once (online) whose answer has not come back yet when
// the user signs out. What the sign-out dialog counts is what it warns of
// before "Effacer les données de ce compte sur cet appareil"; once the values
// are erased, nothing of the account is left on the device.
class TstSignOutWriteInFlight : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // The store's entries that still hold the reservation's write.
    QStringList keysHoldingTheWrite() const {
        QStringList keys;
        for (const QString& key : f.env.preferences->keys())
            if (f.env.preferences->getString(key).value_or(QString()).contains(kLabel))
                keys << key;
        return keys;
    }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kReservations, {});
        const FakeBackend::Tokens awa = f.backend().issueTokens(u"awa"_s);
        await(session::openSession(u"awa@tavik.ci"_s, awa.access, awa.refresh));
    }
    void cleanup() { f.stop(); }

    // The answer comes after the erase (held back, or slow), or was lost
    // before the dialog (queued: the row that holds). Found (when the write
    // in flight is given up at the sign-out's boundary and joins the queue):
    // the dialog counted no write (the one in flight is left out of the
    // count), the user erased the account's values, and the write is back on
    // the device afterwards, kept for the erased account.
    void erasedAccountKeepsNoWriteInFlight_data() {
        QTest::addColumn<int>("fault"); // 0: held back, 1: slow answer, 2: answer lost before
        QTest::newRow("réponse retenue") << 0;
        QTest::newRow("réponse lente") << 1;
        QTest::newRow("réponse perdue avant (témoin)") << 2;
    }
    void erasedAccountKeepsNoWriteInFlight() {
        QFETCH(int, fault);
        if (fault == 0)
            f.backend().holdNext(kReservations, "POST");
        if (fault == 1)
            f.backend().delayNext(1500, kReservations);
        if (fault == 2) // its replay at once lost too: queued
            f.backend().loseAnswerNext(kReservations, 2);
        const QJsonObject body{{u"nomEvenement"_s, u"Baptême"_s}, {u"espaceId"_s, u"1"_s}};
        std::optional<QCoro::Task<offline_queue::SendResult>> envoi =
            offline_queue::sendOrQueue(providers(), kReservations, body, kLabel, u"reservation"_s);
        QVERIFY(testenv::waitFor([this] { return f.backend().count(kReservations, "POST") >= 1; }));
        if (fault == 2) {
            QVERIFY(await(std::move(*envoi)).queued);
            envoi.reset();
        }
        const sign_out::UnsentWork work = await(sign_out::unsentWork(providers()));
        const QStringList before = keysHoldingTheWrite();
        await(sign_out::signOut(true));
        f.backend().releaseHeld();
        if (envoi) {
            try {
                await(std::move(*envoi));
            } catch (const std::exception&) {
            }
        }
        // The send has ended (awaited above): what it left is delivered, and
        // its answer, aborted or late, can no longer reach the store.
        testenv::runPosted();
        QCOMPARE(f.backend().collection(kReservations).size(), 1);
        const QStringList left = keysHoldingTheWrite();
        QVERIFY2(left.isEmpty(),
                 qPrintable(u"compté avant l'effacement : %1 ; sur l'appareil avant : %2 ; après : %3"_s
                                .arg(work.ecritures)
                                .arg(before.join(u", "_s), left.join(u", "_s))));
    }
};

QTEST_MAIN(TstSignOutWriteInFlight)
#include "tst_sign_out_write_in_flight.moc"
