/*
 * Runs the dependency graph behind a container: one element per provider, built on demand, rebuilt
 * when something it watched changes, and dropped when unused. A change goes through
 * valueChanged(), which marks dependents dirty and queues the active ones; drain() then flushes
 * them, dependencies first. Each rebuild, unmount or session reset raises the element's
 * generation, and Refs, retries and running loads that carry an older number are refused. Disposal
 * of unused elements, waking of waiters and family collection are put off to the event loop, so
 * callers can finish with what they hold.
 */
#include "core/providers/provider_container.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>

namespace detail {

namespace {

template <class T> void eraseOne(std::vector<T>& v, const T& item) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it != v.end())
        v.erase(it);
}

// The list is emptied before the first call, so a callback that leads back here cannot run its
// siblings twice.
void runDisposeCallbacks(ElementBase& e) {
    auto callbacks = std::exchange(e.disposeCallbacks, {});
    for (auto& callback : callbacks) {
        // A release that fails must not keep the others from running.
        try {
            callback();
        } catch (...) {
        }
    }
}

// The exception type can only be learnt by rethrowing. A FormatError would come back the same on
// the next try; whatever else was thrown counts as temporary.
bool isRetryable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FormatError&) {
        return false;
    } catch (...) {
        return true;
    }
}

} // namespace

// The list is taken out first, and leave() does not call released(), so nothing edits it during
// the loop.
ProviderBase::~ProviderBase() {
    for (Graph* graph : std::exchange(m_graphs, {}))
        graph->leave(*this);
}

void ElementBase::wakeWaiters() {
    // A resumed coroutine that waits again joins the new, empty list and is not resumed twice.
    auto handles = std::exchange(waiters, {});
    for (auto handle : handles) {
        // Resumed from the event loop, never in the middle of a notification.
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        else
            handle.resume();
    }
}

Graph::Graph() = default;

Graph::~Graph() {
    auto elements = std::exchange(m_elements, {});
    // Every element is unmounted before any link is cut. The local map keeps them all alive
    // meanwhile, since dependents are raw pointers.
    for (auto& [provider, e] : elements) {
        unmount(*e);
        released(*provider);
    }
    for (auto& [provider, e] : elements) {
        e->dependencies.clear();
        e->dependents.clear();
    }
}

std::shared_ptr<ElementBase> Graph::element(const ProviderBase& provider) {
    auto& slot = m_elements[&provider];
    if (!slot) {
        slot = provider.createElement(*this);
        provider.m_graphs.push_back(this);
    }
    return slot;
}

std::shared_ptr<ElementBase> Graph::find(const ProviderBase& provider) const {
    auto it = m_elements.find(&provider);
    return it == m_elements.end() ? nullptr : it->second;
}

// Brings an element up to date. Dependencies go first: one that rebuilds to a new value marks this
// element dirty on the way, so the dirty test must come after the loop. The flags stop a
// re-entrant call.
void Graph::flush(ElementBase& e) {
    if (!e.mounted || e.flushing || e.building)
        return;
    {
        e.flushing = true;
        auto done = qScopeGuard([&] { e.flushing = false; });
        // A copy, because flushing a dependency can run code that changes the list.
        const auto dependencies = e.dependencies;
        for (const auto& dependency : dependencies)
            flush(*dependency);
    }
    if (e.dirty)
        rebuild(e);
}

void Graph::rebuild(ElementBase& e) {
    auto keep = e.shared_from_this();
    const BuildReason reason = e.pendingReason;
    e.dirty = false;
    // First is the resting value; markDirty() raises it again.
    e.pendingReason = BuildReason::First;
    if (reason != BuildReason::Retry)
        e.retryCount = 0;
    // Raised before the callbacks run, so that the previous build's Ref is already stale when they
    // do.
    ++e.generation;
    runDisposeCallbacks(e);
    const auto previousDependencies = std::exchange(e.dependencies, {});
    for (const auto& dependency : previousDependencies)
        eraseOne(dependency->dependents, &e);
    e.scope = std::make_shared<RefScope>(RefScope{keep, e.generation});
    {
        e.building = true;
        auto done = qScopeGuard([&] { e.building = false; });
        e.performBuild(reason);
    }
    // Released only now, so that a provider watched again keeps its value.
    for (const auto& dependency : previousDependencies)
        releaseIfUnused(*dependency);
    // Marked dirty during its own build: flush() refused it then because `building` was set, and
    // drain() may have dropped its queue entry, so it is queued again.
    if (e.dirty && e.isActive()) {
        m_queue.push_back(e.weak_from_this());
        drain();
    }
}

// Only records the need to rebuild. An inactive element is not queued and stays dirty until a
// flush reaches it.
void Graph::markDirty(ElementBase& e, BuildReason reason) {
    if (!e.mounted)
        return;
    // The strongest reason wins, so the order of the BuildReason values matters.
    if (!e.dirty || reason > e.pendingReason)
        e.pendingReason = reason;
    e.dirty = true;
    if (e.isActive())
        m_queue.push_back(e.weak_from_this());
}

// A nested call returns at once and leaves its entries to the outer loop. If b and c watch a, and
// d watches both, a change queues b, c, then d twice; d is rebuilt once, as its second entry finds
// it clean.
void Graph::drain() {
    if (m_draining)
        return;
    m_draining = true;
    auto done = qScopeGuard([&] { m_draining = false; });
    while (!m_queue.empty()) {
        auto e = m_queue.front().lock();
        m_queue.pop_front();
        if (e && e->mounted && e->isActive())
            flush(*e);
    }
}

// Dependents are marked before listeners run, so a listener that reads one does not take its old
// value as current. Both lists are copied because callbacks may change them; a listener closed
// meanwhile is skipped by its `active` flag.
void Graph::valueChanged(ElementBase& e, const std::function<void(ListenerBase&)>& notify) {
    auto keep = e.shared_from_this();
    for (ElementBase* dependent : std::vector(e.dependents))
        markDirty(*dependent, BuildReason::Reload);
    for (const auto& listener : std::vector(e.listeners)) {
        if (listener->active)
            notify(*listener);
    }
    drain();
}

// Dependents recompute and meet the error themselves; listeners are not called.
void Graph::valueFailed(ElementBase& e) {
    valueChanged(e, [](ListenerBase&) {});
}

// Links both ways, once per pair however often it is watched. The back link is a raw pointer, so
// rebuild() and remove() must erase it whenever they drop the forward one.
void Graph::addDependency(ElementBase& dependent, const std::shared_ptr<ElementBase>& dependency) {
    if (std::find(dependent.dependencies.begin(), dependent.dependencies.end(), dependency) !=
        dependent.dependencies.end())
        return;
    dependent.dependencies.push_back(dependency);
    dependency->dependents.push_back(&dependent);
}

void Graph::buildFailed(ElementBase& e, quint64 generation, std::exception_ptr error) {
    if (!e.isCurrent(generation) || e.retryCount >= ProviderContainer::kMaxRetries || !isRetryable(error))
        return;
    // If another build starts before the delay ends, the generation differs and this retry is
    // dropped.
    auto fire = [weak = e.weak_from_this(), generation] {
        auto target = weak.lock();
        if (!target || !target->isCurrent(generation))
            return;
        ++target->retryCount;
        Graph& graph = *target->graph;
        graph.markDirty(*target, BuildReason::Retry);
        // Flushed directly, because markDirty() does not queue an inactive element.
        graph.flush(*target);
        graph.drain();
    };
    const auto delay = ProviderContainer::retryDelay(e.retryCount);
    if (retryTimer)
        retryTimer(delay, std::move(fire));
    else
        QTimer::singleShot(delay, &m_context, std::move(fire));
}

void Graph::addListener(const std::shared_ptr<ElementBase>& e, const std::shared_ptr<ListenerBase>& listener,
                        QObject* context) {
    listener->element = e;
    e->listeners.push_back(listener);
    if (context) {
        // With m_context as receiver, the connection also ends with the graph.
        listener->contextConnection =
            QObject::connect(context, &QObject::destroyed, &m_context, [weak = std::weak_ptr(listener)] {
                if (auto l = weak.lock())
                    closeListener(*l);
            });
    }
}

void closeListener(ListenerBase& listener) {
    if (!listener.active)
        return;
    // Cleared first, so a notification in progress skips this listener, and a second close does
    // nothing.
    listener.active = false;
    QObject::disconnect(listener.contextConnection);
    auto e = listener.element.lock();
    if (!e || !e->mounted)
        return;
    auto it = std::find_if(e->listeners.begin(), e->listeners.end(),
                           [&](const auto& l) { return l.get() == &listener; });
    if (it != e->listeners.end())
        e->listeners.erase(it);
    e->graph->releaseIfUnused(*e);
}

// The check waits for the event loop, so a value let go and watched again in the same turn
// survives. One pending check per element is enough, as it tests the state afresh.
void Graph::releaseIfUnused(ElementBase& e) {
    if (!e.mounted || !e.provider->options().autoDispose || e.isActive() || e.disposeCheckPending)
        return;
    e.disposeCheckPending = true;
    QMetaObject::invokeMethod(
        &m_context,
        [this, weak = e.weak_from_this()] {
            auto target = weak.lock();
            if (!target)
                return;
            target->disposeCheckPending = false;
            if (target->mounted && !target->isActive())
                dispose(*target);
        },
        Qt::QueuedConnection);
}

void Graph::unmount(ElementBase& e) {
    e.mounted = false;
    ++e.generation;
    runDisposeCallbacks(e);
    e.forget();
    for (const auto& listener : std::exchange(e.listeners, {})) {
        listener->active = false;
        QObject::disconnect(listener->contextConnection);
    }
    // Woken last, when the element is already unmounted and emptied.
    e.wakeWaiters();
}

void Graph::dispose(ElementBase& e) {
    if (!e.mounted)
        return;
    // remove() erases the map's reference, perhaps the last one.
    auto keep = e.shared_from_this();
    const ProviderBase& provider = *e.provider;
    remove(e);
    released(provider);
}

void Graph::leave(const ProviderBase& provider) {
    if (auto e = find(provider))
        remove(*e);
}

// The caller must hold a reference to `e`, which is still used after the erase. Goes down the
// chain: if only a watched b and only b watched c, all autoDispose, removing a disposes b and then
// c.
void Graph::remove(ElementBase& e) {
    unmount(e);
    m_elements.erase(e.provider);
    for (const auto& dependency : std::exchange(e.dependencies, {})) {
        eraseOne(dependency->dependents, &e);
        // Already on the deferred path: a provider only this one watched goes now.
        if (dependency->mounted && dependency->provider->options().autoDispose && !dependency->isActive())
            dispose(*dependency);
    }
}

// A family member can be collected only once the last graph has let it go.
void Graph::released(const ProviderBase& provider) {
    eraseOne(provider.m_graphs, this);
    if (provider.m_graphs.empty() && provider.family())
        provider.family()->scheduleCollect();
}

// Deferred, so that the reference family(arg) has just returned stays usable by its caller. One
// queued pass serves all requests made before it; without an application nothing is collected.
void FamilyBase::scheduleCollect() const {
    QCoreApplication* app = QCoreApplication::instance();
    if (m_collectPending || !app)
        return;
    m_collectPending = true;
    // Families are defined at namespace scope: this one outlives the event loop.
    QMetaObject::invokeMethod(
        app,
        [this] {
            m_collectPending = false;
            collect();
        },
        Qt::QueuedConnection);
}

void Graph::invalidate(const ProviderBase& provider) {
    if (auto e = find(provider)) {
        markDirty(*e, BuildReason::Refresh);
        drain();
    }
}

void Graph::invalidate(const FamilyBase& family) {
    // markDirty() builds nothing, so the map cannot change under this loop; the rebuilds wait for
    // drain().
    for (const auto& [provider, e] : m_elements) {
        if (provider->family() == &family)
            markDirty(*e, BuildReason::Refresh);
    }
    drain();
}

void Graph::resetSession() {
    // Collected first, since dispose() erases from the map and may take other elements of this
    // list with it, hence the mounted test below.
    std::vector<std::shared_ptr<ElementBase>> session;
    for (const auto& [provider, e] : m_elements) {
        if (!provider->options().outlivesSession)
            session.push_back(e);
    }
    for (const auto& e : session) {
        if (!e->mounted)
            continue;
        if (!e->isActive()) {
            dispose(*e);
            continue;
        }
        // Elements in use stay in place with their listeners and are emptied and rebuilt, not
        // disposed.
        ++e->generation; // a load still running belongs to the old session
        ++e->sessionResets;
        runDisposeCallbacks(*e);
        e->forget();
        e->wakeWaiters();
        markDirty(*e, BuildReason::Fresh);
    }
    // Rebuilds start only after every session element has dropped its old value.
    drain();
}

KeepAlive::KeepAlive(std::shared_ptr<ElementBase> e) : m_element(std::move(e)) {
    ++m_element->keepAlive;
}

KeepAlive::~KeepAlive() {
    --m_element->keepAlive;
    if (m_element->mounted)
        m_element->graph->releaseIfUnused(*m_element);
}

} // namespace detail

// ---- Ref ----

std::shared_ptr<detail::ElementBase> Ref::element() const {
    // A Ref belongs to one build: after a rebuild it throws, even though its element is still
    // mounted.
    auto e = m_scope ? m_scope->element.lock() : nullptr;
    if (!e || !e->isCurrent(m_scope->generation))
        throw ProviderDisposedError();
    return e;
}

bool Ref::mounted() const {
    auto e = m_scope ? m_scope->element.lock() : nullptr;
    return e && e->isCurrent(m_scope->generation);
}

void Ref::invalidate(const detail::ProviderBase& provider) const {
    element()->graph->invalidate(provider);
}

void Ref::invalidate(const detail::FamilyBase& family) const {
    element()->graph->invalidate(family);
}

void Ref::onDispose(std::function<void()> callback) const {
    // Going through element() keeps a stale Ref from adding its callback to a newer build.
    element()->disposeCallbacks.push_back(std::move(callback));
}

// ---- Subscription ----

void Subscription::close() {
    if (auto listener = m_listener.lock())
        detail::closeListener(*listener);
}

bool Subscription::isActive() const {
    auto listener = m_listener.lock();
    return listener && listener->active;
}

// ---- ProviderContainer ----

namespace {
std::unique_ptr<ProviderContainer>& globalContainer() {
    static std::unique_ptr<ProviderContainer> container;
    return container;
}
} // namespace

ProviderContainer::ProviderContainer() : m_graph(std::make_unique<detail::Graph>()) {}

ProviderContainer::~ProviderContainer() = default;

ProviderContainer& ProviderContainer::global() {
    auto& container = globalContainer();
    if (!container)
        container = std::make_unique<ProviderContainer>();
    return *container;
}

void ProviderContainer::resetGlobal() {
    // The new container is in place before the old one is destroyed; references from global() end
    // here.
    globalContainer() = std::make_unique<ProviderContainer>();
}

// `retry` counts from 0 and must not be negative: 0 gives 200 ms, 3 gives 200 * 8 = 1600 ms, 4
// gives 3200 ms. From 5 on the early return gives 6400 ms and keeps the shift from overflowing.
std::chrono::milliseconds ProviderContainer::retryDelay(int retry) {
    using namespace std::chrono_literals;
    constexpr auto first = 200ms;
    constexpr auto longest = 6400ms;
    if (retry >= 5)
        return longest;
    return std::min<std::chrono::milliseconds>(first * (1 << retry), longest);
}
