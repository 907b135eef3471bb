#pragma once

#include <QDateTime>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

class QObject;

// A timer started on the application's clock; stops when destroyed.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The time as the application reads it, and the timers that run on it. The
// system clock serves the program; tests put a manual clock in its place and
// move it forward, so a 30-second wait takes no time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Calls `fire` after `interval` (and every `interval` after that when
    // `repeat`), until the timer is stopped or destroyed, or `context` dies.
    virtual std::unique_ptr<ClockTimer> start(std::chrono::milliseconds interval, bool repeat,
                                              QObject* context, std::function<void()> fire) = 0;
};

namespace app_clock {

Clock& clock();
// Null puts the system clock back.
void setClock(std::unique_ptr<Clock> clock);

inline QDateTime now() {
    return clock().now();
}
// A one-shot timer on the clock, owned by `context` (stopped with it).
void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> fire);

} // namespace app_clock

// A clock that moves only when told; timers fire as it passes their time.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::currentDateTime());
    ~ManualClock() override;

    QDateTime now() const override { return m_now; }
    std::unique_ptr<ClockTimer> start(std::chrono::milliseconds interval, bool repeat, QObject* context,
                                      std::function<void()> fire) override;

    // Moves the time forward, firing each timer due on the way in time order.
    void advance(std::chrono::milliseconds by);
    // Sets the time without firing anything (a device clock that is changed).
    void setNow(const QDateTime& now) { m_now = now; }
    int activeTimers() const;

private:
    struct Entry;
    QDateTime m_now;
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> m_entries;
};
