#include "core/session/session_events.h"

SessionEvents& SessionEvents::instance() {
    static SessionEvents* events = new SessionEvents; // lives as long as the process
    return *events;
}
