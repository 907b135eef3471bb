/*
 * Tests providers whose values arrive later: from coroutines, from an async notifier and from a
 * stream sink. Most loads suspend on one global gate, so a test can start a load by reading or
 * listening, look at the loading state, then call release(), which resumes the load and lands its
 * result before returning. Retries replaces the container's retry timer, so delays are recorded
 * and fired by hand instead of being waited for. The gate, the counters and the failure switches
 * are globals shared by the provider definitions, which is why init() resets them before each
 * test.
 */
#include "core/providers/provider.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

// Asynchronous providers: loading, failures and their retry, reloads,
// async notifiers and streams.

namespace {

// Holds loads until the test lets them go, in the order they began.
class Gate {
public:
    auto wait() {
        struct Awaiter {
            Gate* gate;
            // Never ready, so a load that reaches the gate really suspends and the test gets to
            // see the loading state.
            bool await_ready() const noexcept { return false; }
            // The gate only borrows the handle: the coroutine frame must still exist when
            // release() resumes it.
            void await_suspend(std::coroutine_handle<> h) { gate->m_waiting.push_back(h); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }
    void release() {
        // The list is emptied before anything resumes. A resumed load may cause another one to
        // start and call wait(), which would otherwise add to the vector being iterated; that load
        // waits for the next release() instead.
        for (auto h : std::exchange(m_waiting, {}))
            h.resume();
    }
    int waiting() const { return int(m_waiting.size()); }

private:
    std::vector<std::coroutine_handle<>> m_waiting;
};

Gate gate;
int loads = 0;
bool failLoads = false;

// Loads 10 times the number of its load, or fails while failLoads is set.
const FutureProvider<int> numberProvider{[](Ref) -> QCoro::Task<int> {
    // The number is taken before the suspension, so each load keeps its own even when several
    // finish in one release(): the first gives 10, the second 20. failLoads is read after the
    // gate, so what counts is its value at release time.
    const int load = ++loads;
    co_await gate.wait();
    if (failLoads)
        throw std::runtime_error("Serveur indisponible");
    co_return load * 10;
}};

int sourceValue = 1;
const Provider<int> sourceProvider{[](Ref) { return sourceValue; }};
const FutureProvider<int> dependentProvider{[](Ref ref) -> QCoro::Task<int> {
    // The watch comes before the suspension, and its value is copied into the coroutine. A load
    // started with source 1 therefore gives 100 even if the source changes while it waits.
    const int source = ref.watch(sourceProvider);
    co_await gate.wait();
    co_return source * 100;
}};

const FutureProvider<int> disposableNumberProvider{[](Ref) -> QCoro::Task<int> {
                                                       co_await gate.wait();
                                                       co_return 7;
                                                   },
                                                   {.autoDispose = true}};

// Follows the number's loading state, as a count follows a queue.
const Provider<int> shownNumberProvider{[](Ref ref) { return ref.watch(numberProvider).valueOr(-1); }};

// Fails as `failure` says, the number of times `failuresLeft` says.
QString failure;
int failuresLeft = 0;
int attempts = 0;
// Counts every attempt, also the successful ones. With failuresLeft at 1 the first call throws and
// the second passes, leaving attempts at 2. An empty or unlisted failure text gives the
// runtime_error, and "other" throws a plain int to cover exceptions that do not derive from
// std::exception.
void failIfAsked() {
    ++attempts;
    if (failuresLeft == 0)
        return;
    --failuresLeft;
    if (failure == QLatin1String("format"))
        throw FormatError(QStringLiteral("liste attendue"));
    if (failure == QLatin1String("other"))
        throw 42;
    throw std::runtime_error("Connexion impossible");
}
// This coroutine does not suspend, so its data or its error is already there when read() returns;
// tests using it need no gate.
const FutureProvider<QString> flakyFutureProvider{[](Ref) -> QCoro::Task<QString> {
    failIfAsked();
    co_return QStringLiteral("ok");
}};
const Provider<QString> flakyPlainProvider{[](Ref) {
    failIfAsked();
    return QStringLiteral("ok");
}};

class QueueNotifier : public AsyncNotifier<QStringList> {
public:
    QCoro::Task<QStringList> build() override {
        co_await gate.wait();
        co_return QStringList{QStringLiteral("stocké")};
    }
    QCoro::Task<void> add(QString item) {
        // self lives in the coroutine frame across the co_await, because setState() below still
        // needs this notifier once the wait is over.
        auto self = keepAlive();
        // Waiting for the load first means the item is appended to the stored list. Setting the
        // state earlier would let the finishing build() replace it.
        QStringList list = co_await future();
        list << item;
        setState(AsyncValue<QStringList>::fromData(list));
    }
};
const AsyncNotifierProvider<QueueNotifier> queueProvider;

std::optional<StreamSink<bool>> offlineSink;
int monitorsStopped = 0;
// Each build overwrites offlineSink, so a test that wants the sink of an earlier build must copy
// it before invalidating. The dispose callback is registered once per build, so monitorsStopped
// counts stopped builds, not dropped providers.
const StreamProvider<bool> offlineProvider{[](Ref ref, StreamSink<bool> sink) {
                                               offlineSink = sink;
                                               ref.onDispose([] { ++monitorsStopped; });
                                           },
                                           {.autoDispose = true}};

// Waits for a task, letting the event loop run; unlike QCoro::waitFor it
// carries the task's exception out.
template <class T> T finish(QCoro::Task<T> task) {
    // An optional lets T be a type without a default constructor, and stays empty when the task
    // fails.
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    // The lambda is itself a coroutine and reaches result, error and done through its captures,
    // which live in the lambda object. It is therefore a named local and not a temporary that
    // would be gone after the first suspension.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    // A task that is already complete sets done during this call, and the loop below is then not
    // entered.
    auto running = run();
    // A load that nobody releases ends as a logic_error after 5 seconds and does not hang the test
    // run.
    QDeadlineTimer deadline(5000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // A failed task sets done as well, with result left empty, so the error must be looked at
    // before result is dereferenced.
    if (error)
        std::rethrow_exception(error);
    if (!done)
        throw std::logic_error("task did not finish");
    return std::move(*result);
}

// Takes the place of the retry timer: delays keeps the full history, pending only what has not
// been fired. The installed callback captures this, so the container may ask for a retry only
// while this object lives.
struct Retries {
    QList<int> delays;
    std::vector<std::function<void()>> pending;
    void install(ProviderContainer& c) {
        c.setRetryTimer([this](std::chrono::milliseconds delay, std::function<void()> fire) {
            delays << int(delay.count());
            pending.push_back(std::move(fire));
        });
    }
    bool fireNext() {
        if (pending.empty())
            return false;
        // The entry is moved out and erased before it is called. Firing can fail again and push a
        // new entry into pending, which could reallocate the vector under the running function.
        // The return value tells whether a retry was waiting.
        auto fire = std::move(pending.front());
        pending.erase(pending.begin());
        fire();
        return true;
    }
};

} // namespace

class TstAsyncProviders : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Loads left suspended by an earlier test are let go first, so that waiting() counts the
        // current test's loads only.
        gate.release();
        loads = 0;
        failLoads = false;
        sourceValue = 1;
        failure.clear();
        failuresLeft = 0;
        attempts = 0;
        offlineSink.reset();
        monitorsStopped = 0;
    }

    void loadingThenData_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("data") << false;
        QTest::newRow("error") << true;
    }

    void loadingThenData() {
        QFETCH(bool, fails);
        ProviderContainer c;
        Retries retries;
        // In the failing row a retry is asked for but not fired, so the error stays in place and
        // loads stays at 1.
        retries.install(c);
        failLoads = fails;
        QList<AsyncDisplay> shown;
        // fireImmediately supplies the Loading entry; without it the listener would hear only the
        // landing. The returned Subscription is discarded, which does not end the listening.
        c.listen(numberProvider, nullptr, [&](const AsyncValue<int>& v) { shown << v.display(); },
                 {.fireImmediately = true});
        QVERIFY(c.read(numberProvider).isLoading());
        gate.release();
        const AsyncValue<int> v = c.read(numberProvider);
        QVERIFY(!v.isLoading());
        QCOMPARE(shown, (QList<AsyncDisplay>{AsyncDisplay::Loading,
                                             fails ? AsyncDisplay::Error : AsyncDisplay::Data}));
        QCOMPARE(v.hasError(), fails);
        if (fails)
            QCOMPARE(v.errorMessage(), QStringLiteral("Serveur indisponible"));
        else
            QCOMPARE(v.value(), 10);
        QCOMPARE(loads, 1);
    }

    void readFutureWaitsForTheLoad() {
        ProviderContainer c;
        // The zero timer can fire only when finish() turns the event loop, which is after
        // readFuture() has started the load. A release() made before that would find an empty gate
        // and leave the load suspended.
        QTimer::singleShot(0, [] { gate.release(); });
        QCOMPARE(finish(c.readFuture(numberProvider)), 10);
        QCOMPARE(finish(c.readFuture(numberProvider)), 10); // loaded: answers at once
        QCOMPARE(loads, 1);

        // A timer that drops every request keeps the failure below final. The original exception
        // type must reach the caller of readFuture().
        c.setRetryTimer([](auto, auto) {});
        failLoads = true;
        c.invalidate(numberProvider);
        QTimer::singleShot(0, [] { gate.release(); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, finish(c.readFuture(numberProvider)));
    }

    // Waiting keeps an auto-dispose provider alive across turns of the event loop.
    void readFutureHoldsAutoDisposeProvider() {
        ProviderContainer c;
        // The 20 ms let the event loop turn while the load is pending, which is when an unused
        // auto-dispose provider would be dropped. Once the future has answered, nothing holds the
        // provider and it must go.
        QTimer::singleShot(20, [] { gate.release(); });
        QCOMPARE(finish(c.readFuture(disposableNumberProvider)), 7);
        QTRY_VERIFY(!c.exists(disposableNumberProvider));
    }

    void containerGoneWhileLoading() {
        auto c = std::make_unique<ProviderContainer>();
        int heard = 0;
        c->listen(numberProvider, nullptr, [&](const AsyncValue<int>&) { ++heard; });
        auto waiting = c->readFuture(numberProvider);
        // The container goes while the load is still suspended at the gate. The release then
        // resumes a load with nobody to deliver to: the listener hears nothing, and the waiting
        // future ends with ProviderDisposedError.
        c.reset();
        gate.release();
        QVERIFY_THROWS_EXCEPTION(ProviderDisposedError, finish(std::move(waiting)));
        QCOMPARE(heard, 0);
    }

    // An invalidation keeps the previous value shown; a change of a watched
    // provider shows loading. Either way the previous data stays readable.
    void reloadKeepsPreviousData() {
        ProviderContainer c;
        QList<AsyncValue<int>> seen;
        // Without fireImmediately the first loading state is not recorded, so seen starts with the
        // first data.
        c.listen(dependentProvider, nullptr, [&](const AsyncValue<int>& v) { seen << v; });
        gate.release();
        QCOMPARE(c.read(dependentProvider).value(), 100);

        c.invalidate(dependentProvider);
        AsyncValue<int> v = c.read(dependentProvider);
        QVERIFY(v.isRefreshing());
        QCOMPARE(v.display(), AsyncDisplay::Data);
        QCOMPARE(v.value(), 100);
        gate.release();

        // The new value must be in place before the invalidation, since the source provider reads
        // it when it recomputes. The dependent then loads 2 * 100 = 200 while 100 stays readable.
        sourceValue = 2;
        c.invalidate(sourceProvider);
        v = c.read(dependentProvider);
        QVERIFY(v.isReloading());
        QCOMPARE(v.display(), AsyncDisplay::Loading);
        QCOMPARE(v.value(), 100);
        gate.release();
        QCOMPARE(c.read(dependentProvider).value(), 200);
        QCOMPARE(seen.size(), 5); // data, refreshing, data, reloading, data
    }

    // A plain provider that watches an async one sees it load again and land.
    void plainDependentFollowsAsyncProvider() {
        ProviderContainer c;
        QList<int> heard;
        c.listen(shownNumberProvider, nullptr, [&](int v) { heard << v; }, {.fireImmediately = true});
        gate.release();
        c.invalidate(numberProvider);
        gate.release();
        // -1 is valueOr() during the first load. The invalidation adds no entry of its own,
        // because a refreshing value still holds 10 and the plain provider's result is unchanged;
        // only the landing of load 2 changes it to 20.
        QCOMPARE(heard, (QList<int>{-1, 10, 20}));
        QCOMPARE(c.read(shownNumberProvider), 20);

        // Also when the load comes again from its retry.
        Retries retries;
        retries.install(c);
        failLoads = true;
        c.invalidate(numberProvider);
        gate.release();
        failLoads = false;
        QVERIFY(retries.fireNext());
        gate.release();
        // Load 3 is the one that failed and load 4 is its retry, hence 40.
        QCOMPARE(c.read(shownNumberProvider), 40);
        QCOMPARE(retries.delays, QList<int>{200}); // the count itself never failed
    }

    // A load overtaken by an invalidation finishes unheard.
    void lateResultIsIgnored() {
        ProviderContainer c;
        QList<int> data;
        c.listen(numberProvider, nullptr, [&](const AsyncValue<int>& v) {
            if (!v.isLoading())
                data << v.value();
        });
        // The first load is still at the gate. Because the provider is listened to, the
        // invalidation starts the second at once, so two loads wait. One release() finishes both,
        // and only the 20 of the second is heard, not the 10 of the first.
        c.invalidate(numberProvider);
        QCOMPARE(gate.waiting(), 2);
        gate.release();
        QCOMPARE(data, QList<int>{20});
        QCOMPARE(c.read(numberProvider).value(), 20);
    }

    void failedLoadIsRetriedWithGrowingDelays() {
        ProviderContainer c;
        Retries retries;
        retries.install(c);
        // More failures than there are retries, so the series ends by its own limit and not by a
        // success.
        failuresLeft = 1000;
        QVERIFY(c.read(flakyFutureProvider).hasError());
        // Each fired retry fails and queues the next one; the loop stops when no further retry was
        // asked for. The delay doubles from 200 up to 6400, reached at the sixth retry, and stays
        // there.
        while (retries.fireNext()) {
        }
        QCOMPARE(attempts, 11); // the load and 10 retries
        QCOMPARE(retries.delays, (QList<int>{200, 400, 800, 1600, 3200, 6400, 6400, 6400, 6400, 6400}));
        QVERIFY(c.read(flakyFutureProvider).hasError());

        // A new load starts a new series.
        c.invalidate(flakyFutureProvider);
        // Nobody listens, so the invalidation alone loads nothing; this read starts the load whose
        // failure asks for the eleventh delay.
        c.read(flakyFutureProvider);
        QCOMPARE(retries.delays.size(), 11);
        QCOMPARE(retries.delays.last(), 200);
    }

    void retryKindsOfFailure_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("retried");
        QTest::newRow("async, runtime error") << QStringLiteral("runtime") << false << true;
        QTest::newRow("async, not a std::exception") << QStringLiteral("other") << false << true;
        // A FormatError is the one kind that gets no retry, with async and plain providers alike.
        // Even a thrown int is retried.
        QTest::newRow("async, wrongly shaped answer") << QStringLiteral("format") << false << false;
        QTest::newRow("plain, runtime error") << QStringLiteral("runtime") << true << true;
        QTest::newRow("plain, wrongly shaped answer") << QStringLiteral("format") << true << false;
    }

    void retryKindsOfFailure() {
        QFETCH(QString, kind);
        QFETCH(bool, plain);
        QFETCH(bool, retried);
        ProviderContainer c;
        Retries retries;
        retries.install(c);
        failure = kind;
        failuresLeft = 1;
        // Failures surface differently: a plain provider throws out of read(), while an async one
        // returns a value that holds the error.
        auto current = [&]() -> QString {
            if (plain)
                return c.read(flakyPlainProvider);
            const AsyncValue<QString> v = c.read(flakyFutureProvider);
            return v.hasError() ? QStringLiteral("erreur") : v.value();
        };
        if (plain)
            QVERIFY_THROWS_EXCEPTION(std::exception, current());
        else
            QCOMPARE(current(), QStringLiteral("erreur"));
        // fireNext() returns false when no retry was asked for, so this line both checks the
        // decision and runs the retry.
        QCOMPARE(retries.fireNext(), retried);
        if (retried)
            QCOMPARE(current(), QStringLiteral("ok"));
        QCOMPARE(attempts, retried ? 2 : 1);
        QCOMPARE(retries.delays.size(), retried ? 1 : 0);
    }

    // Without an injected timer the retry comes from the event loop.
    void retryRunsOnItsOwn() {
        ProviderContainer c;
        failuresLeft = 1;
        QElapsedTimer clock;
        clock.start();
        QList<QString> heard;
        c.listen(flakyFutureProvider, nullptr,
                 [&](const AsyncValue<QString>& v) {
                     if (!v.isLoading())
                         heard << (v.hasValue() ? v.value() : v.errorMessage());
                 },
                 {.fireImmediately = true});
        QTRY_COMPARE(heard, (QList<QString>{QStringLiteral("Connexion impossible"), QStringLiteral("ok")}));
        // The first retry delay is 200 ms; the bound leaves 10 ms of slack. The clock starts
        // before listen(), so the whole wait is measured.
        QVERIFY(clock.elapsed() >= 190);
    }

    void pendingRetryDroppedByInvalidate() {
        ProviderContainer c;
        Retries retries;
        retries.install(c);
        failuresLeft = 1;
        c.read(flakyFutureProvider);
        c.invalidate(flakyFutureProvider);
        QCOMPARE(c.read(flakyFutureProvider).value(), QStringLiteral("ok"));
        // The injected timer has no way to cancel, so the outdated retry is still in pending and
        // can be fired. It must do nothing: attempts stays at 2, the failed read and the reload.
        QVERIFY(retries.fireNext());
        QCOMPARE(attempts, 2);
    }

    void asyncNotifierWaitsForItsLoad() {
        ProviderContainer c;
        QVERIFY(c.read(queueProvider).isLoading());
        auto added = c.read(queueProvider.notifier())->add(QStringLiteral("réservation"));
        // add() is suspended on the notifier's own load. The release lets build() land first and
        // add() continue after it, which gives the order of the final list.
        QVERIFY(!added.isReady());
        gate.release();
        QCoro::waitFor(added);
        QCOMPARE(c.read(queueProvider).value(),
                 (QStringList{QStringLiteral("stocké"), QStringLiteral("réservation")}));
    }

    void sessionResetDropsLoadedData() {
        ProviderContainer c;
        QList<AsyncValue<QStringList>> seen;
        c.listen(queueProvider, nullptr, [&](const AsyncValue<QStringList>& v) { seen << v; });
        gate.release();
        // Unlike invalidate(), which keeps the previous data readable, a session reset starts
        // again from an empty loading state. The listener hears data, loading, data.
        c.resetSession();
        const AsyncValue<QStringList> v = c.read(queueProvider);
        QVERIFY(v.isLoading());
        QVERIFY(!v.hasValue()); // nothing of the previous account
        gate.release();
        QCOMPARE(c.read(queueProvider).value(), QStringList{QStringLiteral("stocké")});
        QCOMPARE(seen.size(), 3);
    }

    void sessionResetIgnoresLoadInFlight() {
        ProviderContainer c;
        c.listen(numberProvider, nullptr, [](const AsyncValue<int>&) {});
        auto waiting = c.readFuture(numberProvider);
        c.resetSession();
        // The old session's load is not cancelled: it waits beside the new one and finishes in the
        // same release(). Its 10 is ignored, and the value is the 20 of the second load.
        QCOMPARE(gate.waiting(), 2);
        gate.release();
        QCOMPARE(c.read(numberProvider).value(), 20);
        // A flow of the old session does not get the new session's data.
        QVERIFY_THROWS_EXCEPTION(ProviderDisposedError, finish(std::move(waiting)));
    }

    void streamFollowsPushedValues() {
        ProviderContainer c;
        QList<bool> heard;
        Subscription sub = c.listen(offlineProvider, nullptr, [&](const AsyncValue<bool>& v) {
            if (v.hasValue())
                heard << v.value();
        });
        QVERIFY(c.read(offlineProvider).isLoading());
        offlineSink->add(true);
        offlineSink->add(false);
        QCOMPARE(heard, (QList<bool>{true, false}));

        // The listener makes invalidate() rebuild at once, which replaces offlineSink, so the old
        // sink is copied first. Until the new build pushes something, the value remains false, the
        // last one from before.
        auto oldSink = *offlineSink;
        c.invalidate(offlineProvider);
        QCOMPARE(monitorsStopped, 1);
        oldSink.add(true); // from the stopped monitor: ignored
        QCOMPARE(c.read(offlineProvider).value(), false);

        // Closing the only listener leaves the auto-dispose provider unused. It goes when the
        // event loop turns, which stops the second monitor.
        sub.close();
        QTRY_VERIFY(!c.exists(offlineProvider));
        QCOMPARE(monitorsStopped, 2);
    }
};

// The guiless main supplies the QCoreApplication whose event loop the timers and QTRY macros
// depend on.
QTEST_GUILESS_MAIN(TstAsyncProviders)
#include "tst_async_providers.moc"
