#pragma once

#include <QAbstractButton>

// An on/off switch: a rounded track with a round thumb, the accent colour when
// on. Drawn from the palette at paint time, so it follows theme changes.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 26}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
