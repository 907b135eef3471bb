#pragma once

#include "ui/list/row_canvas.h"

#include <QStringList>
#include <QWidget>
#include <functional>

// A block painted on a RowCanvas in the palette of the moment (a theme change
// repaints it), as tall as its painter asks for the width it is given. Data is
// drawn as plain text; what is drawn can be read back by name, and a click on
// one of the named boxes listed as buttons is reported by that name.
class PaintedBox : public QWidget {
    Q_OBJECT
public:
    using Height = std::function<int(const QFont& font, int width)>;
    using Painter = std::function<void(RowCanvas& canvas)>;

    PaintedBox(const QString& objectName, Height height, Painter painter, QWidget* parent = nullptr);

    // Named boxes that answer a click (clicked(name)).
    void setButtons(const QStringList& names);
    // Paints again, e.g. after the data it shows changed.
    void refresh();
    // What it draws now, by name.
    RowCanvas::Recording drawn() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void clicked(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString buttonAt(const QPoint& pos) const;

    Height m_height;
    Painter m_painter;
    QStringList m_buttons;
};
