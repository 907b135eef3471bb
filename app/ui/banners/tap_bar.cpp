/*
 * Draws a strip of fixed height holding an icon and a label, and turns a left click into a call to
 * the subclass's onTap(). The text is kept only in the label, which text() and setText() read and
 * write.
 */
#include "ui/banners/tap_bar.h"

#include "ui/kit/palette_style.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

TapBar::TapBar(char32_t icon, QColor AppColorsData::*colour, QWidget* parent)
    : QWidget(parent), m_colour(colour) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new IconLabel(icon, 16, QColor(Qt::white), this));
    m_text = new QLabel(this);
    m_text->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 12px;"));
    row->addWidget(m_text, 1);
}

QString TapBar::text() const {
    return m_text->text();
}

void TapBar::setText(const QString& text) {
    m_text->setText(text);
}

// The palette is read through the member pointer at each paint, so no colour computed earlier is
// kept.
void TapBar::paintEvent(QPaintEvent*) {
    // The text is white: a dark theme's pale amber or blue is darkened under it.
    QPainter(this).fillRect(rect(), underWhiteText(AppColors::of(this).*m_colour));
}

// A press that is dragged off the bar before its release does nothing.
void TapBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onTap();
}
