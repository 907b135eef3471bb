#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace testenv {

// Delivers the events already posted, such as the queued resumption of code
// that awaited a sheet just closed: what that code does at once is then done.
// No time passes, so it is no wait for something still on its way.
inline void runPosted() {
    QCoreApplication::sendPostedEvents();
}

// The same, with the deletions asked for and the zero-delay timers due, a few
// rounds over: a step that ends by deleting a widget whose end starts a timer.
// No time passes either.
inline void runPostedAndDue() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace testenv
