/*
 * Cancels work through a state shared by the copies of a token: a flag that stays set and a signal
 * that runs the registered callbacks. A scope swaps its token into one static slot, which
 * current() copies, and puts the previous one back at its end, so scopes must end in reverse
 * order.
 */
#include "core/cancellation.h"

namespace {

// Tells the waiting callbacks; one per token.
class CancelSignal : public QObject {
    Q_OBJECT
signals:
    void cancelled();
};

Cancellation& currentToken() {
    static Cancellation token;
    return token;
}

} // namespace

struct Cancellation::State {
    bool cancelled = false;
    CancelSignal signal;
};

Cancellation Cancellation::create() {
    Cancellation token;
    token.m_state = std::make_shared<State>();
    return token;
}

bool Cancellation::isCancelled() const {
    return m_state && m_state->cancelled;
}

void Cancellation::cancel() const {
    if (!m_state || m_state->cancelled)
        return;
    // Set before the signal: a callback that cancels again returns early, and one registered
    // meanwhile runs at once.
    m_state->cancelled = true;
    emit m_state->signal.cancelled();
}

void Cancellation::onCancel(QObject* context, std::function<void()> callback) const {
    if (!m_state)
        return;
    if (m_state->cancelled) {
        callback();
        return;
    }
    QObject::connect(&m_state->signal, &CancelSignal::cancelled, context, std::move(callback),
                     Qt::SingleShotConnection);
}

Cancellation Cancellation::current() {
    return currentToken();
}

CancellationScope::CancellationScope(Cancellation token)
    : m_previous(std::exchange(currentToken(), std::move(token))) {}

CancellationScope::~CancellationScope() {
    currentToken() = std::move(m_previous);
}

#include "cancellation.moc"
