// The client's write path (every write keyed, its content key kept on the
// device while it is under way, the preference store a SQLite file as on a
// device) against a bare QNetworkAccessManager posting the same bodies to the
// same local fake backend, one after the other.
//   bench_api_write          both in this process, with their ratio
//   bench_api_write client   the client alone  } for farm-bench:
//   bench_api_write bare     the bare loop alone } farm-bench --vs 'bench_api_write bare' -- bench_api_write
//   client
// A few preference keys stand in the store, as on a device in use: the
// client's work after an answered write must not grow with them.
#include "core/api/api_client.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <cstdio>

using testenv::await;

namespace {

constexpr int kWrites = 1000;
constexpr int kStoredKeys = 2000;
const QString kPath = QStringLiteral("/event/finance/transactions");

QJsonObject body(int i) {
    return {{"type", "revenu"},
            {"montant", 1500 + i},
            {"libelle", QStringLiteral("Vente %1").arg(i)},
            {"date", "2025-06-14T18:00:00Z"}};
}

double clientMs() {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kWrites; ++i)
        await(apiClient().post(kPath, body(i)));
    return clock.nsecsElapsed() / 1e6;
}

double bareMs() {
    QNetworkAccessManager nam;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kWrites; ++i) {
        QNetworkRequest request(ApiClient::_uri(kPath));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(
            nam.post(request, QJsonDocument(body(i)).toJson(QJsonDocument::Compact)));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        (void)QJsonDocument::fromJson(reply->readAll());
    }
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testenv::installMemoryPlatform();
    const QString quoi = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    platform::setPreferences(
        std::make_unique<SqlitePreferenceStore>(dir.filePath(QStringLiteral("write.sqlite"))));
    for (int i = 0; i < kStoredKeys; ++i)
        platform::preferences().setString(QStringLiteral("apicache_/event/x/%1").arg(i),
                                          QStringLiteral("[]"));
    FakeBackend backend;
    backend.configureApp();
    backend.setCollection(kPath, {});

    double client = 0;
    double bare = 0;
    if (quoi != QStringLiteral("bare")) {
        client = clientMs();
        std::printf("%d posts through the client's keyed write path: %.0f ms (%.2f ms each)\n", kWrites,
                    client, client / kWrites);
        backend.setCollection(kPath, {});
    }
    if (quoi != QStringLiteral("client")) {
        bare = bareMs();
        std::printf("%d posts by a bare QNetworkAccessManager loop: %.0f ms (%.2f ms each)\n", kWrites, bare,
                    bare / kWrites);
    }
    if (client > 0 && bare > 0)
        std::printf("ratio client / bare %.2f\n", client / bare);
    std::fflush(stdout);
    platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    return 0;
}
