#pragma once

#include <QFrame>
#include <QPushButton>

class QLabel;
class QVBoxLayout;
class ProgressRing;

// Lays out a pushed page: the app bar with `title` (also the window title),
// then a scrolling column, which is returned for the page's content.
QVBoxLayout* scrollingPage(QWidget* page, const QString& title);

// A failure shown in a form: a box tinted with the palette's error colour,
// with an error icon and the text. Hidden while it has no text.
class ErrorBox : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBox(bool withIcon, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void clear() { setText({}); }

private:
    QLabel* m_text;
};

// A form's main button: while busy it is disabled and shows a small spinner
// in place of its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString& text, int height, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

private:
    QString m_label;
    ProgressRing* m_ring;
    bool m_busy = false;
};

// The message a field's validator gives, under the field; hidden while empty.
QLabel* fieldErrorLabel(QWidget* parent);
void setFieldError(QLabel* label, const QString& message);
