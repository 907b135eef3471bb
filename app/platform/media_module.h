#pragma once

#include "platform/alert_service.h"
#include "platform/scanner/code_scanner.h"

#include <memory>

// The camera scanner and the alert sounds need QtMultimedia and ZXing, which
// pull a sound server's client and a dozen codecs into the process. The
// program's library leaves them to data/media.so, loaded beside it the first
// time a scanner or a sound is wanted, so that no start pays for them; where
// they are linked into the library itself (the tests' build) they are used
// directly.
namespace media_module {

// The desktop's scanner; without the module, one whose start fails as on a
// device without a camera.
std::unique_ptr<CodeScanner> createScanner(QObject* parent);
// The desktop's alert sounds; without the module, silence.
std::unique_ptr<AlertService> createAlerts();

} // namespace media_module
