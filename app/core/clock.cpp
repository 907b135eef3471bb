/*
 * Supplies the application's time and timers through one replaceable clock. The system clock wraps
 * QTimer; the manual one keeps a list of entries and fires them from advance(), on the caller's
 * stack. Timers belong to the clock that started them, so replacing the clock does not move
 * running timers to the new one.
 */
#include "core/clock.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

class SystemTimer : public ClockTimer {
public:
    SystemTimer(std::chrono::milliseconds interval, bool repeat, QObject* context, std::function<void()> fire)
        : m_timer(new QTimer(context)) {
        m_timer->setSingleShot(!repeat);
        m_timer->setInterval(interval);
        // The QTimer is its own context here, so the connection goes with it.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(fire));
        m_timer->start();
    }
    // When the context died first it has already deleted the QTimer as its child; the QPointer is
    // then null and the delete does nothing.
    ~SystemTimer() override { delete m_timer; }
    void stop() override {
        if (m_timer)
            m_timer->stop();
    }
    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    QPointer<QTimer> m_timer;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<ClockTimer> start(std::chrono::milliseconds interval, bool repeat, QObject* context,
                                      std::function<void()> fire) override {
        return std::make_unique<SystemTimer>(interval, repeat, context, std::move(fire));
    }
};

std::unique_ptr<Clock>& current() {
    static std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
    return clock;
}

// Keeps a one-shot timer alive until it fires or its context goes.
class OneShot : public QObject {
public:
    explicit OneShot(QObject* context) : QObject(context) {}
    std::unique_ptr<ClockTimer> timer;
};

} // namespace

namespace app_clock {

Clock& clock() {
    return *current();
}

void setClock(std::unique_ptr<Clock> clock) {
    current() = clock ? std::move(clock) : std::make_unique<SystemClock>();
}

void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> fire) {
    auto* holder = new OneShot(context);
    QPointer<OneShot> guard(holder);
    holder->timer = app_clock::clock().start(delay, false, holder, [guard, fire = std::move(fire)] {
        if (!guard)
            return;
        // Deferred, because the holder owns the timer whose callback is running now; deleting it
        // here would destroy this function and its captures before fire() is called.
        guard->deleteLater();
        fire();
    });
}

} // namespace app_clock

// --- ManualClock ------------------------------------------------------------------

struct ManualClock::Entry {
    QDateTime due;
    std::chrono::milliseconds interval;
    bool repeat;
    QPointer<QObject> context;
    // Tells a timer started without a context from one whose context has died, since the pointer
    // is null in both cases.
    bool hasContext;
    std::function<void()> fire;
    bool active = true;
    quint64 order;
};

namespace {

// Points at the active flag inside an entry the clock owns. The weak pointer is checked before
// each access, so a timer that outlives its entry reads as inactive and stopping it does nothing.
class ManualTimer : public ClockTimer {
public:
    explicit ManualTimer(std::weak_ptr<void> entry, bool* active)
        : m_entry(std::move(entry)), m_active(active) {}
    ~ManualTimer() override { stop(); }
    void stop() override {
        if (!m_entry.expired())
            *m_active = false;
    }
    bool isActive() const override { return !m_entry.expired() && *m_active; }

private:
    std::weak_ptr<void> m_entry;
    bool* m_active;
};

} // namespace

ManualClock::ManualClock(QDateTime start)
    : m_now(std::move(start)), m_entries(std::make_shared<std::vector<std::shared_ptr<Entry>>>()) {}

ManualClock::~ManualClock() = default;

std::unique_ptr<ClockTimer> ManualClock::start(std::chrono::milliseconds interval, bool repeat,
                                               QObject* context, std::function<void()> fire) {
    // Numbers the entries in the order they were started, which settles ties between equal due
    // times.
    static quint64 counter = 0;
    auto entry = std::make_shared<Entry>(Entry{m_now.addMSecs(interval.count()), interval, repeat, context,
                                               context != nullptr, std::move(fire), true, ++counter});
    m_entries->push_back(entry);
    return std::make_unique<ManualTimer>(std::weak_ptr<void>(entry), &entry->active);
}

// Fires due timers one by one, with the time set to each one's due moment. For example, a 30 ms
// repeating timer started at 0 and advanced by 100 ms fires at 30, 60 and 90, is next due at 120,
// and the clock ends at 100. The list is searched afresh on each pass, so a timer started by a
// callback also fires if it falls due before the target.
void ManualClock::advance(std::chrono::milliseconds by) {
    const QDateTime target = m_now.addMSecs(by.count());
    for (;;) {
        // Drops the stopped timers and those whose context is gone.
        std::erase_if(*m_entries, [](const std::shared_ptr<Entry>& e) {
            return !e->active || (e->hasContext && !e->context);
        });
        auto next = std::min_element(m_entries->begin(), m_entries->end(), [](const auto& a, const auto& b) {
            return a->due != b->due ? a->due < b->due : a->order < b->order;
        });
        if (next == m_entries->end() || (*next)->due > target)
            break;
        // Holds the entry during its callback, which may start timers and so invalidate the
        // iterator.
        std::shared_ptr<Entry> entry = *next;
        m_now = entry->due;
        // Rescheduled before the callback, so that stopping the timer from inside it takes effect.
        // The step is at least 1 ms: an interval of 0 would stay due and the loop would not end.
        if (entry->repeat)
            entry->due = entry->due.addMSecs(std::max<qint64>(entry->interval.count(), 1));
        else
            entry->active = false;
        entry->fire();
    }
    m_now = target;
}

// Filters as advance() does, since stopped entries stay in the list until the next advance.
int ManualClock::activeTimers() const {
    return int(std::count_if(m_entries->begin(), m_entries->end(), [](const std::shared_ptr<Entry>& e) {
        return e->active && (!e->hasContext || e->context);
    }));
}
