#pragma once

#include <QWidget>

class QLabel;

// What a list shows when it holds nothing: an icon, a title and a subtitle.
class EmptyView : public QWidget {
    Q_OBJECT
public:
    EmptyView(char32_t icon, const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
};
