#include "core/session/session_generation.h"

#include <QHash>
#include <coroutine>

namespace session {

namespace {

struct State {
    quint64 generation = 1;
    // The sessions: the one of each generation, the current one, the one set
    // aside by "Voir comme" (0: none). The session of the run's start is 1.
    QHash<quint64, quint64> sessionOf{{1, 1}};
    quint64 sessions = 1;
    quint64 session = 1;
    quint64 setAside = 0;
    quint64 viewAdmin = 0; // the session the latest "Voir comme" set aside, until a session ends
    bool viewing = false;
    std::optional<Boundary> boundary;
    bool settled = true;
    Cancellation current = Cancellation::create();
    // Per session still held (current or set aside): cancelled when it is over.
    QHash<quint64, Cancellation> endOf;
};

State& state() {
    static State s;
    return s;
}

Cancellation cancelled() {
    static const Cancellation token = [] {
        const Cancellation c = Cancellation::create();
        c.cancel();
        return c;
    }();
    return token;
}

} // namespace

quint64 generation() {
    return state().generation;
}

bool viewingAs() {
    return state().viewing;
}

void viewFoundAtStart(quint64 generation) {
    if (isCurrent(generation))
        state().viewing = true;
}

std::optional<Boundary> lastBoundary() {
    return state().boundary;
}

bool generationSettled() {
    return state().settled;
}

namespace {

// Resumes its waiter once, on the next turn of the event loop after a
// generation settles. One queued call per waiter: two settlements before that
// turn never resume a waiter twice (an awaiter on the signal itself would be
// called again after its coroutine has ended).
struct NextSettlement {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const {
        GenerationEvents* events = &GenerationEvents::instance();
        QObject::connect(
            events, &GenerationEvents::settled, events, [waiter](quint64) { waiter.resume(); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> untilSettled() {
    while (!state().settled)
        co_await NextSettlement{};
}

Slot slotOf(quint64 generation) {
    const State& s = state();
    const quint64 owner = s.sessionOf.value(generation);
    // Tokens stored without a sign-in (signed out, then stored as they are) are the current generation's.
    if (owner == 0)
        return generation == s.generation ? Slot::Tokens : Slot::Gone;
    if (owner != s.session && owner != s.setAside)
        return Slot::Gone;
    return owner == s.viewAdmin ? Slot::Stash : Slot::Tokens;
}

Cancellation generationCancellation(quint64 generation) {
    return generation == state().generation ? state().current : cancelled();
}

Cancellation sessionCancellation(quint64 generation) {
    State& s = state();
    const quint64 owner = s.sessionOf.value(generation);
    if (owner == 0)
        return generationCancellation(generation);
    if (slotOf(generation) == Slot::Gone)
        return cancelled();
    auto it = s.endOf.find(owner);
    if (it == s.endOf.end())
        it = s.endOf.insert(owner, Cancellation::create());
    return it.value();
}

BoundaryScope::BoundaryScope(Boundary boundary) {
    State& s = state();
    m_generation = ++s.generation;
    s.settled = false;
    s.viewing = boundary == Boundary::ViewStart;
    s.boundary = boundary;
    switch (boundary) {
    case Boundary::SignIn:
        s.session = ++s.sessions;
        s.setAside = s.viewAdmin = 0;
        break;
    case Boundary::SignOut:
    case Boundary::Ended:
        s.session = 0;
        s.setAside = s.viewAdmin = 0;
        break;
    case Boundary::ViewStart:
        s.setAside = s.viewAdmin = s.session;
        s.session = ++s.sessions;
        break;
    case Boundary::ViewStop:
        // An impersonation left by an earlier run gives back a session this run never saw.
        s.session = s.setAside != 0 ? s.setAside : ++s.sessions;
        s.setAside = 0;
        break;
    }
    s.sessionOf.insert(m_generation, s.session);
    // A generation of a session over reads as gone without its entry.
    s.sessionOf.removeIf([&s](const QHash<quint64, quint64>::iterator& it) {
        return it.value() != s.session && it.value() != s.setAside;
    });
    for (auto it = s.endOf.begin(); it != s.endOf.end();) {
        if (it.key() == s.session || it.key() == s.setAside) {
            ++it;
            continue;
        }
        it.value().cancel();
        it = s.endOf.erase(it);
    }
    // The new token first: whatever the old one's cancellation runs sees the new generation.
    const Cancellation previous = std::exchange(s.current, Cancellation::create());
    previous.cancel();
    emit GenerationEvents::instance().moved(m_generation, boundary);
}

BoundaryScope::~BoundaryScope() {
    State& s = state();
    if (s.generation != m_generation || s.settled)
        return;
    s.settled = true;
    emit GenerationEvents::instance().settled(m_generation);
}

GenerationEvents& GenerationEvents::instance() {
    static GenerationEvents* events = new GenerationEvents; // lives as long as the process
    return *events;
}

} // namespace session
