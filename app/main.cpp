#include "app_entry.h"
#include "app_root.h"

#include <QWidget>

// Builds the application's root. The arguments are accepted and ignored.
QWidget* tavik_app_create_root(int argc, const char* const* argv) {
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return app_root::start();
}
