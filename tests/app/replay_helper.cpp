// Sends what waits on a device store file to the backend, as the program does
// after a start, then exits: "queue" replays the offline queue, "ventes" pushes
// the till's sales to the ledger. Run by tst_replay_killed, which kills it in
// the middle of a write. "ecriture" posts one ledger entry through the
// client's keyed write path. "portail" scans the badge "BDG_r1_0001" at the
// gate once and prints "<1 if admitted, else 0> <details>". "lire" reads the
// spaces with their offline copy and
// quits at once through the event loop, as the program does, before the copy's
// own moment to be written. "deconnexion" signs awa@tavik.ci out and in again
// on the store, over and over, a line on stdout after each round, until killed.
//
//   replay_helper queue|ventes|ecriture|portail|lire|deconnexion <store file> <backend base URL>

#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "features/evenement/gate_checkin.h"
#include "features/pos/pos_sync_service.h"
#include "platform/platform.h"
#include "platform/sqlite_preference_store.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    testenv::installMemoryPlatform();
    platform::setPreferences(std::make_unique<SqlitePreferenceStore>(args[2]));
    ApiConfig::setBaseUrl(QUrl(args[3]));
    int sent = 0;
    if (args[1] == QLatin1String("deconnexion")) {
        for (int round = 1;; ++round) {
            session::clearPreferences(session::ClearMode::SetAside);
            session::beginSession(QStringLiteral("awa@tavik.ci"));
            QTextStream(stdout) << round << Qt::endl;
        }
    }
    if (args[1] == QLatin1String("lire")) {
        sent = int(testenv::await(apiClient().getCached(QStringLiteral("/event/espaces"))).toArray().size());
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        QCoreApplication::exec();
    } else if (args[1] == QLatin1String("portail")) {
        const _ScanResult scanned =
            testenv::await(gate_checkin::checkOnline(QStringLiteral("BDG_r1_0001"), QStringLiteral("Agent")));
        QTextStream(stdout) << (scanned.success ? 1 : 0) << ' ' << scanned.details.value_or(QString())
                            << Qt::endl;
        return 0;
    } else if (args[1] == QLatin1String("ecriture")) {
        const QJsonObject entry{{"reference", "Recette 1"}, {"type", "revenu"}, {"montant", 1500}};
        testenv::await(apiClient().post(QStringLiteral("/event/finance/transactions"), entry));
        sent = 1;
    } else if (args[1] == QLatin1String("queue")) {
        sent = testenv::await(providers().read(pendingWritesProvider.notifier())->synchroniser());
    } else {
        sent = testenv::await(PosSyncService(apiClient()).synchroniser());
    }
    QTextStream(stdout) << sent << Qt::endl;
    return 0;
}
