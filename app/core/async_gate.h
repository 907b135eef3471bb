#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <deque>

// One waiter's turn at an AsyncGate, told once: the gate is handed to it, so
// that no run arriving meanwhile passes in front, and a release is never heard twice.
class AsyncGateTurn : public QObject {
    Q_OBJECT
signals:
    void given();
};

// Lets one asynchronous run through at a time: the others wait their turn on
// the event loop, then go through one after the other, in the order they came.
class AsyncGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QCoro::Task<> acquire();
    void release();
    bool busy() const { return m_busy; }

private:
    bool m_busy = false;
    std::deque<QPointer<AsyncGateTurn>> m_waiting; // a waiter whose task was dropped leaves a null
};
