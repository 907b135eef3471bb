#include "ui/list/list_view.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <utility>

namespace {

constexpr int kSectionPadding = 8; // above and below a section title

// Widgets no row shows any more. Deleted later: one may be running the very
// click that changed the rows.
void retire(const QHash<int, QWidget*>& widgets) {
    for (QWidget* widget : widgets) {
        widget->hide();
        widget->deleteLater();
    }
}

} // namespace

// Sizes and paints the rows by asking the view, which asks the painter.
class ListView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(ListView& view) : QStyledItemDelegate(&view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return m_view.itemSize(index.row());
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        m_view.paintItem(*painter, option.rect, index.row());
    }

private:
    ListView& m_view;
};

ListView::ListView(QWidget* parent) : QListView(parent), m_delegate(new Delegate(*this)) {
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setResizeMode(QListView::Adjust);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

ListView::~ListView() = default;

void ListView::setListModel(ListModel* model) {
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // A press on a row that is gone clicks nothing, whatever row takes its place.
        m_pressedRow = -1;
        m_press.reset();
        m_hoveredRow = -1;
        dropRowWidgets();
        // Sections and row widgets change the rows' heights.
        setUniformItemSizes(!opensSections() && !m_makeRowWidget);
    });
}

void ListView::setGrid(bool grid) {
    m_grid = grid;
    setUniformItemSizes(!opensSections() && !m_makeRowWidget);
    setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(grid);
    setPadding(m_padding);
    layOutAgain();
}

void ListView::setRowGap(int gap) {
    m_gap = gap;
    layOutAgain();
}

void ListView::setPadding(const QMargins& padding) {
    m_padding = padding;
    // The top stays put; the sides of a list are inside its rows (so that the
    // scroll bar keeps to the edge), those of a grid around its cells.
    setViewportMargins(m_grid ? padding.left() : 0, padding.top(), m_grid ? padding.right() : 0, 0);
    layOutAgain();
}

void ListView::setMaxRowWidth(int width) {
    m_maxWidth = width;
    viewport()->update();
}

void ListView::setFitsRows(bool fits) {
    m_fitsRows = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(sizePolicy().horizontalPolicy(), fits ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    if (!fits) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    layOutAgain();
}

void ListView::setRowWidgets(RowWidgetMaker make, RowHeight estimate) {
    m_makeRowWidget = std::move(make);
    m_estimate = std::move(estimate);
    dropRowWidgets();
    setUniformItemSizes(!opensSections() && !m_makeRowWidget);
    layOutAgain();
}

int ListView::rowWidth() const {
    int width = viewport()->width();
    if (m_maxWidth > 0)
        width = std::min(width, m_maxWidth);
    return std::max(1, width - m_padding.left() - m_padding.right());
}

void ListView::dropRowWidgets() {
    // Taken out before they are hidden: hiding one moves the focus, which may
    // scroll the view and place the rows again.
    const QHash<int, QWidget*> widgets = std::exchange(m_rowWidgets, {});
    m_heights.clear();
    ++m_dropped;
    retire(widgets);
}

void ListView::placeRowWidgets() {
    if (m_placing) {
        // Asked while placing (a widget hidden or shown moved the view): once
        // more, after the pass under way.
        m_placeAgain = true;
        return;
    }
    if (!m_makeRowWidget || !m_model)
        return;
    m_placing = true;
    const int bottom = viewport()->height();
    // A widget's height differs from the row's estimate: the rows are laid out
    // again at once, so that the frame shows them in place. Settles in a pass
    // or two, since measured heights are kept.
    for (int pass = 0; pass < 3; ++pass) {
        m_placeAgain = false;
        const int dropped = m_dropped;
        const int width = rowWidth();
        if (width != m_heightsWidth) {
            m_heights.clear();
            m_heightsWidth = width;
        }
        QHash<int, QWidget*> inView;
        bool changed = false;
        const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
        for (int row = top.isValid() ? top.row() : 0; row < count(); ++row) {
            const QRect item = visualRect(m_model->index(row));
            if (!item.isValid() || item.top() >= bottom) // not laid out yet, or below the view
                break;
            if (item.bottom() < 0)
                continue;
            QWidget* widget = m_rowWidgets.take(row);
            if (!widget) {
                widget = m_makeRowWidget(row, viewport());
                widget->ensurePolished();
            }
            inView.insert(row, widget);
            const int height =
                widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
            if (m_heights.value(row, -1) != height) {
                m_heights.insert(row, height);
                changed = true;
            }
            const QRect box = paintBox(item, row);
            widget->setGeometry(box.left(), box.top(), box.width(), height);
            widget->show();
        }
        if (m_dropped != dropped) {
            // The rows changed while their widgets were built: those are of rows gone.
            retire(inView);
            continue;
        }
        retire(std::exchange(m_rowWidgets, inView));
        if (!changed && !m_placeAgain)
            break;
        if (changed)
            doItemsLayout();
    }
    m_placing = false;
}

int ListView::sectionHeight() const {
    if (m_sectionHeight < 0)
        m_sectionHeight =
            QFontMetrics(RowCanvas::font(font(), 13, QFont::DemiBold)).height() + 2 * kSectionPadding;
    return m_sectionHeight;
}

bool ListView::opensSections() const {
    return !m_grid && m_model && m_model->hasSections();
}

bool ListView::opensSection(int row) const {
    return opensSections() && !m_model->sectionAt(row).isNull();
}

QSize ListView::itemSize(int row) const {
    if (!m_rowSize.isValid())
        m_rowSize = rowSize(font());
    if (m_grid) {
        // As many cells of at least the painter's width as fit, sharing the
        // width the view lays its items out in (less the scroll bar it may need).
        int room = maximumViewportSize().width();
        if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
            room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
        // The view wraps a cell that reaches the last pixel of its width.
        const int columns = std::max(1, (room - 1) / std::max(1, m_rowSize.width() + m_gap));
        return {std::max(1, (room - 1) / columns), m_rowSize.height() + m_gap};
    }
    const int header = opensSection(row) ? sectionHeight() : 0;
    if (m_makeRowWidget) {
        const int width = rowWidth();
        if (width != m_heightsWidth) {
            m_heights.clear();
            m_heightsWidth = width;
        }
        auto it = m_heights.find(row);
        if (it == m_heights.end())
            it = m_heights.insert(row, m_estimate(row, width));
        return {1, header + *it + m_gap};
    }
    return {1, header + m_rowSize.height() + m_gap};
}

QRect ListView::paintBox(const QRect& item, int row) const {
    QRect box = item;
    if (opensSection(row))
        box.setTop(box.top() + sectionHeight());
    box.setBottom(box.bottom() - m_gap);
    if (m_grid) // half a gap on each side of a cell
        return box.adjusted(m_gap / 2, 0, -(m_gap - m_gap / 2), 0);
    if (m_maxWidth > 0 && box.width() > m_maxWidth)
        box = QRect(box.left() + (box.width() - m_maxWidth) / 2, box.top(), m_maxWidth, box.height());
    return box.adjusted(m_padding.left(), 0, -m_padding.right(), 0);
}

void ListView::paintItem(QPainter& painter, const QRect& item, int row) const {
    const QRect box = paintBox(item, row);
    const QString section = opensSection(row) ? m_model->sectionAt(row) : QString();
    const RowCanvas::State state{.hovered = row == m_hoveredRow,
                                 .pressed = row == m_pressedRow,
                                 .focused = m_keyboard && hasFocus() && currentIndex().row() == row};
    painter.save();
    RowCanvas canvas(painter, box, *this, state);
    if (!section.isNull()) {
        const QRect title(box.left() + 4, item.top(), box.width() - 8, sectionHeight());
        canvas.text("section", title, section, RowCanvas::font(font(), 13, QFont::DemiBold),
                    canvas.colors().textMuted);
    }
    paintRow(canvas, row);
    painter.restore();
}

QRect ListView::rowRect(int row) const {
    if (!m_model || row < 0 || row >= count())
        return {};
    return paintBox(visualRect(m_model->index(row)), row);
}

RowCanvas::Recording ListView::paintedRow(int row, RowCanvas::State state) const {
    RowCanvas::Recording recording;
    if (!m_model || row < 0 || row >= count())
        return recording;
    // Where the row is laid out, so that the boxes drawn are in the viewport's coordinates.
    const QRect item = visualRect(m_model->index(row));
    if (item.isEmpty())
        return recording;
    QImage image(item.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-item.topLeft());
    RowCanvas canvas(painter, paintBox(item, row), *this, state, &recording);
    paintRow(canvas, row);
    return recording;
}

int ListView::rowAtPoint(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !rowRect(index.row()).contains(pos))
        return -1;
    return index.row();
}

void ListView::layOutAgain() {
    m_rowSize = QSize();
    m_sectionHeight = -1;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void ListView::setHoveredRow(int row) {
    if (row == m_hoveredRow)
        return;
    const int previous = std::exchange(m_hoveredRow, row);
    if (previous >= 0 && previous < count())
        viewport()->update(visualRect(m_model->index(previous)));
    if (row >= 0)
        viewport()->update(visualRect(m_model->index(row)));
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ListView::setPressedRow(int row) {
    const int previous = std::exchange(m_pressedRow, row);
    if (previous >= 0 && previous < count())
        viewport()->update(visualRect(m_model->index(previous)));
    if (row >= 0)
        viewport()->update(visualRect(m_model->index(row)));
}

void ListView::mousePressEvent(QMouseEvent* event) {
    m_keyboard = false;
    QListView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_press = event->position().toPoint();
    setPressedRow(rowAtPoint(*m_press));
}

void ListView::cancelClick() {
    m_press.reset();
    setPressedRow(-1);
}

QString ListView::clickedPart(int row, const QStringList& names) const {
    if (!m_click)
        return {};
    const RowCanvas::Recording drawn = paintedRow(row);
    for (const QString& name : names) {
        const auto it = drawn.constFind(name);
        if (it == drawn.constEnd())
            continue;
        const QRect part = it->rect.adjusted(-4, -4, 4, 4);
        if (part.contains(m_click->pressed) && part.contains(m_click->released))
            return name;
    }
    return {};
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int pressed = m_pressedRow;
    const std::optional<QPoint> from = std::exchange(m_press, std::nullopt);
    setPressedRow(-1);
    if (!from)
        return;
    const QPoint at = event->position().toPoint();
    const int row = rowAtPoint(at);
    if (row < 0 || row != pressed)
        return;
    m_click = Click{*from, at};
    emit rowActivated(row);
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    if (m_press && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_press).manhattanLength() >= QApplication::startDragDistance())
        cancelClick();
    // A row of widgets shows its own hover.
    if (!m_makeRowWidget)
        setHoveredRow(rowAtPoint(event->position().toPoint()));
}

void ListView::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    setHoveredRow(-1);
}

void ListView::keyPressEvent(QKeyEvent* event) {
    m_keyboard = true;
    m_click.reset();
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current.isValid()) {
            emit rowActivated(current.row());
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
    if (currentIndex().isValid())
        viewport()->update();
}

void ListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    if (m_grid)
        layOutAgain();
}

void ListView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        layOutAgain();
        break;
    case QEvent::PaletteChange:
        // Painters read the palette at paint time.
        viewport()->update();
        break;
    default:
        break;
    }
}

bool ListView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip || m_partTips.isEmpty())
        return QListView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAtPoint(help->pos());
    if (row >= 0) {
        const RowCanvas::Recording drawn = paintedRow(row);
        for (auto it = m_partTips.cbegin(); it != m_partTips.cend(); ++it) {
            const QRect box = drawn.value(it.key()).rect;
            if (box.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), *it, viewport(), box);
                return true;
            }
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void ListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    placeRowWidgets();
}

void ListView::doItemsLayout() {
    m_freshLayout = true;
    QListView::doItemsLayout();
    m_freshLayout = false;
}

void ListView::updateGeometries() {
    if (m_fitsRows) {
        QListView::updateGeometries();
        const int rows = count() > 0 ? contentsSize().height() : 0;
        const int height = rows + m_padding.top() + m_padding.bottom() + 2 * frameWidth();
        if (height != maximumHeight() || height != minimumHeight())
            setFixedHeight(height);
        placeRowWidgets();
        return;
    }
    // The bottom room scrolls with the rows: it joins the contents once per
    // layout, and the view sets its one range from them. A range set from the
    // rows, then from rows and room, would show and hide an as-needed scroll
    // bar at each pass when the rows fit and the room does not, and each change
    // of the viewport's width would lay the view out again, for ever.
    if (std::exchange(m_freshLayout, false) && m_padding.bottom() > 0 && count() > 0) {
        const QSize rows = contentsSize();
        resizeContents(rows.width(), rows.height() + m_padding.bottom());
    }
    QListView::updateGeometries();
    placeRowWidgets();
}
