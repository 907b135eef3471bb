#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/app_order_case.h"
#include "support/queue_case.h"
#include "support/screen_grab.h"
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

using queue_case::kReservations;
using queue_case::queue;

namespace {
const QString kMarks = QString::fromLatin1(pending_queue::kMaybeReceivedKey);

bool marked(const PendingWrite& write) {
    return pending_queue::maybeReceived().contains(write.id);
}

// How a sending ends, as the rows name it, each step one request.
void arm(FakeBackend& backend, const QString& faults) {
    for (const QString& fault : faults.split(u' ', Qt::SkipEmptyParts)) {
        if (fault == u"perdue"_s)
            backend.loseAnswerNext(kReservations);
        else if (fault == u"refusee"_s)
            ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1/api/v1"_s)); // nothing listens there
        else
            backend.failNext(fault.toInt(), kReservations);
    }
}
} // namespace

// A write whose sending went without an answer may be on the backend already:
// the device keeps that mark with it until it leaves the queue, and never
// says of such a write that it will never reach the backend.
//
// The administrator, viewing a user ("Voir comme"), creates a reservation
// with the network up. The backend carries it out; before its answer comes
// the administrator stops the view, which cuts the request: the write is
// kept for a later view of that user. Back in the administrator's own
// session, the waiting write is offered for deletion: deleted on a "ne sera
// jamais envoyée au serveur", the reservation would stay on the backend, and
// made again it would be booked twice.
class TstQueueWriteMaybeReceived : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        queue_case::start(f);
        f.nav()->push(new QWidget); // the page the dialogs open above
        QVERIFY(f.show());
    }
    void cleanup() {
        ApiConfig::setBaseUrl(f.backend().baseUrl());
        f.backend().releaseHeld();
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    // | the write's name                 |
    // | ordinary                         |
    // | 300 letters without a space      |
    void aWriteCutByTheViewsEndIsNotSaidNeverSent_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("ordinaire") << u"Baptême"_s;
        QTest::newRow("300 lettres sans espace") << testenv::hostileName();
    }
    void aWriteCutByTheViewsEndIsNotSaidNeverSent() {
        QFETCH(QString, name);
        viewAsUserX(f.backend());
        f.backend().holdNext(kReservations, "POST");
        QCoro::Task<offline_queue::SendResult> sending = offline_queue::sendOrQueue(
            providers(), kReservations, QJsonObject{{"nomEvenement", name}, {"espaceId", "esp-1"}},
            u"Réservation "_s + name, u"reservation"_s);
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
        for (const QSize size : {QSize(600, 720), QSize(860, 560)}) {
            question->window()->resize(size);
            QVERIFY2(testenv::outSideways(question->window()).isEmpty() &&
                         testenv::unreachableButtons(question->window()).isEmpty(),
                     qPrintable(u"at %1 x %2"_s.arg(size.width()).arg(size.height())));
        }
        testenv::grabAtSizes(question->window(),
                             u"suppression_peut_etre_recue_"_s + QString::number(name.size()),
                             {QSize(860, 560), QSize(600, 720), QSize(1280, 768)});
        QVERIFY2(
            text.contains(u"a peut-être déjà été reçue par le serveur : vérifiez avant de la refaire. La "
                          u"supprimer ici ne l'annule pas."_s),
            qPrintable(text));
        QTest::mouseClick(question->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
        QTRY_VERIFY(pending_queue::load().isEmpty());
        // Its mark went with it.
        QVERIFY(!platform::preferences().contains(kMarks));

        const qsizetype held = f.backend().collection(kReservations).size();
        QVERIFY2(
            !(text.contains(u"jamais envoyée"_s) && held > 0),
            qPrintable(
                u"deleting it said \"%1\"; the backend holds %2 reservation(s) of the viewed user"_s.arg(text)
                    .arg(held)));
    }

    // Sent at once, the network up: which endings queue it marked. A refused
    // connection never sent it; a replay at once turned away (503, 429) says
    // nothing of the first sending, whose answer was lost. The mark goes with
    // the write once a replay sends it.
    //
    // | first sending, replay at once | marked |
    // | answer lost, answer lost      | yes    |
    // | connection refused            | no     |
    // | answer lost, 503              | yes    |
    // | answer lost, 429              | yes    |
    // | 500, 500                      | yes    |
    void aSendingWithoutAnswerMarksTheWrite_data() {
        QTest::addColumn<QString>("faults");
        QTest::addColumn<bool>("marks");
        QTest::newRow("réponse perdue deux fois") << u"perdue perdue"_s << true;
        QTest::newRow("connexion refusée") << u"refusee"_s << false;
        QTest::newRow("réponse perdue puis 503") << u"perdue 503"_s << true;
        QTest::newRow("réponse perdue puis 429") << u"perdue 429"_s << true;
        QTest::newRow("500 deux fois") << u"500 500"_s << true;
    }
    void aSendingWithoutAnswerMarksTheWrite() {
        QFETCH(QString, faults);
        QFETCH(bool, marks);
        arm(f.backend(), faults);
        const offline_queue::SendResult result = await(offline_queue::sendOrQueue(
            providers(), kReservations, QJsonObject{{"nomEvenement", "Mariage"}, {"espaceId", "esp-1"}},
            u"Réservation Mariage"_s, u"reservation"_s));
        QVERIFY(result.queued);
        const QList<PendingWrite> queued = pending_queue::load();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(marked(queued.first()), marks);
        QCOMPARE(offline_queue::held().hereMaybeReceived, marks ? 1 : 0);

        ApiConfig::setBaseUrl(f.backend().baseUrl());
        QCOMPARE(await(queue()->synchroniser()), 1);
        QVERIFY(pending_queue::load().isEmpty());
        QVERIFY(!platform::preferences().contains(kMarks));
        QCOMPARE(f.backend().collection(kReservations).size(), 1);
    }

    // Queued offline, then replayed: a replay that stops without an answer
    // marks it; one turned away before the backend looked at it, or that
    // never left, does not. The next replay sends it and the mark goes.
    void aReplayWithoutAnswerMarksTheWrite_data() {
        QTest::addColumn<QString>("faults");
        QTest::addColumn<bool>("marks");
        QTest::newRow("réponse perdue") << u"perdue"_s << true;
        QTest::newRow("500") << u"500"_s << true;
        QTest::newRow("503") << u"503"_s << false;
        QTest::newRow("connexion refusée") << u"refusee"_s << false;
    }
    void aReplayWithoutAnswerMarksTheWrite() {
        QFETCH(QString, faults);
        QFETCH(bool, marks);
        QVERIFY(queue_case::queueOffline(f, u"Mariage"_s));
        const PendingWrite write = pending_queue::load().first();
        QVERIFY(!marked(write));
        arm(f.backend(), faults);
        QCOMPARE(await(queue()->synchroniser()), 0);
        QCOMPARE(pending_queue::load(), QList<PendingWrite>{write});
        QCOMPARE(marked(write), marks);

        ApiConfig::setBaseUrl(f.backend().baseUrl());
        QCOMPARE(await(queue()->synchroniser()), 1);
        QVERIFY(!platform::preferences().contains(kMarks));
    }
};

QTEST_MAIN(TstQueueWriteMaybeReceived)
#include "tst_queue_write_maybe_received.moc"
