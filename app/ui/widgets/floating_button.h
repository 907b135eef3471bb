#pragma once

#include <QPushButton>

// An extended floating action button: an icon and a label, kept at the
// bottom-right corner of its parent whatever the parent's size, above the
// parent's other children.
class FloatingButton : public QPushButton {
    Q_OBJECT
public:
    FloatingButton(char32_t icon, const QString& text, const QString& objectName, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A theme or font change resizes the button: it is placed again.
    void changeEvent(QEvent* event) override;

private:
    void place();
};
