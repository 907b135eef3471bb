#pragma once

#include "ui/theme/app_colors.h"

#include <QFrame>

class QHBoxLayout;
class QLabel;

// A card of figures side by side (a summary above a list): each a bold value
// on one line over a small muted caption, thin vertical rules between them.
class FigureStrip : public QFrame {
    Q_OBJECT
public:
    explicit FigureStrip(int valuePixelSize = 16, QWidget* parent = nullptr);

    // A new figure at the end, its value label named `objectName`, in the
    // palette's `color` (the text colour when null).
    QLabel* addFigure(const QString& objectName, const QString& caption,
                      QColor AppColorsData::*color = nullptr);
    // Draws a figure's value in the palette's `color` from now on.
    static void setFigureColor(QLabel* value, QColor AppColorsData::*color);

private:
    QHBoxLayout* m_row;
    int m_valuePixelSize;
};
