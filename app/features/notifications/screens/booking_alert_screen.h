#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <memory>

class ClockTimer;
class QLabel;
class QVariantAnimation;

// The full-screen page of a ringing booking request, on a fixed dark
// background whatever the theme: a pulsing bell, the request, the seconds of
// ringing left, and the choice to answer now (closes with true) or later
// (closes with false). After 30 one-second ticks the ringing stops; the page
// stays until the user chooses.
class BookingAlertScreen : public QWidget {
    Q_OBJECT
public:
    BookingAlertScreen(const QString& title, const QString& text, QWidget* parent = nullptr);
    ~BookingAlertScreen() override;

    int remainingSeconds() const { return m_remaining; }
    QString chipText() const;
    bool isCountingDown() const;

    static QString chipTextFor(int remaining);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void tick();
    void choose(bool answer);

    int m_remaining = 30;
    bool m_faded = false;
    QLabel* m_chip;
    std::unique_ptr<ClockTimer> m_countdown;
};

// A filled or text button painted in the alert's fixed colours.
class AlertButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Filled, Text };
    AlertButton(Kind kind, char32_t icon, const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind m_kind;
    char32_t m_icon;
};

// Two expanding rings over a gold disc holding a ringing bell.
class AlertPulse : public QWidget {
    Q_OBJECT
public:
    explicit AlertPulse(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {220, 220}; }
    bool isPulsing() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVariantAnimation* m_pulse;
    double m_value = 0;
};
