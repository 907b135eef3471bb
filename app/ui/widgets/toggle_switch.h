#pragma once

#include "ui/theme/app_colors.h"

#include <QAbstractButton>

// An on/off switch: a rounded track with a round thumb, the accent colour when
// on. Drawn from the palette at paint time, so it follows theme changes.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 26}; }
    // The palette colour of the track when on (the accent by default).
    void setOnColor(QColor AppColorsData::*field) {
        m_onColor = field;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QColor AppColorsData::*m_onColor = &AppColorsData::gold;
};
