#pragma once

#include "core/providers/provider_container.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>

class BusyButton;
class PageScaffold;
class QLabel;
class QPushButton;
template <class Record> class RecordList;

// The organisation's wallet: balances, withdrawal of the available balance to
// the receiving account, that account, the movements, and a test credit.
class WalletScreen : public QWidget {
    Q_OBJECT
public:
    explicit WalletScreen(QWidget* parent = nullptr);

private:
    void show(const AsyncValue<QJsonObject>& value);
    void _retirer();
    void _simuler();

    PageScaffold* m_page;
    QLabel* m_solde;
    QLabel* m_gel;
    BusyButton* m_retrait;
    QPushButton* m_compte;
    QLabel* m_noEntries;
    RecordList<QJsonObject>* m_entries;
    QJsonObject m_wallet;
    bool m_busy = false;
    QList<Subscription> m_watching;
};
