#pragma once

#include <QWidget>

class QVariantAnimation;

// A small turning ring in the accent colour, shown while an action or a load runs.
class BusyRing : public QWidget {
public:
    explicit BusyRing(int size = 18, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_size;
    double m_angle = 0;
    QVariantAnimation* m_turn;
};
