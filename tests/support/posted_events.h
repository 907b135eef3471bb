#pragma once

#include <QCoreApplication>

namespace testenv {

// Delivers the events already posted, such as the queued resumption of code
// that awaited a sheet just closed: what that code does at once is then done.
// No time passes, so it is no wait for something still on its way.
inline void runPosted() {
    QCoreApplication::sendPostedEvents();
}

} // namespace testenv
