#pragma once

#include <QWidget>

// Lays a page's body out for wide windows: the child fills the body while it is
// at most `maxWidth` wide, else it is centred at the top, `maxWidth` wide.
class ResponsiveBody : public QWidget {
public:
    ResponsiveBody(QWidget* child, int maxWidth, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    int maxWidth() const { return m_maxWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    void place();

    QWidget* m_child;
    int m_maxWidth;
};

namespace responsive_body {

// The side padding of form and detail pages for a window `width` wide:
// (width − 600) / 2 above 640, else 20, so content keeps 600 on wide windows.
double responsiveHPad(double width);
// The same for the window holding `context`.
double responsiveHPad(const QWidget* context);

} // namespace responsive_body

using responsive_body::responsiveHPad;
