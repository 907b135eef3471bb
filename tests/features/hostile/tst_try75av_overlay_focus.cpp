/*
 * Puts two sheets over a page, presses Tab or Shift+Tab again and again in the front sheet, and
 * checks after each press that the focus has stayed there. Object names carry the whole check:
 * each form prefixes its widgets with its own name, so the name found at the focus tells which
 * layer holds it. The names met are gathered and compared at the end with the front sheet's four
 * fields.
 */
#include "ui/navigation/navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

using namespace Qt::StringLiterals;

// A sheet over a sheet, its fields those a form has (a line, a number, a list
// one may type in), in a scrolling column: Tab is to reach each of them, and
// nothing beneath.
class TstTry75avOverlayFocus : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> m_nav;

    // The field `w` stands for: itself, or the widget it lends its focus from.
    static QString fieldOf(QWidget* w) {
        // Climbs to the nearest named ancestor, so an unnamed scroll area answers with the name of
        // the sheet around it, "devant-feuille". With no name on the way up the result is empty,
        // which fails the caller's prefix check.
        for (QWidget* at = w; at; at = at->parentWidget())
            if (!at->objectName().isEmpty())
                return at->objectName();
        return {};
    }
    static QWidget* form(const QString& name, bool scrolling) {
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        auto* line = new QLineEdit(inner);
        line->setObjectName(name + u"-ligne"_s);
        auto* number = new QSpinBox(inner);
        number->setObjectName(name + u"-nombre"_s);
        auto* choice = new QComboBox(inner);
        choice->setEditable(true);
        choice->addItems({u"Standard"_s, u"VIP"_s});
        choice->setObjectName(name + u"-choix"_s);
        auto* ok = new QPushButton(u"Valider"_s, inner);
        ok->setObjectName(name + u"-valider"_s);
        // The casts give the braced list a single element type; the four pointer types would not
        // deduce one.
        for (QWidget* w : {static_cast<QWidget*>(line), static_cast<QWidget*>(number),
                           static_cast<QWidget*>(choice), static_cast<QWidget*>(ok)})
            column->addWidget(w);
        if (!scrolling)
            return inner;
        auto* outer = new QWidget;
        outer->setObjectName(name + u"-feuille"_s);
        auto* area = new QScrollArea(outer);
        area->setWidgetResizable(true);
        area->setWidget(inner);
        (new QVBoxLayout(outer))->addWidget(area);
        return outer;
    }

private slots:
    void init() {
        m_nav = std::make_unique<Navigator>();
        m_nav->resize(800, 600);
        m_nav->show();
        m_nav->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // walk cannot start before this.
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        m_nav->push(form(u"page"_s, false));
    }
    void cleanup() { m_nav.reset(); }

    void tabReachesEachField_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("scrolling");
        for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Backtab)})
            for (const bool scrolling : {false, true})
                QTest::addRow("%s%s", key == Qt::Key_Tab ? "Tab" : "Maj+Tab", scrolling ? ", défilante" : "")
                    << key << scrolling;
    }
    void tabReachesEachField() {
        QFETCH(int, key);
        QFETCH(bool, scrolling);
        QCoro::Task<QVariant> first = m_nav->showBottomSheet(form(u"dessous"_s, scrolling));
        // Shown last, so this is the sheet currentOverlay() returns below. Neither task is
        // awaited: both sheets have to stay up during the walk.
        QCoro::Task<QVariant> second = m_nav->showBottomSheet(form(u"devant"_s, scrolling));
        m_nav->currentOverlay()->findChild<QLineEdit*>(u"devant-ligne"_s)->setFocus();
        QSet<QString> reached;
        QStringList walk;
        // Twelve presses go three times round four fields, or more than twice round five stops
        // when the scroll area takes the focus too. The starting field is not recorded, so
        // "devant-ligne" counts only once the walk has wrapped back to it.
        for (int i = 0; i < 12; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : m_nav.get(), Qt::Key(key));
            focus = QApplication::focusWidget();
            walk << (focus ? fieldOf(focus) : u"(rien)"_s);
            // Checked at each press, so a focus that slips to "dessous-…" or "page-…" and comes
            // back is still caught, and the message shows the path up to that point.
            QVERIFY2(focus && fieldOf(focus).startsWith(u"devant"_s), qPrintable(walk.join(u" → "_s)));
            reached << fieldOf(focus);
        }
        // The scrolling area itself takes the focus too, as Qt's own do, to scroll by keys.
        reached.remove(u"devant-feuille"_s);
        QVERIFY2(reached == (QSet<QString>{u"devant-ligne"_s, u"devant-nombre"_s, u"devant-choix"_s,
                                           u"devant-valider"_s}),
                 qPrintable(walk.join(u" → "_s)));
    }
};

QTEST_MAIN(TstTry75avOverlayFocus)
#include "tst_try75av_overlay_focus.moc"
