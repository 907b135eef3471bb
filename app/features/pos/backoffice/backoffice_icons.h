/*
 * Names icon code points as char32_t constants for the icon helpers to draw; being inline
 * constexpr, they can be included from several source files without clashing definitions.
 */
#pragma once

// Material icons of the till's back office.
namespace backoffice_icons {
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t receipt = 0xe8b0;
inline constexpr char32_t calendar = 0xe916;
inline constexpr char32_t cancel = 0xe5c9;
inline constexpr char32_t lock = 0xe897;
inline constexpr char32_t check = 0xe86c;
inline constexpr char32_t download = 0xf090;
inline constexpr char32_t add = 0xe145;
inline constexpr char32_t moreVert = 0xe5d4;
inline constexpr char32_t addPhoto = 0xe439;
// Plain "delete" is a C++ keyword and cannot be a name.
inline constexpr char32_t deleteIcon = 0xe872;
inline constexpr char32_t label = 0xe892;
inline constexpr char32_t save = 0xe161;
inline constexpr char32_t menuBook = 0xea19;
} // namespace backoffice_icons
