#pragma once

#include <QCoroTask>
#include <QWidget>
#include <chrono>

class ProgressRing;

// The first page: after a short delay it checks the stored session and gives
// way to the main screen or to the sign-in screen.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);

    static constexpr std::chrono::milliseconds kDelay{800};
    static constexpr std::chrono::milliseconds kTokenReadLimit{4000};

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> checkSession();
    qreal pixels(qreal points) const;
    int titleHeight() const;
    QRect tileRect() const;

    ProgressRing* m_ring;
    bool m_started = false;
};
