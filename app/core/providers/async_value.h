#pragma once

#include "core/errors.h"

#include <QString>
#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

// What a screen shows for an AsyncValue (see AsyncValue::display()).
enum class AsyncDisplay { Loading, Error, Data };

// The value of an asynchronous provider: loading, failed or loaded.
//
// A value that loads again keeps what it had: during a reload `isLoading()` is
// true while `hasValue()` / `hasError()` still answer from the previous
// outcome, and a failure keeps the last data too. A reload caused by a change
// of a watched provider is `isReloading()`; one caused by an invalidation or by
// the automatic retry of a failed load is `isRefreshing()`.
//
//   switch (v.display()) {
//   case AsyncDisplay::Loading: showSpinner(); break;
//   case AsyncDisplay::Error: showError(v.errorMessage()); break;
//   case AsyncDisplay::Data: showList(v.value()); break;
//   }
template <class T> class AsyncValue {
public:
    using ValueType = T;

    // Loading, with nothing from before.
    AsyncValue() = default;
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue fromData(T value) {
        AsyncValue v;
        v.m_value.emplace(std::move(value));
        v.m_loading = false;
        return v;
    }
    static AsyncValue fromError(std::exception_ptr error) { return AsyncValue().withError(std::move(error)); }

    bool isLoading() const { return m_loading; }
    bool isReloading() const { return m_loading && m_reloading; }
    bool isRefreshing() const { return m_loading && !m_reloading && (hasValue() || hasError()); }

    bool hasValue() const { return m_value.has_value(); }
    // The data (the previous data while loading or after a failure). Without
    // data, rethrows the error, or throws std::logic_error while loading.
    const T& value() const {
        if (!m_value) {
            if (m_error)
                std::rethrow_exception(m_error);
            throw std::logic_error("AsyncValue: no value yet");
        }
        return *m_value;
    }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    bool hasError() const { return static_cast<bool>(m_error); }
    std::exception_ptr error() const { return m_error; }
    // The failure's text (errorMessage() of core/errors.h); empty without error.
    const QString& errorMessage() const { return m_message; }

    // Loading while nothing was ever loaded or a watched provider changed;
    // otherwise the outcome at hand (an error before data), so that an
    // invalidation or a retry keeps the screen on what it shows.
    AsyncDisplay display() const {
        if (m_loading && (m_reloading || (!m_value && !m_error)))
            return AsyncDisplay::Loading;
        return m_error ? AsyncDisplay::Error : AsyncDisplay::Data;
    }

    // The same outcome, loading again.
    AsyncValue asLoading(bool reloading) const {
        AsyncValue v = *this;
        v.m_loading = true;
        v.m_reloading = reloading;
        return v;
    }
    // A failure that keeps the previous data.
    AsyncValue withError(std::exception_ptr error) const {
        AsyncValue v;
        v.m_value = m_value;
        v.m_message = ::errorMessage(error);
        v.m_error = std::move(error);
        v.m_loading = false;
        return v;
    }

    friend bool operator==(const AsyncValue& a, const AsyncValue& b) {
        if (a.m_loading != b.m_loading || a.m_reloading != b.m_reloading || a.m_error != b.m_error ||
            a.m_value.has_value() != b.m_value.has_value())
            return false;
        if (!a.m_value)
            return true;
        if constexpr (std::equality_comparable<T>)
            return *a.m_value == *b.m_value;
        else
            return false;
    }

private:
    std::optional<T> m_value;
    std::exception_ptr m_error;
    QString m_message;
    bool m_loading = true;
    bool m_reloading = false;
};
