// Compiled as part of a feature: must not build.
#include "app_root.h"

int probe() {
    return 0;
}
