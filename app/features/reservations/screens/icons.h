/*
 * Gives names to code points of the Material icon font, so that pages pass a char32_t constant to
 * drawing helpers such as materialQIcon instead of a raw number. The values lie in Unicode's
 * private use area, so they mean these icons only when drawn with that font; with another they
 * give a blank or an unrelated glyph. The constants are inline, so several sources can include
 * them without duplicate definitions.
 */
#pragma once

// The Material icons the reservation pages draw, by name.
namespace icons {

// Sorted by name, not by value, so a new icon goes in at its alphabetical place. Each value fits
// in 16 bits and so takes a single QChar in a QString.
inline constexpr char32_t add = 0xe145;
inline constexpr char32_t arrowDownward = 0xe5db;
inline constexpr char32_t badge = 0xea67;
inline constexpr char32_t block = 0xe14b;
inline constexpr char32_t calendarToday = 0xe935;
inline constexpr char32_t celebration = 0xea65;
inline constexpr char32_t chat = 0xe0b7;
inline constexpr char32_t check = 0xe5ca;
inline constexpr char32_t checkCircle = 0xe86c;
inline constexpr char32_t chevronRight = 0xe5cc;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t confirmationNumber = 0xe638;
inline constexpr char32_t construction = 0xea3c;
inline constexpr char32_t creditCard = 0xe870;
inline constexpr char32_t description = 0xe873;
inline constexpr char32_t domain = 0xe7ee;
inline constexpr char32_t draw = 0xe746;
inline constexpr char32_t edit = 0xe3c9;
inline constexpr char32_t email = 0xe0be;
inline constexpr char32_t engineering = 0xea3d;
inline constexpr char32_t error = 0xe000;
inline constexpr char32_t errorOutline = 0xe001;
inline constexpr char32_t event = 0xe878;
inline constexpr char32_t eventAvailable = 0xe614;
inline constexpr char32_t group = 0xe7ef;
inline constexpr char32_t infoOutline = 0xe88f;
inline constexpr char32_t label = 0xe892;
inline constexpr char32_t link = 0xe157;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t pending = 0xef64;
inline constexpr char32_t people = 0xe7fb;
inline constexpr char32_t person = 0xe7fd;
inline constexpr char32_t phone = 0xe0cd;
inline constexpr char32_t pictureAsPdf = 0xe415;
inline constexpr char32_t print = 0xe8ad;
inline constexpr char32_t qrCode = 0xef6b;
inline constexpr char32_t receipt = 0xe8b0;
inline constexpr char32_t receiptLong = 0xef6e;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t schedule = 0xe8b5;
inline constexpr char32_t share = 0xe80d;
inline constexpr char32_t storefront = 0xea12;
inline constexpr char32_t sync = 0xe627;
inline constexpr char32_t tableRestaurant = 0xeac6;
inline constexpr char32_t tag = 0xe9ef;
inline constexpr char32_t today = 0xe8df;
inline constexpr char32_t trendingUp = 0xe8e5;
inline constexpr char32_t wifiOff = 0xe648;

} // namespace icons
