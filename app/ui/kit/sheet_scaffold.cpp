#include "ui/kit/sheet_scaffold.h"

#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_colors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

// The navigator lays a sheet out at this share of its height.
constexpr char kHeightShare[] = "sheetHeightShare";

// The height a sheet's share is taken of: the navigator's, else its window's.
static int sheetHostHeight(const QWidget* sheet) {
    const QWidget* host = Navigator::instance() ? Navigator::instance() : sheet->window();
    return std::max(1, host->height());
}

// The bar at the top of a draggable sheet; a strip across the sheet takes the
// drag, wider than the bar it draws.
class SheetScaffold::DragHandle : public QWidget {
public:
    explicit DragHandle(SheetScaffold* sheet) : QWidget(sheet), m_sheet(sheet) {
        setObjectName(QStringLiteral("dragHandle"));
        setFixedHeight(20);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::of(this).border);
        p.drawRoundedRect(QRectF((width() - 36) / 2.0, (height() - 4) / 2.0, 36, 4), 2, 2);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(e);
        m_from = e->globalPosition().y();
        m_fromShare = m_sheet->heightShare();
        m_dragging = true;
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (m_dragging)
            m_sheet->dragTo(shareAt(e->globalPosition().y()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_dragging || e->button() != Qt::LeftButton)
            return;
        m_dragging = false;
        m_sheet->dragEnded(shareAt(e->globalPosition().y()));
    }

private:
    // The share asked for by the pointer at `y`: the sheet's top follows it.
    double shareAt(double y) const { return m_fromShare + (m_from - y) / sheetHostHeight(m_sheet); }

    SheetScaffold* m_sheet;
    double m_from = 0;
    double m_fromShare = 0;
    bool m_dragging = false;
};

// A drag or a turn of the wheel on a list of a draggable sheet: the sheet takes
// the movement while it can grow (upwards) or while the list is at its top
// (downwards), the list the rest.
class SheetScaffold::ListDrag : public QObject {
public:
    ListDrag(SheetScaffold* sheet, QAbstractScrollArea* list) : QObject(list), m_sheet(sheet), m_list(list) {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton && !m_cancelling) {
                m_from = m_last = e->globalPosition().y();
                m_share = m_sheet->heightShare();
                m_pressed = true;
                m_dragging = false;
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!m_pressed || !(e->buttons() & Qt::LeftButton))
                return false;
            const double y = e->globalPosition().y();
            if (!m_dragging) {
                if (std::abs(y - m_from) < QApplication::startDragDistance())
                    return false;
                m_dragging = true;
                cancelPress(e);
            }
            move(m_last - y);
            m_last = y;
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (m_cancelling || e->button() != Qt::LeftButton)
                return false;
            m_pressed = false;
            if (!std::exchange(m_dragging, false))
                return false;
            m_sheet->dragEnded(m_share);
            return true;
        }
        case QEvent::Wheel:
            return wheel(static_cast<QWheelEvent*>(event));
        default:
            return false;
        }
    }

private:
    // `up` pixels of pointer movement upwards (negative: downwards).
    void move(double up) {
        QScrollBar* bar = m_list->verticalScrollBar();
        const double height = sheetHostHeight(m_sheet);
        if (up > 0) {
            const double grow = std::clamp((m_sheet->m_most - m_share) * height, 0.0, up);
            m_share += grow / height;
            bar->setValue(bar->value() + qRound(up - grow));
        } else {
            const double scroll = std::min<double>(bar->value(), -up);
            bar->setValue(bar->value() - qRound(scroll));
            // Past the least height it is kept, so that a throw down closes the sheet.
            m_share -= (-up - scroll) / height;
        }
        m_sheet->dragTo(m_share);
    }

    bool wheel(QWheelEvent* e) {
        const int delta = e->angleDelta().y();
        if (delta == 0)
            return false;
        // One notch moves the sheet by as much as it scrolls a list: three lines of 20 pixels.
        const double step = 60.0 * std::abs(delta) / 120.0 / sheetHostHeight(m_sheet);
        const double share = m_sheet->heightShare();
        if (delta < 0 && share < m_sheet->m_most) {
            m_sheet->dragTo(share + step);
            return true;
        }
        if (delta > 0 && m_list->verticalScrollBar()->value() == 0 && share > m_sheet->m_least) {
            m_sheet->dragTo(share - step);
            return true;
        }
        return false;
    }

    // The list forgets the press, so that the drag's release taps no row.
    void cancelPress(QMouseEvent* e) {
        m_cancelling = true;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), e->globalPosition(), Qt::LeftButton,
                            Qt::NoButton, e->modifiers());
        QCoreApplication::sendEvent(m_list->viewport(), &release);
        m_cancelling = false;
    }

    SheetScaffold* m_sheet;
    QAbstractScrollArea* m_list;
    double m_from = 0;
    double m_last = 0;
    double m_share = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_cancelling = false;
};

SheetScaffold::SheetScaffold(const QString& title, QWidget* parent)
    : QFrame(parent), m_title(textLabel(title, TextStyle::TitleLarge, this)), m_column(new QVBoxLayout),
      m_actions(new QHBoxLayout) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(12);
    m_title->setVisible(!title.isEmpty());
    layout->addWidget(m_title);
    m_column->setSpacing(12);
    layout->addLayout(m_column, 1);
    m_actions->addStretch();
    layout->addLayout(m_actions);
}

QPushButton* SheetScaffold::addAction(const QString& text, const QString& variant) {
    auto* button = new QPushButton(text, this);
    if (!variant.isEmpty())
        button->setProperty("variant", variant);
    return addAction(button);
}

QPushButton* SheetScaffold::addAction(QPushButton* button) {
    button->setParent(this);
    m_actions->addWidget(button);
    return button;
}

QCoro::Task<QVariant> SheetScaffold::openAsSheet(bool dismissible) {
    return open(true, dismissible);
}

QCoro::Task<QVariant> SheetScaffold::openAsDialog(bool dismissible) {
    return open(false, dismissible);
}

void SheetScaffold::setDraggable(double open, double least, double most) {
    if (heightShare() <= 0) {
        auto* column = static_cast<QVBoxLayout*>(layout());
        column->insertWidget(0, new DragHandle(this));
        QMargins margins = column->contentsMargins();
        margins.setTop(0);
        column->setContentsMargins(margins);
    }
    m_least = least;
    m_most = most;
    dragTo(open);
}

void SheetScaffold::dragAlsoBy(QAbstractScrollArea* list) {
    new ListDrag(this, list);
}

double SheetScaffold::heightShare() const {
    return property(kHeightShare).toDouble();
}

void SheetScaffold::dragTo(double share) {
    setProperty(kHeightShare, std::clamp(share, m_least, m_most));
}

void SheetScaffold::dragEnded(double share) {
    // Thrown down past its least height rather than resized.
    if (m_dismissible && share < m_least - 0.1)
        close();
    else
        dragTo(share);
}

QCoro::Task<QVariant> SheetScaffold::open(bool sheet, bool dismissible) {
    m_dismissible = dismissible;
    Navigator* nav = Navigator::instance();
    if (!nav) {
        deleteLater();
        co_return QVariant();
    }
    // One await per branch: GCC 12 mishandles a task chosen inside the awaited expression.
    if (sheet)
        co_return co_await nav->showBottomSheet(this, dismissible);
    co_return co_await nav->showDialog(this, dismissible);
}

bool SheetScaffold::close(const QVariant& result) {
    Navigator* nav = Navigator::instance();
    return nav && nav->close(this, result);
}

namespace {

// As tall as its content, where QScrollArea would ask for at most 24 lines.
class ContentHighScroll : public QScrollArea {
public:
    QSize sizeHint() const override {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return {inner.width() + verticalScrollBar()->sizeHint().width(), inner.height() + 2 * frameWidth()};
    }
};

} // namespace

QVBoxLayout* scrollingColumn(QVBoxLayout* into) {
    auto* scroll = new ContentHighScroll;
    scroll->setObjectName(QStringLiteral("defilement"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    // The sheet's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    inner->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);
    scroll->setWidget(inner);
    into->addWidget(scroll, 1);
    return column;
}
