#pragma once

#include <QWidget>

class IconLabel;
class QLabel;
class QPushButton;

// A failed load: the message and a "Réessayer" button that asks to load again.
class ErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ErrorView(const QString& message, QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);
    QPushButton* retryButton() const { return m_retry; }
    // The icon above the message (the error outline unless set).
    void setIcon(char32_t codepoint);

signals:
    void retry();

private:
    IconLabel* m_icon;
    QLabel* m_message;
    QPushButton* m_retry;
};
