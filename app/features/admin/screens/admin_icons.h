/*
 * Gives names to glyph code points of the icon font, for use wherever a page passes an icon as a
 * char32_t. The values lie in Unicode's private use area, so they draw these icons only with that
 * font. Being inline constexpr, they can be included from several sources without clashing.
 */
#pragma once

// The Material icons of the administration pages.
namespace admin_icons {
inline constexpr char32_t addCircle = 0xe148;
inline constexpr char32_t arrowForward = 0xe5c8;
inline constexpr char32_t block = 0xe14b;
inline constexpr char32_t business = 0xe0af;
inline constexpr char32_t chat = 0xe0b7;
inline constexpr char32_t chatBubble = 0xe0cb;
inline constexpr char32_t checkCircle = 0xe86c;
inline constexpr char32_t chevronRight = 0xe5cc;
inline constexpr char32_t copy = 0xe14d;
// The underscore is needed because delete is a C++ keyword.
inline constexpr char32_t delete_ = 0xe872;
inline constexpr char32_t edit = 0xe3c9;
inline constexpr char32_t email = 0xe0be;
inline constexpr char32_t fiberNew = 0xe05e;
inline constexpr char32_t group = 0xe7ef;
inline constexpr char32_t history = 0xe889;
inline constexpr char32_t howToReg = 0xe174;
inline constexpr char32_t info = 0xe88e;
inline constexpr char32_t language = 0xe894;
inline constexpr char32_t login = 0xea77;
inline constexpr char32_t monetization = 0xe263;
inline constexpr char32_t moreVert = 0xe5d4;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t people = 0xe7fb;
inline constexpr char32_t phone = 0xe0cd;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t save = 0xe161;
inline constexpr char32_t search = 0xe8b6;
inline constexpr char32_t trendingUp = 0xe8e5;
inline constexpr char32_t visibility = 0xe8f4;
inline constexpr char32_t wallet = 0xe850;
} // namespace admin_icons
