#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <deque>
#include <memory>

// One waiter's turn at an AsyncGate, told once: the gate is handed to it, so
// that no run arriving meanwhile passes in front, and a release is never heard twice.
class AsyncGateTurn : public QObject {
    Q_OBJECT
signals:
    void given();
};

// Lets one asynchronous run through at a time: the others wait their turn on
// the event loop, then go through one after the other, in the order they came.
class AsyncGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QCoro::Task<> acquire();
    void release();
    bool busy() const { return m_busy; }

private:
    bool m_busy = false;
    std::deque<QPointer<AsyncGateTurn>> m_waiting; // a waiter whose task was dropped leaves a null
};

// Defined here: the gate has no source file of its own.
inline QCoro::Task<> AsyncGate::acquire() {
    if (!m_busy) {
        m_busy = true;
        co_return;
    }
    // Its queued signal goes with it when the waiting task is dropped.
    const auto turn = std::make_unique<AsyncGateTurn>();
    m_waiting.emplace_back(turn.get());
    co_await qCoro(turn.get(), &AsyncGateTurn::given);
}

inline void AsyncGate::release() {
    while (!m_waiting.empty()) {
        const QPointer<AsyncGateTurn> next = m_waiting.front();
        m_waiting.pop_front();
        if (next) {
            emit next->given(); // still busy: the gate is now the next waiter's
            return;
        }
    }
    m_busy = false;
}
