#include "core/device_data/stored_lists.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kLedger;

// The refusals kept to be told, damaged (cut short by a crash, a bad disk) or
// edited by hand, with the check at start run or not before the replay. A
// write refused then is told once, with its words, whatever the damage; a
// readable refusal kept is told with it; nothing unreadable is told, and a
// second bar tells nothing more. The write recorded is sent once.
class TstTry75anDamagedRefusals : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() { queue_case::start(f, {kLedger}); }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void toldOnceWhateverTheDamage_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("told");
        const QString cut = u"[{\"id\":\"1\",\"vue\":\"\",\"message\":\"Ancien refus\"},{\"id\":\"2\",\"vu"_s;
        QTest::newRow("coupé, vérifié au démarrage") << cut << true << 2;
        QTest::newRow("coupé") << cut << false << 1;
        QTest::newRow("un objet") << u"{\"id\":\"1\",\"vue\":\"\",\"message\":\"x\"}"_s << false << 1;
        QTest::newRow("types faux") << u"[{\"id\":1,\"vue\":null,\"message\":[\"a\"]},\"x\",42,null]"_s
                                    << false << 1;
        QTest::newRow("types faux, vérifié")
            << u"[{\"id\":1,\"vue\":null,\"message\":[\"a\"]},\"x\",42]"_s << true << 1;
        QTest::newRow("vide") << QString() << false << 1;
        QTest::newRow("pas du JSON") << u"refus"_s << true << 1;
    }
    void toldOnceWhateverTheDamage() {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        QFETCH(int, told);
        const QString key = QString::fromLatin1(pending_queue::kUntoldRefusalsKey);
        platform::preferences().setString(key, stored);
        if (checked)
            stored_lists::recover(pending_queue::storedLists());
        queue_case::queueExpenses({u"Traiteur"_s, u"Carburant"_s});
        queue_case::ledgerAnswering(f.backend(), {u"Traiteur"_s}, u"Fournisseur inconnu"_s);

        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        const QString first = queue_case::toldByANewBar(window);
        QCOMPARE(f.backend().count(kLedger, "POST"), 2);
        QCOMPARE(queue_case::stored().size(), 0);
        QVERIFY2(first.contains(u"%1 action(s) refusée(s)"_s.arg(told)) &&
                     first.contains(u"Fournisseur inconnu"_s),
                 qPrintable(first));
        window.reset();
        testenv::SnackLog again;
        queue_case::toldByANewBar(window);
        QVERIFY2(again.shown().isEmpty(), qPrintable(u"told again: "_s + again.shown().join(u" | "_s)));
    }
};

QTEST_MAIN(TstTry75anDamagedRefusals)
#include "tst_try75an_damaged_refusals.moc"
