/*
 * Checks which addresses the application takes as its backend, and which source wins when several
 * give one. One test puts a table of addresses through the check, the setter and the environment;
 * the other stacks settings file, environment and setter over the build default, then takes them
 * away again. ApiConfig is used through static calls, so what one test leaves would reach the
 * next: init clears it before each row.
 */
#include "core/api/api_config.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TstApiConfig : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void init() {
        qunsetenv("TAVIK_API_BASE_URL");
        qunsetenv("TAVIK_MARKETPLACE_HOST");
        ApiConfig::setSettingsFilePath(dir.filePath("tavik.ini"));
        QFile::remove(dir.filePath("tavik.ini"));
        // Drops the address an accepted row left through setBaseUrl, which would otherwise outrank
        // the other sources.
        ApiConfig::reload();
    }

    // https everywhere; plain http only on the machine itself.
    void httpsRule_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://api.tavik.ci/api/v1" << true;
        QTest::newRow("HTTPS on a public address") << "HTTPS://41.207.1.2/api/v1" << true;
        QTest::newRow("127.0.0.1") << "http://127.0.0.1:8765/api/v1" << true;
        QTest::newRow("127/8") << "http://127.8.9.10/api/v1" << true;
        QTest::newRow("localhost") << "http://LocalHost:3000/api/v1" << true;
        QTest::newRow("::1") << "http://[::1]:8080/api/v1" << true;
        QTest::newRow("http public") << "http://api.tavik.ci/api/v1" << false;
        QTest::newRow("http 128.0.0.1") << "http://128.0.0.1/api/v1" << false;
        QTest::newRow("http private network") << "http://192.168.1.10/api/v1" << false;
        QTest::newRow("http 0.0.0.0") << "http://0.0.0.0/api/v1" << false;
        // The host counts whole: starting like a local name or address is not enough.
        QTest::newRow("localhost as a prefix") << "http://localhost.evil.com/api/v1" << false;
        QTest::newRow("loopback as a prefix") << "http://127.0.0.1.nip.io/api/v1" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1/api/v1" << false;
        QTest::newRow("no host") << "https:///api/v1" << false;
    }
    void httpsRule() {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        const QUrl before = ApiConfig::baseUrl();
        QCOMPARE(ApiConfig::urlProblem(QUrl(url)).isEmpty(), accepted);
        if (accepted) {
            ApiConfig::setBaseUrl(QUrl(url));
            QCOMPARE(ApiConfig::baseUrl(), QUrl(url));
        } else {
            QVERIFY_THROWS_EXCEPTION(ConfigException, ApiConfig::setBaseUrl(QUrl(url)));
            QCOMPARE(ApiConfig::baseUrl(), before);
            // The same address coming from the environment is refused when read.
            qputenv("TAVIK_API_BASE_URL", url.toUtf8());
            // The refused setBaseUrl left no override, so this read reaches the environment. The
            // message begins with the variable's name, which tells the source at fault.
            try {
                ApiConfig::baseUrl();
                QFAIL("no exception");
            } catch (const ConfigException& e) {
                QVERIFY(QString::fromUtf8(e.what()).startsWith("TAVIK_API_BASE_URL : "));
            }
        }
    }

    // Environment first, then the settings file, then the build default.
    void sources() {
        const QUrl builtIn = ApiConfig::baseUrl();
        QCOMPARE(builtIn.scheme(), QStringLiteral("https"));
        {
            // The block ends the QSettings object's life, and its destructor writes the values to
            // disk before ApiConfig reads them.
            QSettings file(dir.filePath("tavik.ini"), QSettings::IniFormat);
            file.setValue("TAVIK_API_BASE_URL", "https://fichier.example/api/v1/");
            file.setValue("TAVIK_MARKETPLACE_HOST", "marche.example");
            file.setValue("TAVIK_IMAGE_HOST_ACCOUNT", "compte");
        }
        // The file's trailing slash is gone, and the marketplace's bare host has gained https.
        QCOMPARE(ApiConfig::baseUrl(), QUrl("https://fichier.example/api/v1"));
        QCOMPARE(ApiConfig::marketplaceHost(), QUrl("https://marche.example"));
        QCOMPARE(ApiConfig::imageHostAccount(), QStringLiteral("compte"));

        // Sources are looked up per setting: the environment replaces the API address while the
        // marketplace host still comes from the file.
        qputenv("TAVIK_API_BASE_URL", "http://127.0.0.1:9000/api/v1");
        QCOMPARE(ApiConfig::baseUrl(), QUrl("http://127.0.0.1:9000/api/v1"));
        QCOMPARE(ApiConfig::marketplaceHost(), QUrl("https://marche.example"));

        // An address set by code outranks the environment until reload() drops it.
        ApiConfig::setBaseUrl(QUrl("https://test.example/api/v1"));
        QCOMPARE(ApiConfig::baseUrl(), QUrl("https://test.example/api/v1"));
        ApiConfig::reload();
        QCOMPARE(ApiConfig::baseUrl(), QUrl("http://127.0.0.1:9000/api/v1"));

        // No reload here: the next read sees by itself that the variable and the file are gone.
        qunsetenv("TAVIK_API_BASE_URL");
        QFile::remove(dir.filePath("tavik.ini"));
        QCOMPARE(ApiConfig::baseUrl(), builtIn);
    }
};

QTEST_GUILESS_MAIN(TstApiConfig)
#include "tst_api_config.moc"
