/*
 * Names the icon font code points that the catalogue's widgets pass to their drawing calls as
 * char32_t; the values lie in Unicode's private use area, so they give a picture only when drawn
 * with the icon font.
 */
#pragma once

// The Material icons of the menu catalogue, product form and options editor.
namespace catalogue_icons {

inline constexpr char32_t add = 0xe145;
inline constexpr char32_t moreVert = 0xe5d4;
inline constexpr char32_t edit = 0xe3c9;
// `delete` is a C++ keyword and cannot name a constant, hence the longer name.
inline constexpr char32_t deleteIcon = 0xe872;
inline constexpr char32_t deleteOutline = 0xe92e;
inline constexpr char32_t brokenImage = 0xe3ad;
inline constexpr char32_t addPhoto = 0xe439;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t camera = 0xe412;
inline constexpr char32_t photoLibrary = 0xe413;
inline constexpr char32_t save = 0xe161;
inline constexpr char32_t settings = 0xe8b8;
inline constexpr char32_t removeCircle = 0xe15d;
inline constexpr char32_t restaurantMenu = 0xe561;
inline constexpr char32_t notes = 0xe26c;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t savings = 0xe2eb;
inline constexpr char32_t inventory = 0xe179;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t label = 0xe892;
inline constexpr char32_t sell = 0xf05b;

} // namespace catalogue_icons
