#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

class MemoryPreferenceStore;
class MemoryCredentialStore;

// Puts the process on in-memory platform services and a private data folder,
// so a test never touches the user's real preferences or keychain.
namespace testenv {

struct Platform {
    MemoryPreferenceStore* preferences;
    MemoryCredentialStore* credentials;
};

Platform installMemoryPlatform();

namespace detail {
template <typename T> QCoro::Task<std::optional<T>> capture(QCoro::Task<T> task, std::exception_ptr& error) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return std::nullopt;
}
QCoro::Task<bool> capture(QCoro::Task<> task, std::exception_ptr& error);
} // namespace detail

// Runs a task to its end in a local event loop and gives its result, or throws
// its exception (QCoro::waitFor alone never returns when the task throws).
template <typename T> T await(QCoro::Task<T> task) {
    std::exception_ptr error;
    auto result = QCoro::waitFor(detail::capture(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace testenv
