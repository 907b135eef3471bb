#include "ui/navigation/navigator.h"

#include <QApplication>
#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// A widget with two buttons named after it.
QWidget* withButtons(const QString& name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* column = new QVBoxLayout(w);
    for (const QString& which : {u"1"_s, u"2"_s}) {
        auto* button = new QPushButton(name + which, w);
        button->setObjectName(name + which);
        column->addWidget(button);
    }
    return w;
}
} // namespace

// Overlays stack over a page, one over another: the keyboard stays with the
// one in front, as the pointer does. Tab and Shift+Tab go round its own
// widgets, and focus sent beneath it (from the window, or by code) comes back.
class TstOverlayKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> m_nav;

private slots:
    void init() {
        m_nav = std::make_unique<Navigator>();
        m_nav->resize(800, 600);
        m_nav->show();
        m_nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        m_nav->push(withButtons(u"page"_s));
    }
    void cleanup() { m_nav.reset(); }

    void keysStayInFront_data() {
        QTest::addColumn<int>("overlays");
        QTest::addColumn<int>("key");
        // The key given to the window, as when nothing holds the focus.
        QTest::addColumn<bool>("fromWindow");
        for (const int overlays : {1, 2})
            for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Backtab)})
                for (const bool fromWindow : {false, true})
                    QTest::addRow("%d overlay(s), %s%s", overlays, key == Qt::Key_Tab ? "Tab" : "Maj+Tab",
                                  fromWindow ? ", depuis la fenêtre" : "")
                        << overlays << key << fromWindow;
    }
    void keysStayInFront() {
        QFETCH(int, overlays);
        QFETCH(int, key);
        QFETCH(bool, fromWindow);
        // The first a dialog, the second a sheet over it.
        QList<QWidget*> beneath{m_nav->currentPage()};
        QCoro::Task<QVariant> first = m_nav->showDialog(withButtons(u"dialogue"_s));
        std::optional<QCoro::Task<QVariant>> second;
        if (overlays == 2) {
            beneath << m_nav->currentOverlay();
            second.emplace(m_nav->showBottomSheet(withButtons(u"feuille"_s)));
        }
        QWidget* front = m_nav->currentOverlay();
        const auto under = [&beneath](const QWidget* focus) {
            return std::any_of(beneath.cbegin(), beneath.cend(),
                               [focus](const QWidget* w) { return w == focus || w->isAncestorOf(focus); });
        };
        QSet<QString> reached;
        for (int i = 0; i < 12; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(fromWindow || !focus ? m_nav->window() : focus, Qt::Key(key));
            focus = QApplication::focusWidget();
            QVERIFY2(focus && !under(focus),
                     qPrintable(u"focus on "_s + (focus ? focus->objectName() : u"nothing"_s)));
            if (front->isAncestorOf(focus))
                reached << focus->objectName();
        }
        // Given to the focus, as keys are, they go round the front's buttons.
        if (!fromWindow)
            QCOMPARE(reached, (QSet<QString>{front->objectName() + u"1"_s, front->objectName() + u"2"_s}));
        // Focus given beneath by code comes back.
        m_nav->currentPage()->findChild<QPushButton*>()->setFocus();
        QVERIFY(!under(QApplication::focusWidget()));
    }
};

QTEST_MAIN(TstOverlayKeys)
#include "tst_overlay_keys.moc"
