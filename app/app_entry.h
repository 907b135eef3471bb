#pragma once

#include <QtGlobal>

class QWidget;

// What the library exports to the program that hosts it. The program loads
// data/app.so with QLibrary, resolves both functions by name and calls them on
// its main thread, in this order:
//
// 1. tavik_app_register_service(name), once for each platform service the
//    program provides, in the program's fixed order (names in
//    platform/service_registry.h). The library records them in
//    platform::services(), which the app queries; the order is kept.
// 2. tavik_app_create_root(argc, argv), once. It receives the command-line
//    arguments as UTF-8 texts, without the program name (the application
//    ignores them), and returns the application's root widget, or null when
//    the root cannot be built. The caller owns the widget and shows it once it
//    has painted.
#define TAVIK_APP_REGISTER_SERVICE_SYMBOL "tavik_app_register_service"
#define TAVIK_APP_ENTRY_SYMBOL "tavik_app_create_root"
extern "C" {
typedef void (*TavikAppRegisterService)(const char* name);
typedef QWidget* (*TavikAppCreateRoot)(int argc, const char* const* argv);
Q_DECL_EXPORT void tavik_app_register_service(const char* name);
Q_DECL_EXPORT QWidget* tavik_app_create_root(int argc, const char* const* argv);
}
