#pragma once

// The provider container: the one owner of every shared value of the process.
//
// A provider is a named recipe for one value (see provider.h for the kinds).
// The container computes the value on its first read, keeps it until it is
// invalidated, recomputes it when a provider it watched changes, and tells
// the listeners of each change. Everything runs on the thread of the event
// loop; nothing here is thread-safe, nothing needs to be.
//
//   providers().read(p)              the value now (computed if needed)
//   providers().readFuture(p)        for an async provider: waits for its data
//   providers().listen(p, this, cb)  cb(value) after each change, until `this` dies
//   m_value.bind(this, p, cb)        (a Binding member) cb(value) now and after each
//                                    change, until `this` dies; m_value.value() is the latest
//   m_rows.bind(this, family, [this] { return m_arg; }, cb)
//                                    the same for the member m_arg names;
//                                    m_rows.update() once m_arg changed
//   providers().invalidate(p)        drop the value: recomputed on the next read,
//                                    at once when something listens to or watches it
//   providers().resetSession()       forget every value of the signed-in account
//
// Inside a provider's computation the Ref does the same, and `ref.watch(p)`
// also records that this value depends on p.
//
// A load that fails with an exception is loaded again, up to 10 times, 200 ms
// after the failure and then after twice the previous delay, at most 6.4 s
// (retryDelay()). A FormatError (core/errors.h) is not retried: loading the
// same wrongly shaped data again cannot succeed.

#include "core/providers/async_value.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScopeGuard>
#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

class ProviderContainer;
class Ref;

struct ProviderOptions {
    // Drop the value once nothing listens to it or watches it (checked when
    // the event loop turns, so a screen that listens again at once keeps it).
    bool autoDispose = false;
    // Kept by ProviderContainer::resetSession() (theme, connectivity).
    bool outlivesSession = false;
};

struct ListenOptions {
    // Call back once at once with the current value.
    bool fireImmediately = false;
};

// Thrown by a Ref used after its computation was dropped (its provider was
// invalidated, recomputed or disposed), and by readFuture() when the value is
// disposed or its session reset while it waits.
class ProviderDisposedError : public std::logic_error {
public:
    ProviderDisposedError() : std::logic_error("provider disposed") {}
};

namespace detail {

class ElementBase;
class Graph;

// The order is the precedence when several causes mark one value.
enum class BuildReason { First, Retry, Refresh, Reload, Fresh };

class FamilyBase {
public:
    explicit FamilyBase(ProviderOptions options) : m_options(options) {}
    virtual ~FamilyBase() = default;
    FamilyBase(const FamilyBase&) = delete;
    FamilyBase& operator=(const FamilyBase&) = delete;
    const ProviderOptions& options() const { return m_options; }

    // Drops, once the event loop turns, the members no container holds a value
    // of: a member reference stays good until then, or while a value lives.
    void scheduleCollect() const;

protected:
    // Drops every member that no container holds.
    virtual void collect() const = 0;

private:
    ProviderOptions m_options;
    mutable bool m_collectPending = false;
};

// A provider definition; its address is its identity in every container.
class ProviderBase {
public:
    explicit ProviderBase(ProviderOptions options, const FamilyBase* family = nullptr)
        : m_options(options), m_family(family) {}
    // A provider gone before a container (one defined in a function) leaves it:
    // its value is disposed there, and nothing keeps its address.
    virtual ~ProviderBase();
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const ProviderOptions& options() const { return m_options; }
    const FamilyBase* family() const { return m_family; }
    virtual std::shared_ptr<ElementBase> createElement(Graph& graph) const = 0;
    // How many containers hold a value (an element) of this provider.
    int holders() const { return int(m_graphs.size()); }

private:
    friend class Graph;
    ProviderOptions m_options;
    const FamilyBase* m_family;
    mutable std::vector<Graph*> m_graphs; // the containers' graphs holding an element of it
};

// One computation of one element; a Ref is a handle on it.
struct RefScope {
    std::weak_ptr<ElementBase> element;
    quint64 generation = 0;
};

struct ListenerBase {
    virtual ~ListenerBase() = default;
    std::weak_ptr<ElementBase> element;
    QMetaObject::Connection contextConnection;
    bool active = true;
};

template <class V> struct Listener : ListenerBase {
    std::function<void(const std::optional<V>& previous, const V& next)> callback;
};

// The value of one provider (or family member) inside one container.
class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    ElementBase(Graph& graph, const ProviderBase& provider) : graph(&graph), provider(&provider) {}
    virtual ~ElementBase() = default;
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    // Starts a computation; the element's generation and scope are new.
    virtual void performBuild(BuildReason reason) = 0;
    // Drops the value (and the notifier), so the next build starts afresh.
    virtual void forget() = 0;

    // Runs the provider's own code: watching this element meanwhile is a cycle.
    template <class F> decltype(auto) runCompute(F&& compute) {
        computing = true;
        auto done = qScopeGuard([this] { computing = false; });
        return compute();
    }
    bool isActive() const { return !listeners.empty() || !dependents.empty() || keepAlive > 0; }
    bool isCurrent(quint64 gen) const { return mounted && generation == gen; }
    // Resumes, from the event loop, the coroutines waiting for a settled value.
    void wakeWaiters();

    Graph* graph;
    const ProviderBase* provider;
    std::vector<std::shared_ptr<ElementBase>> dependencies; // watched by the current computation
    std::vector<ElementBase*> dependents;                   // computations watching this one
    std::vector<std::shared_ptr<ListenerBase>> listeners;
    std::vector<std::function<void()>> disposeCallbacks;
    std::vector<std::coroutine_handle<>> waiters;
    std::shared_ptr<RefScope> scope;
    quint64 generation = 0;
    int sessionResets = 0;
    int retryCount = 0;
    int keepAlive = 0;
    BuildReason pendingReason = BuildReason::First;
    bool mounted = true;
    bool dirty = true;
    bool building = false;
    bool computing = false;
    bool flushing = false;
    bool disposeCheckPending = false;
};

template <class V> bool sameValue(const V& a, const V& b) {
    if constexpr (std::equality_comparable<V>)
        return a == b;
    else
        return false;
}

template <class V> class TypedElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    const V& get() const {
        if (error)
            std::rethrow_exception(error);
        if (!value)
            throw std::logic_error("provider read while it is computed");
        return *value;
    }
    // Publishes a new value; dependents and listeners hear of it when it differs.
    void setValue(V next);
    // A failed synchronous computation: reads rethrow `e`.
    void setError(std::exception_ptr e);
    // A synchronous computation threw: publish it and retry when it may pass.
    void buildThrew(std::exception_ptr e);
    void forget() override {
        value.reset();
        error = nullptr;
    }

    std::optional<V> value;
    std::exception_ptr error;
};

// The engine behind ProviderContainer; provider kinds use it, screens do not.
class Graph {
public:
    using RetryTimer = std::function<void(std::chrono::milliseconds delay, std::function<void()> fire)>;

    Graph();
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    std::shared_ptr<ElementBase> element(const ProviderBase& provider);
    std::shared_ptr<ElementBase> find(const ProviderBase& provider) const;
    // Brings the element up to date: the providers it watched first, then itself.
    void flush(ElementBase& e);
    void markDirty(ElementBase& e, BuildReason reason);
    // Flushes the marked elements that something listens to or watches.
    void drain();
    void valueChanged(ElementBase& e, const std::function<void(ListenerBase&)>& notify);
    void valueFailed(ElementBase& e);
    void addDependency(ElementBase& dependent, const std::shared_ptr<ElementBase>& dependency);
    void buildFailed(ElementBase& e, quint64 generation, std::exception_ptr error);
    void addListener(const std::shared_ptr<ElementBase>& e, const std::shared_ptr<ListenerBase>& listener,
                     QObject* context);
    void releaseIfUnused(ElementBase& e);
    void dispose(ElementBase& e);
    // The provider is being destroyed: its element goes at once.
    void leave(const ProviderBase& provider);
    void invalidate(const ProviderBase& provider);
    void invalidate(const FamilyBase& family);
    void resetSession();

    RetryTimer retryTimer;

private:
    void rebuild(ElementBase& e);
    void unmount(ElementBase& e);
    // Unmounts the element, takes it out of the graph and lets go of what it watched.
    void remove(ElementBase& e);
    // The provider has no element in this graph any more.
    void released(const ProviderBase& provider);

    std::unordered_map<const ProviderBase*, std::shared_ptr<ElementBase>> m_elements;
    std::deque<std::weak_ptr<ElementBase>> m_queue;
    bool m_draining = false;
    QObject m_context; // owns the queued checks and default timers of this graph
};

void closeListener(ListenerBase& listener);

// Holds an element while a coroutine waits for it.
class KeepAlive {
public:
    explicit KeepAlive(std::shared_ptr<ElementBase> e);
    ~KeepAlive();
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    std::shared_ptr<ElementBase> m_element;
};

struct SettledAwaiter {
    ElementBase* element;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { element->waiters.push_back(h); }
    void await_resume() const noexcept {}
};

// The data of an async element once it is not loading; rethrows its error.
// A wait that began before a session reset does not get the next session's data.
template <class T> QCoro::Task<T> awaitData(std::shared_ptr<TypedElement<AsyncValue<T>>> e) {
    if (!e)
        throw ProviderDisposedError();
    KeepAlive keep(e);
    const int session = e->sessionResets;
    for (;;) {
        if (!e->mounted || e->sessionResets != session)
            throw ProviderDisposedError();
        e->graph->flush(*e);
        const AsyncValue<T>& v = e->get();
        if (!v.isLoading()) {
            if (v.hasError())
                std::rethrow_exception(v.error());
            co_return v.value();
        }
        co_await SettledAwaiter{e.get()};
    }
}

template <class P> std::shared_ptr<typename P::Element> typedElement(Graph& graph, const P& provider) {
    return std::static_pointer_cast<typename P::Element>(graph.element(provider));
}

template <class V, class F> std::function<void(const std::optional<V>&, const V&)> adaptListener(F callback) {
    if constexpr (std::is_invocable_v<F&, const std::optional<V>&, const V&>) {
        return callback;
    } else {
        static_assert(
            std::is_invocable_v<F&, const V&>,
            "a listener takes (const V& next) or (const std::optional<V>& previous, const V& next)");
        return [callback = std::move(callback)](const std::optional<V>&, const V& next) mutable {
            callback(next);
        };
    }
}

template <class V, class F> std::function<void(const V&)> adaptBound(F callback) {
    if constexpr (std::is_invocable_v<F&, const V&>) {
        return callback;
    } else {
        static_assert(std::is_invocable_v<F&>, "a bound callback takes (const V& value) or nothing");
        return [callback = std::move(callback)](const V&) mutable { callback(); };
    }
}

} // namespace detail

// `provider.notifier()`: reads the notifier object of a notifier provider.
template <class P> struct NotifierOf { const P* provider; };

// A computation's handle on the container. Cheap to copy; coroutines take it
// by value. Once the computation is dropped (invalidated, recomputed or
// disposed) its Ref throws ProviderDisposedError: a late result is ignored.
class Ref {
public:
    explicit Ref(std::shared_ptr<detail::RefScope> scope = {}) : m_scope(std::move(scope)) {}

    // The value of `provider`; this computation is done again when it changes.
    template <class P> typename P::Value watch(const P& provider) const;
    template <class P> typename P::Value read(const P& provider) const;
    template <class P> std::shared_ptr<typename P::NotifierType> read(NotifierOf<P> notifier) const;
    // The data of an async provider once loaded; watchFuture() also records the dependency.
    template <class P> QCoro::Task<typename P::Value::ValueType> readFuture(const P& provider) const;
    template <class P> QCoro::Task<typename P::Value::ValueType> watchFuture(const P& provider) const;

    void invalidate(const detail::ProviderBase& provider) const;
    void invalidate(const detail::FamilyBase& family) const;
    // Run when this computation is dropped (before the next one, or on dispose).
    void onDispose(std::function<void()> callback) const;
    // False once this computation was dropped.
    bool mounted() const;

private:
    std::shared_ptr<detail::ElementBase> element() const;
    std::shared_ptr<detail::RefScope> m_scope;
};

// Ends a listen(); also ended when the listen's context object is destroyed.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::weak_ptr<detail::ListenerBase> listener) : m_listener(std::move(listener)) {}
    void close();
    bool isActive() const;

private:
    std::weak_ptr<detail::ListenerBase> m_listener;
};

class ProviderContainer;
inline ProviderContainer& providers();
template <class P, class Arg> class Family;

// A screen's hold on one shared value, a member of the screen bound with one
// call: its callback hears the value at once and after each change until the
// context object (the screen) is destroyed, and value() is the latest. Bound to
// a family, it follows the member that its argument names: call update() after
// the argument changed. No copy of the value, no close in a destructor.
//
//   m_count.bind(this, pendingCountProvider, [this] { refresh(); }); // refresh() reads m_count.value()
//   m_rows.bind(this, reservationsProvider, [this] { return m_statut; },
//               [this](const AsyncValue<QList<ReservationRecord>>& rows) { show(rows); });
template <class V> class Binding {
public:
    Binding() = default;

    // Binds `context` to `provider`; `callback` takes `(const V& value)` or nothing.
    template <class P, class F>
    void bind(QObject* context, const P& provider, F callback, ProviderContainer& container = providers());
    // Binds `context` to the member of `family` that `argument()` names.
    template <class P, class Arg, class G, class F>
    void bind(QObject* context, const Family<P, Arg>& family, G argument, F callback,
              ProviderContainer& container = providers());
    // The latest value. Before the first one (a screen binding several values
    // hears the first before the others are bound) the type's empty value.
    const V& value() const {
        if (m_state && m_state->last)
            return *m_state->last;
        if constexpr (std::is_default_constructible_v<V>) {
            static const V empty{};
            return empty;
        } else {
            throw std::logic_error("binding without a value");
        }
    }
    bool isBound() const { return m_state && m_state->subscription.isActive(); }
    // Moves to the member the argument now names and calls back at once with its
    // value; nothing happens when it names the same member.
    void update() const {
        if (m_state && m_state->follow)
            m_state->follow();
    }

private:
    friend class ProviderContainer;
    struct State {
        std::optional<V> last;
        Subscription subscription;
        const void* member = nullptr;
        bool following = false;
        std::function<void()> follow;
    };
    std::shared_ptr<State> m_state;
};

class ProviderContainer {
public:
    using RetryTimer = detail::Graph::RetryTimer;

    ProviderContainer();
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // The container of the process (also `providers()`).
    static ProviderContainer& global();
    // Replaces the process's container by a new, empty one (tests).
    static void resetGlobal();

    // The value of `provider` now. For a plain provider or a notifier whose
    // computation threw, rethrows that exception.
    template <class P> typename P::Value read(const P& provider);
    // The notifier object, e.g. `read(themeModeProvider.notifier())->setDark(true)`.
    template <class P> std::shared_ptr<typename P::NotifierType> read(NotifierOf<P> notifier);
    // For an async provider: its data once loaded, or its error rethrown.
    template <class P> QCoro::Task<typename P::Value::ValueType> readFuture(const P& provider);

    // Calls `callback` after each change of the value, with `(const V& next)`
    // or `(const std::optional<V>& previous, const V& next)`, until the
    // subscription is closed or `context` (when given) is destroyed. Listening
    // computes the value at once and keeps an auto-dispose provider alive.
    // `previous` is empty for the fireImmediately call. A plain provider or
    // notifier whose computation throws calls nobody (its reads rethrow).
    template <class P, class F>
    Subscription listen(const P& provider, QObject* context, F callback, ListenOptions options = {});

    // Drops a provider's value, a family member's, or every member of a family.
    void invalidate(const detail::ProviderBase& provider) { m_graph->invalidate(provider); }
    void invalidate(const detail::FamilyBase& family) { m_graph->invalidate(family); }
    // Whether the provider currently holds an element (value or computation).
    bool exists(const detail::ProviderBase& provider) const { return m_graph->find(provider) != nullptr; }

    // Forgets every value that belongs to the signed-in account: each provider
    // not marked `outlivesSession` is disposed, or computed afresh (notifiers
    // created anew, no previous data kept) when something still listens to it.
    void resetSession() { m_graph->resetSession(); }

    // How a retry waits: `timer(delay, fire)` must call `fire` once after
    // `delay` (tests pass a recording or faster timer). Null restores QTimer.
    void setRetryTimer(RetryTimer timer) { m_graph->retryTimer = std::move(timer); }
    static constexpr int kMaxRetries = 10;
    // The wait before retry number `retry` (0 for the first).
    static std::chrono::milliseconds retryDelay(int retry);

private:
    template <class> friend class Binding;
    template <class P>
    void bindTo(Binding<typename P::Value>& binding, QObject* context, std::function<const P&()> member,
                std::function<void(const typename P::Value&)> callback);

    std::unique_ptr<detail::Graph> m_graph;
};

// The container of the process.
inline ProviderContainer& providers() {
    return ProviderContainer::global();
}

// ---- implementation of the templates ----

namespace detail {

template <class V> void TypedElement<V>::setValue(V next) {
    std::optional<V> previous = std::move(value);
    value.emplace(std::move(next));
    error = nullptr;
    if (previous && sameValue(*previous, *value))
        return;
    const V current = *value; // listeners may change the value again
    graph->valueChanged(*this,
                        [&](ListenerBase& l) { static_cast<Listener<V>&>(l).callback(previous, current); });
}

template <class V> void TypedElement<V>::setError(std::exception_ptr e) {
    value.reset();
    error = std::move(e);
    graph->valueFailed(*this);
}

template <class V> void TypedElement<V>::buildThrew(std::exception_ptr e) {
    const quint64 gen = generation;
    setError(e);
    graph->buildFailed(*this, gen, e);
}

} // namespace detail

template <class P> typename P::Value ProviderContainer::read(const P& provider) {
    auto e = detail::typedElement(*m_graph, provider);
    m_graph->flush(*e);
    m_graph->releaseIfUnused(*e);
    return e->get();
}

template <class P> std::shared_ptr<typename P::NotifierType> ProviderContainer::read(NotifierOf<P> notifier) {
    auto e = detail::typedElement(*m_graph, *notifier.provider);
    m_graph->flush(*e);
    m_graph->releaseIfUnused(*e);
    return e->notifier;
}

template <class P>
QCoro::Task<typename P::Value::ValueType> ProviderContainer::readFuture(const P& provider) {
    return detail::awaitData<typename P::Value::ValueType>(detail::typedElement(*m_graph, provider));
}

template <class P, class F>
Subscription ProviderContainer::listen(const P& provider, QObject* context, F callback,
                                       ListenOptions options) {
    using V = typename P::Value;
    auto e = detail::typedElement(*m_graph, provider);
    m_graph->flush(*e);
    auto listener = std::make_shared<detail::Listener<V>>();
    listener->callback = detail::adaptListener<V>(std::move(callback));
    m_graph->addListener(e, listener, context);
    if (options.fireImmediately && e->value)
        listener->callback(std::nullopt, V(*e->value));
    return Subscription(listener);
}

template <class V>
template <class P, class F>
void Binding<V>::bind(QObject* context, const P& provider, F callback, ProviderContainer& container) {
    container.bindTo<P>(
        *this, context, [&provider]() -> const P& { return provider; },
        detail::adaptBound<V>(std::move(callback)));
}

template <class V>
template <class P, class Arg, class G, class F>
void Binding<V>::bind(QObject* context, const Family<P, Arg>& family, G argument, F callback,
                      ProviderContainer& container) {
    container.bindTo<P>(
        *this, context,
        [&family, argument = std::move(argument)]() -> const P& { return family(argument()); },
        detail::adaptBound<V>(std::move(callback)));
}

template <class P>
void ProviderContainer::bindTo(Binding<typename P::Value>& binding, QObject* context,
                               std::function<const P&()> member,
                               std::function<void(const typename P::Value&)> callback) {
    using V = typename P::Value;
    using State = typename Binding<V>::State;
    if (binding.m_state) // bound again: the earlier binding ends
        binding.m_state->subscription.close();
    binding.m_state = std::make_shared<State>();
    std::weak_ptr<State> weak = binding.m_state;
    binding.m_state->follow = [this, weak, guard = QPointer<QObject>(context), bound = context != nullptr,
                               member = std::move(member), callback = std::move(callback)] {
        auto state = weak.lock();
        if (!state || state->following || (bound && !guard))
            return;
        const P& next = member();
        if (state->member == &next && state->subscription.isActive())
            return;
        state->following = true;
        auto done = qScopeGuard([&] { state->following = false; });
        state->subscription.close();
        state->member = &next;
        state->subscription = listen(next, guard.data(),
                                     [weak, callback](const V& value) {
                                         if (auto s = weak.lock()) {
                                             s->last = value;
                                             callback(value);
                                         }
                                     },
                                     {.fireImmediately = true});
    };
    if (context) // the context holds the binding until it is destroyed
        QObject::connect(context, &QObject::destroyed, [state = binding.m_state] { Q_UNUSED(state); });
    binding.m_state->follow();
}

template <class P> typename P::Value Ref::watch(const P& provider) const {
    auto self = element();
    auto dep = detail::typedElement(*self->graph, provider);
    if (dep == self || dep->computing)
        throw std::logic_error("providers depend on each other");
    self->graph->flush(*dep);
    self->graph->addDependency(*self, dep);
    return dep->get();
}

template <class P> typename P::Value Ref::read(const P& provider) const {
    auto self = element();
    auto dep = detail::typedElement(*self->graph, provider);
    self->graph->flush(*dep);
    self->graph->releaseIfUnused(*dep);
    return dep->get();
}

template <class P> std::shared_ptr<typename P::NotifierType> Ref::read(NotifierOf<P> notifier) const {
    auto self = element();
    auto dep = detail::typedElement(*self->graph, *notifier.provider);
    self->graph->flush(*dep);
    self->graph->releaseIfUnused(*dep);
    return dep->notifier;
}

template <class P> QCoro::Task<typename P::Value::ValueType> Ref::readFuture(const P& provider) const {
    auto self = element();
    return detail::awaitData<typename P::Value::ValueType>(detail::typedElement(*self->graph, provider));
}

template <class P> QCoro::Task<typename P::Value::ValueType> Ref::watchFuture(const P& provider) const {
    watch(provider);
    return readFuture(provider);
}
