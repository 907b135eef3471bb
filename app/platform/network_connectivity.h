#pragma once

#include "platform/connectivity.h"

class QNetworkInformation;

// Connectivity from the system's network monitor. The device is offline only
// when the monitor says it is disconnected; without a monitor, or while it
// does not know, the device counts as online so nothing is held back for a
// network that may well be there.
class NetworkConnectivity : public Connectivity {
    Q_OBJECT

public:
    // Follows the system's monitor (see monitor()).
    NetworkConnectivity();
    // Follows `monitor`; none means no monitor is available.
    explicit NetworkConnectivity(QNetworkInformation* monitor);

    // The platform's default monitor, else any that reports reachability;
    // none when the system has none.
    static QNetworkInformation* monitor();
};
