/*
 * Gives a native window its place, its icons and a title bar that follows the system theme.
 * QuorvelWindow::open() applies all three while the window is hidden, and the theme again when the
 * system reports a colour change. No state is kept between calls: the setting and the DPI are read
 * afresh.
 */
#include "win32_host.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

namespace win32 {

namespace {

constexpr DWORD kUseImmersiveDarkMode = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr double kLogicalDpi = 96.0;

} // namespace

std::optional<bool> ReadAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type restriction makes a value that is not a DWORD fail like a missing one, so both give
    // nullopt.
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value != 0;
}

void ApplySystemTheme(HWND window) {
    const auto light = ReadAppsUseLightTheme();
    if (!light)
        return;
    const BOOL dark = *light ? FALSE : TRUE;
    (void)DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

WindowRect ScaleWindowRect(POINT origin, SIZE size, UINT dpi) {
    const double scale = dpi / kLogicalDpi;
    // The cast drops the fraction: at 120 DPI the scale is 1.25, so an origin of 10 becomes 12 and
    // a width of 1280 becomes 1600.
    const auto scaled = [scale](LONG value) { return static_cast<int>(value * scale); };
    return {scaled(origin.x), scaled(origin.y), scaled(size.cx), scaled(size.cy)};
}

void PlaceWindow(HWND window, POINT origin, SIZE size) {
    UINT dpiX = static_cast<UINT>(kLogicalDpi);
    UINT dpiY = dpiX;
    const HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        dpiX = static_cast<UINT>(kLogicalDpi);
    const WindowRect rect = ScaleWindowRect(origin, size, dpiX);
    // Without SWP_NOZORDER, the null second argument would mean the top of the Z order.
    SetWindowPos(window, nullptr, rect.x, rect.y, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ApplyProgramIcon(HWND window) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto load = [instance](int width, int height) {
        // LR_SHARED leaves the icons to the system, so the handles must not be destroyed here.
        return reinterpret_cast<LPARAM>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResourceId), IMAGE_ICON,
                                                   width, height, LR_DEFAULTCOLOR | LR_SHARED));
    };
    SendMessageW(window, WM_SETICON, ICON_BIG,
                 load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
    SendMessageW(window, WM_SETICON, ICON_SMALL,
                 load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)));
}

} // namespace win32
