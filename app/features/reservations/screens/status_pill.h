#pragma once

#include "ui/theme/app_colors.h"

#include <QLabel>

// A reservation's status as a small rounded pill: its label in the status
// colour, on that colour at 12 % with an outline of it at 40 %.
class StatusPill : public QLabel {
public:
    explicit StatusPill(QWidget* parent = nullptr);

    void setStatus(const QString& label, QColor AppColorsData::*colour);
    QColor colour() const;

private:
    QString sheet(const AppColorsData& colors) const;

    QColor AppColorsData::*m_colour = &AppColorsData::textMuted;
};
