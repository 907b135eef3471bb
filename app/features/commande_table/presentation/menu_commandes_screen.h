#pragma once

#include "core/providers/provider_container.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

class AsyncStateView;
class ListView;
class MenuApi;
class QMenu;
template <class Record> class RecordList;

// One order with everything the staff can do with it: the mode, status and
// lines, the delivery and rental blocks, the status menu and "Encaisser"
// while unpaid. Its delivery and rental controls share its order map.
class CommandeCard : public QFrame {
    Q_OBJECT
public:
    using StatusAction = std::function<void(QString)>;
    using Action = std::function<void()>;
    CommandeCard(QJsonObject order, StatusAction statut, Action payer, Action changed,
                 QWidget* parent = nullptr);

    const QJsonObject& order() const { return *m_order; }

private:
    std::shared_ptr<QJsonObject> m_order;
};

// The status menu of an unpaid order: the four statuses, the current one too.
QMenu* statutMenu(QWidget* parent, std::function<void(QString)> choose);

// The orders of one space placed on its web menu, cancelled ones left out,
// each as its whole card. The list makes cards only for the orders in view.
class MenuCommandesScreen : public QWidget {
    Q_OBJECT
public:
    explicit MenuCommandesScreen(QString espaceId, QWidget* parent = nullptr);

    QCoro::Task<> _setStatut(QString id, QString statut);
    QCoro::Task<> _payer(QString id);
    QCoro::Task<> _showStats();
    // Loads the list again (the refresh action, F5, "Réessayer", a change).
    void _refresh();
    ListView* list() const;
    // The card of the order shown at `row`, when it is in view.
    CommandeCard* cardAt(int row) const;
    AsyncStateView* states() const { return m_states; }
    const QString& espaceId() const { return m_espaceId; }

private:
    void show(const AsyncValue<QList<QJsonObject>>& value);
    CommandeCard* card(const QJsonObject& order, QWidget* parent);
    // One write of an order at a time: a tap while one waits does nothing.
    QCoro::Task<> _write(QString id, std::function<QCoro::Task<>(MenuApi)> call);

    QString m_espaceId;
    Binding<AsyncValue<QList<QJsonObject>>> m_rows;
    RecordList<QJsonObject>* m_list;
    AsyncStateView* m_states;
    QSet<QString> m_writing;
};

// The day's recap by table, read anew each time it opens.
class StatsSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit StatsSheet(QString espaceId);

private:
    void show(const AsyncValue<QJsonObject>& value);

    QString m_espaceId;
    QWidget* m_body = nullptr;
    Binding<AsyncValue<QJsonObject>> m_stats;
};
