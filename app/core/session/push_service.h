#pragma once

#include <QCoroTask>

// Push messaging. The desktop has no native registration: getting a device
// token fails, and every failure is swallowed, so neither call ever throws.
class PushService {
public:
    // Starts push handling; on the desktop there is nothing to start.
    static QCoro::Task<> init();
    // Registers this device's push token with the backend when there is one.
    static QCoro::Task<> registerTokenNow();
};
