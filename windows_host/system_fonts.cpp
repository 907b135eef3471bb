#include "system_fonts.h"

#ifdef KORVANE_FONTCONFIG
#include <fontconfig/fontconfig.h>

bool loadSystemFontConfiguration() {
    FcConfig* config = FcConfigCreate();
    if (!config)
        return false;
    // Only a complaining parse reports failure; the library's start-up complains too.
    bool ready = FcConfigParseAndLoad(config, nullptr, FcTrue);
    if (ready) {
        // Without a cache folder the library's start-up adds its defaults.
        FcStrList* cacheDirs = FcConfigGetCacheDirs(config);
        ready = cacheDirs && FcStrListNext(cacheDirs);
        if (cacheDirs)
            FcStrListDone(cacheDirs);
    }
    ready = ready && FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    // The current configuration holds a reference of its own.
    FcConfigDestroy(config);
    return ready;
}
#else
bool loadSystemFontConfiguration() {
    return false;
}
#endif
