// A stand-in for the application library: it prints what the program hands
// it, so the tests see the calls across the library boundary.
#include "app_entry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

void tavik_app_register_service(const char* name) {
    std::printf("service: %s\n", name);
    std::fflush(stdout);
}

#ifndef FAKE_APP_NO_ENTRY
QWidget* tavik_app_create_root(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i)
        std::printf("argument: %s\n", argv[i]);
    std::printf("version: %s\n", qPrintable(QCoreApplication::applicationVersion()));
    std::printf("data: %s\n",
                qPrintable(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
    std::fflush(stdout);
    // FAKE_APP_ROOT: "null" gives no root, "throw" fails with an exception.
    const char* failure = std::getenv("FAKE_APP_ROOT");
    if (failure && std::strcmp(failure, "null") == 0)
        return nullptr;
    if (failure && std::strcmp(failure, "throw") == 0)
        throw std::runtime_error("racine en panne");
    return new QLabel(QStringLiteral("racine"));
}
#endif
