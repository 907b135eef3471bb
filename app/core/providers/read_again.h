#pragma once

#include "core/api/api_exception.h"
#include "core/providers/provider_container.h"

#include <exception>

// Whether a write that ended with `failure` (none: answered) may have changed
// what the backend holds: answered, or its answer unknown (mayHaveLanded). A
// write refused, or one that never left the device, changed nothing.
inline bool mayHaveChanged(const std::exception_ptr& failure) {
    return !failure || mayHaveLanded(failure);
}

// After a write to what `shown` reads: once it may have changed the backend
// (mayHaveChanged), each is read again, so that the list a user is told to
// check ("Enregistrement incertain : vérifiez…") shows the backend's state,
// with or without the write. A write that changed nothing leaves them on show:
// offline, reading again would put an error in their place.
//
//   std::exception_ptr failure;
//   try { co_await api.createPromo(promo); } catch (...) { failure = std::current_exception(); }
//   readAgainAfterWrite(failure, menuPromosProvider);
template <class... Shown> void readAgainAfterWrite(const std::exception_ptr& failure, const Shown&... shown) {
    if (mayHaveChanged(failure))
        (providers().invalidate(shown), ...);
}
