/*
 * Checks a record list widget by what it paints and where it places its rows. Most tests build a
 * Shown, which puts a list with a recording painter on screen, then act on the list or its model
 * and read the outcome back through rowRect(), paintedRow() and the painter's own notes. Effects
 * that arrive through posted events are awaited with the QTRY macros or by processing events; the
 * others are compared at once. The theme belongs to the whole process, so cleanup() puts the dark
 * one back. A slot ending in _data supplies the rows for the test of the same name.
 */
#include "support/posted_events.h"
#include "support/test_env.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_theme.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The name is also the key of ItemPainter::painted, so two items of one name would share a single
// entry there.
struct Item {
    QString name;
    QString group;
};

// Draws a card with the item's name, and notes the state each item was last
// painted in.
class ItemPainter : public RowPainter<Item> {
public:
    // Mutable because paint() is const. Entries stay until the map is cleared, so a row that has
    // left the screen keeps its last state; a test that counts painted rows has to clear the map
    // first.
    mutable QMap<QString, RowCanvas::State> painted;

    // The tests repeat this sum to predict row heights, and the grid test takes 150 as the least
    // width of a cell. A change here has to be made there too.
    QSize size(const QFont& font) const override { return {150, QFontMetrics(font).height() + 20}; }
    void paint(RowCanvas& canvas, const Item& item) const override {
        canvas.panel(canvas.rect(), 8, canvas.colors().card);
        // The key "name" is what the tests look up in paintedRow() to get this text back.
        canvas.text("name", canvas.rect().adjusted(10, 0, -10, 0), item.name,
                    canvas.font(TextStyle::BodyMedium), canvas.colors().textPrimary);
        painted[item.name] = canvas.state();
    }
};

// Names are unique and groups come in runs of three: item 4 is "Article 4" in "Jour 1", as 4 / 3
// is 1. Seven items thus make runs of 3, 3 and 1.
QList<Item> items(int count) {
    QList<Item> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("Article %1").arg(i), QStringLiteral("Jour %1").arg(i / 3)});
    return list;
}

// The list owns the painter; the raw pointer is kept only to read its notes. It must stay declared
// before the list, since members are initialised in that order and the list's initialiser reads
// it.
struct Shown {
    ItemPainter* painter = new ItemPainter;
    RecordList<Item> list{std::unique_ptr<ItemPainter>(painter)};

    // The records are set before the window is shown, so its first layout already has rows.
    explicit Shown(const QList<Item>& records, QSize size = {400, 300}) {
        list.resize(size);
        list.model().setRecords(records);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, testenv::waitTimeout()));
    }
    // Gives the text as drawn, after eliding and the joining of lines, not the record's own
    // string. The row need not be on screen: one test asks for row 4999 with the list at its top.
    QString name(int row) const { return list.paintedRow(row).value(QStringLiteral("name")).text; }
};

// Counts the paint events the widget gets during the action and the event processing after it.
// That processing is needed because update() only posts a request to paint. The filter is removed
// before the counter goes out of scope.
int paintsOf(QWidget* widget, const std::function<void()>& action) {
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // Adds 1 for a paint event and 0 for any other; returning false then lets the event go
            // on to the widget.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    widget->installEventFilter(&counter);
    action();
    QCoreApplication::processEvents();
    widget->removeEventFilter(&counter);
    return counter.paints;
}

} // namespace

class TstListView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::installMemoryPlatform(); }
    // Runs after each test function and each data row, failed ones included, so a test that stops
    // under the light theme does not pass it on.
    void cleanup() { AppTheme::apply(AppTheme::dark()); }

    void rowsAreTheRecordsInOrder() {
        Shown shown(items(5000));
        QCOMPARE(shown.list.count(), 5000);
        QCOMPARE(shown.name(0), QStringLiteral("Article 0"));
        QCOMPARE(shown.name(4999), QStringLiteral("Article 4999"));
        QCOMPARE(shown.list.record(17).name, QStringLiteral("Article 17"));
        // One widget for the list, whatever the number of rows.
        QVERIFY(shown.list.findChildren<QWidget*>().size() < 10);
        // Only rows on screen are painted.
        shown.painter->painted.clear();
        // repaint() paints at once, without a pass through the event loop, so the map just cleared
        // can be read on the next line.
        shown.list.viewport()->repaint();
        // Rows are over 20 px high, so about 15 at most meet a 300 px viewport; 20 leaves some
        // margin.
        QVERIFY(shown.painter->painted.size() < 20);
        QVERIFY(shown.painter->painted.contains(QStringLiteral("Article 0")));
        shown.list.scrollToBottom();
        // The whole rectangle has to be inside: a last row that is partly cut off fails.
        QVERIFY(shown.list.viewport()->rect().contains(shown.list.rowRect(4999)));
    }

    void rowHeightFollowsTheFont() {
        Shown shown(items(3));
        const int before = shown.list.rowRect(0).height();
        // Same formula as ItemPainter::size(), so the height is checked against the painter's
        // answer and not a fixed number of pixels.
        QCOMPARE(before, QFontMetrics(shown.list.font()).height() + 20);
        QFont bigger = shown.list.font();
        bigger.setPixelSize(40);
        shown.list.setFont(bigger);
        QTRY_COMPARE(shown.list.rowRect(0).height(), QFontMetrics(bigger).height() + 20);
        // QRect::bottom() is top + height - 1, so rows that touch pass and rows that overlap by
        // more than one pixel fail.
        QVERIFY(shown.list.rowRect(1).top() >= shown.list.rowRect(0).bottom());
    }

    void textIsElidedToTheRow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("whole");
        // Markup has to come out character for character. Text treated as rich text would lose its
        // tags, and "&amp;" would turn into "&".
        const QString hostile = QStringLiteral("<img src=/etc/x.png><b>X</b>");
        QTest::newRow("fits") << "Salle Akwaba" << 400 << true;
        QTest::newRow("markup is shown as typed") << hostile << 400 << true;
        QTest::newRow("span is no style") << "<span style='font-size:60px'>Awa</span>" << 500 << true;
        QTest::newRow("ampersand entity") << "Kone &amp; fils" << 400 << true;
        QTest::newRow("very long") << QString(5000, QLatin1Char('W')) << 400 << false;
        QTest::newRow("narrow") << "Anniversaire de Yao" << 60 << false;
    }
    void textIsElidedToTheRow() {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(bool, whole);
        Shown shown({{name, {}}}, QSize(width, 200));
        const RowCanvas::Drawn drawn = shown.list.paintedRow(0).value(QStringLiteral("name"));
        const QRect row = shown.list.rowRect(0);
        // right() is the last pixel inside the row, so being less than the width means that no
        // pixel falls outside the viewport.
        QVERIFY(row.right() < shown.list.viewport()->width());
        // QRect::contains() is false for a null rectangle, hence the separate case for an empty
        // one.
        QVERIFY(row.contains(drawn.rect) || drawn.rect.isEmpty());
        if (whole) {
            QCOMPARE(drawn.text, name);
        } else {
            // Elided text is the start of the name plus one ellipsis character. Taking off that
            // last character must leave a true prefix, so text elided in the middle or at the left
            // fails.
            QVERIFY(drawn.text.endsWith(QChar(0x2026)));
            QVERIFY(name.startsWith(drawn.text.chopped(1)));
        }
    }

    // A text is cut where a row stops reading it, never inside a character a
    // user sees as one.
    void shownPartCutsOnGraphemes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Lengths count UTF-16 units, as QString does: a simple emoji takes 2, "e" with its
        // combining accent 2, a flag 4 (two regional indicators of 2 each) and the family 5 (2 + 1
        // for the joiner + 2).
        const qsizetype bound = RowCanvas::kShownLength;
        const QString a = QStringLiteral("a");
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("short") << "Salle Akwaba"
                               << "Salle Akwaba";
        // Exactly at the bound nothing is cut, so no ellipsis is added.
        QTest::newRow("at the bound") << a.repeated(bound) << a.repeated(bound);
        // The ellipsis comes on top of the bound: the result is bound + 1 units long.
        QTest::newRow("past the bound") << a.repeated(3 * bound) << a.repeated(bound) + ellipsis;
        // One unit is left and the emoji needs two, so it is dropped whole instead of leaving half
        // a surrogate pair.
        QTest::newRow("surrogate pair across")
            << a.repeated(bound - 1) + QStringLiteral("😀bbb") << a.repeated(bound - 1) + ellipsis;
        // The "e" alone would fit, but its accent would not; keeping the bare letter would show
        // another character.
        QTest::newRow("combining mark across")
            << a.repeated(bound - 1) + QStringLiteral("e\u0301bbb") << a.repeated(bound - 1) + ellipsis;
        // bound - 2 plus 2 lands exactly on the bound, so the accented letter stays and only "bbb"
        // goes.
        QTest::newRow("combining sequence ends at the bound")
            << a.repeated(bound - 2) + QStringLiteral("e\u0301bbb")
            << a.repeated(bound - 2) + QStringLiteral("e\u0301") + ellipsis;
        // The first regional indicator fits exactly. It is still dropped, since half a flag shows
        // as a lone letter symbol.
        QTest::newRow("flag across") << a.repeated(bound - 2) + QStringLiteral("🇨🇮z")
                                     << a.repeated(bound - 2) + ellipsis;
        // Three units are left, so the bound falls between the surrogates of the second indicator;
        // the cut has to go back over both indicators.
        QTest::newRow("flag cut inside its second half")
            << a.repeated(bound - 3) + QStringLiteral("🇨🇮z") << a.repeated(bound - 3) + ellipsis;
        // The first flag ends at bound - 1 and stays; the second starts there and goes. Indicators
        // pair up from the start of their run, so the cut must not split the four into 1 + 2 + 1.
        QTest::newRow("flags after a flag") << a.repeated(bound - 5) + QStringLiteral("🇨🇮🇫🇷z")
                                            << a.repeated(bound - 5) + QStringLiteral("🇨🇮") + ellipsis;
        // The woman and the joiner fill the last three units exactly. Cutting there would leave a
        // joiner with nothing after it, so the whole sequence goes.
        QTest::newRow("family emoji across")
            << a.repeated(bound - 3) + QStringLiteral("👩\u200D👧z") << a.repeated(bound - 3) + ellipsis;
    }
    void shownPartCutsOnGraphemes() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(RowCanvas::shownPart(text), shown);
    }

    // A newline and U+2028, the Unicode line separator, each become one space.
    void oneLineWhateverTheBreaks() {
        Shown shown({{QStringLiteral("Gala\nAkwaba\u2028fin"), {}}});
        QCOMPARE(shown.name(0), QStringLiteral("Gala Akwaba fin"));
    }

    void themeChangeRepaintsInTheNewColours() {
        AppTheme::apply(AppTheme::dark());
        Shown shown(items(3));
        // Rows are over 20 px high, so 8 px below the centre is still inside the card, and the
        // middle of the row is far from its rounded corners.
        const QPoint inside = shown.list.rowRect(0).center() + QPoint(0, 8);
        QCOMPARE(shown.list.viewport()->grab().toImage().pixelColor(inside), AppColorsData::darkSet().card);
        // Paints are counted before the next grab: grab() renders the widget itself and would show
        // the new colours even if the theme change had asked for no repaint.
        const int paints = paintsOf(shown.list.viewport(), [] { AppTheme::apply(AppTheme::light()); });
        QVERIFY(paints > 0);
        QCOMPARE(shown.list.viewport()->grab().toImage().pixelColor(inside), AppColorsData::lightSet().card);
        QCOMPARE(shown.list.paintedRow(0).value(QStringLiteral("name")).color,
                 AppColorsData::lightSet().textPrimary);
    }

    void clickHoverAndKeyboard() {
        Shown shown(items(20));
        QSignalSpy activated(&shown.list, &ListView::rowActivated);
        QWidget* viewport = shown.list.viewport();

        QTest::mouseMove(viewport, shown.list.rowRect(2).center());
        // The state is noted in paint(), so it can be seen only after the repaint that follows the
        // mouse move.
        QTRY_VERIFY(shown.painter->painted.value(QStringLiteral("Article 2")).hovered);
        QVERIFY(!shown.painter->painted.value(QStringLiteral("Article 1")).hovered);

        QTest::mousePress(viewport, Qt::LeftButton, {}, shown.list.rowRect(2).center());
        QTRY_VERIFY(shown.painter->painted.value(QStringLiteral("Article 2")).pressed);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, shown.list.rowRect(2).center());
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), 2);

        // Pressed on one row, released on another: no activation.
        QTest::mousePress(viewport, Qt::LeftButton, {}, shown.list.rowRect(0).center());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, shown.list.rowRect(1).center());
        // Still the one activation of the earlier click; the spy is not cleared during this test.
        QCOMPARE(activated.size(), 1);

        shown.list.setFocus();
        QTest::keyClick(&shown.list, Qt::Key_Down);
        // The row reached by the Down key is read back, not assumed, and the checks below follow
        // it.
        const int current = shown.list.currentIndex().row();
        QTRY_VERIFY(shown.painter->painted.value(shown.list.record(current).name).focused);
        for (auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::keyClick(&shown.list, key);
        // One click and three keys make 4, so index 3 is the last key's activation.
        QCOMPARE(activated.size(), 4);
        QCOMPARE(activated.at(3).at(0).toInt(), current);
    }

    // A click may shake a little; a drag across its row, there and back
    // again, or a press whose row was replaced meanwhile, activates nothing.
    void dragIsNoClick_data() {
        QTest::addColumn<QList<QPoint>>("moves"); // from the row's centre, the last one released
        QTest::addColumn<bool>("reset");          // the rows set again while pressed
        QTest::addColumn<int>("activated");
        QTest::newRow("still") << QList<QPoint>{{0, 0}} << false << 1;
        // The pointer stays within 2 px of the press, which still counts as a click.
        QTest::newRow("shaking") << QList<QPoint>{{2, 1}, {-1, 2}, {1, 0}} << false << 1;
        QTest::newRow("across the row") << QList<QPoint>{{40, 0}, {120, 0}} << false << 0;
        // The release is back on the pressed point, so comparing press and release alone would
        // take this for a click; the 60 px move in between has to count.
        QTest::newRow("there and back") << QList<QPoint>{{60, 0}, {0, 0}} << false << 0;
        // The pointer does not move and the new records equal the old ones, so only the
        // replacement can prevent the activation.
        QTest::newRow("rows replaced") << QList<QPoint>{{0, 0}} << true << 0;
    }
    void dragIsNoClick() {
        QFETCH(QList<QPoint>, moves);
        QFETCH(bool, reset);
        QFETCH(int, activated);
        Shown shown(items(20));
        QSignalSpy spy(&shown.list, &ListView::rowActivated);
        QWidget* viewport = shown.list.viewport();
        // Taken 60 px left of the real centre, so that moves of up to 120 px to the right stay on
        // row 2. With no change of row, distance alone decides.
        const QPoint centre = shown.list.rowRect(2).center() - QPoint(60, 0);
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
        if (reset)
            shown.list.model().setRecords(items(20));
        for (const QPoint& move : moves)
            QTest::mouseMove(viewport, centre + move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + moves.last());
        QCOMPARE(spy.size(), activated);
    }

    void newRecordsKeepTheScrollPosition() {
        Shown shown(items(200));
        QScrollBar* bar = shown.list.verticalScrollBar();
        // 200 rows of over 20 px make more than 4000 px, so 1000 is well within the range both
        // before and after the change.
        bar->setValue(1000);
        shown.list.model().setRecords(items(210));
        QTRY_COMPARE(shown.list.count(), 210);
        // Pending layout work is done first, so a late reset of the scroll position would show up
        // in the next check.
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 1000);
    }

    void filterShowsTheRecordsItKeeps() {
        Shown shown(items(3000));
        shown.list.model().setFilter([](const Item& item) { return item.name.endsWith(QLatin1Char('7')); });
        // One name in ten ends in 7, so 3000 records leave 300. Row numbers then count only the
        // kept ones: row 1 is "Article 17".
        QCOMPARE(shown.list.count(), 300);
        QCOMPARE(shown.list.record(0).name, QStringLiteral("Article 7"));
        QCOMPARE(shown.name(1), QStringLiteral("Article 17"));
        // records() still gives the full list; the filter only changes which rows are shown, and
        // an empty one brings them all back.
        QCOMPARE(shown.list.model().records().size(), 3000);
        shown.list.model().setFilter({});
        QCOMPARE(shown.list.count(), 3000);
        QCOMPARE(shown.name(1), QStringLiteral("Article 1"));
    }

    void sectionsHeadRunsOfEqualKeys() {
        Shown shown(items(7));
        shown.list.model().setSections([](const Item& item) { return item.group; });
        const ListModel& model = *shown.list.listModel();
        QStringList titles;
        for (int row = 0; row < 7; ++row)
            titles << model.sectionAt(row);
        // Only the row that opens a run has a title, here rows 0, 3 and 6; the others give an
        // empty string.
        QCOMPARE(titles, QStringList({"Jour 0", {}, {}, "Jour 1", {}, {}, "Jour 2"}));
        QCOMPARE(model.index(3).data(ListModel::SectionRole).toString(), QStringLiteral("Jour 1"));
        // A row that opens a section is drawn below its title.
        QTRY_VERIFY(shown.list.rowRect(3).top() - shown.list.rowRect(2).bottom() > 10);
        // 1 means no gap at all, as bottom() is the last pixel inside the row.
        QCOMPARE(shown.list.rowRect(1).top() - shown.list.rowRect(0).bottom(), 1);
    }

    void gridFillsTheWidthWithCells() {
        Shown shown(items(10), QSize(700, 400));
        shown.list.setRowGap(8);
        shown.list.setGrid(true);
        // Cells of at least 150 + 8: four fit in 700, less a scroll bar.
        QTRY_COMPARE(shown.list.rowRect(1).top(), shown.list.rowRect(0).top());
        QVERIFY(shown.list.rowRect(1).left() > shown.list.rowRect(0).right());
        // The fifth cell is back at the left edge, so there are exactly four columns: 4 x 158 is
        // 632, while 5 x 158 is 790 and over 700.
        QCOMPARE(shown.list.rowRect(4).left(), shown.list.rowRect(0).left());
        // right() is inclusive, so the - 1 leaves just the pixels between the two cells.
        QCOMPARE(shown.list.rowRect(1).left() - shown.list.rowRect(0).right() - 1, 8);
        QVERIFY(shown.list.rowRect(4).top() > shown.list.rowRect(0).bottom());
        QVERIFY(shown.list.rowRect(3).right() < shown.list.viewport()->width());
        QVERIFY(shown.list.rowRect(0).width() >= 150);
    }

    // Rows that fit the viewport while rows and bottom room do not: the range
    // is set once, so the as-needed scroll bar does not come and go for ever.
    void bottomRoomSettlesWhenRowsFitWithoutIt_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("spare"); // viewport height less the rows', inside the room
        QTest::newRow("1 px spare") << 700 << 1;
        QTest::newRow("half the room") << 1200 << 50;
        QTest::newRow("room less 1 px") << 500 << 99;
        QTest::newRow("narrow") << 360 << 30;
    }
    void bottomRoomSettlesWhenRowsFitWithoutIt() {
        QFETCH(int, width);
        QFETCH(int, spare);
        // Qt calls this virtual on each layout of the view, so overriding it counts layouts
        // without changing them.
        struct Counted : RecordList<Item> {
            using RecordList::RecordList;
            int layouts = 0;
            void updateGeometries() override {
                ++layouts;
                RecordList::updateGeometries();
            }
        } list(std::make_unique<ItemPainter>());
        list.setRowGap(8);
        list.setPadding(QMargins(16, 12, 16, 100));
        list.model().setRecords(items(9));
        // Each row takes its height plus the gap of 8 after it, the last row included.
        const int rows = 9 * (QFontMetrics(list.font()).height() + 20 + 8);
        // The top padding of 12 lies outside the viewport, which leaves rows + spare for the
        // viewport itself; this is checked below.
        list.resize(width, 12 + rows + spare);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, testenv::waitTimeout()));
        // The list lays itself out through the events it is sent, with no timer
        // of its own: once every pending event is delivered it is settled, and a
        // list that kept laying itself out would have caused more.
        const auto deliverAll = [] {
            // Delivering an event may post others, so one pass is not enough.
            for (int round = 0; round < 10; ++round) {
                QCoreApplication::processEvents();
                testenv::runPosted();
            }
        };
        deliverAll();
        const int settled = list.layouts;
        // A generous cap on the layouts of the first showing; the proof of rest is that the second
        // delivery below adds none.
        QVERIFY2(settled < 30, qPrintable(QString::number(settled)));
        deliverAll();
        QCOMPARE(list.layouts, settled);
        QCOMPARE(list.viewport()->height(), rows + spare);
        QScrollBar* bar = list.verticalScrollBar();
        // The content is rows + 100 high and the viewport rows + spare, so with 30 to spare the
        // bar ends at 70.
        QCOMPARE(bar->maximum(), 100 - spare);
        QVERIFY(bar->isVisible());
        bar->setValue(bar->maximum());
        deliverAll();
        QCOMPARE(bar->value(), 100 - spare);
        // Scrolled to the end, the last row has its own gap of 8 and the room of 100 below it.
        QCOMPARE(list.viewport()->height() - list.rowRect(8).bottom() - 1, 100 + 8);
    }

    // Hiding a row's widget may move the view (the focus goes on to another
    // row's button): the rows are placed again while their widgets are being
    // dropped or placed. Once settled, each row in view has its own widget, in
    // its place, and nothing was used once freed (the address checker).
    void rowWidgetsWhileHidingMovesTheView_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("new records") << "records";
        QTest::newRow("filtered") << "filter";
        QTest::newRow("scrolled") << "scroll";
    }
    void rowWidgetsWhileHidingMovesTheView() {
        QFETCH(QString, change);
        Shown shown(items(200));
        RecordList<Item>& list = shown.list;
        // Estimated right: the rows are placed again only because the view moved.
        const int height = QLabel(u"Article"_s).sizeHint().height();
        // The first function builds a row's widget, the second estimates its height. The object
        // name records which item a widget was made for, so the final checks can spot one left on
        // the wrong row.
        list.setRowWidgets(
            [](const Item& item, QWidget* parent) {
                auto* widget = new QLabel(item.name, parent);
                widget->setObjectName(item.name);
                return widget;
            },
            [height](const Item&, int) { return height; });
        QScrollBar* bar = list.verticalScrollBar();
        bar->setValue(600);
        // Widgets must exist before the filters go on, or there would be nothing to hide.
        QTRY_VERIFY(list.rowWidget(list.indexAt(QPoint(10, 10)).row()));
        // The first widget hidden from now on moves the view further down.
        struct Mover : QObject {
            QScrollBar* bar;
            int to;
            bool eventFilter(QObject* watched, QEvent* event) override {
                // The view moves inside the hide event, while the list is still busy with its
                // rows. Later hides set the same value again, which a scroll bar ignores.
                if (event->type() == QEvent::Hide && qobject_cast<QLabel*>(watched))
                    bar->setValue(to);
                return false;
            }
        } mover;
        // Declared after the list, the mover is destroyed first, and Qt drops a destroyed filter
        // by itself; widgets hidden when the list goes do not reach it.
        mover.bar = bar;
        mover.to = 1500;
        for (QLabel* widget : list.viewport()->findChildren<QLabel*>())
            widget->installEventFilter(&mover);
        if (change == u"records"_s) {
            QList<Item> renamed = items(200);
            // New names make an old widget kept for a row fail the object name check.
            for (Item& item : renamed)
                item.name += u" bis"_s;
            list.model().setRecords(renamed);
        } else if (change == u"filter"_s) {
            list.model().setFilter([](const Item& item) { return !item.name.endsWith(u'5'); });
        } else {
            bar->setValue(900);
        }
        // Only the mover sets 1500, so this also proves that a widget was hidden during the
        // change.
        QTRY_COMPARE(bar->value(), 1500);
        QCoreApplication::processEvents();
        int shownRows = 0;
        for (int row = 0; row < list.count(); ++row) {
            if (!list.visualRect(list.model().index(row)).intersects(list.viewport()->rect()))
                continue;
            ++shownRows;
            QWidget* widget = list.rowWidget(row);
            QVERIFY2(widget && widget->isVisible(), qPrintable(QString::number(row)));
            QCOMPARE(widget->objectName(), list.record(row).name);
            QCOMPARE(widget->y(), list.visualRect(list.model().index(row)).top());
        }
        // Without this, a view with no rows in it would pass the loop unchecked.
        QVERIFY(shownRows > 3);
    }

    void paddingWidthAndBottomRoom() {
        Shown shown(items(100), QSize(1200, 300));
        shown.list.setPadding(QMargins(16, 8, 16, 88));
        shown.list.setMaxRowWidth(760);
        shown.list.setRowGap(12);
        // The largest row width includes the side padding: 760 less 16 on each side is 728.
        QTRY_COMPARE(shown.list.rowRect(0).width(), 760 - 32);
        // One pixel of slack, since halving an odd width rounds.
        QVERIFY(std::abs(shown.list.rowRect(0).center().x() - shown.list.viewport()->width() / 2) <= 1);
        shown.list.verticalScrollBar()->setValue(shown.list.verticalScrollBar()->maximum());
        // The last row clears the bottom room.
        QCOMPARE(shown.list.viewport()->height() - shown.list.rowRect(99).bottom() - 1, 88 + 12);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TstListView)
#include "tst_list_view.moc"
