// Console checks of the program's Windows-only parts, run under Wine by
// scripts/test-windows. The executable carries korvane's resources, so the
// version block is read back from this very file. Expects to be started with
// the two arguments --a and "b c". Prints one line a check; the exit code is
// the number of failed checks.
#include "korvane_identity.h"
#include "win32_host.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Only check() raises it, and main returns it as the exit code, so 0 means that every check
// passed.
int failures = 0;

// A failure is counted and the run goes on, so one start reports all failing checks.
void check(bool ok, const char* what) {
    std::printf("%s  %s\n", ok ? "PASS" : "FAIL", what);
    if (!ok)
        ++failures;
}

using Texts = std::vector<std::string>;

void checkTextConversion() {
    check(win32::WideToUtf8(nullptr).empty(), "WideToUtf8: no text gives the empty text");
    check(win32::WideToUtf8(L"").empty(), "WideToUtf8: empty text");
    // Covers each UTF-8 length above one byte: é takes two, the euro sign three, and the emoji, a
    // surrogate pair in UTF-16, four.
    check(win32::WideToUtf8(L"\u00e9t\u00e9 \u20ac \U0001F600") ==
              "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
          "WideToUtf8: accents, euro sign and a surrogate pair");
    const wchar_t unpairedHigh[] = {L'a', 0xD800, L'b', 0};
    const wchar_t unpairedLow[] = {0xDC00, 0};
    check(win32::WideToUtf8(unpairedHigh).empty() && win32::WideToUtf8(unpairedLow).empty(),
          "WideToUtf8: an unpaired surrogate gives the empty text");
    // 40,000 units go in and 32,767 must come out; with plain x, one unit gives one byte, so the
    // lengths compare directly.
    const std::wstring longText(40000, L'x');
    check(win32::WideToUtf8(longText.c_str()) == std::string(32767, 'x'),
          "WideToUtf8: input is cut at 32,767 units");
}

void checkCommandLine() {
    // Reads the command line this executable was really started with, so the check fails unless
    // the two arguments are given.
    check(win32::ReadCommandLineUtf8() == Texts{"--a", "b c"},
          "ReadCommandLineUtf8: --a \"b c\" gives two arguments, without the program's name");
    check(win32::CommandLineToUtf8(L"\"C:\\Program Files\\korvane.exe\" --a \"b c\"") == Texts{"--a", "b c"},
          "CommandLineToUtf8: quoted program path and argument");
    // The first word, k, stands for the program's name and is dropped. The lone surrogate between
    // x and y must leave an empty text, so that y keeps its position.
    const wchar_t withSurrogate[] = {L'k', L' ', L'x', L' ', 0xD800, L' ', L'y', 0};
    check(win32::CommandLineToUtf8(withSurrogate) == Texts{"x", "", "y"},
          "CommandLineToUtf8: an unconvertible argument is empty in its place");
}

std::wstring queryText(const std::vector<char>& block, const wchar_t* key) {
    // The table's name is the translation in hexadecimal: 0409 is U.S. English and 04e4 is 1252,
    // the same pair that checkVersionBlock reads as numbers. A block under another translation
    // would not be found here.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + key;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0)
        return L"<none>";
    return std::wstring(static_cast<const wchar_t*>(value));
}

// Takes each char as one wide character, without decoding, so the text has to be ASCII.
std::wstring widen(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

void checkVersionBlock() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(self, &ignored);
    std::vector<char> block(size);
    // Without a block there is nothing to query, so one failure is recorded and the remaining
    // version checks are left out.
    if (size == 0 || !GetFileVersionInfoW(self, 0, size, block.data())) {
        check(false, "version block: present");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    const bool hasFixed = VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
    // Four numbers, packed two to a DWORD with the first in the high half: 1, 2 would give 1 << 16
    // | 2, that is 0x00010002.
    const DWORD expected[] = {TAVIK_FILE_VERSION};
    check(hasFixed && fixed->dwFileVersionMS == (expected[0] << 16 | expected[1]) &&
              fixed->dwFileVersionLS == (expected[2] << 16 | expected[3]) &&
              fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
              fixed->dwProductVersionLS == fixed->dwFileVersionLS && fixed->dwFileType == VFT_APP,
          "version block: file and product version " TAVIK_VERSION "." TAVIK_BUILD_NUMBER ", application");

    WORD* translation = nullptr;
    const bool hasTranslation = VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                                               reinterpret_cast<void**>(&translation), &length);
    // The length is in bytes: 4 is exactly one pair of language and code page, so a second
    // translation would fail the check.
    check(hasTranslation && length == 4 && translation[0] == 0x0409 && translation[1] == 1252,
          "version block: translation U.S. English, code page 1252");

    const std::wstring product = widen(TAVIK_PRODUCT_NAME);
    // The text form joins the build number with a plus sign, while the fixed part above holds it
    // as the fourth number.
    const std::wstring version = widen(TAVIK_VERSION) + L"+" + widen(TAVIK_BUILD_NUMBER);
    check(queryText(block, L"ProductVersion") == version && queryText(block, L"FileVersion") == version,
          "version block: product and file version " TAVIK_FULL_VERSION);
    check(queryText(block, L"ProductName") == product && queryText(block, L"InternalName") == product &&
              queryText(block, L"FileDescription") == product &&
              queryText(block, L"OriginalFilename") == product + L".exe",
          "version block: product, internal and file names");
    check(queryText(block, L"CompanyName") == widen(TAVIK_COMPANY_NAME) &&
              queryText(block, L"LegalCopyright") == widen(TAVIK_LEGAL_NOTICE),
          "version block: company name and legal notice");
}

void checkResources() {
    const HMODULE self = GetModuleHandleW(nullptr);
    const HRSRC group = FindResourceW(self, MAKEINTRESOURCEW(win32::kIconResourceId), RT_GROUP_ICON);
    const auto* directory =
        group ? static_cast<const WORD*>(LockResource(LoadResource(self, group))) : nullptr;
    // Icon group: reserved, type 1, one image of 256 x 256 (stored as 0) at 32 bits per pixel.
    const auto* entry = directory ? reinterpret_cast<const BYTE*>(directory + 3) : nullptr;
    // The tests run from left to right, so entry is read only once the directory is known to exist
    // and to list one image. The bit depth stands 6 bytes into the entry.
    bool iconOk = directory && directory[1] == 1 && directory[2] == 1 && entry[0] == 0 && entry[1] == 0 &&
                  *reinterpret_cast<const WORD*>(entry + 6) == 32;
    if (iconOk) {
        // The group only describes the image; the pixels are a resource of their own, found by the
        // number 12 bytes into the entry.
        const WORD imageId = *reinterpret_cast<const WORD*>(entry + 12);
        const HRSRC image = FindResourceW(self, MAKEINTRESOURCEW(imageId), RT_ICON);
        const auto* data =
            image ? static_cast<const char*>(LockResource(LoadResource(self, image))) : nullptr;
        iconOk = data && std::string(data, 4) == "\x89PNG";
    }
    check(iconOk, "icon 101: one 256 x 256 image of 32 bits, stored as PNG");

    // Type 24 is RT_MANIFEST, and number 1 is where Windows looks for the manifest of an
    // executable.
    const HRSRC manifest = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    // The resource has no closing zero, so its size must come from SizeofResource.
    const std::string text =
        manifest ? std::string(static_cast<const char*>(LockResource(LoadResource(self, manifest))),
                               SizeofResource(self, manifest))
                 : std::string();
    check(text.find(">PerMonitorV2<") != std::string::npos &&
              text.find("level=\"asInvoker\" uiAccess=\"false\"") != std::string::npos &&
              text.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos,
          "manifest: per-monitor v2, asInvoker, Windows 10 and 11");
}

// A registry value as it stood before the checks, so that they can put it back.
struct SavedValue {
    // Kept apart from present because the key can exist without the value; restoreValue removes
    // the key only if it was absent at first.
    bool keyPresent = false;
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> data;
    // Compares every field, so the last theme check notices a difference in type or in key
    // presence as well as in the data.
    bool operator==(const SavedValue&) const = default;
};

SavedValue readValue(const wchar_t* key, const wchar_t* name) {
    SavedValue saved;
    HKEY opened = nullptr;
    saved.keyPresent = RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) == ERROR_SUCCESS;
    if (!saved.keyPresent)
        return saved;
    DWORD size = 0;
    // Asked twice: first for the size alone, then for the data once the buffer has that size.
    if (RegQueryValueExW(opened, name, nullptr, &saved.type, nullptr, &size) == ERROR_SUCCESS) {
        saved.data.resize(size);
        saved.present =
            RegQueryValueExW(opened, name, nullptr, &saved.type, saved.data.data(), &size) == ERROR_SUCCESS;
        // The second call may give fewer bytes than the first announced, and none count if it
        // failed, so the buffer is cut to match.
        saved.data.resize(saved.present ? size : 0);
    }
    RegCloseKey(opened);
    return saved;
}

void restoreValue(const wchar_t* key, const wchar_t* name, const SavedValue& saved) {
    if (saved.present)
        RegSetKeyValueW(HKEY_CURRENT_USER, key, name, saved.type, saved.data.data(),
                        static_cast<DWORD>(saved.data.size()));
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
    if (!saved.keyPresent)
        RegDeleteKeyW(HKEY_CURRENT_USER, key); // only when the checks created it (and it is empty)
}

// Changes the user's own theme setting, then puts it back as it was.
void checkThemeSetting() {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    const wchar_t* name = L"AppsUseLightTheme";
    // Has to come before the first change below, since it is the only record of the user's
    // setting.
    const SavedValue before = readValue(key, name);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
    check(!win32::ReadAppsUseLightTheme().has_value(), "theme: a missing setting reads as none");
    const auto readAfterWriting = [key, name](DWORD value) {
        // Creates the key when it is missing, which is why restoring may have to delete the key as
        // well as the value.
        RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof(value));
        return win32::ReadAppsUseLightTheme();
    };
    // An empty optional equals neither false nor true, so a setting that could not be read fails
    // this check too.
    check(readAfterWriting(0) == false && readAfterWriting(1) == true, "theme: 0 is dark, 1 is light");
    // The size is in bytes: the digit and its closing zero, two bytes each on Windows.
    RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, L"0", 4);
    check(!win32::ReadAppsUseLightTheme().has_value(), "theme: a setting that is not a number reads as none");
    restoreValue(key, name, before);
    check(readValue(key, name) == before, "theme: the user's setting is put back as it was");
}

void checkScaledRectangle() {
    struct Case {
        UINT dpi;
        win32::WindowRect expected;
    };
    // 96 DPI is a scale of 1. At 120 the factor is 1.25, so 1280 x 720 becomes 1600 x 900 and the
    // position 10, exactly 12.5, must be cut to 12. At 144 the factor is 1.5.
    const Case cases[] = {{96, {10, 10, 1280, 720}}, {120, {12, 12, 1600, 900}}, {144, {15, 15, 1920, 1080}}};
    bool ok = true;
    for (const Case& c : cases) {
        const auto r = win32::ScaleWindowRect({10, 10}, {1280, 720}, c.dpi);
        ok = ok && r.x == c.expected.x && r.y == c.expected.y && r.width == c.expected.width &&
             r.height == c.expected.height;
    }
    check(ok, "window rectangle at 96, 120 and 144 DPI");
}

} // namespace

int main() {
    checkTextConversion();
    checkCommandLine();
    checkVersionBlock();
    checkResources();
    checkThemeSetting();
    checkScaledRectangle();
    std::printf("%d check(s) failed\n", failures);
    // A script can tell success from the exit code alone, without reading the printed lines.
    return failures;
}
