/*
 * Paints a block through a function given by the owner and finds clicks by running that same
 * function again into a recording. The height function alone decides how tall the widget is for a
 * width, so it must agree with what the painter lays out. The pointer is then compared with the
 * boxes recorded under the names given to setButtons.
 */
#include "features/pos/screens/painted_box.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

PaintedBox::PaintedBox(const QString& objectName, Height height, Painter painter, QWidget* parent)
    : QWidget(parent), m_height(std::move(height)), m_painter(std::move(painter)) {
    setObjectName(objectName);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PaintedBox::setButtons(const QStringList& names) {
    m_buttons = names;
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(!names.isEmpty());
}

void PaintedBox::refresh() {
    // New data can change the height, so the layout must ask again; update() alone repaints at the
    // old size.
    updateGeometry();
    update();
}

int PaintedBox::heightForWidth(int width) const {
    return m_height(font(), width);
}

QSize PaintedBox::sizeHint() const {
    const int width = std::max(this->width(), 300);
    return {width, heightForWidth(width)};
}

RowCanvas::Recording PaintedBox::drawn() const {
    RowCanvas::Recording recording;
    // At least one pixel, since QPainter cannot paint on an empty image.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    RowCanvas canvas(painter, rect(), *this, {}, &recording);
    m_painter(canvas);
    return recording;
}

void PaintedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    RowCanvas canvas(painter, rect(), *this, {});
    m_painter(canvas);
}

QString PaintedBox::buttonAt(const QPoint& pos) const {
    if (m_buttons.isEmpty())
        return {};
    const RowCanvas::Recording recording = drawn();
    for (const QString& name : m_buttons) {
        const auto it = recording.constFind(name);
        if (it != recording.constEnd() && it->rect.adjusted(-4, -4, 4, 4).contains(pos))
            return name;
    }
    return {};
}

void PaintedBox::mouseMoveEvent(QMouseEvent* event) {
    setCursor(buttonAt(event->position().toPoint()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void PaintedBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        if (const QString name = buttonAt(event->position().toPoint()); !name.isEmpty())
            emit clicked(name);
    QWidget::mouseReleaseEvent(event);
}
