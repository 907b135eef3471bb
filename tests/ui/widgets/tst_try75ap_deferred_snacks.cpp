#include "support/posted_events.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// A snack kept in sight (a sync bar telling refused writes) and the snacks
// other screens show meanwhile: once it has ended, the latest of them is the
// one on screen, never an older one over it; a kept snack nobody can see any
// more (its window hidden or gone) holds nothing back.
class TstTry75apDeferredSnacks : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QWidget> m_other;

    static std::unique_ptr<QWidget> shownWindow(bool navigator) {
        auto window = std::make_unique<QWidget>();
        window->resize(600, 400);
        auto* layout = new QVBoxLayout(window.get());
        if (navigator)
            layout->addWidget(new Navigator);
        window->show();
        return window;
    }

private slots:
    void init() {
        m_window = shownWindow(true);
        m_other = shownWindow(false);
    }
    void cleanup() {
        m_window.reset();
        m_other.reset();
        keepInSight(nullptr);
    }

    // Screens show snacks at `asked` ms while the kept one (`keptFor` ms) shows.
    void theLatestShowsOnceTheKeptOneEnds_data() {
        QTest::addColumn<int>("keptFor");
        QTest::addColumn<QList<int>>("asked");
        QTest::newRow("un") << 1500 << QList<int>{0};
        QTest::newRow("deux d'affilée") << 1500 << QList<int>{0, 0};
        QTest::newRow("deux, l'un tard") << 1500 << QList<int>{0, 1200};
        QTest::newRow("quatre étalés") << 1500 << QList<int>{0, 300, 900, 1400};
        QTest::newRow("deux d'affilée, durée ordinaire") << int(kSnackDuration.count()) << QList<int>{0, 0};
    }
    void theLatestShowsOnceTheKeptOneEnds() {
        QFETCH(int, keptFor);
        QFETCH(QList<int>, asked);
        QPointer<SnackBar> kept = showSnackBar(u"1 action(s) refusée(s) par le serveur"_s, SnackKind::Neutral,
                                               std::chrono::milliseconds(keptFor));
        QVERIFY(kept);
        keepInSight(kept);
        QElapsedTimer clock;
        clock.start();
        QString latest;
        for (int i = 0; i < asked.size(); ++i) {
            while (clock.elapsed() < asked.at(i))
                QTest::qWait(10);
            latest = u"Écran %1"_s.arg(i);
            // Another screen's own snack: error, success, alternately.
            showSnackBar(latest, i % 2 ? SnackKind::Success : SnackKind::Error, 2000ms);
            QCOMPARE(SnackBar::current(), kept.data());
        }
        QTRY_VERIFY_WITH_TIMEOUT(kept.isNull(), keptFor + 3000);
        // Those held back come in turn; the latest stays, nothing older over it.
        testenv::runPostedAndDue();
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), latest);
        QVERIFY(SnackBar::current()->isVisible());
    }

    void aKeptSnackOutOfSightHoldsNothing_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("fenêtre masquée") << false;
        QTest::newRow("fenêtre fermée") << true;
    }
    void aKeptSnackOutOfSightHoldsNothing() {
        QFETCH(bool, destroyed);
        QPointer<SnackBar> kept = showSnackBar(u"1 action(s) refusée(s) par le serveur"_s, SnackKind::Neutral,
                                               4000ms, m_other.get());
        QVERIFY(kept);
        keepInSight(kept);
        if (destroyed)
            m_other.reset();
        else
            m_other->hide();
        SnackBar* mine = showSnackBar(u"Enregistré"_s, SnackKind::Success);
        QVERIFY(mine);
        QCOMPARE(SnackBar::current(), mine);
        QVERIFY(mine->isVisible());
    }
};

QTEST_MAIN(TstTry75apDeferredSnacks)
#include "tst_try75ap_deferred_snacks.moc"
