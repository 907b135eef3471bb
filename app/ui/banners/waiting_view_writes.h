#pragma once

#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "ui/banners/tap_bar.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>

template <class Record> class RecordList;

// The writes made while viewing another account ("Voir comme") that wait for
// a view of it, shown while there is one in the account's own session; a tap
// lists them.
class WaitingViewWritesBar : public TapBar {
    Q_OBJECT
public:
    explicit WaitingViewWritesBar(QWidget* parent = nullptr);

protected:
    void onTap() override;

private:
    void refresh();

    Binding<QList<PendingWrite>> m_writes;
};

// Each of those writes with why it waits, and "Supprimer" to drop it once
// confirmed: it is then never sent. Closes once none is left.
class WaitingViewWritesSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit WaitingViewWritesSheet(QWidget* parent = nullptr);

private:
    void show(const QList<PendingWrite>& writes);
    QWidget* row(const PendingWrite& write, QWidget* parent);
    QCoro::Task<> drop(PendingWrite write);

    RecordList<PendingWrite>* m_list;
    Binding<QList<PendingWrite>> m_writes;
};
