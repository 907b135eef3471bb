#pragma once

#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class AsyncStateView;
class QAbstractButton;

// The marketplace's customer disputes, in progress or closed; a card opens
// the dispute. Object names: chips "filtre_open" and "filtre_closed", the
// list "litiges", the states "etats", the refresh action "actualiser".
class DisputesScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisputesScreen(QWidget* parent = nullptr);

    const QString& filter() const { return m_filter; }
    AsyncStateView* states() const { return m_states; }
    RecordList<QJsonObject>* list() const { return m_list; }

    void _select(const QString& filter);
    QCoro::Task<> _load();
    QCoro::Task<> _open(QString id);

private:
    QString m_filter = QStringLiteral("open");
    QList<QAbstractButton*> m_chips;
    RecordList<QJsonObject>* m_list;
    AsyncStateView* m_states;
    int m_generation = 0;
};
