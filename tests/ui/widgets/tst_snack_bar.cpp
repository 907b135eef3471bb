/*
 * Checks the snack bar that showSnackBar returns: its place, colour, replacement by a newer one,
 * duration and removal. Each test has its own 800 by 600 window holding a Navigator. No test names
 * a host, yet the bar becomes a child of that window.
 */
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

class TstSnackBar : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

private slots:
    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->addWidget(new Navigator);
        m_window->show();
    }
    // Destroying the window deletes a bar still parented to it, so no snack carries over into the
    // next test.
    void cleanup() { m_window.reset(); }

    void showsAtTheBottomOfTheNavigatorWindow() {
        SnackBar* bar = showSnackBar(QStringLiteral("Photo mise à jour"), SnackKind::Success);
        QVERIFY(bar);
        QCOMPARE(SnackBar::current(), bar);
        QCOMPARE(bar->parentWidget(), m_window.get());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("Photo mise à jour"));
        QCOMPARE(bar->background(), QColor::fromRgba(0xFF4ADE80));
        // QRect::bottom() is the last row inside, 599 for the window, so a 16-pixel margin puts
        // the bar's last row at 583.
        QCOMPARE(bar->geometry().bottom(), 600 - 16 - 1);
    }

    void newestReplacesTheShownOne() {
        // The replaced bar is hidden at once but deleted later, so a QPointer is needed to see it
        // go.
        QPointer<SnackBar> first = showSnackBar(QStringLiteral("Enregistré"));
        SnackBar* failure = showSnackBar(QStringLiteral("Erreur : hors service"), SnackKind::Error);
        QVERIFY(!first->isVisible());
        QCOMPARE(SnackBar::current(), failure);
        QCOMPARE(failure->background(), QColor::fromRgba(0xFFEF4444));
        QTRY_VERIFY(first.isNull());
        QVERIFY(failure->isVisible());
    }

    // The usual time grows with what there is to read; a time asked for stays.
    void staysLongEnoughToRead_data() {
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("expected");
        QTest::newRow("court, temps usuel") << 3 << 4000 << 4000;
        // 40 words get 10000 ms, or 250 a word. At that pace 1000 words would need 250000, but the
        // next row stops at 45000.
        QTest::newRow("40 mots, temps usuel") << 40 << 4000 << 10000;
        QTest::newRow("1000 mots, plafonné") << 1000 << 4000 << 45000;
        QTest::newRow("40 mots, temps demandé") << 40 << 2000 << 2000;
    }
    void staysLongEnoughToRead() {
        QFETCH(int, words);
        QFETCH(int, asked);
        QFETCH(int, expected);
        QStringList text;
        for (int i = 0; i < words; ++i)
            text << QStringLiteral("mot");
        SnackBar* bar = showSnackBar(text.join(u' '), SnackKind::Neutral, std::chrono::milliseconds(asked));
        QVERIFY(bar);
        QCOMPARE(bar->duration(), std::chrono::milliseconds(expected));
    }

    void hidesAfterItsDuration() {
        QPointer<SnackBar> bar = showSnackBar(QStringLiteral("bref"), SnackKind::Neutral, 50ms);
        // Waits for the bar to be deleted, not just hidden; current() must then be null.
        QTRY_VERIFY(bar.isNull());
        QCOMPARE(SnackBar::current(), nullptr);
    }
};

QTEST_MAIN(TstSnackBar)
#include "tst_snack_bar.moc"
