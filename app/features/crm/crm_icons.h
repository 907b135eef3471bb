/*
 * Names the code points of the icon glyphs that the prospect pages pass to their icon labels, tool
 * buttons and painted cards.
 */
#pragma once

// The Material icons the prospect pages draw, by name.
namespace crm_icons {

// These values lie in Unicode's Private Use Area (U+E000 to U+F8FF), so they show as icons only
// when drawn with the icon font; in a text font they have no agreed glyph.
inline constexpr char32_t alarm = 0xe855;
inline constexpr char32_t calendarToday = 0xe935;
inline constexpr char32_t cancel = 0xe5c9;
inline constexpr char32_t chat = 0xe0b7;
inline constexpr char32_t check = 0xe5ca;
inline constexpr char32_t checkCircle = 0xe86c;
inline constexpr char32_t close = 0xe5cd;
// The trailing underscore is needed because delete is a C++ keyword.
inline constexpr char32_t delete_ = 0xe872;
inline constexpr char32_t description = 0xe873;
inline constexpr char32_t domain = 0xe7ee;
inline constexpr char32_t edit = 0xe3c9;
inline constexpr char32_t email = 0xe0be;
inline constexpr char32_t event = 0xe878;
inline constexpr char32_t filter = 0xef4f;
inline constexpr char32_t flag = 0xe153;
inline constexpr char32_t label = 0xe892;
inline constexpr char32_t notes = 0xe26c;
inline constexpr char32_t notificationsActive = 0xe7f7;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t person = 0xe7fd;
inline constexpr char32_t personAdd = 0xe7fe;
inline constexpr char32_t phone = 0xe0cd;
inline constexpr char32_t schedule = 0xe8b5;
inline constexpr char32_t thumbDown = 0xe8db;
inline constexpr char32_t visibility = 0xe8f4;

} // namespace crm_icons
