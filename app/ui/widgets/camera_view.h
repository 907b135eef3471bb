#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

// The camera's last picture, filling the view (cropped and centred) on black.
// A scanning screen derives from it and paints its own aim over the picture.
// Object name: "vueScan".
class CameraView : public QWidget {
public:
    explicit CameraView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);

protected:
    // Black, then the picture when `withPicture` and there is one.
    void paintPicture(QPainter& p, bool withPicture = true) const;

private:
    QImage m_picture;
};
