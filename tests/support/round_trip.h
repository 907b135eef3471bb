#pragma once

#include "core/api/api_client.h"
#include "support/fake_backend.h"
#include "support/test_wait.h"

#include <memory>

namespace testenv {

// A read made now through the application's own client, received and answered:
// the client sends its requests in the order they were made, so a request the
// application made before it (one it should not have made) has gone out by
// then. The sign a check that nothing was sent waits for.
inline bool roundTrip(FakeBackend& backend) {
    const int before = backend.count(QStringLiteral("/auth/me"), "GET");
    auto answered = std::make_shared<bool>(false);
    [](std::shared_ptr<bool> answered) -> QCoro::Task<> {
        try {
            co_await apiClient().get(QStringLiteral("/auth/me"));
        } catch (...) {
        }
        *answered = true;
    }(answered);
    return waitFor([&] { return *answered && backend.count(QStringLiteral("/auth/me"), "GET") > before; });
}

} // namespace testenv
