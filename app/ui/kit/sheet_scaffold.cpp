#include "ui/kit/sheet_scaffold.h"

#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// The navigator lays a sheet out at this share of its height.
constexpr char kHeightShare[] = "sheetHeightShare";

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
    double shareAt(double y) const {
        const QWidget* host = Navigator::instance() ? Navigator::instance() : window();
        return m_fromShare + (m_from - y) / std::max(1, host->height());
    }

    SheetScaffold* m_sheet;
    double m_from = 0;
    double m_fromShare = 0;
    bool m_dragging = false;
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
