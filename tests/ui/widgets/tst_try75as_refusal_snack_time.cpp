#include "core/offline/offline_queue.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/write_faults.h"
#include "ui/widgets/snack_bar.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using queue_case::kLedger;

// A refusal is told once, on the sync bar's snack, and then leaves the device:
// the snack stays long enough for its words to be read (at a brisk 300 words
// a minute), be it one short refusal or three named with the backend's
// reasons, which can run to several lines.
class TstTry75asRefusalSnackTime : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kLedger, {});
    }
    void cleanup() {
        window.reset();
        keepInSight(nullptr);
        f.stop();
    }

    void longEnoughToRead_data() {
        QTest::addColumn<QStringList>("expenses");
        QTest::addColumn<QString>("reason");
        QTest::newRow("une, brève") << QStringList{u"Traiteur"_s} << u"Fournisseur inconnu"_s;
        QTest::newRow("trois, motivées")
            << QStringList{u"Traiteur du mariage Koné"_s, u"Sonorisation de la salle des fêtes"_s,
                           u"Décoration florale et location de nappes"_s}
            << u"Le montant dépasse le plafond autorisé pour cette catégorie de dépense ; contactez "
               u"l'administrateur de l'organisation pour le relever avant de l'enregistrer à nouveau"_s;
    }
    void longEnoughToRead() {
        QFETCH(QStringList, expenses);
        QFETCH(QString, reason);
        queue_case::ledgerAnswering(f.backend(), expenses, reason);
        queue_case::queueExpenses(expenses);
        queue_case::barShown(window)->window()->resize(1024, 600);
        testenv::runPosted();
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        testenv::runPosted();
        SnackBar* snack = SnackBar::current();
        QVERIFY(snack && snack->isVisible() && snack->text().contains(reason.left(60)));
        const qsizetype words = snack->text().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts).size();
        const auto needed = std::chrono::milliseconds(words * 200);
        QVERIFY2(snack->duration() >= needed, qPrintable(u"%1 words shown %2 ms, read in %3 ms"_s.arg(words)
                                                             .arg(snack->duration().count())
                                                             .arg(needed.count())));
    }
};

QTEST_MAIN(TstTry75asRefusalSnackTime)
#include "tst_try75as_refusal_snack_time.moc"
