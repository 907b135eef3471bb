#pragma once

#include <QWidget>

class QVariantAnimation;

// A placeholder block in the surface colour swept by a repeating highlight,
// shown while content loads. A width of 0 or less takes the available width.
class ShimmerPlaceholder : public QWidget {
public:
    ShimmerPlaceholder(int width, int height, int radius = 8, QWidget* parent = nullptr);

    bool isAnimating() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_width;
    int m_height;
    int m_radius;
    double m_phase = 0;
    QVariantAnimation* m_sweep;
};
