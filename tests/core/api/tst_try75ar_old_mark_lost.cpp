#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "ui/banners/waiting_view_writes.h"
#include "ui/kit/sheet_scaffold.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::expense;
using queue_case::kLedger;

// An earlier version's device: the administrator, viewing user-x, made the
// expense "Traiteur"; sent at once, its answer was lost and the backend holds
// it. That version marked it maybe received by its id alone, and it waits for
// a view of user-x. After the upgrade, the clock set back, the administrator's
// own expense "Carburant" takes the same id (a key of its own) and is queued
// offline. The own session's replay deals with "Carburant" (sent, or refused
// for good): "Traiteur" must still be said maybe received when the
// administrator deletes it from the writes waiting for a view, never "ne sera
// jamais envoyée".
class TstTry75arOldMarkLost : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { queue_case::start(f, {kLedger}); }
    void cleanup() { f.stop(); }

    void theViewsWriteStaysMaybeReceived_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("viewsWriteHasKey");
        QTest::newRow("l'autre envoyée") << false << true;
        QTest::newRow("l'autre refusée") << true << true;
        QTest::newRow("l'autre envoyée, écriture sans clé") << false << false;
    }
    void theViewsWriteStaysMaybeReceived() {
        QFETCH(bool, refused);
        QFETCH(bool, viewsWriteHasKey);
        queue_case::ledgerAnswering(f.backend(), refused ? QStringList{u"Carburant"_s} : QStringList{},
                                    u"Fournisseur inconnu"_s);
        f.nav()->push(new QWidget); // the page the dialogs open above
        QVERIFY(f.show());
        PendingWrite waiting = expense(u"Traiteur"_s, u"user-x"_s);
        if (!viewsWriteHasKey)
            waiting.key.clear();
        PendingWrite own = expense(u"Carburant"_s, {});
        own.id = waiting.id;
        await(queue_case::queue()->enqueue(waiting));
        // The earlier version's mark, by id alone.
        platform::preferences().setString(QString::fromLatin1(pending_queue::kMaybeReceivedKey),
                                          *pending_queue::serialise(QJsonArray{waiting.id}));
        QVERIFY(pending_queue::maybeReceived().contains(waiting));
        queue_case::setOffline(f, true);
        await(queue_case::queue()->enqueue(own));
        queue_case::setOffline(f, false);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        QCOMPARE(f.backend().requestsTo(kLedger, "POST").size(), 1);
        QCOMPARE(pending_queue::load().size(), 1);

        auto* page = new QWidget;
        auto* bar = new WaitingViewWritesBar(page);
        (new QVBoxLayout(page))->addWidget(bar);
        f.open(page);
        QTRY_VERIFY(bar->isVisible());
        QTest::mouseClick(bar, Qt::LeftButton);
        auto* sheet = testenv::overlayOf<WaitingViewWritesSheet>(f.nav());
        QVERIFY(sheet);
        QPushButton* remove = nullptr;
        QTRY_VERIFY((remove = sheet->findChild<QPushButton*>(u"supprimer"_s)));
        QTest::mouseClick(remove, Qt::LeftButton);
        SheetScaffold* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question && question != sheet);
        auto* said = question->findChild<QLabel*>(u"question"_s);
        QVERIFY(said);
        QVERIFY2(!said->text().contains(u"jamais envoyée"_s),
                 qPrintable(u"\"Carburant\" %1; deleting \"Traiteur\" says \"%2\""_s.arg(
                     refused ? u"refused"_s : u"sent"_s, said->text())));
        QVERIFY(pending_queue::maybeReceived().contains(waiting));
    }
};

QTEST_MAIN(TstTry75arOldMarkLost)
#include "tst_try75ar_old_mark_lost.moc"
