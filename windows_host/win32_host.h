#pragma once

// Windows-only parts of the program, kept free of Qt so that they build and are
// checked with a plain Win32 toolchain.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace win32 {

// Attaches to the console of the process that started the program; without
// one, opens a console of its own only when a debugger is present.
void PrepareConsole();
void OpenDebugConsole();

// The main thread is a single-threaded COM apartment (shell dialogs, drag and
// drop). The result is not examined: the toolkit copes without.
void InitializeCom();
void UninitializeCom();

// UTF-16 to UTF-8. At most the first 32,767 units are read; no text, empty
// text and invalid UTF-16 (an unpaired surrogate) give the empty text.
std::string WideToUtf8(const wchar_t* text);
// The arguments after the program's name, each converted with WideToUtf8.
// A command line that cannot be split gives no arguments.
std::vector<std::string> CommandLineToUtf8(const wchar_t* commandLine);
std::vector<std::string> ReadCommandLineUtf8();

// The system's "AppsUseLightTheme" setting, none when it cannot be read.
std::optional<bool> ReadAppsUseLightTheme();
// Dark title bar when the system prefers dark applications, light otherwise;
// left as it is when the setting cannot be read.
void ApplySystemTheme(HWND window);

// The outer rectangle of a window placed at a logical origin and size
// (96 units to the inch) on a monitor of the given DPI, truncated to pixels.
struct WindowRect {
    int x;
    int y;
    int width;
    int height;
};
WindowRect ScaleWindowRect(POINT origin, SIZE size, UINT dpi);
// Gives `window` that rectangle for the DPI of the monitor nearest to origin.
void PlaceWindow(HWND window, POINT origin, SIZE size);

// The program's icon resource.
inline constexpr int kIconResourceId = 101;
void ApplyProgramIcon(HWND window);

} // namespace win32
