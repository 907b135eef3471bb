#pragma once

#include <QtGlobal>

class QWidget;

// The library's one exported entry point, resolved by the program with QLibrary.
// It receives the command-line arguments (without the program name), which the
// application ignores, and returns the application's root widget, or null when
// the root cannot be built. The caller owns the widget.
#define TAVIK_APP_ENTRY_SYMBOL "tavik_app_create_root"
extern "C" {
typedef QWidget* (*TavikAppCreateRoot)(int argc, const char* const* argv);
Q_DECL_EXPORT QWidget* tavik_app_create_root(int argc, const char* const* argv);
}
