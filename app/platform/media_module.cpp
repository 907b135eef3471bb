/*
 * Chooses at run time what stands behind the scanner and the alerts. Each factory asks entry() for
 * a C creation function: the linked one if there is one, else, in module builds, the symbol of
 * that name in media.so. When neither exists, the factory returns a local class that needs no
 * media code.
 */
#include "platform/media_module.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifdef TAVIK_MEDIA_MODULE
#include <dlfcn.h>
#define TAVIK_MEDIA_ENTRY __attribute__((weak))
#else
#define TAVIK_MEDIA_ENTRY
#endif

// Defined in the library itself when the media code is linked into it,
// else null (weak) and looked up in data/media.so.
extern "C" {
TAVIK_MEDIA_ENTRY CodeScanner* tavik_media_create_scanner(QObject* parent);
TAVIK_MEDIA_ENTRY AlertService* tavik_media_create_alerts();
}

namespace {

class NoCameraScanner : public CodeScanner {
public:
    using CodeScanner::CodeScanner;
    void start() override { reportStartError(std::nullopt); }
    void stop() override {}
    void toggleTorch() override {}
    bool torchOn() const override { return false; }
    bool isRunning() const override { return false; }
};

class SilentAlerts : public AlertService {
public:
    void playSound(const QString&) override {}
    void heavyImpact() override {}
};

#ifdef TAVIK_MEDIA_MODULE
// Used only for its address, from which dladdr finds the file of the library holding this code.
void anchor() {}

// data/media.so beside this library, loaded once and kept for the process.
QFunctionPointer fromModule(const char* name) {
    static QLibrary module;
    // A failed dladdr leaves the name empty, so the next call tries again. With this code in
    // /opt/app/libx.so, the name becomes /opt/app/media.so.
    if (module.fileName().isEmpty()) {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || !info.dli_fname)
            return nullptr;
        module.setFileName(QDir(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath())
                               .filePath(QStringLiteral("media.so")));
    }
    // Once loaded, load() just returns true, so both entry points share one module. A missing file
    // or symbol gives null.
    return module.load() ? module.resolve(name) : nullptr;
}
#endif

template <typename Entry> Entry entry(Entry linked, const char* name) {
#ifdef TAVIK_MEDIA_MODULE
    // An undefined weak symbol has a null address, which is what this tests.
    if (!linked)
        return reinterpret_cast<Entry>(fromModule(name));
#else
    Q_UNUSED(name);
#endif
    return linked;
}

} // namespace

namespace media_module {

std::unique_ptr<CodeScanner> createScanner(QObject* parent) {
    // The string must match the extern "C" name exactly: it is looked up at run time, and the
    // compiler checks neither it nor the signature behind the cast.
    if (const auto create = entry(&tavik_media_create_scanner, "tavik_media_create_scanner"))
        return std::unique_ptr<CodeScanner>(create(parent));
    return std::make_unique<NoCameraScanner>(parent);
}

std::unique_ptr<AlertService> createAlerts() {
    if (const auto create = entry(&tavik_media_create_alerts, "tavik_media_create_alerts"))
        return std::unique_ptr<AlertService>(create());
    return std::make_unique<SilentAlerts>();
}

} // namespace media_module
