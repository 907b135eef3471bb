#pragma once

#include "support/test_wait.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <exception>
#include <optional>
#include <type_traits>

class MemoryPreferenceStore;
class MemoryCredentialStore;
class ManualConnectivity;
class RecordingUrlLauncher;
class MemoryClipboard;
class ShareService;
class RecordingPrintService;

// Puts the process on in-memory platform services and a private data folder,
// so a test never touches the user's real preferences, keychain, clipboard or
// network state, and never opens a browser or a dialog.
namespace testenv {

// Stands in for the save dialog: accepts the offered name in a private folder,
// or cancels.
struct SaveDialog {
    QTemporaryDir folder;
    QStringList offered; // the suggested file names, in order
    bool cancel = false;
};

struct Platform {
    MemoryPreferenceStore* preferences;
    MemoryCredentialStore* credentials;
    ManualConnectivity* connectivity; // online until told otherwise
    RecordingUrlLauncher* urls;
    MemoryClipboard* clipboard;
    ShareService* share;            // texts go to `clipboard`, files through `saveDialog`
    SaveDialog* saveDialog;         // fresh at each install
    RecordingPrintService* printer; // prints into PDF bytes
};

Platform installMemoryPlatform();

// Puts the process in the time zone `zone` ("Europe/Paris"): call it before
// the application object exists, e.g. from a static initializer.
bool useTimeZone(const char* zone);

// A picture of one colour, encoded in `format` ("PNG", "JPEG"...): what a picker
// or an image host gives.
QByteArray imageBytes(const QColor& colour, QSize size = {8, 8}, const char* format = "PNG");

// Runs a task to its end in a nested event loop and returns its result or
// throws its failure. (QCoro::waitFor loses a failure and never returns.)
template <typename T> T wait(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([&]() -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
        }());
        if (error)
            std::rethrow_exception(error);
    } else {
        auto result = QCoro::waitFor([&]() -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
            co_return std::nullopt;
        }());
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// Same as wait().
template <typename T> T await(QCoro::Task<T> task) {
    return wait(std::move(task));
}

// The ids of records, in their order.
template <typename List> QStringList ids(const List& records) {
    QStringList out;
    for (const auto& record : records)
        out << record.id;
    return out;
}

} // namespace testenv
