#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;
class ToneButton;

// One table's orders as the waiter sees them after a scan: a card per order
// (status, cash-in) and, while an order is unpaid, what remains to be paid
// with "Encaisser tout", which closes the table.
//
// Object names: "actualiser", "commandes", "aucuneCommande", "basTable",
// "resteARegler", "encaisserTout".
class TableCommandesScreen : public QWidget {
    Q_OBJECT
public:
    TableCommandesScreen(QString token, QJsonObject answer, QWidget* parent = nullptr);

    const QJsonObject& data() const { return _data; }
    bool isBusy() const { return m_busy; }

    // Reads the table again; a failure keeps what is shown.
    QCoro::Task<> _refresh();
    // Runs one change, then reloads; a failure says "Échec : …". Nothing while
    // another runs.
    QCoro::Task<> _run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> _cloturer();

private:
    void rebuild();
    void setBusy(bool busy);

    QString m_token;
    QJsonObject _data;
    bool m_busy = false;
    QVBoxLayout* m_cards;
    QWidget* m_bottom;
    QLabel* m_due;
    ToneButton* m_closeAll;
};
