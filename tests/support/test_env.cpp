/*
 * Installs in-memory platform services for a test and hands back raw pointers to them, with small
 * helpers for time zone, image bytes and wait limit. Ownership of the services moves to the
 * platform setters, while the save dialog stays in a static here. A new install therefore ends the
 * previous dialog and its folder.
 */
#include "support/test_env.h"

#include "platform/clipboard.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/print_service.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <ctime>

namespace testenv {

Platform installMemoryPlatform() {
    QStandardPaths::setTestModeEnabled(true);
    static std::unique_ptr<SaveDialog> dialog;
    dialog = std::make_unique<SaveDialog>();
    SaveDialog* d = dialog.get();

    auto prefs = std::make_unique<MemoryPreferenceStore>();
    auto creds = std::make_unique<MemoryCredentialStore>();
    auto connectivity = std::make_unique<ManualConnectivity>();
    auto urls = std::make_unique<RecordingUrlLauncher>();
    auto clipboard = std::make_unique<MemoryClipboard>();
    auto share = std::make_unique<ShareService>([d](const QString& suggested) {
        // Only the last path part is kept, so "a/b.pdf" is offered as "b.pdf" and stays inside the
        // temporary folder.
        const QString name = QFileInfo(suggested).fileName();
        d->offered << name;
        return d->cancel ? QString() : QDir(d->folder.path()).filePath(name);
    });
    auto printer = std::make_unique<RecordingPrintService>();
    // The pointers are taken before the moves below, which leave these unique_ptrs null.
    Platform p{prefs.get(), creds.get(), connectivity.get(), urls.get(), clipboard.get(),
               share.get(), d,           printer.get()};
    platform::setPreferences(std::move(prefs));
    platform::setCredentials(std::move(creds));
    platform::setConnectivity(std::move(connectivity));
    platform::setUrlLauncher(std::move(urls));
    platform::setClipboard(std::move(clipboard));
    platform::setShare(std::move(share));
    platform::setPrinter(std::move(printer));
    return p;
}

bool useTimeZone(const char* zone) {
    qputenv("TZ", zone);
    // Makes the C library reread TZ, which qputenv alone only stores.
    tzset();
    return true;
}

QByteArray imageBytes(const QColor& colour, QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

int waitTimeout() {
    // Read once per process, so later changes to the variable have no effect.
    static const int timeout = [] {
        bool given = false;
        const double scale = qEnvironmentVariable("TAVIK_TEST_WAIT_SCALE").toDouble(&given);
        // A scale of 3 gives 90000 ms; unset, unparsable, zero or negative gives 30000.
        return int(30000 * (given && scale > 0 ? scale : 1.0));
    }();
    return timeout;
}

} // namespace testenv
