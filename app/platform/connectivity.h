#pragma once

#include <QObject>

// Whether the device is offline, with a signal when that changes. Each kind
// of monitor feeds the state through publish().
class Connectivity : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    bool isOffline() const { return m_offline; }

signals:
    void offlineChanged(bool offline);

protected:
    // Records the state; signals only a change.
    void publish(bool offline);

private:
    bool m_offline = false;
};

// Set by hand; for tests.
class ManualConnectivity : public Connectivity {
    Q_OBJECT

public:
    using Connectivity::Connectivity;
    void setOffline(bool offline) { publish(offline); }
};
