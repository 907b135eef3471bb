#include "ui/widgets/tap_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>

TapFrame::TapFrame(QWidget* parent) : QFrame(parent) {}

void TapFrame::mouseReleaseEvent(QMouseEvent* event) {
    // The base first: a tap may close the page that holds this frame.
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void TapFrame::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit tapped();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}
