#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "ui/banners/waiting_view_writes.h"
#include "ui/kit/sheet_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::expense;
using queue_case::kLedger;

// The administrator's expense "Traiteur", made while viewing user-x, waits
// for a view of that user; the expense "Carburant" has the same id (a clock
// set back) and a key of its own, made in the administrator's own session,
// in a view of another user or in the same view. In the own session the
// administrator deletes "Traiteur" from the writes waiting for a view: only
// that one goes, "Carburant" stays queued (and, its own, is sent by the
// next replay).
class TstTry75arDropSameId : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // The row of the sheet naming `label`.
    static QWidget* rowOf(QWidget* sheet, const QString& label) {
        for (QWidget* row : sheet->findChildren<QWidget*>())
            if (row->objectName().startsWith(u"attente_"_s))
                for (QLabel* text : row->findChildren<QLabel*>())
                    if (text->text() == label)
                        return row;
        return nullptr;
    }

private slots:
    void init() {
        queue_case::start(f, {kLedger});
        queue_case::ledgerAnswering(f.backend(), {}, {});
    }
    void cleanup() { f.stop(); }

    void onlyTheTappedOneGoes_data() {
        QTest::addColumn<QString>("otherView");
        QTest::newRow("l'autre, de la session propre") << QString();
        QTest::newRow("l'autre, d'une vue d'un autre") << u"user-y"_s;
        QTest::newRow("l'autre, de la même vue") << u"user-x"_s;
    }
    void onlyTheTappedOneGoes() {
        QFETCH(QString, otherView);
        f.nav()->push(new QWidget); // the page the dialogs open above
        QVERIFY(f.show());
        queue_case::setOffline(f, true);
        const PendingWrite dropped = expense(u"Traiteur"_s, u"user-x"_s);
        PendingWrite other = expense(u"Carburant"_s, otherView);
        other.id = dropped.id;
        await(queue_case::queue()->enqueue(dropped));
        await(queue_case::queue()->enqueue(other));
        QCOMPARE(queue_case::stored().size(), 2);

        auto* page = new QWidget;
        auto* bar = new WaitingViewWritesBar(page);
        (new QVBoxLayout(page))->addWidget(bar);
        f.open(page);
        QTRY_VERIFY(bar->isVisible());
        QTest::mouseClick(bar, Qt::LeftButton);
        auto* sheet = testenv::overlayOf<WaitingViewWritesSheet>(f.nav());
        QVERIFY(sheet);
        QWidget* row = nullptr;
        QTRY_VERIFY((row = rowOf(sheet, dropped.label)));
        QTest::mouseClick(row->findChild<QPushButton*>(u"supprimer"_s), Qt::LeftButton);
        SheetScaffold* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question && question != sheet);
        QTest::mouseClick(question->findChild<QPushButton*>(u"confirmer"_s), Qt::LeftButton);
        QTRY_VERIFY(!pending_queue::load().contains(dropped));

        const QList<PendingWrite> left = pending_queue::load();
        QStringList labels;
        for (const PendingWrite& write : left)
            labels << write.label;
        QVERIFY2(left.size() == 1 && left.first().key == other.key,
                 qPrintable(u"left after deleting \"Traiteur\": ["_s + labels.join(u", "_s) + u"]"_s));
        if (otherView.isEmpty()) {
            queue_case::setOffline(f, false);
            offline_queue::replayInBackground();
            queue_case::replaysEnded();
            QCOMPARE(f.backend().count(kLedger, "POST"), 1);
        }
    }
};

QTEST_MAIN(TstTry75arDropSameId)
#include "tst_try75ar_drop_same_id.moc"
