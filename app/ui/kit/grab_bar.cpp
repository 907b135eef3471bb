/*
 * Makes a bar 4 pixels high, as wide as the caller asks.
 */
#include "ui/kit/grab_bar.h"

#include <QFrame>

QFrame* sheetGrabBar(int width, QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("dragHandle"));
    bar->setFixedSize(width, 4);
    return bar;
}
