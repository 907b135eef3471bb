#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// An indeterminate progress ring: an arc turning while the widget is shown,
// in the given colour, or the palette's accent when the colour is invalid.
class ProgressRing : public QWidget {
public:
    ProgressRing(int diameter, double strokeWidth, const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }
    void setColor(const QColor& color) {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_diameter;
    double m_stroke;
    QColor m_color;
    QTimer* m_timer;
    int m_angle = 0;
};
