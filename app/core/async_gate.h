#pragma once

#include <QCoroTask>
#include <QObject>

// Lets one asynchronous run through at a time: the others wait their turn on
// the event loop, then go through one after the other.
class AsyncGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QCoro::Task<> acquire();
    void release();
    bool busy() const { return m_busy; }

signals:
    void released();

private:
    bool m_busy = false;
};
