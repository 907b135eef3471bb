#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property that must hold for every input: broken, the run stops and
// libFuzzer keeps the input that broke it.
inline void fuzzCheck(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The input as the text a reader is handed (invalid UTF-8 as Qt reads it).
inline QString fuzzText(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}
