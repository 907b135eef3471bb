/*
 * Keeps a tab's content in a vertically scrolling column whose side margins are worked out again
 * at each resize.
 */
#include "features/reservations/screens/tab_column.h"

#include "ui/kit/page_scaffold.h"

#include <QResizeEvent>
#include <QVBoxLayout>

TabColumn::TabColumn(QWidget* parent)
    : QScrollArea(parent), m_body(new QWidget), m_column(new QVBoxLayout(m_body)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column->setSpacing(0);
    m_column->setContentsMargins(20, 16, 20, 16);
    setWidget(m_body);
}

void TabColumn::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Measured on the viewport, which leaves out the width taken by a vertical scroll bar.
    const int side = PageScaffold::Padding{}.sideFor(viewport()->width());
    m_column->setContentsMargins(side, 16, side, 16);
}
