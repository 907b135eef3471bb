/*
 * Checks how reachability reports turn into an offline state and its change signal. Each data row
 * gives the reports to send, the changes expected in order and the final state. The test emits the
 * reports itself on the monitor object, so the machine's network need not change; without a
 * monitor the row is skipped.
 */
#include "platform/network_connectivity.h"

#include <QNetworkInformation>
#include <QSignalSpy>
#include <QTest>

using Reachability = QNetworkInformation::Reachability;

class TstConnectivity : public QObject {
    Q_OBJECT

private slots:
    void withoutMonitorOnline() {
        // With no monitor to ask, the state must default to online rather than block the user as
        // offline.
        NetworkConnectivity connectivity(nullptr);
        QVERIFY(!connectivity.isOffline());
    }

    void followsMonitor_data() {
        QTest::addColumn<QList<Reachability>>("reports");
        QTest::addColumn<QList<bool>>("changes");
        QTest::addColumn<bool>("offline");
        QTest::newRow("disconnected") << QList{Reachability::Disconnected} << QList{true} << true;
        QTest::newRow("back online") << QList{Reachability::Disconnected, Reachability::Online}
                                     << QList{true, false} << false;
        QTest::newRow("local network counts as online")
            << QList{Reachability::Disconnected, Reachability::Local} << QList{true, false} << false;
        QTest::newRow("unknown counts as online")
            << QList{Reachability::Disconnected, Reachability::Unknown} << QList{true, false} << false;
        // The test starts online and these reports all keep it so, hence an empty list of changes.
        QTest::newRow("online kinds change nothing")
            << QList{Reachability::Site, Reachability::Local, Reachability::Online} << QList<bool>{} << false;
        QTest::newRow("repeated report signals once")
            << QList{Reachability::Disconnected, Reachability::Disconnected} << QList{true} << true;
    }

    void followsMonitor() {
        QFETCH(QList<Reachability>, reports);
        QFETCH(QList<bool>, changes);
        QFETCH(bool, offline);
        QNetworkInformation* monitor = NetworkConnectivity::monitor();
        if (!monitor)
            QSKIP("no network monitor on this machine");
        NetworkConnectivity connectivity;
        emit monitor->reachabilityChanged(Reachability::Online); // start online whatever the machine says
        // Attached only after the forced Online report, so a change that report causes is not
        // counted among the expected ones.
        QSignalSpy spy(&connectivity, &Connectivity::offlineChanged);
        for (auto r : reports)
            emit monitor->reachabilityChanged(r);
        QList<bool> seen;
        for (const auto& args : spy)
            seen << args.at(0).toBool();
        QCOMPARE(seen, changes);
        QCOMPARE(connectivity.isOffline(), offline);
    }
};

QTEST_GUILESS_MAIN(TstConnectivity)
#include "tst_connectivity.moc"
