#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// The sync bar tells the refused reservation "Mariage" as the network comes
// back; at the same moment the screen in use tells its own news ("Paiement
// enregistré"), in the bar's window or another one. The refusal, kept on the
// device until seen, must not go unseen: the snack on screen still names it,
// or a bar tells it later.
class TstTry75aoSnackOfAnotherScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWidget> other;
    std::unique_ptr<QWidget> later;

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kReservations, {});
        f.backend().route("POST", kReservations,
                          [](const FakeRequest&) { return FakeResponse::error(422, u"Salle déjà prise"_s); });
    }
    void cleanup() {
        later.reset();
        other.reset();
        window.reset();
        f.stop();
    }

    void theRefusalIsNotLost_data() {
        QTest::addColumn<bool>("otherWindow");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("même fenêtre, aussitôt") << false << 0;
        QTest::newRow("même fenêtre, après 300 ms") << false << 300;
        QTest::newRow("autre fenêtre, aussitôt") << true << 0;
    }
    void theRefusalIsNotLost() {
        QFETCH(bool, otherWindow);
        QFETCH(int, afterMs);
        queue_case::queueReservation(u"Mariage"_s);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        const QString first = queue_case::toldByANewBar(window);
        QVERIFY2(first.contains(u"Salle déjà prise"_s), qPrintable(first));

        if (afterMs > 0)
            QTest::qWait(afterMs);
        QWidget* host = window.get();
        if (otherWindow) {
            other = std::make_unique<QWidget>();
            other->resize(600, 400);
            other->show();
            host = other.get();
        }
        showSnackBar(u"Paiement enregistré"_s, SnackKind::Success, kSnackDuration, host);

        const QString onScreen = SnackBar::current() ? SnackBar::current()->text() : QString();
        testenv::SnackLog log;
        queue_case::toldByANewBar(later);
        const QString toldLater = log.shown().join(u" | "_s);
        QVERIFY2(onScreen.contains(u"Salle déjà prise"_s) || toldLater.contains(u"Salle déjà prise"_s),
                 qPrintable(u"on screen: "_s + onScreen + u"; told later: "_s + toldLater));
    }
};

QTEST_MAIN(TstTry75aoSnackOfAnotherScreen)
#include "tst_try75ao_snack_of_another_screen.moc"
