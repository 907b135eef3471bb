/*
 * Names the glyphs by code point, so that painters and buttons need no bare numbers. The values
 * lie in Unicode's private use area, U+E000 to U+F8FF, where a character has no meaning of its
 * own: drawn with a font other than the icon font, it shows another glyph or none.
 */
#pragma once

// The Material icons of the online booking pages.
namespace online_icons {

// Being inline constexpr, the constants can be included by several sources without duplicate
// definitions.
inline constexpr char32_t addLink = 0xe178;
inline constexpr char32_t linkOff = 0xe16f;
inline constexpr char32_t share = 0xe80d;
inline constexpr char32_t send = 0xe163;
inline constexpr char32_t qrCode = 0xef6b;
inline constexpr char32_t copy = 0xe14d;
inline constexpr char32_t checklist = 0xe6b1;
inline constexpr char32_t savings = 0xe2eb;
inline constexpr char32_t visibility = 0xe8f4;
inline constexpr char32_t eventAvailable = 0xe614;
inline constexpr char32_t wifiOff = 0xe648;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t domain = 0xe7ee;
inline constexpr char32_t allInclusive = 0xeb3d;
inline constexpr char32_t looksOne = 0xe400;
inline constexpr char32_t person = 0xe7fd;
inline constexpr char32_t phone = 0xe0cd;
inline constexpr char32_t eventBusy = 0xe615;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t shield = 0xe9e0;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t download = 0xf090;
inline constexpr char32_t add = 0xe145;
inline constexpr char32_t verified = 0xef76;
inline constexpr char32_t warning = 0xe002;
inline constexpr char32_t checkCircle = 0xe86c;
inline constexpr char32_t calendar = 0xe935;
inline constexpr char32_t check = 0xe5ca;
inline constexpr char32_t undo = 0xe166;

} // namespace online_icons
