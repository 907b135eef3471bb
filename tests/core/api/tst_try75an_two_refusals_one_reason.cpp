#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kLedger;

// Two expenses made offline, both refused for good by the backend, each for
// its own reason. Both have left the queue: the user reads why each was
// refused, or takes the first for refused for the second's reason (or cannot
// tell which expense to make again). Told after a tap, or kept and told by the
// next bar.
class TstTry75anTwoRefusalsOneReason : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() {
        queue_case::start(f, {kLedger});
        f.backend().route("POST", kLedger, [](const FakeRequest& r) {
            const QString libelle = r.jsonObject().value("libelle").toString();
            return FakeResponse::error(422, libelle == u"Traiteur"_s ? u"Fournisseur inconnu"_s
                                                                     : u"Montant au-delà du plafond"_s);
        });
        queue_case::queueExpenses({u"Traiteur"_s, u"Carburant"_s});
    }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void eachReasonIsTold_data() {
        QTest::addColumn<bool>("tap");
        QTest::newRow("appui sur la barre") << true;
        QTest::newRow("dits par la barre suivante") << false;
    }
    void eachReasonIsTold() {
        QFETCH(bool, tap);
        QString told;
        if (tap) {
            PendingSyncBar* bar = queue_case::barShown(window);
            QVERIFY(bar->isVisible());
            QTest::mouseClick(bar, Qt::LeftButton);
            QVERIFY(testenv::waitFor([] { return SnackBar::current() != nullptr; }));
            told = SnackBar::current()->text();
        } else {
            offline_queue::replayInBackground();
            queue_case::replaysEnded();
            told = queue_case::toldByANewBar(window);
        }
        QCOMPARE(f.backend().count(kLedger, "POST"), 2);
        QVERIFY2(told.contains(u"2 action(s) refusée(s)"_s), qPrintable(told));
        QVERIFY2(told.contains(u"Fournisseur inconnu"_s) && told.contains(u"Montant au-delà du plafond"_s),
                 qPrintable(u"two expenses refused for two reasons; told \"%1\""_s.arg(told)));
    }
};

QTEST_MAIN(TstTry75anTwoRefusalsOneReason)
#include "tst_try75an_two_refusals_one_reason.moc"
