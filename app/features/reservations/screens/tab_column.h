#pragma once

#include <QScrollArea>

class QVBoxLayout;

// The body of one of the detail page's tabs: a column that always scrolls,
// with the page's side padding (centred 600 wide on wide windows) and 16
// pixels above and below.
class TabColumn : public QScrollArea {
public:
    explicit TabColumn(QWidget* parent = nullptr);

    QWidget* body() const { return m_body; }
    QVBoxLayout* column() const { return m_column; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_body;
    QVBoxLayout* m_column;
};
