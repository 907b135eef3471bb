#include "support/posted_events.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Snacks asked for while a refusal snack is kept in sight: one asked by a
// page that closes right after still reaches the user (a snack shown at once
// outlives its page), and one asked for before the kept snack left the
// user's sight never covers a newer one.
class TstTry75aqDeferredSnacks : public QObject {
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

    static QPointer<SnackBar> kept(QWidget* host) {
        QPointer<SnackBar> bar =
            showSnackBar(u"1 action(s) refusée(s) par le serveur"_s, SnackKind::Neutral, 800ms, host);
        keepInSight(bar);
        return bar;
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

    // A page tells its failure over itself and is closed (saved, left).
    void aPagesSnackOutlivesThePage_data() {
        QTest::addColumn<bool>("pageClosed");
        QTest::newRow("page restée") << false;
        QTest::newRow("page fermée aussitôt") << true;
    }
    void aPagesSnackOutlivesThePage() {
        QFETCH(bool, pageClosed);
        QPointer<SnackBar> refusal = kept(m_window.get());
        QVERIFY(refusal);
        auto* page = new QWidget(m_window.get());
        m_window->layout()->addWidget(page);
        QVERIFY(!showSnackBar(u"Échec de l'enregistrement"_s, SnackKind::Error, 2000ms, page));
        if (pageClosed)
            delete page;
        // Shown at once, it would have been over the window, past the page's end.
        QTRY_VERIFY_WITH_TIMEOUT(refusal.isNull(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(SnackBar::current() && SnackBar::current()->isVisible(), 1000);
        QCOMPARE(SnackBar::current()->text(), u"Échec de l'enregistrement"_s);
    }

    // A snack held back, then the kept one's window goes out of sight and
    // another screen shows a newer snack at once.
    void anOlderHeldSnackNeverCoversANewer_data() {
        QTest::addColumn<bool>("heldHosted");
        QTest::newRow("retenu sans fenêtre") << false;
        QTest::newRow("retenu sur la fenêtre principale") << true;
    }
    void anOlderHeldSnackNeverCoversANewer() {
        QFETCH(bool, heldHosted);
        QPointer<SnackBar> refusal = kept(m_other.get());
        QVERIFY(refusal);
        QVERIFY(!showSnackBar(u"Ancien message"_s, SnackKind::Success, 3000ms,
                              heldHosted ? m_window.get() : nullptr));
        m_other->hide();
        QPointer<SnackBar> newer =
            showSnackBar(u"Nouveau message"_s, SnackKind::Error, 3000ms, m_window.get());
        QVERIFY(newer);
        QVERIFY(newer->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(refusal.isNull(), 3000);
        testenv::runPostedAndDue();
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), u"Nouveau message"_s);
    }
};

QTEST_MAIN(TstTry75aqDeferredSnacks)
#include "tst_try75aq_deferred_snacks.moc"
