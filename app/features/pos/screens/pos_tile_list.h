#pragma once

#include "ui/list/list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <optional>

// A grid cell such that `columns` cells and their gaps fill `list`'s width,
// `ratio` times as wide as high (a list not built yet counts as `fallback` wide).
inline QSize gridCell(const QWidget* list, int fallback, int columns, int gap, int minWidth, double ratio) {
    const int room = list ? list->width() : fallback;
    const int width = std::max(minWidth, (room - 1) / columns - gap);
    return {width, int(width / ratio)};
}

// A list of painted tiles inside a page that scrolls as a whole: as tall as
// its rows (no scroll bar of its own), so thousands of tills or tables cost a
// model and the tiles on screen one paint each. A tile's own painted buttons
// are told from the tile by where the last click fell.
template <class Record> class PosTileList : public RecordList<Record> {
public:
    PosTileList(std::unique_ptr<const RowPainter<Record>> painter, const QString& objectName, int gap,
                QWidget* parent = nullptr)
        : RecordList<Record>(std::move(painter), parent), m_gap(gap) {
        this->setObjectName(objectName);
        this->setRowGap(gap);
        this->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        this->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(&this->model(), &QAbstractItemModel::modelReset, this,
                         [this] { this->updateGeometry(); });
    }

    // The painted button among `names` under the last click on `row`; empty for
    // the tile itself or the keyboard.
    QString buttonHit(int row, const QStringList& names) const { return this->clickedPart(row, names); }

    QSize sizeHint() const override { return {QListView::sizeHint().width(), fittedHeight()}; }
    QSize minimumSizeHint() const override { return {0, fittedHeight()}; }

protected:
    void changeEvent(QEvent* event) override {
        RecordList<Record>::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            this->updateGeometry();
    }
    void resizeEvent(QResizeEvent* event) override {
        RecordList<Record>::resizeEvent(event);
        // A grid's rows follow the width.
        if (this->isGrid())
            this->updateGeometry();
    }

private:
    int fittedHeight() const {
        const int n = this->count();
        if (n == 0)
            return 0;
        const QSize cell = this->painter().size(this->font());
        int rows = n;
        if (this->isGrid()) {
            // As the view lays its cells out.
            const int room = this->maximumViewportSize().width();
            const int perRow = std::max(1, (room - 1) / std::max(1, cell.width() + m_gap));
            rows = (n + perRow - 1) / perRow;
        }
        return rows * (cell.height() + m_gap) + this->viewportMargins().top();
    }

    int m_gap;
};
