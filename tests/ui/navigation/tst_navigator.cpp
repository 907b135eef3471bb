/*
 * Checks a navigator that stacks pages, dialogs and bottom sheets and hands a result back to the
 * code that opened them. Each test starts from a fresh, visible navigator with one home page, set
 * up by init(). Opening for a result returns a task at once; the test then closes the route and
 * reads the task with QCoro::waitFor. The task gives the value passed to pop() or close(), or an
 * empty QVariant when the route went away without one. depth() counts overlays as well as pages,
 * while currentPage() and currentOverlay() tell them apart.
 */
#include "ui/navigation/navigator.h"
#include "ui/widgets/app_bar.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {
// The widget has no parent: the navigator takes it over when it is opened, and the tests leave its
// deletion to the navigator, except where one deletes a page on purpose.
QWidget* page(const QString& name) {
    auto* w = new QLabel(name);
    w->setWindowTitle(name);
    return w;
}
} // namespace

class TstNavigator : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> m_nav;
    // Owned by the navigator. The pointer dangles once the page has been replaced, so a test that
    // looks at it after that goes through a QPointer.
    QWidget* m_home = nullptr;

private slots:
    // The navigator is shown before the page is pushed, so the tests cover a first page arriving
    // in a window already on screen.
    void init() {
        m_nav = std::make_unique<Navigator>();
        m_nav->resize(800, 600);
        m_nav->show();
        m_home = page(QStringLiteral("home"));
        m_nav->push(m_home);
    }
    void cleanup() { m_nav.reset(); }

    // A page is on screen as soon as it is pushed or replaces the others, the
    // first page of a shown navigator included, and even when hidden before.
    void pagesShowAtOnce() {
        QVERIFY(m_home->isVisible());
        QWidget* next = page(QStringLiteral("next"));
        m_nav->push(next);
        QVERIFY(next->isVisible());
        QVERIFY(!m_home->isVisible());
        QWidget* last = page(QStringLiteral("last"));
        // An explicit hide() makes Qt keep a child hidden when its parent is shown, so the
        // navigator has to show the page itself.
        last->hide();
        m_nav->replaceAll(last);
        QCOMPARE(m_nav->currentPage(), last);
        QVERIFY(last->isVisible());
    }

    void handleFollowsTheNavigator() {
        QCOMPARE(navigatorKey(), m_nav.get());
        // cleanup() resets the pointer again, which does nothing on an empty one.
        m_nav.reset();
        QCOMPARE(navigatorKey(), nullptr);
    }

    void popResolvesPushWithResult() {
        QPointer<QWidget> form = page(QStringLiteral("form"));
        QSignalSpy changed(m_nav.get(), &Navigator::currentChanged);
        // The page is up when this returns, without waiting for the task; waiting here would
        // block, as only the pop below resolves it.
        auto result = m_nav->pushForResult(form);
        QCOMPARE(m_nav->currentPage(), form.data());
        QVERIFY(form->isVisible());
        QVERIFY(!m_home->isVisible());
        QVERIFY(m_nav->pop(42));
        QCOMPARE(QCoro::waitFor(result), QVariant(42));
        QCOMPARE(m_nav->currentPage(), m_home);
        QVERIFY(m_home->isVisible());
        // One signal for the push and one for the pop; the home page came before the spy.
        QCOMPARE(changed.size(), 2);
        QTRY_VERIFY(form.isNull()); // the navigator owned it
    }

    void lastPageCannotBePopped() {
        QVERIFY(!m_nav->canPop());
        // The refusal leaves the stack as it was, and the value offered goes nowhere.
        QVERIFY(!m_nav->pop(1));
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(m_nav->currentPage(), m_home);
    }

    void replaceSwapsTheTopPage() {
        auto replaced = m_nav->pushForResult(page(QStringLiteral("a")));
        QWidget* b = page(QStringLiteral("b"));
        m_nav->replace(b);
        QCOMPARE(m_nav->depth(), 2);
        QCOMPARE(m_nav->currentPage(), b);
        // The opener of the replaced page gets an empty result, so a coroutine waiting on it is
        // not left suspended.
        QCOMPARE(QCoro::waitFor(replaced), QVariant());
        QVERIFY(m_nav->pop());
        QCOMPARE(m_nav->currentPage(), m_home);
    }

    void replaceAllLeavesOnePage() {
        QPointer<QWidget> home = m_home;
        auto form = m_nav->pushForResult(page(QStringLiteral("form")));
        auto dialog = m_nav->showDialog(page(QStringLiteral("dialog")));
        QWidget* login = page(QStringLiteral("login"));
        m_nav->replaceAll(login);
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(m_nav->currentPage(), login);
        // The dialog goes with the pages: depth() counts it too, so a depth of 1 leaves room for
        // the new page alone.
        QCOMPARE(m_nav->currentOverlay(), nullptr);
        QVERIFY(!m_nav->canPop());
        QCOMPARE(QCoro::waitFor(form), QVariant());
        QCOMPARE(QCoro::waitFor(dialog), QVariant());
        // Awaited, because the old page may be deleted only in a later pass of the event loop.
        QTRY_VERIFY(home.isNull());
        QVERIFY(login->isVisible());
    }

    // A page that replaced the only page is alone: no way back is offered.
    void backArrowFollowsTheStack_data() {
        QTest::addColumn<bool>("replaceAll");
        QTest::newRow("replace") << false;
        QTest::newRow("replaceAll") << true;
    }
    void backArrowFollowsTheStack() {
        QFETCH(bool, replaceAll);
        auto* main = new QWidget;
        auto* bar = new AppBar(QStringLiteral("Accueil"), main);
        (new QVBoxLayout(main))->addWidget(bar);
        if (replaceAll)
            m_nav->replaceAll(main);
        else
            m_nav->replace(main);
        // isVisible() is also false when a parent is hidden, so the bar is checked first; the next
        // line then speaks for the button itself.
        QVERIFY(bar->isVisible());
        QVERIFY(!bar->leadingButton()->isVisible());
        // Opening and closing another page works out the arrow again, and it must still be absent.
        m_nav->push(page(QStringLiteral("detail")));
        QVERIFY(m_nav->pop());
        QVERIFY(!bar->leadingButton()->isVisible());
    }

    // A sheet or a dialog opened over a page adds no back arrow to the page's bar.
    void backArrowIgnoresOverlays_data() {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("pageBelow");
        // Both overlay kinds, each with and without a page below, give four rows with names such
        // as "dialog, page below".
        for (bool dialog : {false, true})
            for (bool pageBelow : {false, true})
                QTest::addRow("%s, %s", dialog ? "dialog" : "sheet", pageBelow ? "page below" : "alone")
                    << dialog << pageBelow;
    }
    void backArrowIgnoresOverlays() {
        QFETCH(bool, dialog);
        QFETCH(bool, pageBelow);
        if (pageBelow)
            m_nav->replaceAll(page(QStringLiteral("home")));
        auto* main = new QWidget;
        auto* bar = new AppBar(QStringLiteral("Accueil"), main);
        (new QVBoxLayout(main))->addWidget(bar);
        if (pageBelow)
            m_nav->push(main);
        else
            m_nav->replaceAll(main);
        // The arrow depends only on there being a page below. The same value is expected before,
        // during and after the overlay.
        QCOMPARE(bar->leadingButton()->isVisible(), pageBelow);
        auto overlay = dialog ? m_nav->showDialog(new QLabel(QStringLiteral("Sûr ?")))
                              : m_nav->showBottomSheet(new QLabel(QStringLiteral("Choix")));
        QVERIFY(m_nav->currentOverlay());
        QCOMPARE(bar->leadingButton()->isVisible(), pageBelow);
        QVERIFY(m_nav->pop());
        QCOMPARE(QCoro::waitFor(overlay), QVariant());
        QCOMPARE(bar->leadingButton()->isVisible(), pageBelow);
    }

    void deletedPageResolvesEmpty() {
        QWidget* form = page(QStringLiteral("form"));
        auto result = m_nav->pushForResult(form);
        // Deleted behind the navigator's back. The depth is checked with no event processing in
        // between, so the route has to go during the deletion itself.
        delete form;
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(m_nav->currentPage(), m_home);
        QCOMPARE(QCoro::waitFor(result), QVariant());
        QVERIFY(m_home->isVisible());
        // Still usable afterwards.
        m_nav->push(page(QStringLiteral("next")));
        QCOMPARE(m_nav->depth(), 2);
    }

    void sheetResolvesWithPoppedResult() {
        QWidget* content = page(QStringLiteral("choices"));
        auto choice = m_nav->showBottomSheet(content);
        QCOMPARE(m_nav->currentOverlay(), content);
        QCOMPARE(m_nav->currentPage(), m_home);
        QVERIFY(content->isVisible() && m_home->isVisible());
        // The sheet sits at the bottom of the navigator.
        const QRect area(content->mapTo(m_nav.get(), QPoint(0, 0)), content->size());
        // bottom() is the last pixel inside, so it is 599 in a navigator 600 px high.
        QCOMPARE(area.bottom(), m_nav->height() - 1);

        QVERIFY(m_nav->pop(QStringLiteral("espace-1")));
        QCOMPARE(QCoro::waitFor(choice), QVariant(QStringLiteral("espace-1")));
        QCOMPARE(m_nav->currentOverlay(), nullptr);
    }

    void dialogDismissedByClickBeside() {
        // The false turns off closing by a click beside the dialog; the second dialog leaves it at
        // its default.
        auto kept = m_nav->showDialog(page(QStringLiteral("busy")), false);
        // The corner is away from the dialog, and childAt() finds whatever covers it there, so the
        // click goes where a user's would.
        QTest::mouseClick(m_nav->childAt(5, 5), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(m_nav->depth(), 2);

        auto dismissed = m_nav->showDialog(page(QStringLiteral("confirm")));
        QTest::mouseClick(m_nav->childAt(5, 5), Qt::LeftButton, {}, QPoint(5, 5));
        // Three routes were open; the click took only the top one and left the home page and the
        // first dialog.
        QCOMPARE(m_nav->depth(), 2);
        QCOMPARE(QCoro::waitFor(dismissed), QVariant());
        // pop() still closes the dialog that ignores clicks beside it.
        QVERIFY(m_nav->pop(true));
        QCOMPARE(QCoro::waitFor(kept), QVariant(true));
    }

    // A page opened from a sheet covers it; closing the page shows the sheet again.
    void pageOpenedAboveSheetCoversIt() {
        QWidget* content = page(QStringLiteral("sheet"));
        auto sheet = m_nav->showBottomSheet(content);
        QWidget* detail = page(QStringLiteral("detail"));
        m_nav->push(detail);
        QCOMPARE(m_nav->currentPage(), detail);
        QVERIFY(!content->isVisible());
        QVERIFY(m_nav->pop());
        QVERIFY(content->isVisible());
        QCOMPARE(m_nav->currentOverlay(), content);
        // The detail page is gone, so the 7 goes to the opener of the sheet.
        QVERIFY(m_nav->pop(7));
        QCOMPARE(QCoro::waitFor(sheet), QVariant(7));
    }

    // A page closes its own route, and whatever stands above it, never
    // only the top one.
    void closeTakesTheGivenRouteAndWhatIsAbove() {
        QPointer<QWidget> form = page(QStringLiteral("form"));
        auto* field = new QLabel(QStringLiteral("champ"), form);
        auto formResult = m_nav->pushForResult(form);
        QPointer<QWidget> picker = page(QStringLiteral("picker"));
        auto pickerResult = m_nav->showDialog(picker);
        QCOMPARE(m_nav->currentOverlay(), picker.data());
        QVERIFY(m_nav->contains(field));

        QVERIFY(m_nav->close(field, 7)); // a widget inside the page stands for it
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(m_nav->currentPage(), m_home);
        QCOMPARE(m_nav->currentOverlay(), nullptr);
        // The value is for the named route only; the dialog that stood above it resolves empty.
        QCOMPARE(QCoro::waitFor(pickerResult), QVariant());
        QCOMPARE(QCoro::waitFor(formResult), QVariant(7));
        // Off the stack as soon as close() returns, even though the widgets may be deleted later,
        // as awaited below.
        QVERIFY(!m_nav->contains(form));
        QTRY_VERIFY(form.isNull() && picker.isNull());

        // Nothing to close: a widget on no route, or the first route.
        QLabel stray;
        QVERIFY(!m_nav->close(&stray));
        QVERIFY(!m_nav->close(m_home));
        QCOMPARE(m_nav->depth(), 1);
    }

    void closeOfAnOverlayLeavesThePage() {
        QWidget* form = page(QStringLiteral("form"));
        m_nav->push(form);
        auto* sheet = page(QStringLiteral("sheet"));
        auto sheetResult = m_nav->showBottomSheet(sheet);
        auto* dialog = page(QStringLiteral("dialog"));
        auto dialogResult = m_nav->showDialog(dialog);
        // The dialog above the sheet goes too, while the page below both stays current.
        QVERIFY(m_nav->close(sheet, QStringLiteral("ok")));
        QCOMPARE(QCoro::waitFor(sheetResult), QVariant(QStringLiteral("ok")));
        QCOMPARE(QCoro::waitFor(dialogResult), QVariant());
        QCOMPARE(m_nav->currentPage(), form);
        QCOMPARE(m_nav->currentOverlay(), nullptr);
    }
};

QTEST_MAIN(TstNavigator)
#include "tst_navigator.moc"
