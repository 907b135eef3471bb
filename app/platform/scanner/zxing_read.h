#pragma once

// ZXing's barcode reading, its results' texts in UTF-8. The program and its
// tests include ZXing only through here: Result::text() is inline and returns
// std::string or std::wstring as ZX_USE_UTF8 says, so a program holding both
// forms calls either one from both places (one kind of string made, the
// other freed).
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
