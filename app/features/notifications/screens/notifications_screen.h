#pragma once

#include "core/notifications/app_notification.h"
#include "core/providers/async_value.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class AsyncStateView;
class QPushButton;
class QToolButton;
template <class Record> class RecordList;

// Every in-app notification, newest first: read one by one (opening what it
// is about) or all at once, emptied, and a test push message with a short
// diagnosis of the push set-up. Follows the list as it changes.
class NotificationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsScreen(QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    RecordList<AppNotification>* list() const { return m_list; }
    QPushButton* toutLireButton() const { return m_toutLire; }
    QToolButton* menuButton() const { return m_menu; }

    // Marks the notification read and opens its page over this one. Taken by
    // value: marking it read replaces the list's records at once.
    void _open(AppNotification notification);
    QCoro::Task<> _testerPush();
    void _toutEffacer();
    void _toutLire();

    // The dialog's text for an answer of POST "/notifications/test".
    static QString pushTestText(const QJsonObject& answer);

private:
    void showList(const AsyncValue<QList<AppNotification>>& value);

    AsyncStateView* m_states;
    RecordList<AppNotification>* m_list;
    QPushButton* m_toutLire;
    QToolButton* m_menu;
};
