#include "quorvel_window.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Records the root's paints and shows with whether the window was visible then.
class RootLog : public QObject {
public:
    QList<QPair<QEvent::Type, bool>> events;
    QRect firstPaint;
    QWidget* window = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && firstPaint.isNull())
            firstPaint = static_cast<QPaintEvent*>(event)->rect();
        if (event->type() == QEvent::Paint || event->type() == QEvent::Show)
            events.append({event->type(), window->isVisible()});
        return false;
    }
};

} // namespace

class TstQuorvelWindow : public QObject {
    Q_OBJECT

private slots:
    void staysHiddenUntilTheRootHasPainted() {
        QuorvelWindow window(AppProject{QStringLiteral(APP_LIBRARY_PATH), {}});
        QVERIFY2(window.open(QStringLiteral("korvane"), QPoint(10, 10), QSize(1280, 720)),
                 qPrintable(window.errorText()));
        QVERIFY(window.root());
        QVERIFY(!window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("korvane"));
        QCOMPARE(window.geometry(),
                 QuorvelWindow::fitted(QRect(10, 10, 1280, 720),
                                       QGuiApplication::primaryScreen()->availableGeometry()));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(window.geometry()));

        RootLog log;
        log.window = &window;
        window.root()->installEventFilter(&log);
        QSignalSpy shown(&window, &QuorvelWindow::firstFrameShown);
        QVERIFY(shown.wait());
        QVERIFY(window.isVisible());
        // The first paint happened off screen, over the whole root, before the root was ever shown.
        // Once shown, opaque children may cover the root, so its own paint events may stop there.
        QVERIFY(log.events.size() >= 2);
        QCOMPARE(log.events.first(), qMakePair(QEvent::Paint, false));
        QCOMPARE(log.firstPaint, window.root()->rect());
        QCOMPARE(log.events.at(1), qMakePair(QEvent::Show, true));
        QCOMPARE(log.events.count(qMakePair(QEvent::Show, true)), 1);
    }

    // The first size is the one asked where the screen has room, else the
    // screen's available area, so no edge of the window is out of reach.
    void firstPlaceFitsTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        const QRect wanted(10, 10, 1280, 720);
        QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << wanted;
        QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 768) << wanted;
        QTest::newRow("1366 x 728, barre en haut") << QRect(0, 40, 1366, 728) << QRect(10, 40, 1280, 720);
        QTest::newRow("1024 x 600") << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600);
        QTest::newRow("1024 x 560, barre en bas") << QRect(0, 0, 1024, 560) << QRect(0, 0, 1024, 560);
        QTest::newRow("1280 x 720 juste") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720);
        QTest::newRow("second écran") << QRect(1920, 0, 1024, 600) << QRect(1920, 0, 1024, 600);
    }
    void firstPlaceFitsTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(QuorvelWindow::fitted(QRect(10, 10, 1280, 720), available), placed);
    }

    void rootFillsTheWindowAfterResize() {
        QuorvelWindow window(AppProject{QStringLiteral(APP_LIBRARY_PATH), {}});
        QVERIFY(window.open(QStringLiteral("korvane"), QPoint(10, 10), QSize(1280, 720)));
        QSignalSpy shown(&window, &QuorvelWindow::firstFrameShown);
        QVERIFY(shown.wait());
        QCOMPARE(window.root()->geometry(), window.rect());
        window.resize(900, 500);
        QTRY_COMPARE(window.root()->geometry(), QRect(0, 0, 900, 500));
    }
};

QTEST_MAIN(TstQuorvelWindow)
#include "tst_quorvel_window.moc"
