#pragma once

// The Material icons the reservation pages draw, by name.
namespace icons {

inline constexpr char32_t add = 0xe145;
inline constexpr char32_t calendarToday = 0xe935;
inline constexpr char32_t celebration = 0xea65;
inline constexpr char32_t check = 0xe5ca;
inline constexpr char32_t chevronRight = 0xe5cc;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t domain = 0xe7ee;
inline constexpr char32_t email = 0xe0be;
inline constexpr char32_t errorOutline = 0xe001;
inline constexpr char32_t event = 0xe878;
inline constexpr char32_t link = 0xe157;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t people = 0xe7fb;
inline constexpr char32_t person = 0xe7fd;
inline constexpr char32_t phone = 0xe0cd;
inline constexpr char32_t qrCode = 0xef6b;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t sync = 0xe627;
inline constexpr char32_t wifiOff = 0xe648;

} // namespace icons
