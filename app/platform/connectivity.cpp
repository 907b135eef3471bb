/*
 * Stores the new state before signalling, so a slot calling isOffline() reads it.
 */
#include "platform/connectivity.h"

void Connectivity::publish(bool offline) {
    if (offline == m_offline)
        return;
    m_offline = offline;
    emit offlineChanged(offline);
}
