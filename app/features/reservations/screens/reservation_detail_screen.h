#pragma once

#include "core/providers/provider.h"

#include <QJsonObject>
#include <QWidget>
#include <functional>

class AppBar;
struct ReservationFiche;
class AsyncStateView;
class QLabel;
class QStackedWidget;
class QTabBar;
class StatusPill;
class _InfosTab;
class _PaiementsTab;

// What the detail page hands its tabs to load the reservation again.
using RefreshAction = std::function<void()>;

// The loaded view of one reservation: the client and the space under the app
// bar, then the seven tabs ("Infos" first). A reloaded record reaches every
// tab at once; the selected tab stays.
class _ReservationView : public QWidget {
    Q_OBJECT
public:
    _ReservationView(RefreshAction refresh, QWidget* parent = nullptr);

    void setRecord(const QJsonObject& record, const ReservationFiche& fiche);
    const QJsonObject& record() const { return m_record; }

    QTabBar* tabBar() const { return m_tabBar; }
    // The body of the tab titled `title`, null when there is none.
    QWidget* tab(const QString& title) const;
    _InfosTab* infos() const { return m_infos; }
    _PaiementsTab* paiements() const { return m_paiements; }

private:
    void addTab(const QString& title, QWidget* body);

    RefreshAction m_refresh;
    QJsonObject m_record;
    QLabel* m_client;
    QLabel* m_espace;
    QTabBar* m_tabBar;
    QStackedWidget* m_tabs;
    _InfosTab* m_infos;
    _PaiementsTab* m_paiements;
    // The tabs other features build, told of each reloaded record.
    QList<QWidget*> m_routedTabs;
};

// The page of one reservation, opened with its id and a reference shown as
// the title until the record is loaded. It loads the record, shows it, and
// loads it again on F5, after a status change or a payment, and on
// "Réessayer" after a failure (which keeps the title given).
class ReservationDetailScreen : public QWidget {
    Q_OBJECT
public:
    ReservationDetailScreen(QString id, QString reference, QWidget* parent = nullptr);
    ~ReservationDetailScreen() override;

    const QString& id() const { return m_id; }
    // "loading", "error" or "loaded".
    QString stateName() const;
    AsyncStateView* states() const { return m_states; }
    _ReservationView* view() const { return m_view; }
    AppBar* appBar() const { return m_bar; }
    StatusPill* pill() const { return m_pill; }

    // The refresh action: loads the record again, keeping it on screen meanwhile.
    void refresh();

private:
    void _show(const AsyncValue<QJsonObject>& value);

    QString m_id;
    QString m_reference;
    Subscription m_subscription;
    AppBar* m_bar;
    StatusPill* m_pill;
    _ReservationView* m_view;
    AsyncStateView* m_states;
};
