/*
 * Names the icon font's code points, which widgets pass around as char32_t and turn into text or a
 * QIcon only when drawing; being inline constexpr, they can be included by several sources without
 * clashing definitions.
 */
#pragma once

// Material icon code points of the dashboard.
namespace dashboard_icons {
inline constexpr char32_t account = 0xe853;
inline constexpr char32_t add = 0xe145;
inline constexpr char32_t addBusiness = 0xe729;
inline constexpr char32_t arrowForward = 0xe5e1;
inline constexpr char32_t calendarMonth = 0xebcc;
inline constexpr char32_t chevronRight = 0xe5cc;
inline constexpr char32_t confirmationNumber = 0xe638;
inline constexpr char32_t description = 0xe873;
// Inside a QWidget member, QWidget::event hides this name even under a using-directive, so it must
// be written dashboard_icons::event there.
inline constexpr char32_t event = 0xe878;
inline constexpr char32_t eventAvailable = 0xe614;
inline constexpr char32_t eventBusy = 0xe615;
inline constexpr char32_t inbox = 0xe156;
inline constexpr char32_t insights = 0xe26b;
inline constexpr char32_t link = 0xe157;
inline constexpr char32_t payments = 0xef63;
inline constexpr char32_t pendingActions = 0xf1bb;
inline constexpr char32_t pointOfSale = 0xf17e;
inline constexpr char32_t qrCodeScanner = 0xf206;
inline constexpr char32_t qrCode = 0xef6b;
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t restaurant = 0xe56c;
inline constexpr char32_t restaurantMenu = 0xe561;
inline constexpr char32_t rocketLaunch = 0xeb9b;
inline constexpr char32_t storefront = 0xea12;
inline constexpr char32_t today = 0xe8df;
inline constexpr char32_t wifiOff = 0xe648;
} // namespace dashboard_icons
