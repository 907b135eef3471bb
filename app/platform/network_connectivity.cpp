/*
 * Turns the system monitor's reachability into the published offline state, once at construction
 * and then at each change.
 */
#include "platform/network_connectivity.h"

#include <QNetworkInformation>

namespace {
// Unknown, Local and Site all give false here, so a machine that reaches only its local network
// still counts as online.
bool disconnected(QNetworkInformation::Reachability reachability) {
    return reachability == QNetworkInformation::Reachability::Disconnected;
}
} // namespace

NetworkConnectivity::NetworkConnectivity() : NetworkConnectivity(monitor()) {}

NetworkConnectivity::NetworkConnectivity(QNetworkInformation* monitor) {
    if (!monitor)
        return;
    // The signal reports only changes, so the current state has to be published by hand first.
    publish(disconnected(monitor->reachability()));
    connect(monitor, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability r) { publish(disconnected(r)); });
}

QNetworkInformation* NetworkConnectivity::monitor() {
    // The default on Linux is NetworkManager, absent on many machines where
    // GLib's monitor still works.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return QNetworkInformation::instance();
}
