#include "core/async_gate.h"

#include <QCoroSignal>
#include <memory>

QCoro::Task<> AsyncGate::acquire() {
    if (!m_busy) {
        m_busy = true;
        co_return;
    }
    // Its queued signal goes with it when the waiting task is dropped.
    const auto turn = std::make_unique<AsyncGateTurn>();
    m_waiting.emplace_back(turn.get());
    co_await qCoro(turn.get(), &AsyncGateTurn::given);
}

void AsyncGate::release() {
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
