// Till data: recording a sale into a long sales list, and syncing waiting sales.
// `bench_pos sync` and `bench_pos bare` run the sync, or its bare client loop,
// alone: farm-bench --vs 'bench_pos bare' -- bench_pos sync.
#include "core/api/api_client.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

Vente vente(int i) {
    Vente v;
    v.id = QString::number(1740837909123LL + i);
    v.caisseId = QStringLiteral("bench");
    v.serveurNom = QStringLiteral("Awa");
    v.lignes = {{QStringLiteral("Ticket VIP"), CategorieProduit::ticket, 5000, 2,
                 QStringLiteral("TKT_1740837909123_0123")},
                {QStringLiteral("Eau minérale"), CategorieProduit::boisson, 500, 1, std::nullopt}};
    v.totalBrut = 10500;
    v.remise = Remise{true, 10, MotifRemise::fidelite, std::nullopt};
    v.total = 9450;
    v.modePaiement = ModePaiement::wave;
    v.createdAt = QStringLiteral("2025-03-01T14:05:09.123");
    return v;
}

template <typename F> double medianMs(int runs, F&& f) {
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f(i);
        times.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[runs / 2];
}

void benchRecording() {
    QTemporaryDir dir;
    auto store = std::make_unique<SqlitePreferenceStore>(dir.filePath(QStringLiteral("bench.sqlite")));
    auto* sqlite = store.get();
    platform::setPreferences(std::move(store));

    constexpr int kExisting = 20000;
    QList<Vente> ventes;
    for (int i = 0; i < kExisting; ++i)
        ventes.append(vente(i));
    pos_models::saveVentesCaisse(QStringLiteral("bench"), ventes);

    constexpr int kRuns = 15;
    const double record = medianMs(
        kRuns, [&](int i) { pos_models::ajouterVente(QStringLiteral("bench"), vente(kExisting + i)); });
    const QString bytes = sqlite->getString(QStringLiteral("pos_ventes_bench")).value();
    // The sale is committed with full synchronisation: the floor is the same
    // bytes committed the same way, and also the store's ordinary way.
    const double floor = medianMs(kRuns, [&](int i) {
        sqlite->updateDurably(QStringLiteral("floor_") + QString::number(i % 2),
                              [&](const std::optional<QString>&) { return std::optional<QString>(bytes); });
    });
    const double floorNormal = medianMs(
        kRuns, [&](int i) { sqlite->setString(QStringLiteral("floor_") + QString::number(i % 2), bytes); });
    std::printf(
        "record one sale into %d sales (%.1f MB), fully synchronised: %.2f ms; one SQLite transaction "
        "of the same bytes, fully synchronised: %.2f ms, ratio %.2f; with the store's ordinary "
        "synchronisation: %.2f ms, ratio %.2f\n",
        kExisting, bytes.toUtf8().size() / 1e6, record, floor, record / floor, floorNormal,
        record / floorNormal);
    std::fflush(stdout);
    platform::setPreferences(std::make_unique<MemoryPreferenceStore>()); // before the folder goes
}

// `quoi`: "sync" or "bare" alone (each in a process of its own, for farm-bench
// to compare A B A B), or both in this process with their ratio.
void benchSync(const QString& quoi) {
    QTemporaryDir dir;
    platform::setPreferences(
        std::make_unique<SqlitePreferenceStore>(dir.filePath(QStringLiteral("sync.sqlite"))));
    FakeBackend backend;
    backend.configureApp();
    backend.setCollection(QStringLiteral("/event/finance/transactions"), {});
    ApiClient client;
    PosSyncService service(client);

    constexpr int kWaiting = 1000;
    pos_models::saveCaisses({{QStringLiteral("bench"), QStringLiteral("Bench"), pos_models::maintenant()}});
    service.migrerHistoriqueSiNecessaire();
    QList<Vente> ventes;
    for (int i = 0; i < kWaiting; ++i)
        ventes.append(vente(i));
    pos_models::saveVentesCaisse(QStringLiteral("bench"), ventes);

    // The floor: the same entries posted by a bare loop of the REST client.
    double bare = 0;
    QElapsedTimer t;
    if (quoi != QStringLiteral("sync")) {
        t.start();
        for (const Vente& v : ventes)
            testenv::await(
                client.post(QStringLiteral("/event/finance/transactions"), PosSyncService::corpsEntree(v)));
        bare = t.nsecsElapsed() / 1e6;
        backend.setCollection(QStringLiteral("/event/finance/transactions"), {});
        std::printf("the %d posts by a bare client loop: %.0f ms\n", kWaiting, bare);
    }
    if (quoi != QStringLiteral("bare")) {
        t.restart();
        const int pushed = testenv::await(service.synchroniser());
        const double ms = t.nsecsElapsed() / 1e6;
        std::printf(
            "sync %d waiting sales against the fake backend: %d pushed in %.0f ms (%.2f ms per sale), "
            "%d left waiting",
            kWaiting, pushed, ms, ms / pushed, service.nombreNonSynchronisees());
        if (bare > 0)
            std::printf("; ratio to the bare loop %.2f", ms / bare);
        std::printf("\n");
    }
    std::fflush(stdout);
    platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Tokens in memory: the machine's keychain has nothing to do with the figures.
    testenv::installMemoryPlatform();
    const QString quoi = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (quoi.isEmpty())
        benchRecording();
    benchSync(quoi);
    return 0;
}
