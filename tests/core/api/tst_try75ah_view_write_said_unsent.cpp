#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "platform/platform.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/app_order_case.h"
#include "support/screen_probe.h"
#include "ui/banners/waiting_view_writes.h"
#include "ui/kit/sheet_scaffold.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {
const QString kReservations = u"/event/reservations"_s;
} // namespace

// The administrator, viewing a user ("Voir comme"), creates a reservation
// with the network up. The backend carries it out; before its answer comes
// the administrator stops the view, which cuts the request: the write is
// kept for a later view of that user. Back in the administrator's own
// session, the waiting write is offered for deletion with "ne sera jamais
// envoyée au serveur", though the user's account already holds it: deleted
// on that word, the reservation stays on the backend, and made again it is
// booked twice.
class TstTry75ahViewWriteSaidUnsent : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kReservations, {});
        f.nav()->push(new QWidget); // the page the dialogs open above
        QVERIFY(f.show());
    }
    void cleanup() {
        f.backend().releaseHeld();
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    void aWriteCutByTheViewsEndIsNotSaidNeverSent() {
        viewAsUserX(f.backend());
        f.backend().holdNext(kReservations, "POST");
        QCoro::Task<offline_queue::SendResult> sending = offline_queue::sendOrQueue(
            providers(), kReservations, QJsonObject{{"nomEvenement", "Baptême"}, {"espaceId", "esp-1"}},
            u"Réservation Baptême"_s, u"reservation"_s);
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QCOMPARE(f.backend().collection(kReservations).size(), 1);
        await(ImpersonationNotifier::instance().stop());
        const offline_queue::SendResult result = await(std::move(sending));
        f.backend().releaseHeld();
        QVERIFY(result.queued);

        // The administrator's own session: the write waits for a view of its user.
        auto* page = new QWidget;
        auto* bar = new WaitingViewWritesBar(page);
        (new QVBoxLayout(page))->addWidget(bar);
        f.open(page);
        QTRY_VERIFY(bar->isVisible());
        QTest::mouseClick(bar, Qt::LeftButton);
        auto* sheet = testenv::overlayOf<WaitingViewWritesSheet>(f.nav());
        QVERIFY(sheet);
        QPushButton* remove = nullptr; // built once the list has laid it out
        QTRY_VERIFY((remove = sheet->findChild<QPushButton*>(u"supprimer"_s)));
        QTest::mouseClick(remove, Qt::LeftButton);
        SheetScaffold* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question && question != sheet);
        auto* said = question->findChild<QLabel*>(u"question"_s);
        QVERIFY(said);
        const QString text = said->text();
        QTest::mouseClick(question->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
        QTRY_VERIFY(pending_queue::load().isEmpty());

        const qsizetype held = f.backend().collection(kReservations).size();
        QVERIFY2(
            !(text.contains(u"jamais envoyée"_s) && held > 0),
            qPrintable(
                u"deleting it said \"%1\"; the backend holds %2 reservation(s) of the viewed user"_s.arg(text)
                    .arg(held)));
    }
};

QTEST_MAIN(TstTry75ahViewWriteSaidUnsent)
#include "tst_try75ah_view_write_said_unsent.moc"
