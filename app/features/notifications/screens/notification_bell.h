#pragma once

#include <QToolButton>

// The bell of the dashboard's top bar: the number of unread notifications on
// a badge in the error colour (none at 0, no upper limit); opens the
// notifications page.
class NotificationBell : public QToolButton {
    Q_OBJECT
public:
    explicit NotificationBell(QWidget* parent = nullptr);

    int count() const { return m_count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_count = 0;
};
