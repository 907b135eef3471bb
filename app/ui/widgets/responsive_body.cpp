/*
 * Positions a single child by hand, without a QLayout: resizes and layout requests both lead to
 * place(), which caps the width and splits the remainder evenly.
 */
#include "ui/widgets/responsive_body.h"

#include <QEvent>

ResponsiveBody::ResponsiveBody(QWidget* child, int maxWidth, QWidget* parent)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_child->setParent(this);
    // setParent() hides the widget, so it has to be shown again.
    m_child->show();
}

QSize ResponsiveBody::sizeHint() const {
    return m_child->sizeHint().boundedTo({m_maxWidth, QWIDGETSIZE_MAX});
}
QSize ResponsiveBody::minimumSizeHint() const {
    return m_child->minimumSizeHint();
}

void ResponsiveBody::place() {
    const int w = std::min(width(), m_maxWidth);
    m_child->setGeometry((width() - w) / 2, 0, w, height());
}

void ResponsiveBody::resizeEvent(QResizeEvent*) {
    place();
}

bool ResponsiveBody::event(QEvent* e) {
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(e);
}

namespace responsive_body {

double responsiveHPad(double width) {
    // The two branches meet at 640, where (640 - 600) / 2 is 20; a window 1000 wide gets 200 on
    // each side.
    return width > 640 ? (width - 600) / 2 : 20;
}

double responsiveHPad(const QWidget* context) {
    return responsiveHPad(context->window()->width());
}

} // namespace responsive_body
