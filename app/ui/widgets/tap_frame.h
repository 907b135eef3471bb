#pragma once

#include <QFrame>

// A frame that is tapped as a button is clicked: a left click released inside
// it and, while it has the focus, Return, Enter or Space.
class TapFrame : public QFrame {
    Q_OBJECT
public:
    explicit TapFrame(QWidget* parent = nullptr);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
