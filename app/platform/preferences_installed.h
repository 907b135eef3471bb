#pragma once

#include <cstdint>

namespace platform {

// How many preference stores were installed (setPreferences): what keeps an
// index of the store in memory tells from it that another store came, which
// may lie where an earlier one did.
std::uint64_t preferencesInstalled();

} // namespace platform
