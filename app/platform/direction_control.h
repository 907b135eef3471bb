#pragma once

#include <QChar>

// Whether `c` is one of the marks, embeddings and isolates that steer the
// direction of a text without being drawn.
inline bool isDirectionControl(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}
