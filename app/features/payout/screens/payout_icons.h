/*
 * Names icon code points as char32_t constants, so that painting and empty-state code passes a
 * name, and the font that draws them must hold a glyph for each.
 */
#pragma once

// Material icons of the payout and wallet screens.
namespace payout_icons {
constexpr char32_t kWallet = 0xe850;
constexpr char32_t kPhone = 0xe0cd;
constexpr char32_t kPerson = 0xe7fd;
constexpr char32_t kSave = 0xe161;
constexpr char32_t kLock = 0xe897;
constexpr char32_t kCheck = 0xe5ca;
constexpr char32_t kCheckCircle = 0xe86c;
constexpr char32_t kCopy = 0xe14d;
constexpr char32_t kInfo = 0xe88e;
constexpr char32_t kSchedule = 0xe8b5;
constexpr char32_t kChevron = 0xe5cc;
constexpr char32_t kAlert = 0xe001;
constexpr char32_t kIn = 0xf1e3;
constexpr char32_t kOut = 0xf1e1;
constexpr char32_t kScience = 0xea4b;
} // namespace payout_icons
