/*
 * Gives the icons short names for their code points, so a page passes event_icons::gavel, say,
 * instead of a raw number. The values lie in Unicode's private use area, where a code point has no
 * meaning of its own: they show the right picture only when drawn with the matching icon font.
 * Being inline constexpr, they can be included from many sources without duplicate definitions.
 */
#pragma once

// The Material icons the event-day pages draw, by name.
namespace event_icons {

// char32_t holds a whole code point in one unit and is a type of its own, so overloads can tell an
// icon from a plain integer.
inline constexpr char32_t add = 0xe145;
inline constexpr char32_t badge = 0xea67;
inline constexpr char32_t briefcase = 0xe8f9;
inline constexpr char32_t business = 0xe0af;
inline constexpr char32_t camera = 0xe3b0;
inline constexpr char32_t celebration = 0xea65;
inline constexpr char32_t chat = 0xe0b7;
inline constexpr char32_t check = 0xe5ca;
inline constexpr char32_t checkCircle = 0xe86c;
inline constexpr char32_t chevronRight = 0xe5cc;
inline constexpr char32_t circle = 0xef4a;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t copy = 0xe14d;
// The underscore is needed because delete is a C++ keyword.
inline constexpr char32_t delete_ = 0xe872;
inline constexpr char32_t edit = 0xe3c9;
inline constexpr char32_t email = 0xe0be;
inline constexpr char32_t flashOff = 0xe3e6;
inline constexpr char32_t flashOn = 0xe3e7;
inline constexpr char32_t formatPaint = 0xe243;
inline constexpr char32_t group = 0xe7ef;
inline constexpr char32_t handshake = 0xebcb;
inline constexpr char32_t logout = 0xe9ba;
inline constexpr char32_t minus = 0xe15b;
inline constexpr char32_t moneyOff = 0xe25c;
inline constexpr char32_t musicNote = 0xe405;
inline constexpr char32_t noPhotography = 0xf1a8;
inline constexpr char32_t pause = 0xe034;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t pending = 0xef64;
inline constexpr char32_t person = 0xe7fd;
inline constexpr char32_t personAdd = 0xe7fe;
inline constexpr char32_t personRemove = 0xef66;
inline constexpr char32_t phone = 0xe0cd;
inline constexpr char32_t pictureAsPdf = 0xe415;
inline constexpr char32_t playArrow = 0xe037;
inline constexpr char32_t pointOfSale = 0xf17e;
inline constexpr char32_t qrCode = 0xef6b;
inline constexpr char32_t qrCodeScanner = 0xf206;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t restaurant = 0xe56c;
inline constexpr char32_t save = 0xe161;
inline constexpr char32_t schedule = 0xe8b5;
inline constexpr char32_t security = 0xe32a;
inline constexpr char32_t send = 0xe163;
inline constexpr char32_t star = 0xe838;
inline constexpr char32_t starOutline = 0xe83a;
inline constexpr char32_t domain = 0xe7ee;

// A second run in alphabetical order starts here; look through both before adding a name, since
// one declared twice in the namespace does not compile.
inline constexpr char32_t addPhoto = 0xe439;
inline constexpr char32_t arrowForward = 0xe5c8;
inline constexpr char32_t attachMoney = 0xe227;
inline constexpr char32_t brokenImage = 0xe3ad;
inline constexpr char32_t confirmationNumber = 0xe638;
inline constexpr char32_t description = 0xe873;
// The disputes list passes this one to its empty state.
inline constexpr char32_t gavel = 0xe90e;
inline constexpr char32_t inventory = 0xe179;
inline constexpr char32_t noEncryption = 0xe641;
inline constexpr char32_t notes = 0xe26c;
inline constexpr char32_t numbers = 0xeac7;
inline constexpr char32_t reportProblem = 0xe8b2;
inline constexpr char32_t share = 0xe80d;
inline constexpr char32_t verified = 0xef76;
inline constexpr char32_t warning = 0xe002;

} // namespace event_icons
