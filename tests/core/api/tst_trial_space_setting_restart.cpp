#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "features/commande_table/menu_api.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/fake_menu_settings.h"

#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kPath = QStringLiteral("/event/menu/fidelite-config");

QCoro::Task<> saveFidelite(QString espaceId, int seuil) {
    MenuApi api(apiClient());
    co_await api.setFideliteConfig({.espaceId = espaceId, .active = true, .seuil = seuil});
}

QCoro::Task<> readFidelite(QString espaceId) {
    MenuApi api(apiClient());
    co_await api.fideliteConfig(espaceId);
}

// The program stops and starts again: the device keeps its preferences, the
// memory of what was on its way is gone.
void restart() {
    PreferenceStore& before = platform::preferences();
    auto after = std::make_unique<MemoryPreferenceStore>();
    for (const QString& key : before.keys())
        if (const std::optional<QString> value = before.getString(key))
            after->setString(key, *value);
    platform::setPreferences(std::move(after));
}
} // namespace

// A space's loyalty setting saved, its answer lost, then the program
// restarted; another device sets it back. What the device does next says
// whether the same save is the same action (replayed) or a new one (carried
// out): only the read of that very space's setting shows it.
class TstTrialSpaceSettingRestart : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;
    std::unique_ptr<FakeMenuSettings> settings;

    QList<QByteArray> keys() const {
        QList<QByteArray> all;
        for (const FakeRequest& sent : backend->requestsTo(kPath, "PUT"))
            all << sent.header("Idempotency-Key");
        return all;
    }

private slots:
    void init() {
        QVERIFY(api.start());
        settings = std::make_unique<FakeMenuSettings>(*backend);
    }
    void cleanup() {
        settings.reset();
        api.stop();
    }

    void onlyItsOwnSpacesReadShowsIt_data() {
        QTest::addColumn<QString>("espace");
        QTest::addColumn<QString>("autre");
        QTest::addColumn<int>("then"); // 0 nothing, 1 other read, 2 other written, 3 own read
        QTest::addColumn<bool>("newKey");
        const QList<std::pair<const char*, const char*>> spaces{{"e1", "e2"}, {"42", "421"}, {"e 1", "e 2"}};
        for (const auto& [espace, autre] : spaces) {
            const QString tag = QString::fromUtf8(espace);
            QTest::addRow("%s, rien", espace) << tag << QString::fromUtf8(autre) << 0 << false;
            QTest::addRow("%s, l'autre espace lu", espace) << tag << QString::fromUtf8(autre) << 1 << false;
            QTest::addRow("%s, l'autre espace écrit", espace)
                << tag << QString::fromUtf8(autre) << 2 << false;
            QTest::addRow("%s, son espace lu", espace) << tag << QString::fromUtf8(autre) << 3 << true;
        }
    }
    void onlyItsOwnSpacesReadShowsIt() {
        QFETCH(QString, espace);
        QFETCH(QString, autre);
        QFETCH(int, then);
        QFETCH(bool, newKey);
        for (const QString& id : {espace, autre})
            settings->setConfig(QStringLiteral("fidelite"), id, {{"espaceId", id}, {"seuil", 5}});

        backend->loseAnswerNext(kPath);
        QVERIFY(uncertainWrite(failureOf(saveFidelite(espace, 10))));
        restart();
        // Another device sets it back.
        settings->setConfig(QStringLiteral("fidelite"), espace, {{"espaceId", espace}, {"seuil", 5}});

        if (then == 1)
            await(readFidelite(autre));
        if (then == 2)
            await(saveFidelite(autre, 7));
        if (then == 3)
            await(readFidelite(espace));

        const std::exception_ptr again = failureOf(saveFidelite(espace, 10));
        QVERIFY2(!again, qPrintable(again ? userMessage(again) : QString()));
        const QList<QByteArray> sent = keys();
        QCOMPARE(sent.last() != sent.first(), newKey);
        QCOMPARE(settings->config(QStringLiteral("fidelite"), espace).value("seuil").toInt(),
                 newKey ? 10 : 5);
    }
};

QTEST_MAIN(TstTrialSpaceSettingRestart)
#include "tst_trial_space_setting_restart.moc"
