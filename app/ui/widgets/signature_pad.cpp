/*
 * Records strokes as lists of points and draws them on screen or into a PNG. Mouse, tablet and
 * touch handlers all feed the same three steps: begin() opens a stroke, extend() adds points to it
 * and end() closes it. m_strokes holds the whole drawing, and m_drawing tells whether its last
 * stroke is still open. The empty state, which also selects the outline and the placeholder,
 * follows from m_strokes alone.
 */
#include "ui/widgets/signature_pad.h"

#include "ui/theme/app_colors.h"

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <QTouchEvent>
#include <algorithm>
#include <cmath>

SignaturePad::SignaturePad(QWidget* parent) : QWidget(parent) {
    // Without this attribute Qt does not deliver touch events to the widget, and event() would
    // have none to handle.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::CrossCursor);
    setMinimumHeight(kMinimumHeight);
}

void SignaturePad::clear() {
    const bool wasEmpty = isEmpty();
    m_strokes.clear();
    // Clearing in mid-stroke also closes the stroke, so later moves are ignored until the next
    // press.
    m_drawing = false;
    update();
    if (!wasEmpty)
        emit emptyChanged(true);
}

void SignaturePad::begin(const QPointF& point) {
    const bool wasEmpty = isEmpty();
    // A stroke is created with its first point and is never empty, which extend() and toPng() rely
    // on when they call last() or first() on it.
    m_strokes.append(QPolygonF{point});
    m_drawing = true;
    update();
    if (wasEmpty)
        emit emptyChanged(false);
}

void SignaturePad::extend(const QPointF& point) {
    if (!m_drawing || m_strokes.isEmpty())
        return;
    // Repeated positions are dropped, so a press and release on the same spot stays a one-point
    // stroke and is drawn as a dot.
    if (m_strokes.last().last() == point)
        return;
    m_strokes.last().append(point);
    update();
}

void SignaturePad::end() {
    m_drawing = false;
}

// Shared by paintEvent() and toPng(), so the exported strokes use the same pen as those on screen.
void SignaturePad::drawStrokes(QPainter& painter, const QList<QPolygonF>& strokes) {
    QPen pen(Qt::black, kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF& stroke : strokes) {
        if (stroke.size() == 1)
            painter.drawPoint(stroke.first()); // a tap leaves a dot
        else
            painter.drawPolyline(stroke);
    }
}

std::optional<QByteArray> SignaturePad::toPng() const {
    if (isEmpty())
        return std::nullopt;
    // Point by point: a tap's dot has an empty rectangle, which a union of
    // rectangles would leave out.
    QPointF low = m_strokes.first().first();
    QPointF high = low;
    for (const QPolygonF& stroke : m_strokes)
        for (const QPointF& p : stroke) {
            low = {std::min(low.x(), p.x()), std::min(low.y(), p.y())};
            high = {std::max(high.x(), p.x()), std::max(high.y(), p.y())};
        }
    // The line reaches half a pen width beyond its points, so a full width on each side leaves
    // room for it. A single tap at (10, 20) covers (7, 17) to (13, 23) and gives a 6x6 image; a
    // width of 56.5 becomes 56.
    const QRectF covered = QRectF(low, high).adjusted(-kPenWidth, -kPenWidth, kPenWidth, kPenWidth);
    const int width = static_cast<int>(std::floor(covered.width()));
    const int height = static_cast<int>(std::floor(covered.height()));
    if (width <= 0 || height <= 0)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the covered area's corner to the image's origin, as strokes are stored in widget
        // coordinates.
        painter.translate(-covered.topLeft());
        drawStrokes(painter, m_strokes);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

void SignaturePad::paintEvent(QPaintEvent*) {
    const AppColorsData colors = AppColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal outline = isEmpty() ? 1.5 : 2;
    // The deeper bottom inset leaves room for the shadow, which is drawn 2 pixels lower than the
    // pad.
    const QRectF area = QRectF(rect()).adjusted(3, 2, -3, -4);
    // A light shadow under the pad.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 28));
    painter.drawRoundedRect(area.translated(0, 2), 14, 14);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(isEmpty() ? colors.border : colors.gold, outline));
    // Inset by half the outline, since the pen is centred on the path and would otherwise spill
    // out of the area.
    painter.drawRoundedRect(area.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2), 14, 14);
    if (isEmpty()) {
        QFont placeholder = font();
        placeholder.setPixelSize(28);
        placeholder.setItalic(true);
        painter.setFont(placeholder);
        painter.setPen(QColor(204, 204, 221));
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Signer ici"));
        return;
    }
    // A drag can go on outside the widget, so strokes are clipped to the pad.
    painter.setClipRect(area);
    drawStrokes(painter, m_strokes);
}

void SignaturePad::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        begin(event->position());
}

void SignaturePad::mouseMoveEvent(QMouseEvent* event) {
    // Move events report no single button(), so the held ones are tested through buttons().
    if (event->buttons() & Qt::LeftButton)
        extend(event->position());
}

void SignaturePad::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Takes in the release position before closing; extend() ignores it if the stroke was
        // cleared meanwhile.
        extend(event->position());
        end();
    }
}

void SignaturePad::tabletEvent(QTabletEvent* event) {
    switch (event->type()) {
    case QEvent::TabletPress:
        begin(event->position());
        break;
    case QEvent::TabletMove:
        if (event->pressure() > 0)
            extend(event->position());
        break;
    case QEvent::TabletRelease:
        end();
        break;
    default:
        break;
    }
    // Qt turns an unaccepted tablet event into a mouse event, which would record the same stroke a
    // second time.
    event->accept();
}

bool SignaturePad::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty())
            return true;
        // Only the first touch point is followed, so a second finger does not add a stroke of its
        // own.
        const QPointF point = touch->points().first().position();
        if (event->type() == QEvent::TouchBegin)
            begin(point);
        else
            extend(point);
        if (event->type() == QEvent::TouchEnd)
            end();
        // Returning true marks the touch as handled: Qt goes on sending its updates and does not
        // synthesize mouse events from it.
        return true;
    }
    default:
        return QWidget::event(event);
    }
}
