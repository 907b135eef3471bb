#pragma once

#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QString>
#include <exception>
#include <memory>

namespace testenv {

// The set-up of the client's own tests: a memory platform and a fake backend
// on 127.0.0.1 that the application's client talks to.
//
//   testenv::ApiFixture api;
//   std::unique_ptr<FakeBackend>& backend = api.backend;
//   void init() { QVERIFY(api.start()); }
//   void cleanup() { api.stop(); }
struct ApiFixture {
    Platform env;
    std::unique_ptr<FakeBackend> backend;

    // False when the backend could not listen.
    bool start() {
        env = installMemoryPlatform();
        backend = std::make_unique<FakeBackend>();
        if (!backend->isListening())
            return false;
        backend->configureApp();
        return true;
    }
    void stop() { backend.reset(); }
};

// The failure of a call, none when it passed.
template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// What a call's outcome tells the user: "fait", or its failure's words.
inline QString toldOf(const std::exception_ptr& failure) {
    if (!failure)
        return QStringLiteral("fait");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("?");
    }
}

} // namespace testenv
