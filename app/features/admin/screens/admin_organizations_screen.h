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

// One organisation of the list, painted: its name, city and chevron, its
// owner, then its chips. Names drawn: "nom", "ville", "proprietaire",
// "chip_membres", "chip_reservations", "chip_logements", "chip_residences".
class _OrgCard : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const QJsonObject& org) const override;
};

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

// One member of an organisation, painted: name and role chip, e-mail, last
// sign-in, and (with a user id) the "voirComme" and "basculer" buttons.
// Other names drawn: "nom", "role", "email", "connexion".
class _MemberCard : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const QJsonObject& membership) const override;

    static bool active(const QJsonObject& membership);
    static QString displayName(const QJsonObject& membership);
    static QString userId(const QJsonObject& membership);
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
