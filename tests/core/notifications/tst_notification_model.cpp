/*
 * Follows the notification list from its stored JSON, through loading and changing it, to what is
 * written back and to the unread count drawn from it. Each test gets a memory store and a clock
 * that stands still, both kept at hand so that the test can seed text, make writes fail and
 * compare dates exactly. Changes go through the notifier, which loads the list first, stores the
 * result and then publishes it. Resetting the global container plays a restart: what was in memory
 * goes, while the store stays.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "core/json/json_reader.h"
#include "core/notifications/notification_model.h"
#include "core/providers/provider_container.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

// A memory store whose writes can be made to fail.
class FlakyStore : public MemoryPreferenceStore {
public:
    // Switched on in the middle of a test, so that loading and the welcome notification can be
    // stored before writes start to fail.
    bool failWrites = false;
    void setString(const QString& key, const QString& value) override {
        if (failWrites)
            throw StorageException("disque plein");
        MemoryPreferenceStore::setString(key, value);
    }
    // Both ways of writing are overridden, so the failure is met whether a change goes through
    // setString or update.
    std::optional<QString> update(const QString& key, const TextUpdate& change) override {
        if (failWrites)
            throw StorageException("disque plein");
        return MemoryPreferenceStore::update(key, change);
    }
};

// Builds one notification in its stored form. The extra entries are put in last and replace the
// defaults, so {"lu", true} gives a notification already read; the title is "T" plus the id.
QJsonObject stored(const QString& id, const QString& createdAt, const QJsonObject& extra = {}) {
    QJsonObject o{{"id", id},    {"type", "devis"},       {"titre", "T" + id}, {"message", "M" + id},
                  {"lu", false}, {"createdAt", createdAt}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Reads the store directly, past the provider. A missing key and an empty array both come out
// empty here, so a test that must tell them apart compares the raw text.
QJsonArray storedArray(PreferenceStore& prefs) {
    return QJsonDocument::fromJson(
               prefs.getString(notification_model::kStorageKey).value_or(QString()).toUtf8())
        .array();
}

} // namespace

class TstNotificationModel : public QObject {
    Q_OBJECT

    FlakyStore* prefs = nullptr;
    // Borrowed, like the store pointer: the platform and app_clock own the objects, and init sets
    // both pointers anew for each test.
    ManualClock* clock = nullptr;

    // Looked up at each call and not kept, because a container reset replaces the notifier.
    std::shared_ptr<NotificationsNotifier> notifier() {
        return providers().read(notificationsProvider.notifier());
    }
    QList<AppNotification> list() { return await(providers().readFuture(notificationsProvider)); }
    // Has to run before the first read of the provider in a test, since a list already loaded
    // would not pick up the new text.
    void seed(const QJsonArray& array) {
        prefs->setString(notification_model::kStorageKey, json::compact(array));
    }

private slots:
    void init() {
        testenv::installMemoryPlatform();
        auto store = std::make_unique<FlakyStore>();
        // The raw pointer is taken before the move, after which the unique_ptr is empty.
        prefs = store.get();
        platform::setPreferences(std::move(store));
        auto manual = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
        clock = manual.get();
        app_clock::setClock(std::move(manual));
        // Done last, so that providers are built on the store and clock just installed and not on
        // those of the previous test.
        ProviderContainer::resetGlobal();
    }
    void cleanup() {
        // The providers go before the clock, so none of them outlives the clock it may have read.
        ProviderContainer::resetGlobal();
        app_clock::setClock(nullptr);
    }

    void readsStoredForm_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("type"); // NotifType
        QTest::addColumn<QString>("titre");
        QTest::addColumn<bool>("lu");
        QTest::addColumn<bool>("hasRoute");
        const QString at = "2025-03-01T10:00:00.123";
        // The fixed part of each row is a full stored notification, and the extra entries change
        // the one field under test. For invalid rows the columns after "valid" are fillers, as the
        // test returns before it reads them.
        QTest::newRow("complete") << stored("1", at, {{"route", "devis:9"}, {"lu", true}}) << true
                                  << int(NotifType::devis) << "T1" << true << true;
        // An unknown type does not lose the notification: it becomes systeme. The match is
        // case-sensitive, so "Devis" in the next row is unknown too.
        QTest::newRow("unknown type") << stored("1", at, {{"type", "promo"}}) << true
                                      << int(NotifType::systeme) << "T1" << false << false;
        QTest::newRow("type in capitals") << stored("1", at, {{"type", "Devis"}}) << true
                                          << int(NotifType::systeme) << "T1" << false << false;
        // The id and the date are the two fields a notification can't do without; type, title and
        // read mark fall back to systeme, an empty text and false.
        QJsonObject bare{{"id", "1"}, {"createdAt", at}};
        QTest::newRow("no type, titre, lu")
            << bare << true << int(NotifType::systeme) << "" << false << false;
        // Null is treated as absent, but a value of the wrong JSON type makes the whole
        // notification invalid, as the rows below show for titre, lu and type.
        QTest::newRow("null titre and lu") << stored("1", at, {{"titre", QJsonValue()}, {"lu", QJsonValue()}})
                                           << true << int(NotifType::devis) << "" << false << false;
        QTest::newRow("number as titre")
            << stored("1", at, {{"titre", 5}}) << false << 0 << "" << false << false;
        QTest::newRow("text as lu") << stored("1", at, {{"lu", "true"}}) << false << 0 << "" << false
                                    << false;
        QTest::newRow("number as type")
            << stored("1", at, {{"type", 3}}) << false << 0 << "" << false << false;
        QJsonObject noId = stored("1", at);
        noId.remove("id");
        QTest::newRow("no id") << noId << false << 0 << "" << false << false;
        QJsonObject noDate = stored("1", at);
        noDate.remove("createdAt");
        QTest::newRow("no createdAt") << noDate << false << 0 << "" << false << false;
        // The date must be ISO text; a day/month/year form is refused instead of giving an invalid
        // date that would upset the sorting.
        QTest::newRow("createdAt not ISO") << stored("1", "10/03/2025") << false << 0 << "" << false << false;
    }
    void readsStoredForm() {
        QFETCH(QJsonObject, json);
        QFETCH(bool, valid);
        QFETCH(int, type);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(FormatError, AppNotification::fromJson(json));
            return;
        }
        const AppNotification n = AppNotification::fromJson(json);
        QCOMPARE(int(n.type), type);
        QTEST(n.titre, "titre");
        QTEST(n.lu, "lu");
        QTEST(n.route.has_value(), "hasRoute");
        // Written back, it reads the same.
        QCOMPARE(AppNotification::fromJson(n.toJson()), n);
    }

    void writesWithoutRouteKeyWhenNone() {
        AppNotification n;
        n.id = "42";
        // The 123 milliseconds have to survive writing: the list is sorted by date, and cutting
        // them off would make close notifications equal.
        n.createdAt = QDateTime(QDate(2025, 3, 1), QTime(10, 0, 0, 123));
        const QJsonObject json = n.toJson();
        // The key is left out altogether, not written as null or an empty text, and reading gives
        // no route again.
        QVERIFY(!json.contains("route"));
        QCOMPARE(json.value("createdAt").toString(), "2025-03-01T10:00:00.123");
        QCOMPARE(json.value("type").toString(), "systeme");
        QCOMPARE(json.value("lu").toBool(), false);
        QVERIFY(!AppNotification::fromJson(json).route);
    }

    void welcomeOnFreshDevice() {
        // No key is stored yet, which is what brings the welcome; a stored empty array does not,
        // as viderKeepsEmpty shows.
        const QList<AppNotification> l = list();
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].titre, u"Bienvenue sur Tavik Event 👋"_s);
        QCOMPARE(
            l[0].message,
            u"Vos actions importantes (devis signés, réservations, prospects gagnés…) apparaîtront ici."_s);
        QCOMPARE(l[0].type, NotifType::systeme);
        QVERIFY(!l[0].lu);
        QVERIFY(!l[0].route);
        // Exact equality holds because the manual clock does not move between the load and this
        // line.
        QCOMPARE(l[0].createdAt, clock->now());
        // The welcome is written during the load itself, so it is there at the next start without
        // waiting for a change.
        QCOMPARE(storedArray(*prefs).size(), 1);
        QCOMPARE(providers().read(notifsNonLuesProvider), 1);
    }

    void loadSortsNewestFirst() {
        // Stored out of order on purpose: the dates are 1, 5 and 3 March, so sorting newest first
        // turns a, b, c into b, c, a.
        seed({stored("a", "2025-03-01T10:00:00.000"), stored("b", "2025-03-05T10:00:00.000"),
              stored("c", "2025-03-03T10:00:00.000")});
        QStringList ids;
        for (const AppNotification& n : list())
            ids << n.id;
        QCOMPARE(ids, (QStringList{"b", "c", "a"}));
    }

    void pushPutsNewFirstAndStores() {
        seed({stored("a", "2025-03-01T10:00:00.000")});
        list();
        await(notifier()->pousser({.titre = "Devis signé ✍️",
                                   .message = "Devis D-1",
                                   .type = NotifType::devis,
                                   .route = "devis:d1"}));
        const QList<AppNotification> l = list();
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[0].titre, u"Devis signé ✍️"_s);
        QCOMPARE(l[0].route, std::optional<QString>("devis:d1"));
        // Ids are counted in microseconds: the clock's milliseconds times 1000 is the lowest value
        // a new id can have at this time.
        QVERIFY(l[0].id.toLongLong() >= clock->now().toMSecsSinceEpoch() * 1000);
        QCOMPARE(storedArray(*prefs)[0].toObject().value("route").toString(), "devis:d1");
        // Two unread: the seeded one, stored with lu false, and the one just pushed.
        QCOMPARE(providers().read(notifsNonLuesProvider), 2);
    }

    // The 101st is shown first; the stored array keeps the 100 newest, so the
    // oldest is gone after a restart.
    void capOnlyOnStorage() {
        QJsonArray hundred;
        // Notification i is i minutes older than the first, so "0" is the newest and "99" the
        // oldest, and the seeded order is already the sorted one.
        for (int i = 0; i < 100; ++i)
            hundred.append(stored(
                QString::number(i),
                QDateTime(QDate(2025, 3, 1), QTime(0, 0)).addSecs(-60 * i).toString(Qt::ISODateWithMs)));
        seed(hundred);
        list();
        await(notifier()->pousser({.titre = "Nouveau", .message = "", .type = NotifType::pos}));
        // The list in memory is not cut: 100 loaded plus the new one.
        QCOMPARE(list().size(), 101);
        QCOMPARE(list()[0].titre, "Nouveau");
        const QJsonArray array = storedArray(*prefs);
        QCOMPARE(array.size(), 100);
        QCOMPARE(array[0].toObject().value("titre").toString(), "Nouveau");
        // The stored hundred are "Nouveau" and then "0" to "98", so the last place, index 99,
        // holds "98" and "99" has fallen off.
        QCOMPARE(array[99].toObject().value("id").toString(), "98");
        ProviderContainer::resetGlobal(); // a restart
        QCOMPARE(list().size(), 100);
        QCOMPARE(list().last().id, "98");
    }

    void marquerLu() {
        // Of the two, "a" is unread and newer, so it stands first in the stored array and the
        // unread count starts at 1.
        seed(
            {stored("a", "2025-03-02T10:00:00.000"), stored("b", "2025-03-01T10:00:00.000", {{"lu", true}})});
        list();
        QCOMPARE(providers().read(notifsNonLuesProvider), 1);
        await(notifier()->marquerLu("b")); // already read: stays read
        QCOMPARE(providers().read(notifsNonLuesProvider), 1);
        await(notifier()->marquerLu("zzz")); // matches nothing: stored and published unchanged
        QCOMPARE(list().size(), 2);
        await(notifier()->marquerLu("a"));
        QCOMPARE(providers().read(notifsNonLuesProvider), 0);
        QVERIFY(storedArray(*prefs)[0].toObject().value("lu").toBool());
    }

    void marquerToutLuOnEmptyList() {
        // Stores "[]", so the key exists and the load gives an empty list with no welcome.
        seed({});
        QVERIFY(list().isEmpty());
        await(notifier()->marquerToutLu());
        QVERIFY(list().isEmpty());
        QCOMPARE(storedArray(*prefs).size(), 0);
    }

    // After vider the key holds an empty array: no welcome comes back.
    void viderKeepsEmpty() {
        list();
        await(notifier()->vider());
        // The raw text is compared because an absent key would also read as an empty array, yet
        // would bring the welcome back at the next start.
        QCOMPARE(prefs->getString(notification_model::kStorageKey), std::optional<QString>("[]"));
        ProviderContainer::resetGlobal();
        QVERIFY(list().isEmpty());
    }

    void unreadableStoredList_data() {
        QTest::addColumn<QString>("text");
        // The rows break the list at different depths: the text itself, the outer value, the type
        // of an element, and a required field of an element. One bad element fails the whole load.
        QTest::newRow("not JSON") << "{oops";
        QTest::newRow("an object") << R"({"id":"1"})";
        QTest::newRow("an array of texts") << R"(["a"])";
        QTest::newRow("an element without id") << R"([{"createdAt":"2025-03-01T10:00:00"}])";
    }
    // The load fails, changes fail and store nothing; vider mends the text.
    void unreadableStoredList() {
        QFETCH(QString, text);
        prefs->setString(notification_model::kStorageKey, text);
        QVERIFY_THROWS_EXCEPTION(FormatError, list());
        // A list that failed to load counts as nothing unread, so the count stays readable without
        // an exception.
        QCOMPARE(providers().read(notifsNonLuesProvider), 0);
        QVERIFY_THROWS_EXCEPTION(FormatError, await(notifier()->pousser({.titre = "X"})));
        QVERIFY_THROWS_EXCEPTION(FormatError, await(notifier()->marquerToutLu()));
        // Keeping the text as it was matters: a change that started from an empty list would
        // overwrite notifications that could not be read.
        QCOMPARE(prefs->getString(notification_model::kStorageKey), std::optional<QString>(text));
        notification_model::pousserNotif(providers(), {.titre = "Silencieux"}); // reports nothing
        // pousserNotif gives the caller nothing to await, so the event loop is run here to let its
        // work happen before the store is checked.
        QCoreApplication::processEvents();
        QCOMPARE(prefs->getString(notification_model::kStorageKey), std::optional<QString>(text));

        // Clearing has no need of the old contents, which is why it works where the other changes
        // fail and gets the list out of its broken state.
        await(notifier()->vider());
        QVERIFY(list().isEmpty());
        await(
            notifier()->pousser({.titre = "Après", .message = "", .type = NotifType::lien, .route = "lien"}));
        QCOMPARE(storedArray(*prefs).size(), 1);
        QCOMPARE(list()[0].titre, "Après");
    }

    void failedWriteKeepsPublishedList() {
        // The load comes before the switch is set, because the welcome has to be stored first.
        // That is the one notification still listed after the failed push.
        list();
        prefs->failWrites = true;
        QVERIFY_THROWS_EXCEPTION(StorageException, await(notifier()->pousser({.titre = "X"})));
        // The new list is published after it is stored, so a failed write leaves what is shown
        // equal to what is on the device.
        QCOMPARE(list().size(), 1);
    }

    // Two additions that overlap (both started while the list still loads) both survive.
    void overlappingAdditionsBothSurvive() {
        seed({stored("a", "2025-03-01T10:00:00.000")});
        auto n = notifier();
        // A QCoro task starts running when it is called, not when it is awaited, so both additions
        // are under way before the first await.
        QCoro::Task<> first = n->pousser({.titre = "Un"});
        QCoro::Task<> second = n->pousser({.titre = "Deux"});
        notification_model::pousserNotif(providers(), {.titre = "Trois"});
        await(std::move(first));
        await(std::move(second));
        // The third addition has no task to await, hence the retries until the list holds the
        // seeded notification and the three new ones.
        QTRY_COMPARE(list().size(), 4);
        QStringList titles;
        for (const QJsonValue& v : storedArray(*prefs))
            titles << v.toObject().value("titre").toString();
        QCOMPARE(titles.size(), 4);
        // "Ta" is the title of the seeded notification, "T" plus its id "a"; if an addition had
        // started from an old list, one of these four would be missing.
        for (const char* t : {"Un", "Deux", "Trois", "Ta"})
            QVERIFY2(titles.contains(QString::fromLatin1(t)), t);
        // Pushed in the same millisecond, each has its own id.
        QSet<QString> ids;
        for (const AppNotification& x : list())
            ids.insert(x.id);
        // The clock stands still, so the three new ids share their time part and need something
        // more to differ.
        QCOMPARE(ids.size(), 4);
    }

    // Clearing the session resets the loaded list: the next account's first
    // change never writes the previous account's notifications back.
    void sessionResetLeavesNothingBehind() {
        await(notifier()->pousser(
            {.titre = "Réservation de Aya", .type = NotifType::reservation, .route = "reservation:r1"}));
        QCOMPARE(list().size(), 2);
        // Removed before the reset, so that the next load finds no key. Left in place, it would be
        // read back for the following account.
        prefs->remove(notification_model::kStorageKey); // the session's device data goes
        providers().resetSession();
        await(notifier()->pousser({.titre = "Compte suivant"}));
        QStringList titles;
        for (const AppNotification& n : list())
            titles << n.titre;
        // The welcome shows that the push loaded a fresh list first. Both carry the same date, as
        // the clock does not move, and the pushed one still comes first.
        QCOMPARE(titles, (QStringList{"Compte suivant", u"Bienvenue sur Tavik Event 👋"_s}));
        QCOMPARE(storedArray(*prefs).size(), 2);
    }

    // The unread count follows every change of the list.
    void unreadCountFollowsChanges() {
        QList<int> counts;
        // The immediate call records the starting count too, so counts is not empty even before
        // the list has loaded.
        providers().listen(notifsNonLuesProvider, this, [&](int n) { counts << n; },
                           {.fireImmediately = true});
        list();
        await(notifier()->pousser({.titre = "A"}));
        await(notifier()->marquerToutLu());
        QCOMPARE(counts.last(), 0);
        // The welcome makes one unread and the push makes two, then marking brings it to 0. The
        // values in between are not pinned, since the number of calls may vary.
        QVERIFY(counts.contains(2));
    }
};

QTEST_GUILESS_MAIN(TstNotificationModel)
#include "tst_notification_model.moc"
