#include "core/async_gate.h"

#include <QCoroSignal>

QCoro::Task<> AsyncGate::acquire() {
    while (m_busy)
        co_await qCoro(this, &AsyncGate::released);
    m_busy = true;
}

void AsyncGate::release() {
    m_busy = false;
    emit released();
}
