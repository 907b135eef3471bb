#pragma once

// The Material icons the till's pages share, by name.
namespace pos_icons {

inline constexpr char32_t add = 0xe145;
inline constexpr char32_t chat = 0xe0b7;
inline constexpr char32_t check = 0xe5ca;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t edit = 0xe3c9;
inline constexpr char32_t info = 0xe88e;
inline constexpr char32_t offer = 0xe54e;
inline constexpr char32_t payments = 0xe263;
inline constexpr char32_t person = 0xe7fd;
inline constexpr char32_t pos = 0xf17e;
inline constexpr char32_t search = 0xe8b6;
inline constexpr char32_t warning = 0xe002;

} // namespace pos_icons
