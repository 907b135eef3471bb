/*
 * Keeps the device's notification feed in two places, the preference store and the notifier's
 * state. Adding and marking go through apply(), which waits for the first load, then changes the
 * stored list and the published one. Clearing skips that wait and overwrites both. The unread
 * count is derived from the published state.
 */
#include "core/notifications/notification_model.h"

#include "core/clock.h"
#include "core/json/json_reader.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QList<AppNotification> decode(const QString& text) {
    return json::parseList<AppNotification>(text, "Notifications");
}

// Cuts from the end, where the oldest entries are because new ones are prepended: of 101
// notifications the last is not stored. The min() is needed since first() must not be asked for
// more than the list holds.
QString encode(const QList<AppNotification>& notifications) {
    return json::compact(json::writeList(
        notifications.first(std::min<qsizetype>(notifications.size(), notification_model::kMaxStored))));
}

AppNotification created(const NotifContent& content) {
    const QDateTime now = app_clock::now();
    // Microseconds from a clock read in milliseconds: two notifications of the
    // same millisecond still get two ids, so marking one read leaves the other.
    static qint64 last = 0;
    // With the clock at 5000 ms the first id is 5000000 and a second in the same millisecond is
    // 5000001. A clock set back still gives a larger id within this run.
    last = std::max(now.toMSecsSinceEpoch() * 1000, last + 1);
    AppNotification n;
    n.id = QString::number(last);
    n.type = content.type;
    n.titre = content.titre;
    n.message = content.message;
    n.route = content.route;
    n.createdAt = now;
    return n;
}

} // namespace

namespace notification_model {

QList<AppNotification> loadNotifications() {
    const std::optional<QString> stored = platform::preferences().getString(kStorageKey);
    // An empty stored array counts as present, so a cleared feed does not bring the welcome back.
    if (stored)
        return decode(*stored);
    const QList<AppNotification> welcome{created({
        .titre = u"Bienvenue sur Tavik Event 👋"_s,
        .message =
            u"Vos actions importantes (devis signés, réservations, prospects gagnés…) apparaîtront ici."_s,
        .type = NotifType::systeme,
    })};
    // Stored at once so that later loads find this entry with the same id, instead of creating
    // another.
    saveNotifications(welcome);
    return welcome;
}

void saveNotifications(const QList<AppNotification>& notifications) {
    platform::preferences().setString(kStorageKey, encode(notifications));
}

void pousserNotif(ProviderContainer& container, NotifContent content) {
    std::shared_ptr<NotificationsNotifier> notifier = container.read(notificationsProvider.notifier());
    // The lambda captures nothing: the closure dies at the end of this statement, while parameters
    // are kept in the coroutine frame until it finishes.
    [](std::shared_ptr<NotificationsNotifier> notifier, NotifContent content) -> QCoro::Task<> {
        try {
            co_await notifier->pousser(std::move(content));
        } catch (...) {
            // Reports nothing: the list shows its own failure.
        }
    }(notifier, std::move(content));
}

} // namespace notification_model

QCoro::Task<QList<AppNotification>> NotificationsNotifier::build() {
    QList<AppNotification> list = notification_model::loadNotifications();
    // Stable, so that entries with the same createdAt keep their stored order, the later one
    // first.
    std::stable_sort(list.begin(), list.end(), [](const AppNotification& a, const AppNotification& b) {
        return a.createdAt > b.createdAt;
    });
    co_return list;
}

// The change runs twice, on the stored list and on the one in memory, so it must depend on its
// argument alone and have the same effect each time.
QCoro::Task<> NotificationsNotifier::apply(Change change) {
    const std::shared_ptr<void> keep = keepAlive();
    const QList<AppNotification> loaded = co_await future();
    // From here to the end nothing else runs: two changes never interleave.
    platform::preferences().update(notification_model::kStorageKey,
                                   [&change](const std::optional<QString>& stored) -> std::optional<QString> {
                                       return encode(
                                           change(stored ? decode(*stored) : QList<AppNotification>()));
                                   });
    // The current state is preferred, as it may have moved on since the load; `loaded` stands in
    // when the state holds no value.
    setState(
        AsyncValue<QList<AppNotification>>::fromData(change(state().hasValue() ? state().value() : loaded)));
}

QCoro::Task<> NotificationsNotifier::pousser(NotifContent content) {
    // Created once, before any wait, so that both lists receive the same id and the time is that
    // of the call.
    const AppNotification n = created(content);
    // Named: GCC 12 destroys a temporary that spans a co_await twice.
    Change change = [n](QList<AppNotification> list) {
        list.prepend(n);
        return list;
    };
    co_await apply(std::move(change));
}

QCoro::Task<> NotificationsNotifier::marquerLu(QString id) {
    // An id that is not in the list changes nothing, yet the list is still stored and published.
    Change change = [id](QList<AppNotification> list) {
        for (AppNotification& n : list)
            if (n.id == id)
                n = n.copyWith();
        return list;
    };
    co_await apply(std::move(change));
}

QCoro::Task<> NotificationsNotifier::marquerToutLu() {
    Change change = [](QList<AppNotification> list) {
        for (AppNotification& n : list)
            n = n.copyWith();
        return list;
    };
    co_await apply(std::move(change));
}

QCoro::Task<> NotificationsNotifier::vider() {
    const std::shared_ptr<void> keep = keepAlive();
    // Does not wait for future(), which would rethrow a failed load and prevent the clearing.
    notification_model::saveNotifications({});
    setState(AsyncValue<QList<AppNotification>>::fromData({}));
    // Makes this function a coroutine, since it awaits nothing.
    co_return;
}

const AsyncNotifierProvider<NotificationsNotifier> notificationsProvider;

const Provider<int> notifsNonLuesProvider{[](Ref ref) {
    // Watched, so the count follows each published list, including entries beyond the stored
    // limit.
    const AsyncValue<QList<AppNotification>> list = ref.watch(notificationsProvider);
    if (list.isLoading() || list.hasError() || !list.hasValue())
        return 0;
    return int(std::count_if(list.value().cbegin(), list.value().cend(),
                             [](const AppNotification& n) { return !n.lu; }));
}};
