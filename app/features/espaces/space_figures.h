#pragma once

#include <QtGlobal>

// The bounds of a space's figures as both space forms read them, and the
// deposit an empty field stands for (its placeholder says so).
namespace space_figures {
inline constexpr qint64 kCapaciteMaximum = 1'000'000;
inline constexpr qint64 kSuperficieMaximum = 10'000'000; // m²
inline constexpr qint64 kAcompteSiVide = 50;             // %
} // namespace space_figures
