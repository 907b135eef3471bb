/*
 * Checks the registry of platform services twice: as an object of its own, then through the
 * exported C function that fills the one shared by the process.
 */
#include "app_entry.h"
#include "platform/service_registry.h"

#include <QTest>

class TstServiceRegistry : public QObject {
    Q_OBJECT

private slots:
    void keepsFirstRegistrationOrder() {
        platform::ServiceRegistry registry;
        QVERIFY(registry.add(QStringLiteral("share")));
        QVERIFY(registry.add(QStringLiteral("printing")));
        // A repeated or empty name is refused with false and leaves the list as it was.
        QVERIFY(!registry.add(QStringLiteral("share")));
        QVERIFY(!registry.add(QString()));
        QCOMPARE(registry.names(), QStringList({QStringLiteral("share"), QStringLiteral("printing")}));
        QVERIFY(registry.contains(QStringLiteral("printing")));
        QVERIFY(!registry.contains(QStringLiteral("url_launcher")));
    }

    // What the program registers through the exported function is what the app reads.
    void exportedRegistrationFillsTheProcessRegistry() {
        // The registry is shared by the whole process, so names left by earlier code would upset
        // the exact comparison below.
        platform::services().clear();
        tavik_app_register_service(platform::service::kNetworkConnectivity);
        tavik_app_register_service(nullptr);
        // Text outside ASCII shows that names are read as UTF-8, not as Latin-1.
        tavik_app_register_service("été");
        tavik_app_register_service(platform::service::kFileChooser);
        QCOMPARE(platform::services().names(),
                 QStringList({QString::fromLatin1(platform::service::kNetworkConnectivity),
                              QStringLiteral("été"), QString::fromLatin1(platform::service::kFileChooser)}));
    }
};

QTEST_GUILESS_MAIN(TstServiceRegistry)
#include "tst_service_registry.moc"
