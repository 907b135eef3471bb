#pragma once

// Where Qt takes its fonts from fontconfig, reads the system's font
// configuration and makes it the library's current one, as the library's own
// start-up would on the first text drawn, but without also parsing the folder
// of configuration templates, which only serves tools that list them and
// costs about a millisecond at every start. FONTCONFIG_FILE and
// FONTCONFIG_PATH are followed as usual. When the configuration cannot be read
// or names no cache folder, nothing is made current and the library's own
// start-up deals with it later. Call before the GUI application exists.
// True when the configuration was made current; always false without
// fontconfig.
bool loadSystemFontConfiguration();
