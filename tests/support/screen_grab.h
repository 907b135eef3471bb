#pragma once

#include <QDir>
#include <QString>

namespace testenv {

// Where a test saves pictures of its screens for a look by eye: TAVIK_GRAB_DIR
// (made when missing), or empty when it is unset, and then nothing is saved
// (restyling a window in both themes to grab it costs more than most tests).
inline QString grabDir() {
    const QString dir = qEnvironmentVariable("TAVIK_GRAB_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

} // namespace testenv
