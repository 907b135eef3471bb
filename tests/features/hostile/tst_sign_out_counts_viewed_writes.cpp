#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "platform/connectivity.h"
#include "support/app_fixture.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

const QString kReservations = u"/event/reservations"_s;

} // namespace

// What the sign-out dialog counts as not sent yet is what it warns of before
// the account's values are erased from the device ("Effacer les données de ce
// compte sur cet appareil"). A reservation the account queued offline is the
// account's whichever view it was made in: erasing takes it with the rest.
class TstSignOutCountsViewedWrites : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    QMetaObject::Connection m_switched;

    void queueReservation() {
        const QJsonObject body{{u"nomEvenement"_s, u"Baptême"_s}, {u"espaceId"_s, u"1"_s}};
        QVERIFY(await(offline_queue::sendOrQueue(providers(), kReservations, body, u"Réservation Baptême"_s,
                                                 u"reservation"_s))
                    .queued);
    }
    void view() {
        const FakeBackend::Tokens x = f.backend().issueTokens(u"user-x"_s);
        await(ImpersonationNotifier::instance().start(x.access, u"Koffi Yao"_s, u"user-x"_s));
    }

private slots:
    void init() {
        f.start();
        // As the application does: a view starting or stopping forgets what was held in memory.
        m_switched = connect(&ImpersonationNotifier::instance(), &ImpersonationNotifier::sessionSwitched,
                             this, [] { providers().resetSession(); });
        f.backend().setCollection(kReservations, {});
        const FakeBackend::Tokens awa = f.backend().issueTokens(u"awa"_s);
        await(session::openSession(u"awa@tavik.ci"_s, awa.access, awa.refresh));
    }
    void cleanup() {
        disconnect(m_switched);
        f.env.connectivity->setOffline(false);
        f.stop();
    }

    // The reservation is queued offline in one view; the sign-out is asked in
    // another. Found: the count leaves it out, so the dialog says nothing is
    // waiting, offers no "Envoyer puis se déconnecter", and erasing the
    // account's values deletes the reservation without a word of it.
    void aQueuedWriteOfAnotherViewIsCounted_data() {
        QTest::addColumn<bool>("queuedWhileViewing");
        QTest::newRow("mise en file pendant « Voir comme », déconnexion après") << true;
        QTest::newRow("mise en file avant « Voir comme », déconnexion pendant") << false;
    }
    void aQueuedWriteOfAnotherViewIsCounted() {
        QFETCH(bool, queuedWhileViewing);
        f.env.connectivity->setOffline(true);
        if (queuedWhileViewing) {
            view();
            queueReservation();
            await(ImpersonationNotifier::instance().stop());
        } else {
            queueReservation();
            view();
        }
        const sign_out::UnsentWork work = await(sign_out::unsentWork(providers()));
        QCOMPARE(work.ecritures, 1);
        QVERIFY(work.sendable() || work.any());
    }
};

QTEST_MAIN(TstSignOutCountsViewedWrites)
#include "tst_sign_out_counts_viewed_writes.moc"
