/*
 * Makes scanners through a replaceable factory held in one function-local static; while that is
 * empty, creation falls through to the media module.
 */
#include "platform/scanner/code_scanner.h"

#include "platform/media_module.h"

namespace platform {

namespace {

ScannerFactory& factory() {
    static ScannerFactory f;
    return f;
}

} // namespace

std::unique_ptr<CodeScanner> createScanner(QObject* parent) {
    if (factory())
        return factory()(parent);
    return media_module::createScanner(parent);
}

void setScannerFactory(ScannerFactory f) {
    factory() = std::move(f);
}

} // namespace platform
