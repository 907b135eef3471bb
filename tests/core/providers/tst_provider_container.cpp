/*
 * Tests providers that compute their value directly: when they compute, who is told, and when a
 * value is dropped. The provider definitions are globals shared by the tests, while the values
 * live in the ProviderContainer each test creates. Global counters, zeroed by init(), tell a
 * cached value from a recomputed one, and several providers put their count into the value itself.
 * Invalidation and listeners act synchronously, but the dropping of unused auto-dispose values
 * waits for the event loop, which tests move on with turnEventLoop().
 */
#include "core/providers/provider.h"

#include <QTest>

// Synchronous providers: caching, dependencies, families, listeners,
// auto-dispose and the session reset.

namespace {

int counterBuilds = 0;

class CounterNotifier : public Notifier<int> {
public:
    // Counts constructed notifiers, not calls of build(). An invalidation builds again on the same
    // object and leaves the count alone; a session reset makes a new object and raises it.
    CounterNotifier() { ++counterBuilds; }
    int build() override { return 0; }
    void set(int value) { setState(value); }
};

const NotifierProvider<CounterNotifier> counterProvider;

int doubledComputes = 0;
const Provider<int> doubledProvider{[](Ref ref) {
    ++doubledComputes;
    return ref.watch(counterProvider) * 2;
}};

// Diamond: both sides watch the counter, the sum watches both sides.
const Provider<int> plusOneProvider{[](Ref ref) { return ref.watch(counterProvider) + 1; }};
// Tells whether the sum runs once per counter change, although the change reaches it over two
// paths.
int sumComputes = 0;
const Provider<int> sumProvider{[](Ref ref) {
    ++sumComputes;
    return ref.watch(doubledProvider) + ref.watch(plusOneProvider);
}};

// Even or odd: changes less often than the counter.
const Provider<bool> evenProvider{[](Ref ref) { return ref.watch(counterProvider) % 2 == 0; }};

int readerComputes = 0;
const Provider<int> readerProvider{[](Ref ref) {
    ++readerComputes;
    // read() and not watch(): the value is fetched without making this provider depend on the
    // counter.
    return ref.read(counterProvider);
}};

int plainComputes = 0;
const Provider<QString> plainProvider{[](Ref) {
    ++plainComputes;
    // The count is part of the text, so "valeur 2" can only come from the second computation.
    return QStringLiteral("valeur %1").arg(plainComputes);
}};

QStringList familyCalls;
// An empty optional is a key of its own and shows as "tous". The number after # counts the
// computations of that one member: "OPTION#2" is the second for OPTION, however often the others
// ran. The list is global, so the numbers run on across containers.
const ProviderFamily<QString, std::optional<QString>> statusFamily{[](Ref, std::optional<QString> status) {
    const QString name = status.value_or(QStringLiteral("tous"));
    familyCalls << name;
    return QStringLiteral("%1#%2").arg(name).arg(familyCalls.count(name));
}};

// Keyed by ids, as a family of records is.
const ProviderFamily<QString, int> idFamily{[](Ref, int id) { return QStringLiteral("n°%1").arg(id); },
                                            {.autoDispose = true}};

int disposableComputes = 0;
int disposableDisposals = 0;
// The value is the number of its computation, and the dispose callback is registered anew by each
// one. A value of 2 after an earlier 1 means that the first was dropped or recomputed.
const Provider<int> disposableProvider{[](Ref ref) {
                                           ref.onDispose([] { ++disposableDisposals; });
                                           return ++disposableComputes;
                                       },
                                       {.autoDispose = true}};
int chainedComputes = 0;
// Keeps disposableProvider in use for as long as it is itself in use. The first value is 1 + 100 =
// 101, and 102 once both have been dropped and computed again.
const Provider<int> chainedProvider{[](Ref ref) {
                                        ++chainedComputes;
                                        return ref.watch(disposableProvider) + 100;
                                    },
                                    {.autoDispose = true}};
int keptComputes = 0;
const Provider<int> keptProvider{[](Ref) { return ++keptComputes; }};

int accountComputes = 0;
const Provider<int> accountProvider{[](Ref) { return ++accountComputes; }};
int themeComputes = 0;
const Provider<int> themeProvider{[](Ref) { return ++themeComputes; }, {.outlivesSession = true}};

// Starts dark, then applies the stored choice, which may be read at once.
bool storedDark = true;
class ThemeNotifier : public Notifier<bool> {
public:
    bool build() override {
        // Sets the state while build() is still running. The value set here must win over the true
        // that build() returns afterwards.
        load();
        return true;
    }
    void load() { setState(storedDark); }
};
const NotifierProvider<ThemeNotifier> darkProvider;

// loopB names loopA before its definition, and a const object needs extern to be declared ahead.
// The lambdas run only when a provider is read, so neither touches the other during static
// initialisation.
extern const Provider<int> loopA;
const Provider<int> loopB{[](Ref ref) { return ref.watch(loopA); }};
const Provider<int> loopA{[](Ref ref) { return ref.watch(loopB); }};

// Delivers posted events first, then whatever else is due, without blocking. Dropping a value and
// then letting go of its family member may need more than one turn, so the family tests call this
// three times.
void turnEventLoop() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TstProviderContainer : public QObject {
    Q_OBJECT

private slots:
    void init() {
        counterBuilds = doubledComputes = sumComputes = readerComputes = plainComputes = 0;
        disposableComputes = disposableDisposals = chainedComputes = keptComputes = 0;
        accountComputes = themeComputes = 0;
        familyCalls.clear();
    }

    void computedOnceOnFirstRead() {
        ProviderContainer c;
        QVERIFY(!c.exists(plainProvider));
        QCOMPARE(plainComputes, 0);
        QCOMPARE(c.read(plainProvider), QStringLiteral("valeur 1"));
        QCOMPARE(c.read(plainProvider), QStringLiteral("valeur 1"));
        QCOMPARE(plainComputes, 1);
        // Each container owns its values.
        ProviderContainer other;
        // The cache belongs to the container but the counter is global, so the second container
        // computes "valeur 2" while the first keeps its own value.
        QCOMPARE(other.read(plainProvider), QStringLiteral("valeur 2"));
        QCOMPARE(c.read(plainProvider), QStringLiteral("valeur 1"));
    }

    void invalidateRecomputesOnNextReadOrAtOnceWhenListened() {
        ProviderContainer c;
        c.read(plainProvider);
        c.invalidate(plainProvider);
        QCOMPARE(plainComputes, 1); // nobody listens: waits for the next read
        QCOMPARE(c.read(plainProvider), QStringLiteral("valeur 2"));

        QStringList heard;
        // The value is already cached, so listening computes nothing and calls nobody. The third
        // computation comes from the invalidation, which does not wait for a read when somebody
        // listens.
        c.listen(plainProvider, nullptr, [&](const QString& v) { heard << v; });
        c.invalidate(plainProvider);
        QCOMPARE(plainComputes, 3);
        QCOMPARE(heard, QStringList{QStringLiteral("valeur 3")});
    }

    void watchRecomputesDependents() {
        ProviderContainer c;
        QCOMPARE(c.read(doubledProvider), 0);
        // Sets 21, so the dependent becomes 42 in its second computation. The later invalidation
        // runs build() again, which returns 0 and causes the third.
        c.read(counterProvider.notifier())->set(21);
        QCOMPARE(c.read(doubledProvider), 42);
        QCOMPARE(doubledComputes, 2);
        // Invalidating the watched provider recomputes it and its dependents.
        c.invalidate(counterProvider);
        QCOMPARE(c.read(doubledProvider), 0);
        QCOMPARE(doubledComputes, 3);
        QCOMPARE(counterBuilds, 1); // the same notifier builds again
    }

    void readRecordsNoDependency() {
        ProviderContainer c;
        QCOMPARE(c.read(readerProvider), 0);
        c.read(counterProvider.notifier())->set(5);
        QCOMPARE(c.read(readerProvider), 0);
        QCOMPARE(readerComputes, 1);
    }

    // Each change reaches a listener once, with the value before and after,
    // also through a diamond of providers; an unchanged value is not told.
    void listenerToldOfEachChangeOnce() {
        ProviderContainer c;
        QList<std::pair<int, int>> sums;
        QList<bool> parities;
        // A callback with two parameters also gets the value before the change; the optional is
        // empty when there was none, which would show as -1 here.
        c.listen(sumProvider, nullptr, [&](const std::optional<int>& previous, const int& next) {
            sums.append({previous.value_or(-1), next});
        });
        c.listen(evenProvider, nullptr, [&](bool even) { parities << even; });
        // listen() computes the value at once even though it does not call the listener, so the
        // first recorded pair already starts from 1.
        QCOMPARE(sumComputes, 1);
        auto counter = c.read(counterProvider.notifier());
        counter->set(1); // sum 0 + 1 = 1 -> 2 + 2 = 4
        counter->set(3); // -> 6 + 4 = 10
        counter->set(3); // same state: nothing
        counter->set(5);
        QCOMPARE(sums, (QList<std::pair<int, int>>{{1, 4}, {4, 10}, {10, 16}}));
        // One computation for the first listen and one for each of the three real changes.
        // Recomputing once per path of the diamond would give 7.
        QCOMPARE(sumComputes, 4);
        QCOMPARE(parities, QList<bool>{false}); // 1, 3 and 5 are all odd
    }

    void listeningEndsWithCloseOrContext() {
        ProviderContainer c;
        int calls = 0;
        // Two ways to end a subscription: the first ends when its context object is deleted, the
        // second has no context and ends with close(). After both, set(2) must reach nobody.
        auto* owner = new QObject;
        Subscription byContext = c.listen(counterProvider, owner, [&](int) { ++calls; });
        Subscription byHandle = c.listen(counterProvider, nullptr, [&](int) { ++calls; });
        auto counter = c.read(counterProvider.notifier());
        counter->set(1);
        QCOMPARE(calls, 2);
        delete owner;
        QVERIFY(!byContext.isActive());
        byHandle.close();
        QVERIFY(!byHandle.isActive());
        counter->set(2);
        QCOMPARE(calls, 2);

        int immediate = -1;
        // The current value is 2, set while nobody listened; fireImmediately delivers it without a
        // change.
        c.listen(counterProvider, nullptr, [&](int v) { immediate = v; }, {.fireImmediately = true});
        QCOMPARE(immediate, 2);
    }

    void familyMembersAreDistinct() {
        ProviderContainer c;
        const std::optional<QString> all;
        const QString option = QStringLiteral("OPTION");
        // The same key must give the same provider object, not an equal copy, so the addresses are
        // compared.
        QCOMPARE(&statusFamily(option), &statusFamily(option));
        QCOMPARE(c.read(statusFamily(all)), QStringLiteral("tous#1"));
        QCOMPARE(c.read(statusFamily(option)), QStringLiteral("OPTION#1"));
        QCOMPARE(c.read(statusFamily(all)), QStringLiteral("tous#1"));

        c.invalidate(statusFamily(option));
        QCOMPARE(c.read(statusFamily(option)), QStringLiteral("OPTION#2"));
        QCOMPARE(c.read(statusFamily(all)), QStringLiteral("tous#1"));

        // The whole family: every member that something listens to loads at once.
        QStringList heard;
        c.listen(statusFamily(all), nullptr, [&](const QString& v) { heard << v; });
        c.listen(statusFamily(option), nullptr, [&](const QString& v) { heard << v; });
        c.invalidate(statusFamily);
        // Sorted so that the check does not depend on the order in which the family reloads its
        // members.
        heard.sort();
        QCOMPARE(heard, (QStringList{QStringLiteral("OPTION#3"), QStringLiteral("tous#2")}));
        QVERIFY(!c.exists(statusFamily(QStringLiteral("CONFIRME"))));
    }

    // A family keyed by ids keeps only the members whose value something holds.
    void familyMembersGoWithTheirValues() {
        ProviderContainer c;
        // Each listener is closed at once, which leaves a thousand unused values that go only when
        // the event loop turns.
        for (int id = 0; id < 1000; ++id)
            c.listen(idFamily(id), nullptr, [](const QString&) {}).close();
        QCOMPARE(c.read(idFamily(5000)), QStringLiteral("n°5000"));
        QVERIFY(!c.exists(idFamily(6000))); // a member that never held a value
        Subscription kept = c.listen(idFamily(7), nullptr, [](const QString&) {});
        ProviderContainer other;
        Subscription there = other.listen(idFamily(8), nullptr, [](const QString&) {});
        // The ids 0 to 999 make 1000 members, 5000 and 6000 add two. Ids 7 and 8 are already among
        // the thousand, and the second container uses the same member objects, so they add
        // nothing.
        QCOMPARE(idFamily.size(), 1002);
        for (int i = 0; i < 3; ++i)
            turnEventLoop();
        QCOMPARE(idFamily.size(), 2); // 7 here, 8 in the other container
        QCOMPARE(c.read(idFamily(7)), QStringLiteral("n°7"));

        kept.close();
        there.close();
        for (int i = 0; i < 3; ++i)
            turnEventLoop();
        QCOMPARE(idFamily.size(), 0);
        // A container that goes lets go of its members too.
        {
            ProviderContainer brief;
            // The subscription is not closed here; the end of the container alone must let go of
            // the member.
            brief.listen(idFamily(9), nullptr, [](const QString&) {});
        }
        for (int i = 0; i < 3; ++i)
            turnEventLoop();
        QCOMPARE(idFamily.size(), 0);
    }

    // One call binds a screen: its callback hears the value now and after each
    // change, follows the family argument, and ends with the screen.
    void bindFollowsTheArgumentAndEndsWithItsContext() {
        ProviderContainer c;
        auto* screen = new QObject;
        std::optional<QString> status;
        QStringList heard;
        Binding<QString> rows;
        // The argument is a function, evaluated now and again at each update(), so the binding can
        // move to another family member when status changes. The callback hears the first value
        // during this call.
        rows.bind(
            screen, statusFamily, [&] { return status; }, [&](const QString& v) { heard << v; }, c);
        QCOMPARE(heard, QStringList{"tous#1"});
        QCOMPARE(rows.value(), QStringLiteral("tous#1"));
        rows.update(); // the same argument
        QCOMPARE(heard.size(), 1);

        status = QStringLiteral("OPTION");
        rows.update();
        QCOMPARE(heard.last(), QStringLiteral("OPTION#1"));
        QCOMPARE(rows.value(), QStringLiteral("OPTION#1"));
        c.invalidate(statusFamily(std::nullopt)); // the member left: not heard
        c.invalidate(statusFamily(status));
        QCOMPARE(heard, (QStringList{"tous#1", "OPTION#1", "OPTION#2"}));

        delete screen;
        c.invalidate(statusFamily);
        status.reset();
        // The argument has changed and the handle still exists, but its context is gone. The
        // update must neither bind again nor call the callback.
        rows.update();
        QCOMPARE(heard.size(), 3);
        QVERIFY(!rows.isBound());
    }

    void bindWithoutKeepingTheHandle() {
        ProviderContainer c;
        QObject screen;
        QList<int> seen;
        Binding<int> counter;
        // The callback takes no parameter and reads the binding itself, so value() must already be
        // up to date when the callback runs, including the first call from inside bind().
        counter.bind(
            &screen, counterProvider, [&] { seen << counter.value(); }, c);
        QCOMPARE(seen, QList<int>{0});
        int last = -1;
        Binding<int>().bind(
            &screen, counterProvider, [&](int v) { last = v; }, c); // held by the screen
        c.read(counterProvider.notifier())->set(5);
        QCOMPARE(counter.value(), 5);
        QCOMPARE(seen, (QList<int>{0, 5}));
        QCOMPARE(last, 5);
    }

    // A member the binding left goes once nothing else watches it.
    void bindReleasesTheMemberItLeft() {
        ProviderContainer c;
        QObject screen;
        int id = 1;
        Binding<QString> b;
        b.bind(
            &screen, idFamily, [&] { return id; }, [](const QString&) {}, c);
        id = 2;
        b.update();
        QCOMPARE(b.value(), QStringLiteral("n°2"));
        for (int i = 0; i < 3; ++i)
            turnEventLoop();
        // The family is global and the tests before leave it empty, so the single member left is
        // id 2; id 1 went after the update() that left it.
        QCOMPARE(idFamily.size(), 1);
        QVERIFY(c.exists(idFamily(2)));
    }

    void autoDisposeDropsUnusedValue_data() {
        QTest::addColumn<bool>("relistenAtOnce");
        QTest::addColumn<bool>("kept");
        QTest::newRow("last listener gone") << false << false;
        QTest::newRow("listened again at once") << true << true;
    }

    void autoDisposeDropsUnusedValue() {
        QFETCH(bool, relistenAtOnce);
        QFETCH(bool, kept);
        ProviderContainer c;
        Subscription first = c.listen(chainedProvider, nullptr, [](int) {});
        QCOMPARE(c.read(chainedProvider), 101);
        first.close();
        Subscription second;
        if (relistenAtOnce)
            second = c.listen(chainedProvider, nullptr, [](int) {});
        // Closing the last listener only schedules the drop. The value must survive until the loop
        // turns, so that a listener arriving in the meantime finds it without a recomputation.
        QVERIFY(c.exists(chainedProvider)); // only when the event loop turns
        turnEventLoop();
        QCOMPARE(c.exists(chainedProvider), kept);
        QCOMPARE(c.exists(disposableProvider), kept); // watched only by the dropped one
        QCOMPARE(disposableDisposals, kept ? 0 : 1);
        // A dropped chain computes both providers again: disposableProvider gives 2, hence 102. In
        // the kept row the cached 101 is returned.
        QCOMPARE(c.read(chainedProvider), kept ? 101 : 102);
        QCOMPARE(chainedComputes, kept ? 1 : 2);
    }

    void autoDisposeAfterPlainRead() {
        ProviderContainer c;
        // A plain read holds nothing: with no listener the auto-dispose value goes at the next
        // turn, while keptProvider, which lacks the option, stays.
        QCOMPARE(c.read(disposableProvider), 1);
        QCOMPARE(c.read(keptProvider), 1);
        turnEventLoop();
        QVERIFY(!c.exists(disposableProvider));
        QVERIFY(c.exists(keptProvider));
        QCOMPARE(c.read(disposableProvider), 2);
    }

    void sessionResetForgetsAccountValues() {
        ProviderContainer c;
        c.read(accountProvider);
        c.read(themeProvider);
        auto before = c.read(counterProvider.notifier());
        before->set(7);
        QList<int> heard;
        c.listen(counterProvider, nullptr, [&](int v) { heard << v; });

        // accountProvider is forgotten and computes 2 at its next read. themeProvider has
        // outlivesSession and keeps its 1. The listened counter is rebuilt at once with a new
        // notifier, which is why heard gets 0 and not 7.
        c.resetSession();
        QVERIFY(!c.exists(accountProvider));
        QCOMPARE(c.read(accountProvider), 2);
        QCOMPARE(c.read(themeProvider), 1);
        // Still listened: a new notifier starts from its first state at once.
        QCOMPARE(heard, QList<int>{0});
        QCOMPARE(counterBuilds, 2);
        auto after = c.read(counterProvider.notifier());
        QVERIFY(after != before);
        before->set(9); // the old account's notifier no longer reaches anyone
        QCOMPARE(c.read(counterProvider), 0);
        // The old notifier remains usable through this handle and keeps its own state, cut off
        // from the container.
        QCOMPARE(before->state(), 9);
    }

    void stateSetDuringBuildIsKept() {
        ProviderContainer c;
        // Must differ from the true that build() returns, or the test could not tell which of the
        // two won.
        storedDark = false;
        QCOMPARE(c.read(darkProvider), false);
        QCOMPARE(c.read(darkProvider.notifier())->state(), false);
    }

    void globalContainerCanBeReplaced() {
        // Starts from a fresh global container, whatever was read from the previous one. After the
        // second reset the value is computed again, and the counter, which the reset does not
        // touch, makes it "valeur 2".
        ProviderContainer::resetGlobal();
        QCOMPARE(providers().read(plainProvider), QStringLiteral("valeur 1"));
        QCOMPARE(providers().read(plainProvider), QStringLiteral("valeur 1"));
        ProviderContainer::resetGlobal();
        QVERIFY(!providers().exists(plainProvider));
        QCOMPARE(providers().read(plainProvider), QStringLiteral("valeur 2"));
    }

    // A provider defined in a function goes before the container: its value
    // goes with it, and the container's reset and end never reach it.
    void providerDestroyedBeforeItsContainer() {
        auto c = std::make_unique<ProviderContainer>();
        int disposals = 0;
        // Held by pointer so that the provider can be destroyed while the container still exists.
        // It watches keptProvider, so there is also a dependency between the two for the container
        // to undo.
        auto local = std::make_unique<Provider<int>>([&](Ref ref) {
            ref.onDispose([&] { ++disposals; });
            return ref.watch(keptProvider) + 1;
        });
        QList<int> heard;
        c->listen(*local, nullptr, [&](int v) { heard << v; });
        QCOMPARE(c->read(*local), 2);
        QCOMPARE(local->holders(), 1);
        // Destroying the provider runs its dispose callback at once. The invalidation, the session
        // reset and the end of the container that follow must not call it again or reach the
        // listener.
        local.reset();
        QCOMPARE(disposals, 1);
        c->invalidate(keptProvider); // nothing watches it any more
        QCOMPARE(heard, QList<int>{});
        c->resetSession();
        c.reset();
        QCOMPARE(disposals, 1);
    }

    void dependencyCycleIsAnError() {
        ProviderContainer c;
        // Drops the retry that the failed computation may ask for, so nothing runs after the
        // check.
        c.setRetryTimer([](auto, auto) {});
        // loopA watches loopB, which watches loopA again while it is still computing. This must
        // end in a logic_error and not in endless recursion.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, c.read(loopA));
    }
};

QTEST_GUILESS_MAIN(TstProviderContainer)
#include "tst_provider_container.moc"
