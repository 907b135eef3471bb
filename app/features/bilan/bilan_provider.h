#pragma once

#include "core/providers/provider.h"

#include <QDateTime>

// A span of time: from `start` included to `end` excluded.
struct BilanRange {
    QDateTime start;
    QDateTime end;
    bool operator<(const BilanRange& other) const {
        return start != other.start ? start < other.start : end < other.end;
    }
    bool operator==(const BilanRange&) const = default;
};

// The till's sales summary over a range.
struct BilanData {
    int nbVentes = 0;
    double total = 0;
    bool operator==(const BilanData&) const = default;
};

// The device's sales of till "default" and of every stored till, not
// cancelled, created within the range. A new range is a new computation.
extern const FutureProviderFamily<BilanData, BilanRange> bilanProvider;
