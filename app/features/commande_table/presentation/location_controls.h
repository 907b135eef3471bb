#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QJsonObject>
#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;
class ToneButton;

// The rental block of an order card: event date, deposit, rental step and the
// one button to the next step. A success writes the answer's "statutLocation"
// into the card's order and runs the card's change action (even when the block
// is gone by then); a failure says so while the block is shown.
class LocationControls : public QFrame {
    Q_OBJECT
public:
    using Changed = std::function<void()>;
    LocationControls(std::shared_ptr<QJsonObject> order, Changed changed, QWidget* parent = nullptr);

    QString _statut() const;
    QCoro::Task<> _set(QString statut);
    bool isBusy() const { return m_busy; }

private:
    void render();

    std::shared_ptr<QJsonObject> m_order;
    Changed m_changed;
    bool m_busy = false;
    QLabel* m_titre;
    QLabel* m_caution;
    QLabel* m_statut;
    QStackedWidget* m_action;
    ToneButton* m_next;
};
