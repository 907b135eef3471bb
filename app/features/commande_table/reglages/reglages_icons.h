/*
 * Names the icon code points that the settings widgets pass to icon labels and buttons as
 * char32_t.
 */
#pragma once

// Material icons of the menu's settings and figures screens.
namespace reglages::icon {

// Each value lies in Unicode's Private Use Area, so it shows the intended picture only in the icon
// font it was taken from; changing the font means checking these values again.
inline constexpr char32_t add = 0xe145;
inline constexpr char32_t cardGiftcard = 0xe8f6;
inline constexpr char32_t chat = 0xe0b7;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t confirmationNumber = 0xe638;
inline constexpr char32_t deleteOutline = 0xe92e;
inline constexpr char32_t groups = 0xf233;
inline constexpr char32_t info = 0xe88e;
inline constexpr char32_t insights = 0xf092;
inline constexpr char32_t localOffer = 0xe54e;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t percent = 0xeb58;
inline constexpr char32_t place = 0xe55f;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t repeat = 0xe040;
inline constexpr char32_t sell = 0xf05b;
inline constexpr char32_t shoppingCart = 0xe8cc;
inline constexpr char32_t star = 0xe838;
inline constexpr char32_t starBorder = 0xe83a;
inline constexpr char32_t videocam = 0xe04b;

} // namespace reglages::icon
