#pragma once

#include "ui/list/list_model.h"
#include "ui/list/row_canvas.h"

#include <QHash>
#include <QListView>
#include <QMargins>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

// A list (or a grid) of painted rows on Qt's model/view: no widget per row, so
// ten thousand rows cost a model and the rows on screen cost one paint each.
// Rows are as high as their painter asks from the view's font; hover, press
// and the keyboard's current row reach the painter; a click on a row (pressed
// and released on it with no drag between), or Enter / Return / Space on the
// current one, emits rowActivated.
//
// Features use RecordList<Record> below; this base holds what does not depend
// on the record type.
class ListView : public QListView {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    ListModel* listModel() const { return m_model; }
    int count() const { return m_model ? m_model->rowCount() : 0; }

    // Rows laid out left to right in cells that wrap (product grids): the
    // painter's size is then the smallest cell, widened to fill the width.
    // A grid shows no section titles.
    void setGrid(bool grid);
    bool isGrid() const { return m_grid; }
    // Space below each row (right of each cell too, in a grid).
    void setRowGap(int gap);
    // Room around the rows; the bottom room scrolls with them (e.g. for a
    // floating button).
    void setPadding(const QMargins& padding);
    // The column of rows, side padding included, is at most this wide and
    // centred beyond it (0: no limit).
    void setMaxRowWidth(int width);
    // The list as tall as all its rows, inside a page that scrolls as one;
    // rows out of the page's view are still not painted.
    void setFitsRows(bool fits);

    // Tool tips of the rows' painted parts, by the names given to the RowCanvas.
    void setPartToolTips(QHash<QString, QString> tips) { m_partTips = std::move(tips); }

    // Rows shown by widgets rather than painted, for rows whose controls are
    // widgets: the rows in view get the widget `make` builds (when they come
    // into view; dropped when they leave, all built again after a change of the
    // rows), each as high as that widget needs at the row's width. Rows never
    // shown are as high as `estimate` says for the row's width. A list, not a grid.
    using RowWidgetMaker = std::function<QWidget*(int row, QWidget* parent)>;
    using RowHeight = std::function<int(int row, int width)>;
    void setRowWidgets(RowWidgetMaker make, RowHeight estimate);
    // The widget showing `row`, or none when the row is out of view.
    QWidget* rowWidget(int row) const { return m_rowWidgets.value(row); }

    // The painted box of a shown row, in the viewport's coordinates.
    QRect rowRect(int row) const;
    // Paints one row off screen and returns what its painter drew, by name,
    // with boxes in the viewport's coordinates. Empty before the view is laid out.
    RowCanvas::Recording paintedRow(int row, RowCanvas::State state = {}) const;
    // The painted part among `names` (names given to the RowCanvas) under both
    // the press and the release of the click that activated `row`, so that a
    // row's own painted buttons can be told from the row; empty for the row
    // itself, a click that left its part, or the keyboard.
    QString clickedPart(int row, const QStringList& names) const;

    void doItemsLayout() override;

signals:
    void rowActivated(int row);

protected:
    // Implemented by RecordList<Record>.
    virtual QSize rowSize(const QFont& font) const = 0;
    virtual void paintRow(RowCanvas& canvas, int row) const = 0;

    void setListModel(ListModel* model);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    // The shown row whose painted box holds `pos` (viewport coordinates), or -1.
    int rowAtPoint(const QPoint& pos) const;
    // The press under way is a drag, not a click: its release activates nothing.
    void cancelClick();

private:
    class Delegate;
    friend class Delegate;

    // Section titles head rows in a list, not in a grid.
    bool opensSections() const;
    bool opensSection(int row) const;
    QSize itemSize(int row) const;
    int sectionHeight() const;
    // The painted box within an item's rect.
    QRect paintBox(const QRect& item, int row) const;
    void paintItem(QPainter& painter, const QRect& item, int row) const;
    void layOutAgain();
    void setHoveredRow(int row);
    void setPressedRow(int row);
    // The width of a row's box in the current viewport.
    int rowWidth() const;
    // Builds, places and measures the widgets of the rows in view; drops the others.
    void placeRowWidgets();
    void dropRowWidgets();

    ListModel* m_model = nullptr;
    Delegate* m_delegate;
    bool m_grid = false;
    int m_gap = 0;
    int m_maxWidth = 0;
    bool m_fitsRows = false;
    bool m_freshLayout = false; // laid out, the bottom room not yet in the contents
    QMargins m_padding;
    int m_pressedRow = -1;
    int m_hoveredRow = -1;
    bool m_keyboard = false; // the current row was reached with the keyboard
    // Where the left button went down, while it is down and still a click.
    std::optional<QPoint> m_press;
    struct Click {
        QPoint pressed;
        QPoint released;
    };
    std::optional<Click> m_click; // the last click; none after a key
    mutable QSize m_rowSize;      // from the painter, for the view's font
    mutable int m_sectionHeight = -1;
    QHash<QString, QString> m_partTips;
    RowWidgetMaker m_makeRowWidget;
    RowHeight m_estimate;
    QHash<int, QWidget*> m_rowWidgets;
    // Row heights at m_heightsWidth: measured on a shown widget, else estimated.
    mutable QHash<int, int> m_heights;
    mutable int m_heightsWidth = -1;
    bool m_placing = false;
    bool m_placeAgain = false; // the view moved while the rows were placed
    int m_dropped = 0;         // times the row widgets were all dropped
};

// How one kind of record is drawn.
template <class Record> class RowPainter {
public:
    virtual ~RowPainter() = default;
    // The height of every row from the view's font (a grid: the smallest cell;
    // a list ignores the width). Asked again after a change of font.
    virtual QSize size(const QFont& font) const = 0;
    virtual void paint(RowCanvas& canvas, const Record& record) const = 0;
};

// The painter of a list whose rows are widgets (setRowWidgets): nothing is painted under them.
template <class Record> class NoRowPainter : public RowPainter<Record> {
public:
    QSize size(const QFont&) const override { return {1, 1}; }
    void paint(RowCanvas&, const Record&) const override {}
};

// A list of records drawn by a RowPainter.
//
//   auto* list = new RecordList<QJsonObject>(std::make_unique<ReservationRowPainter>(), this);
//   list->setRowGap(12);
//   list->model().setRecords(rows);
//   connect(list, &ListView::rowActivated, this, [list](int row) { open(list->record(row)); });
template <class Record> class RecordList : public ListView {
public:
    explicit RecordList(std::unique_ptr<const RowPainter<Record>> painter, QWidget* parent = nullptr)
        : ListView(parent), m_painter(std::move(painter)), m_records(new RecordListModel<Record>(this)) {
        setListModel(m_records);
    }

    RecordListModel<Record>& model() const { return *m_records; }
    // ListView::setRowWidgets with the records.
    void setRowWidgets(std::function<QWidget*(const Record&, QWidget*)> make,
                       std::function<int(const Record&, int width)> estimate) {
        ListView::setRowWidgets(
            [this, make = std::move(make)](int row, QWidget* parent) { return make(record(row), parent); },
            [this, estimate = std::move(estimate)](int row, int width) {
                return estimate(record(row), width);
            });
    }
    const Record& record(int row) const { return m_records->at(row); }
    const RowPainter<Record>& painter() const { return *m_painter; }

protected:
    QSize rowSize(const QFont& font) const override { return m_painter->size(font); }
    void paintRow(RowCanvas& canvas, int row) const override { m_painter->paint(canvas, m_records->at(row)); }

private:
    std::unique_ptr<const RowPainter<Record>> m_painter;
    RecordListModel<Record>* m_records;
};
