// Replaying the offline queue against the fake backend, compared with the same
// posts sent by a bare loop of the REST client, when the backend takes every
// write and when it refuses every one (each refusal then kept on the device
// to be told); and the cost of one enqueue when the queue already holds 1,000
// writes. The preference store is SQLite in
// a temporary folder, as on a device.
#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

using testenv::await;

namespace {

constexpr int kWrites = 1000;
constexpr int kRounds = 3;

QJsonObject body(int i) {
    return {{"nomEvenement", QStringLiteral("Événement %1").arg(i)},
            {"espaceId", "esp-1"},
            {"dateDebut", "2025-06-14T18:00:00Z"},
            {"client", QJsonObject{{"nom", "Aminata Koné"}, {"telephone", "+225 07 07 12 34 56"}}}};
}

PendingWrite write(int i) {
    return PendingWrite::create("POST", "/event/reservations", body(i),
                                QStringLiteral("Réservation %1").arg(i), "reservation");
}

double bareLoopMs() {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kWrites; ++i)
        await(apiClient().post("/event/reservations", body(i)));
    return clock.nsecsElapsed() / 1e6;
}

double replayMs() {
    auto queue = providers().read(pendingWritesProvider.notifier());
    for (int i = 0; i < kWrites; ++i)
        await(queue->enqueue(write(i)));
    QElapsedTimer clock;
    clock.start();
    const int sent = await(queue->synchroniser());
    const double ms = clock.nsecsElapsed() / 1e6;
    if (sent != kWrites)
        std::fprintf(stderr, "replay sent %d of %d writes\n", sent, kWrites);
    return ms;
}

double bareRefusedLoopMs() {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kWrites; ++i) {
        try {
            await(apiClient().post("/event/reservations", body(i)));
        } catch (const std::exception&) {
            // Refused, as every one is.
        }
    }
    return clock.nsecsElapsed() / 1e6;
}

double refusedReplayMs() {
    // What the enqueue runs left goes first.
    platform::preferences().remove(QString::fromLatin1(pending_queue::kKey));
    ProviderContainer::resetGlobal();
    auto queue = providers().read(pendingWritesProvider.notifier());
    for (int i = 0; i < kWrites; ++i)
        await(queue->enqueue(write(i)));
    QElapsedTimer clock;
    clock.start();
    const ReplayReport report = await(queue->replay());
    const double ms = clock.nsecsElapsed() / 1e6;
    if (report.refused != kWrites)
        std::fprintf(stderr, "replay refused %d of %d writes\n", report.refused, kWrites);
    // Told, as a sync bar would, for the next round.
    pending_queue::tellRefusals({}, [](const pending_queue::Refusals&) { return true; });
    return ms;
}

double enqueueUs() {
    auto queue = providers().read(pendingWritesProvider.notifier());
    for (int i = 0; i < kWrites; ++i)
        await(queue->enqueue(write(i)));
    constexpr int kSamples = 200;
    qint64 total = 0;
    for (int i = 0; i < kSamples; ++i) {
        const PendingWrite w = write(kWrites + i);
        QElapsedTimer clock;
        clock.start();
        await(queue->enqueue(w));
        total += clock.nsecsElapsed();
        // Back to 1,000 writes.
        pending_queue::markSettled(w);
        pending_queue::settle();
        ProviderContainer::resetGlobal();
        queue = providers().read(pendingWritesProvider.notifier());
        await(queue->future());
    }
    return total / 1e3 / kSamples;
}

double best(double (*run)(), FakeBackend& backend) {
    double result = 1e18;
    for (int r = 0; r < kRounds; ++r) {
        backend.setCollection("/event/reservations", {});
        result = std::min(result, run());
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testenv::installMemoryPlatform();
    QTemporaryDir dir;
    platform::setPreferences(std::make_unique<SqlitePreferenceStore>(dir.filePath("prefs.sqlite")));
    FakeBackend backend;
    backend.configureApp();
    backend.signIn();

    const double bare = best(bareLoopMs, backend);
    const double replay = best(replayMs, backend);
    const double enqueue = best(enqueueUs, backend);
    std::printf("posts by a bare client loop : %8.1f ms for %d writes\n", bare, kWrites);
    std::printf("replay of the offline queue : %8.1f ms for %d writes (ratio %.2f)\n", replay, kWrites,
                replay / bare);
    std::printf("one enqueue, 1,000 queued   : %8.1f us\n", enqueue);

    backend.route("POST", "/event/reservations",
                  [](const FakeRequest&) { return FakeResponse::error(422, "Espace déjà réservé"); });
    const double bareRefused = best(bareRefusedLoopMs, backend);
    const double refusedReplay = best(refusedReplayMs, backend);
    std::printf("refused posts, bare loop    : %8.1f ms for %d writes\n", bareRefused, kWrites);
    std::printf("replay, every write refused : %8.1f ms for %d writes (ratio %.2f)\n", refusedReplay, kWrites,
                refusedReplay / bareRefused);
    // The SQLite store goes before the SQL driver is unloaded at exit.
    platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    return 0;
}
