#pragma once

#include "core/notifications/app_notification.h"
#include "core/providers/provider.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What a screen raises, named as it is written:
//   notification_model::pousserNotif(providers(), {.titre = u"Devis signé ✍️"_s, .message = ...,
//                                                  .type = NotifType::devis, .route = u"devis:"_s + id});
struct NotifContent {
    QString titre = {};
    QString message = {};
    NotifType type = NotifType::systeme;
    std::optional<QString> route = std::nullopt;
};

// The device's in-app notifications, newest first, as one JSON array under
// "app_notifications" (at most the 100 newest are stored).
namespace notification_model {

inline const QString kStorageKey = QStringLiteral("app_notifications");
inline constexpr int kMaxStored = 100;

// The stored list in stored order. When the key is absent, the welcome
// notification is stored and given alone. Throws FormatError for a stored
// text that is not an array of notifications (the text is left as it is).
QList<AppNotification> loadNotifications();
// Stores the first 100 notifications of the list.
void saveNotifications(const QList<AppNotification>& notifications);

// Adds a notification through the process's list, without waiting and
// without reporting a failure.
void pousserNotif(ProviderContainer& container, NotifContent content);

} // namespace notification_model

// The list's state holder. Each change waits for the list to be loaded (so a
// failed load fails it too), then, in one step that nothing can interleave,
// re-reads the stored list, applies the change to it, stores it in one
// transaction, and publishes the change applied to the list in memory, which
// may hold more than 100 within one run.
class NotificationsNotifier : public AsyncNotifier<QList<AppNotification>> {
public:
    QCoro::Task<QList<AppNotification>> build() override;

    QCoro::Task<> pousser(NotifContent content);
    QCoro::Task<> marquerLu(QString id);
    QCoro::Task<> marquerToutLu();
    // Stores an empty list without reading the stored one, so it also mends an
    // unreadable stored text.
    QCoro::Task<> vider();

private:
    using Change = std::function<QList<AppNotification>(QList<AppNotification>)>;
    QCoro::Task<> apply(Change change);
};

// Reset with the session: the next account never writes this one's list back.
extern const AsyncNotifierProvider<NotificationsNotifier> notificationsProvider;
// The number of unread notifications; 0 while the list loads or after it failed.
extern const Provider<int> notifsNonLuesProvider;
