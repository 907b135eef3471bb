#pragma once

#include "ui/theme/app_colors.h"

#include <QWidget>

class QLabel;

// A full-width bar 28 pixels high: an icon and a white bold text over one
// colour of the palette; a tap runs onTap().
class TapBar : public QWidget {
public:
    QString text() const;

protected:
    TapBar(char32_t icon, QColor AppColorsData::*colour, QWidget* parent);
    void setText(const QString& text);
    virtual void onTap() = 0;

    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_text;
    QColor AppColorsData::*m_colour;
};
