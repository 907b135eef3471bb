#pragma once

#include "features/espaces/espace_record.h"

#include <QWidget>

class QLabel;
class QFrame;
class QToolButton;
class PhotoView;

// The photos of a space one at a time on black: "<n> / <count>" as title, the
// photo whole in the page (the wheel zooms), the caption over it when it has
// one; the arrows (or the keys) turn the pages.
class PhotoFullScreen : public QWidget {
    Q_OBJECT
public:
    PhotoFullScreen(QList<PhotoRecord> photos, int startIndex, QWidget* parent = nullptr);

    int current() const { return m_current; }
    QString title() const;
    // The caption shown, empty when none.
    QString caption() const;
    PhotoView* view() const { return m_view; }
    void showPage(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QList<PhotoRecord> m_photos;
    int m_current = 0;
    QLabel* m_title;
    PhotoView* m_view;
    QFrame* m_captionBox;
    QLabel* m_caption;
    QToolButton* m_previous;
    QToolButton* m_next;
};
