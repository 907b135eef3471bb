// Compiled as part of the core: must not build.
#include <QtWidgets/QWidget>

QWidget* probe() {
    return nullptr;
}
