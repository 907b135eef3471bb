#pragma once

#include "core/cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

// The session generation: a number that moves, synchronously, at every session
// boundary (a sign-in, a sign-out, a session ended by a refused renewal, "Voir
// comme" starting or stopping), before any keychain job of that boundary starts.
// Every request the application sends carries the generation it was issued
// under (ApiClient takes it when the call starts); an answer that arrives under
// another one is given up, never applied nor replayed. A background run takes
// the generation once when it starts and checks it before each request
// (generationCancellation), so nothing it sends crosses to another session.
namespace session {

enum class Boundary {
    SignIn,    // a sign-in, registration or team join opens a session
    SignOut,   // the user signs out (or a session left by an earlier run is dropped)
    Ended,     // the backend refused the renewal: the session is over
    ViewStart, // "Voir comme" starts: the viewed user's token is about to be stored
    ViewStop,  // "Voir comme" stops: the administrator's tokens come back
};

// The current generation. Starts at 1 in a process.
quint64 generation();

// Whether the generation `generation` is still the current one.
inline bool isCurrent(quint64 generation) {
    return generation == session::generation();
}

// Whether the current generation is a "Voir comme" (started and not stopped).
// One of this run is known in memory from the moment the start begins, before
// the keychain holds anything of it; one left by an earlier run, once found in
// the keychain (viewFoundAtStart; ImpersonationService::active reads it).
bool viewingAs();
// The keychain holds a "Voir comme" left by an earlier run, read at
// `generation`: that generation is a view too, unless it has moved since.
void viewFoundAtStart(quint64 generation);

// The boundary that opened the current generation; none before the first of the run.
std::optional<Boundary> lastBoundary();

// Whether the boundary that opened the current generation has finished its
// keychain work. A request issued meanwhile waits for it before it reads its
// token, so that it carries the token of its own generation.
bool generationSettled();
// Resumes once the current generation is settled (at once when it is).
QCoro::Task<> untilSettled();

// Where the tokens of the session that was current at `generation` are kept
// now. "Voir comme" opens a session of the viewed user and sets the
// administrator's aside until it stops; a sign-in, a sign-out and an ended
// session leave no earlier session. What a session asked for (a renewal's new
// pair) goes to its slot, wherever that is when it lands.
enum class Slot {
    // The session tokens: the session is the current one, in its own generation or a later one.
    Tokens,
    // The administrator of this run's "Voir comme", set aside or given back: the stash while the
    // keychain holds one (the start has written it, the stop not yet read it), else the session tokens.
    Stash,
    // The session is over: nothing of it is stored any more.
    Gone,
};
Slot slotOf(quint64 generation);

// A token cancelled synchronously the moment the generation moves past
// `generation` (already cancelled when it has). One token per generation:
// taking it costs nothing.
Cancellation generationCancellation(quint64 generation = session::generation());

// A token cancelled the moment the session that was current at `generation`
// is over (its slot Gone): "Voir comme" starting or stopping does not cancel
// it. For what a session asks on its own behalf whichever slot it is in (a
// renewal of its tokens).
Cancellation sessionCancellation(quint64 generation);

// Moves the generation for one boundary; the new generation is settled when the
// object goes (whatever became of the keychain jobs), unless another boundary
// has moved it since. Make one first, before anything of the boundary runs.
class BoundaryScope {
public:
    explicit BoundaryScope(Boundary boundary);
    ~BoundaryScope();
    BoundaryScope(const BoundaryScope&) = delete;
    BoundaryScope& operator=(const BoundaryScope&) = delete;

    // The generation this boundary opened.
    quint64 generation() const { return m_generation; }

private:
    quint64 m_generation;
};

// Told of each move, synchronously, the new generation's number and boundary.
class GenerationEvents : public QObject {
    Q_OBJECT
public:
    static GenerationEvents& instance();

signals:
    void moved(quint64 generation, session::Boundary boundary);
    void settled(quint64 generation);

private:
    GenerationEvents() = default;
};

} // namespace session
