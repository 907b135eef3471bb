#pragma once

// The kinds of providers. Define each provider once, at namespace scope (its
// address is its identity): declare it `extern const` in the owner's header
// and define it in its .cpp. Computations take their Ref by value: a
// coroutine holding a reference would keep a dangling one after co_await.
//
// A value computed from others, computed again when the watched one changes:
//   const Provider<bool> isOfflineProvider{
//       [](Ref ref) { return ref.watch(connectivityProvider).valueOr(false); }};
//
// A value loaded asynchronously (through the feature's API class), kept until
// invalidated; a FormatError it throws is not retried:
//   const FutureProvider<QList<EspaceRecord>> espacesProvider{
//       [](Ref) -> QCoro::Task<QList<EspaceRecord>> {
//           EspacesApi api(apiClient());
//           co_return co_await api.lister();
//       },
//       {.autoDispose = true}};
//   // in a screen: one call, the callback hears the value now and after each
//   // change, until the screen is destroyed; m_espaces.value() is the latest
//   m_espaces.bind(this, espacesProvider, [this] { show(); }); // a Binding member
//   // elsewhere, waiting for the data: co_await providers().readFuture(espacesProvider)
//
// A family: one value per argument, each computed and cached on its own.
//   const FutureProviderFamily<QList<ReservationRecord>, std::optional<QString>> reservationsProvider{
//       [](Ref ref, std::optional<QString> statut) -> QCoro::Task<QList<ReservationRecord>> { ... },
//       {.autoDispose = true}};
//   providers().read(reservationsProvider(QStringLiteral("OPTION")));
//   providers().invalidate(reservationsProvider(std::nullopt)); // one member
//   providers().invalidate(reservationsProvider);               // every member
//   // a screen follows the member its filter names: m_rows.update() after a change of m_statut
//   m_rows.bind(this, reservationsProvider, [this] { return m_statut; },
//               [this](const AsyncValue<QList<ReservationRecord>>& rows) { show(rows); });
//
// A notifier: an object that holds a state and changes it.
//   class ThemeModeNotifier : public Notifier<ThemeMode> {
//   public:
//       ThemeMode build() override { return ThemeMode::Dark; }
//       void setDark(bool dark) { setState(dark ? ThemeMode::Dark : ThemeMode::Light); }
//   };
//   const NotifierProvider<ThemeModeNotifier> themeModeProvider{{.outlivesSession = true}};
//   providers().read(themeModeProvider.notifier())->setDark(false);
// An AsyncNotifier is the same with `QCoro::Task<T> build()` and an
// AsyncValue<T> state. read(p.notifier()) gives a shared_ptr: hold it across
// a co_await on one of the notifier's coroutines.
//
// A stream, fed by a signal:
//   const StreamProvider<bool> connectivityProvider{[](Ref ref, StreamSink<bool> sink) {
//       sink.add(monitor->isOffline());
//       auto c = QObject::connect(monitor, &Monitor::changed, [sink](bool offline) { sink.add(offline); });
//       ref.onDispose([c] { QObject::disconnect(c); });
//   }, {.outlivesSession = true}};

#include "core/cancellation.h"
#include "core/providers/provider_container.h"

#include <map>

namespace detail {

template <class T> class ValueElement;
template <class T> class FutureElement;
template <class T> class StreamElement;
template <class N> class NotifierElement;
template <class N> class AsyncNotifierElement;

// The definition of a provider whose elements are of type E.
template <class Self, class E> class ProviderKind : public ProviderBase {
public:
    using Element = E;
    using ProviderBase::ProviderBase;
    std::shared_ptr<ElementBase> createElement(Graph& graph) const override {
        return std::make_shared<E>(graph, static_cast<const Self&>(*this));
    }
};

// ... whose value comes from a function C of a Ref.
template <class Self, class E, class C> class ComputedKind : public ProviderKind<Self, E> {
public:
    using Compute = C;
    ComputedKind(C compute, ProviderOptions options, const FamilyBase* family)
        : ProviderKind<Self, E>(options, family), m_compute(std::move(compute)) {}
    const C& compute() const { return m_compute; }

private:
    C m_compute;
};

// ... whose value is held by a notifier object of type N.
template <class Self, class E, class N> class NotifierKind : public ProviderKind<Self, E> {
public:
    using NotifierType = N;
    using Value = typename N::State;
    explicit NotifierKind(ProviderOptions options) : ProviderKind<Self, E>(options) {}
    NotifierOf<Self> notifier() const { return {static_cast<const Self*>(this)}; }
};

} // namespace detail

// A value computed by a function of a Ref. A computation that throws makes
// reads rethrow (and is retried, see provider_container.h).
template <class T>
class Provider : public detail::ComputedKind<Provider<T>, detail::ValueElement<T>, std::function<T(Ref)>> {
public:
    using Value = T;
    explicit Provider(std::function<T(Ref)> compute, ProviderOptions options = {},
                      const detail::FamilyBase* family = nullptr)
        : Provider::ComputedKind(std::move(compute), options, family) {}
};

// A value loaded by a coroutine; reads give an AsyncValue<T>.
template <class T>
class FutureProvider : public detail::ComputedKind<FutureProvider<T>, detail::FutureElement<T>,
                                                   std::function<QCoro::Task<T>(Ref)>> {
public:
    using Value = AsyncValue<T>;
    explicit FutureProvider(std::function<QCoro::Task<T>(Ref)> compute, ProviderOptions options = {},
                            const detail::FamilyBase* family = nullptr)
        : FutureProvider::ComputedKind(std::move(compute), options, family) {}
};

// Where a stream provider pushes its values; pushes of a dropped computation
// are ignored.
template <class T> class StreamSink {
public:
    StreamSink(std::weak_ptr<detail::StreamElement<T>> element, quint64 generation)
        : m_element(std::move(element)), m_generation(generation) {}
    void add(T value) const;

private:
    std::weak_ptr<detail::StreamElement<T>> m_element;
    quint64 m_generation;
};

// A value that changes over time: `start(ref, sink)` pushes each value with
// sink.add() and releases what it holds in ref.onDispose(). Reads give an
// AsyncValue<T>, loading until the first value.
template <class T>
class StreamProvider : public detail::ComputedKind<StreamProvider<T>, detail::StreamElement<T>,
                                                   std::function<void(Ref, StreamSink<T>)>> {
public:
    using Value = AsyncValue<T>;
    explicit StreamProvider(std::function<void(Ref, StreamSink<T>)> start, ProviderOptions options = {})
        : StreamProvider::ComputedKind(std::move(start), options, nullptr) {}
};

namespace detail {

// What Notifier and AsyncNotifier share: the state lives in the element while
// the notifier is attached to it, in the notifier itself once it is detached
// (disposed, or replaced by resetSession()).
template <class V> class NotifierState : public std::enable_shared_from_this<NotifierState<V>> {
public:
    using State = V;
    virtual ~NotifierState() = default;

    // The current state; throws while the first build() runs.
    const V& state() const {
        if (auto e = attached())
            return e->get();
        if (!m_detached)
            throw std::logic_error("notifier state read before it was built");
        return *m_detached;
    }
    // Publishes a new state: watchers recompute, listeners are called (when it
    // differs). A state set while build() runs replaces build()'s result.
    void setState(V state) {
        auto e = attached();
        if (!e) {
            m_detached = std::move(state);
            return;
        }
        if (m_inBuild)
            m_setInBuild = true;
        e->setValue(std::move(state));
    }

protected:
    // The container, as seen from this notifier's latest build.
    Ref ref() const {
        auto e = attached();
        return Ref(e ? e->scope : nullptr);
    }
    // Held by a coroutine method that may outlive its caller's reference.
    std::shared_ptr<void> keepAlive() { return this->shared_from_this(); }
    std::shared_ptr<TypedElement<V>> attached() const {
        auto e = m_element.lock();
        return e && e->mounted ? e : nullptr;
    }

private:
    template <class, class> friend class NotifierHolder;
    template <class> friend class NotifierElement;

    void detach() {
        if (auto e = m_element.lock(); e && e->value)
            m_detached = e->value;
        m_element.reset();
    }

    std::weak_ptr<TypedElement<V>> m_element;
    std::optional<V> m_detached;
    bool m_inBuild = false;
    bool m_setInBuild = false;
};

} // namespace detail

// Base of a notifier: `build()` gives the first state (and runs again when a
// provider it watched changes); methods of the subclass call setState().
template <class T> class Notifier : public detail::NotifierState<T> {
public:
    virtual T build() = 0;
};

// Base of an async notifier: `build()` loads the first state; the state is an
// AsyncValue<T>. The result of the latest build() replaces any state set
// while it ran.
template <class T> class AsyncNotifier : public detail::NotifierState<AsyncValue<T>> {
public:
    virtual QCoro::Task<T> build() = 0;

    // The data once loaded (waits for a build() that runs), or its error.
    QCoro::Task<T> future() { return detail::awaitData<T>(this->attached()); }
};

template <class N>
class NotifierProvider : public detail::NotifierKind<NotifierProvider<N>, detail::NotifierElement<N>, N> {
public:
    explicit NotifierProvider(ProviderOptions options = {}) : NotifierProvider::NotifierKind(options) {}
};

template <class N>
class AsyncNotifierProvider
    : public detail::NotifierKind<AsyncNotifierProvider<N>, detail::AsyncNotifierElement<N>, N> {
public:
    explicit AsyncNotifierProvider(ProviderOptions options = {})
        : AsyncNotifierProvider::NotifierKind(options) {}
};

// A provider per argument: `family(arg)` is the member for `arg` (created on
// first use, then the same object while it lives). A member goes once no
// container holds its value and the event loop has turned: with autoDispose,
// when nothing watches it, so a family keyed by ids does not grow for the life
// of the process. Arg needs operator<.
template <class P, class Arg> class Family : public detail::FamilyBase {
public:
    using Member = P;
    using Argument = Arg;
    using Compute = std::function<std::invoke_result_t<typename P::Compute, Ref>(Ref, Arg)>;

    explicit Family(Compute compute, ProviderOptions options = {})
        : FamilyBase(options), m_compute(std::move(compute)) {}

    const P& operator()(const Arg& arg) const {
        auto it = m_members.find(arg);
        if (it == m_members.end()) {
            auto member = std::make_unique<P>([this, arg](Ref ref) { return m_compute(std::move(ref), arg); },
                                              options(), this);
            it = m_members.emplace(arg, std::move(member)).first;
            scheduleCollect(); // in case no container ever holds it
        }
        return *it->second;
    }
    // The members alive now.
    qsizetype size() const { return qsizetype(m_members.size()); }

protected:
    void collect() const override {
        std::erase_if(m_members, [](const auto& member) { return member.second->holders() == 0; });
    }

private:
    Compute m_compute;
    mutable std::map<Arg, std::unique_ptr<P>> m_members;
};

template <class T, class Arg> using ProviderFamily = Family<Provider<T>, Arg>;
template <class T, class Arg> using FutureProviderFamily = Family<FutureProvider<T>, Arg>;

// ---- elements ----

namespace detail {

template <class T> class ValueElement : public TypedElement<T> {
public:
    ValueElement(Graph& graph, const Provider<T>& provider)
        : TypedElement<T>(graph, provider), m_def(provider) {}

    void performBuild(BuildReason) override {
        std::optional<T> next;
        try {
            next.emplace(this->runCompute([&] { return m_def.compute()(Ref(this->scope)); }));
        } catch (...) {
            this->buildThrew(std::current_exception());
            return;
        }
        this->setValue(std::move(*next));
    }

private:
    const Provider<T>& m_def;
};

template <class T> class AsyncElement : public TypedElement<AsyncValue<T>> {
public:
    using TypedElement<AsyncValue<T>>::TypedElement;

    void succeed(quint64 generation, T data) {
        if (!this->isCurrent(generation))
            return;
        this->setValue(AsyncValue<T>::fromData(std::move(data)));
        this->wakeWaiters();
    }
    void fail(quint64 generation, std::exception_ptr error) {
        if (!this->isCurrent(generation))
            return;
        this->setValue(this->value ? this->value->withError(error) : AsyncValue<T>::fromError(error));
        this->wakeWaiters();
        this->graph->buildFailed(*this, generation, error);
    }

protected:
    void startLoading(BuildReason reason) {
        this->setValue(this->value ? this->value->asLoading(reason == BuildReason::Reload) : AsyncValue<T>());
    }
    // Follows `task` to its end; `keep` holds what the coroutine runs on.
    void follow(QCoro::Task<T> task, std::shared_ptr<void> keep = {}) {
        drive(std::static_pointer_cast<AsyncElement>(this->shared_from_this()), this->generation,
              std::move(task), std::move(keep));
    }
    template <class F> void start(F&& makeTask, std::shared_ptr<void> keep = {}) {
        // The reads this computation starts end when it is dropped.
        const Cancellation reads = Cancellation::create();
        this->disposeCallbacks.push_back([reads] { reads.cancel(); });
        QCoro::Task<T> task;
        try {
            CancellationScope scope(reads);
            task = this->runCompute(makeTask);
        } catch (...) {
            fail(this->generation, std::current_exception());
            return;
        }
        follow(std::move(task), std::move(keep));
    }

private:
    static QCoro::Task<void> drive(std::weak_ptr<AsyncElement> weak, quint64 generation, QCoro::Task<T> task,
                                   std::shared_ptr<void> keep) {
        std::optional<T> data;
        std::exception_ptr error;
        try {
            T result = co_await task;
            data.emplace(std::move(result));
        } catch (...) {
            error = std::current_exception();
        }
        auto e = weak.lock();
        if (e && error)
            e->fail(generation, error);
        else if (e)
            e->succeed(generation, std::move(*data));
        keep.reset();
    }
};

template <class T> class FutureElement : public AsyncElement<T> {
public:
    FutureElement(Graph& graph, const FutureProvider<T>& provider)
        : AsyncElement<T>(graph, provider), m_def(provider) {}

    void performBuild(BuildReason reason) override {
        this->startLoading(reason);
        this->start([&] { return m_def.compute()(Ref(this->scope)); });
    }

private:
    const FutureProvider<T>& m_def;
};

template <class T> class StreamElement : public AsyncElement<T> {
public:
    StreamElement(Graph& graph, const StreamProvider<T>& provider)
        : AsyncElement<T>(graph, provider), m_def(provider) {}

    void performBuild(BuildReason reason) override {
        this->startLoading(reason);
        const quint64 generation = this->generation;
        try {
            StreamSink<T> sink(std::static_pointer_cast<StreamElement>(this->shared_from_this()), generation);
            this->runCompute([&] { m_def.compute()(Ref(this->scope), sink); });
        } catch (...) {
            this->fail(generation, std::current_exception());
        }
    }

private:
    const StreamProvider<T>& m_def;
};

// An element whose value a notifier holds; the notifier is created by the
// first build and kept by later ones.
template <class N, class Base> class NotifierHolder : public Base {
public:
    using Base::Base;

    std::shared_ptr<N> attachNotifier() {
        if (!notifier) {
            notifier = std::make_shared<N>();
            notifier->m_element =
                std::static_pointer_cast<TypedElement<typename N::State>>(this->shared_from_this());
        }
        return notifier;
    }
    void forget() override {
        if (notifier)
            notifier->detach();
        notifier.reset();
        Base::forget();
    }

    std::shared_ptr<N> notifier;
};

template <class N> class NotifierElement : public NotifierHolder<N, TypedElement<typename N::State>> {
public:
    using V = typename N::State;
    NotifierElement(Graph& graph, const NotifierProvider<N>& provider)
        : NotifierHolder<N, TypedElement<V>>(graph, provider) {}

    void performBuild(BuildReason) override {
        auto n = this->attachNotifier();
        n->m_inBuild = true;
        n->m_setInBuild = false;
        std::optional<V> next;
        try {
            next.emplace(this->runCompute([&] { return n->build(); }));
        } catch (...) {
            n->m_inBuild = false;
            this->buildThrew(std::current_exception());
            return;
        }
        n->m_inBuild = false;
        if (!n->m_setInBuild)
            this->setValue(std::move(*next));
    }
};

template <class N>
class AsyncNotifierElement : public NotifierHolder<N, AsyncElement<typename N::State::ValueType>> {
public:
    using T = typename N::State::ValueType;
    AsyncNotifierElement(Graph& graph, const AsyncNotifierProvider<N>& provider)
        : NotifierHolder<N, AsyncElement<T>>(graph, provider) {}

    void performBuild(BuildReason reason) override {
        auto n = this->attachNotifier();
        this->startLoading(reason);
        this->start([&] { return n->build(); }, n);
    }
};

} // namespace detail

template <class T> void StreamSink<T>::add(T value) const {
    if (auto e = m_element.lock())
        e->succeed(m_generation, std::move(value));
}
