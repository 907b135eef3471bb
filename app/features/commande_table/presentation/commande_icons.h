#pragma once

// The Material icons the orders and kitchen pages share, by name.
namespace commande_icons {

inline constexpr char32_t check = 0xe5ca;
inline constexpr char32_t phone = 0xe0cd;

} // namespace commande_icons
