#pragma once

#include <QString>

// The Material icons the quote pages draw, by name.
namespace devis_icons {

inline constexpr char32_t add = 0xe145;
inline constexpr char32_t arrowForward = 0xe5e1;
inline constexpr char32_t calendarToday = 0xe935;
inline constexpr char32_t checkBox = 0xe834;
inline constexpr char32_t checkBoxBlank = 0xe835;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t delete_ = 0xe872;
inline constexpr char32_t description = 0xe873;
inline constexpr char32_t domain = 0xe7ee;
inline constexpr char32_t draw = 0xe746;
inline constexpr char32_t edit = 0xe3c9;
inline constexpr char32_t event = 0xe878;
inline constexpr char32_t playlistAdd = 0xe03b;
inline constexpr char32_t people = 0xe7fb;
inline constexpr char32_t person = 0xe7fd;
inline constexpr char32_t phone = 0xe0cd;
inline constexpr char32_t send = 0xe163;
inline constexpr char32_t swapHoriz = 0xe8d4;
inline constexpr char32_t taskAlt = 0xe2e6;
inline constexpr char32_t tune = 0xe429;

// The pictogram of an option's category (its Material name, categorieOptionIcon).
char32_t categorie(const QString& name);

} // namespace devis_icons
