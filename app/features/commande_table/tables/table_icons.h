/*
 * Names icon code points as compile-time char32_t constants, which screens pass to their buttons
 * in place of bare numbers.
 */
#pragma once

// The Material icons of the table pages and the menu hub, by name.
namespace table_icons {

// These values lie in Unicode's private use area (U+E000 to U+F8FF), where a code point has no
// standard meaning: each shows its icon only in a font that assigns it one, here the Material icon
// font.
inline constexpr char32_t add = 0xe145;
inline constexpr char32_t cameraSwitch = 0xefeb;
inline constexpr char32_t cardGiftcard = 0xe8f6;
inline constexpr char32_t chevronRight = 0xe5cc;
inline constexpr char32_t copy = 0xe14d;
inline constexpr char32_t deleteOutline = 0xe92e;
inline constexpr char32_t deliveryDining = 0xeb28;
inline constexpr char32_t doneAll = 0xe877;
inline constexpr char32_t download = 0xf090;
inline constexpr char32_t flashOff = 0xe3e6;
inline constexpr char32_t flashOn = 0xe3e7;
inline constexpr char32_t insights = 0xf092;
inline constexpr char32_t kitchen = 0xeb47;
inline constexpr char32_t link = 0xe157;
inline constexpr char32_t localOffer = 0xe54e;
inline constexpr char32_t print = 0xe8ad;
inline constexpr char32_t qrCode = 0xef6b;
inline constexpr char32_t qrCodeScanner = 0xf206;
inline constexpr char32_t receiptLong = 0xef6e;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t restaurantMenu = 0xe561;
inline constexpr char32_t share = 0xe80d;
inline constexpr char32_t smartDisplay = 0xf06a;
inline constexpr char32_t star = 0xe838;

} // namespace table_icons
