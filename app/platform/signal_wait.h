#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace platform {

// Awaits `signal` of `sender`, or `timeout`; true when the signal came. Unlike
// QCoro's qCoro(sender, signal, timeout), whose queued wake-up can run after
// the timeout has resumed the coroutine and freed what it points to, both
// wake-ups share one state and only the first resumes.
template <typename Sender, typename Signal> class SignalWithin {
public:
    SignalWithin(Sender* sender, Signal signal, std::chrono::milliseconds timeout)
        : m_sender(sender), m_signal(signal), m_timeout(timeout), m_state(std::make_shared<State>()) {}

    bool await_ready() const noexcept { return m_sender.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        m_state->waiting = waiting;
        const std::shared_ptr<State> state = m_state;
        state->connection = QObject::connect(
            m_sender.data(), m_signal, m_sender.data(), [state] { wake(state, true); }, Qt::QueuedConnection);
        QTimer::singleShot(m_timeout, QCoreApplication::instance(), [state] { wake(state, false); });
    }
    bool await_resume() const { return m_state->signalled; }

private:
    struct State {
        std::coroutine_handle<> waiting;
        QMetaObject::Connection connection;
        bool done = false;
        bool signalled = false;
    };
    static void wake(const std::shared_ptr<State>& state, bool signalled) {
        if (state->done)
            return;
        state->done = true;
        state->signalled = signalled;
        QObject::disconnect(state->connection);
        state->waiting.resume();
    }

    QPointer<Sender> m_sender;
    Signal m_signal;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<State> m_state;
};

template <typename Sender, typename Signal>
SignalWithin<Sender, Signal> signalledWithin(Sender* sender, Signal signal,
                                             std::chrono::milliseconds timeout) {
    return {sender, signal, timeout};
}

} // namespace platform
