/*
 * Connects the program to a console, sets up COM on the calling thread and turns the Windows
 * command line into UTF-8 arguments. The system splits the line while it is still UTF-16, and each
 * argument is then converted on its own.
 */
#include "win32_host.h"

#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

namespace win32 {

namespace {

constexpr size_t kMaxArgumentUnits = 32767;

// A program of the GUI subsystem starts with no standard streams. Once it has a
// console, a stream that the parent did not redirect is pointed at it, so that
// the program's messages reach the console it was started from.
void ReopenOnConsole(FILE* stream, int descriptor) {
    // A stream with no file behind it has a negative _fileno(), and a handle of -1 means that its
    // descriptor is not open. A stream that passes both tests, such as one redirected to a file,
    // keeps its target.
    if (_fileno(stream) >= 0 && _get_osfhandle(_fileno(stream)) != -1)
        return;
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0)
        _dup2(_fileno(stdout), descriptor);
}

} // namespace

void PrepareConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        ReopenOnConsole(stdout, 1);
        ReopenOnConsole(stderr, 2);
        std::ios::sync_with_stdio();
    } else if (IsDebuggerPresent()) {
        OpenDebugConsole();
    }
}

void OpenDebugConsole() {
    if (!AllocConsole())
        return;
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

void InitializeCom() {
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void UninitializeCom() {
    CoUninitialize();
}

std::string WideToUtf8(const wchar_t* text) {
    if (!text)
        return {};
    // The explicit length leaves the closing null out of the byte count: "é" is one unit and gives
    // two bytes. Empty text has length 0, which the conversion rejects, so it ends at the test
    // below.
    const int units = static_cast<int>(wcsnlen(text, kMaxArgumentUnits));
    const int bytes =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, out.data(), bytes, nullptr,
                            nullptr) == 0)
        return {};
    return out;
}

std::vector<std::string> CommandLineToUtf8(const wchar_t* commandLine) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments)
        return {};
    std::vector<std::string> out;
    // Entry 0 is the program's name. An argument that cannot be converted still takes its place as
    // an empty text, so those after it keep their positions.
    for (int i = 1; i < count; ++i)
        out.push_back(WideToUtf8(arguments[i]));
    LocalFree(arguments);
    return out;
}

std::vector<std::string> ReadCommandLineUtf8() {
    return CommandLineToUtf8(GetCommandLineW());
}

} // namespace win32
