#pragma once

#include <QWidget>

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

signals:
    void retry();

private:
    QLabel* m_message;
    QPushButton* m_retry;
};
