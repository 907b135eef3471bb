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
    void cleanup() { m_window.reset(); }

    void showsAtTheBottomOfTheNavigatorWindow() {
        SnackBar* bar = showSnackBar(QStringLiteral("Photo mise à jour"), SnackKind::Success);
        QVERIFY(bar);
        QCOMPARE(SnackBar::current(), bar);
        QCOMPARE(bar->parentWidget(), m_window.get());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("Photo mise à jour"));
        QCOMPARE(bar->background(), QColor::fromRgba(0xFF4ADE80));
        QCOMPARE(bar->geometry().bottom(), 600 - 16 - 1);
    }

    void newestReplacesTheShownOne() {
        QPointer<SnackBar> first = showSnackBar(QStringLiteral("Enregistré"));
        SnackBar* failure = showSnackBar(QStringLiteral("Erreur : hors service"), SnackKind::Error);
        QVERIFY(!first->isVisible());
        QCOMPARE(SnackBar::current(), failure);
        QCOMPARE(failure->background(), QColor::fromRgba(0xFFEF4444));
        QTRY_VERIFY(first.isNull());
        QVERIFY(failure->isVisible());
    }

    void hidesAfterItsDuration() {
        QPointer<SnackBar> bar = showSnackBar(QStringLiteral("bref"), SnackKind::Neutral, 50ms);
        QTRY_VERIFY(bar.isNull());
        QCOMPARE(SnackBar::current(), nullptr);
    }
};

QTEST_MAIN(TstSnackBar)
#include "tst_snack_bar.moc"
