#pragma once

#include <QPushButton>

struct FloatingButtonLook {
    int iconPixels = 22;
    QSize iconSize = {22, 22};
    int margin = 20; // from the parent's right and bottom edges
};

// An extended floating action button: an icon and a label, kept at the
// bottom-right corner of its parent whatever the parent's size, above the
// parent's other children.
class FloatingButton : public QPushButton {
    Q_OBJECT
public:
    using Look = FloatingButtonLook;
    // The smaller button of the lists kept on the device: a 20 px icon drawn at
    // the style's button icon size, 16 from the edges.
    static Look compact() { return {.iconPixels = 20, .iconSize = {16, 16}, .margin = 16}; }

    FloatingButton(char32_t icon, const QString& text, const QString& objectName, QWidget* parent,
                   Look look = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A theme or font change resizes the button: it is placed again.
    void changeEvent(QEvent* event) override;

private:
    void place();

    int m_margin;
};
