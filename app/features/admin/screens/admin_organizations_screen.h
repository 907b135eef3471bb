#pragma once

#include "core/providers/provider_container.h"
#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class AsyncStateView;
class QLabel;
class QVBoxLayout;

// Every organisation of the platform; a card opens its detail. Object
// names: the states "etats", the list "organisations".
class AdminOrganizationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminOrganizationsScreen(QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    RecordList<QJsonObject>* list() const { return m_list; }

private:
    void show(const AsyncValue<QList<QJsonObject>>& value);

    RecordList<QJsonObject>* m_list;
    AsyncStateView* m_states;
    Binding<AsyncValue<QList<QJsonObject>>> m_orgs;
};

// One organisation: its figures, its activity log and its members. Object
// names: the states "etats", the figures "chiffres" (title "titre", "creeLe",
// chips "chip_*"), the button "activite", the list "membres".
class AdminOrgDetailScreen : public QWidget {
    Q_OBJECT
public:
    AdminOrgDetailScreen(QString orgId, QString orgName, QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    RecordList<QJsonObject>* members() const { return m_members; }
    QCoro::Task<> _toggle(QJsonObject membership);

private:
    void show(const AsyncValue<QJsonObject>& value);
    void _metrics(const QJsonObject& detail);
    void memberClicked(int row);

    QString m_orgId;
    QString m_orgName;
    QWidget* m_metrics;
    QVBoxLayout* m_metricsColumn;
    RecordList<QJsonObject>* m_members;
    AsyncStateView* m_states;
    Binding<AsyncValue<QJsonObject>> m_detail;
};
