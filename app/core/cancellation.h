#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>

// Ends work started on behalf of something that has gone: a provider's
// computation that was dropped (disposed, recomputed, or its session ended)
// cancels the reads it started, so that they give their connection back at
// once instead of waiting for their deadline. Cheap to copy; every copy is the
// same token. Once cancelled it stays so.
class Cancellation {
public:
    // No token: never cancelled.
    Cancellation() = default;
    static Cancellation create();

    bool isCancelled() const;
    void cancel() const;
    // Runs `callback` once when the token is cancelled (at once when it already
    // is), unless `context` is destroyed first. Nothing for an empty token.
    void onCancel(QObject* context, std::function<void()> callback) const;
    explicit operator bool() const { return m_state != nullptr; }

    // The token of the computation whose synchronous part runs now (set by the
    // provider container); an empty token outside one. A read takes it when it
    // starts, so the reads a computation starts before its first suspension
    // end with it.
    static Cancellation current();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Makes `token` the current one (Cancellation::current()) until the scope ends.
class CancellationScope {
public:
    explicit CancellationScope(Cancellation token);
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

private:
    Cancellation m_previous;
};
