/*
 * Code points in the Unicode private use area, kept as char32_t constants so that painting code
 * can hand one to materialIcon or materialQIcon; the pictures appear only when drawn with the icon
 * font, since a text font has no such glyphs.
 */
#pragma once

// The Material icons the finance pages draw, by name.
namespace finance_icons {

inline constexpr char32_t add = 0xe145;
inline constexpr char32_t arrowDownward = 0xe5db;
inline constexpr char32_t arrowUpward = 0xe5d8;
inline constexpr char32_t calendarToday = 0xe935;
inline constexpr char32_t category = 0xe574;
inline constexpr char32_t check = 0xe5ca;
inline constexpr char32_t chevronLeft = 0xe5cb;
inline constexpr char32_t chevronRight = 0xe5cc;
inline constexpr char32_t deleteOutline = 0xe92e;
inline constexpr char32_t errorOutline = 0xe001;
inline constexpr char32_t label = 0xe892;
inline constexpr char32_t notes = 0xe26c;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t receiptLong = 0xef6e;
inline constexpr char32_t trendingDown = 0xe8e3;
inline constexpr char32_t trendingUp = 0xe8e5;

} // namespace finance_icons
