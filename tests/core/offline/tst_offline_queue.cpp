/*
 * Takes writes from their first sending, through the device's preference store and restarts, to
 * their replay against a fake backend. sendOrQueue tries at once and queues the write when it gets
 * no usable answer, whereas a refusal goes to the caller; synchroniser then works through the
 * queue in order. Two stored entries carry the state: one for a write awaiting its answer, one for
 * those waiting to be sent. The Idempotency-Key header ties repeated sendings together, so that
 * the backend carries a write out once. Restarts are played by resetting the global provider
 * container while the preferences stay.
 */
#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/api/api_exception.h"
#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/app_fixture.h"
#include "support/write_faults.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using testenv::await;

namespace {

// Spelled out here, so a change of the key in the queue makes these tests fail: writes already
// waiting on a device are found under this text.
const QString kKey = QStringLiteral("offline_write_queue");

// The name serves as a mark: names() reads it back from the backend's collection to show which
// writes arrived and in what order.
QJsonObject reservationBody(const QString& name) {
    return {{"nomEvenement", name}, {"espaceId", "esp-1"}};
}

QStringList names(const QJsonArray& items) {
    QStringList out;
    for (const QJsonValue& v : items)
        out << v.toObject().value("nomEvenement").toString();
    return out;
}

QStringList paths(const QList<PendingWrite>& writes) {
    QStringList out;
    for (const PendingWrite& w : writes)
        out << w.path;
    return out;
}

} // namespace

class TstOfflineQueue : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Declared after f because it refers to a member of it, and members are initialised in the
    // order of declaration.
    testenv::Platform& env = f.env;

    // Looked up at each call, since a container reset makes a new notifier; one kept from before
    // would still hold the old list.
    std::shared_ptr<OfflineQueueNotifier> queue() {
        return providers().read(pendingWritesProvider.notifier());
    }
    // Reads the device's text and not the provider's list, which shows what would survive a stop
    // of the program. Damaged entries are left out of the result.
    QList<PendingWrite> stored() {
        return pending_queue::readable(pending_queue::parse(platform::preferences().getString(kKey)));
    }
    offline_queue::SendResult send(const QString& path, const QString& name) {
        return await(offline_queue::sendOrQueue(providers(), path, reservationBody(name),
                                                QStringLiteral("Réservation ") + name, "reservation"));
    }
    // Puts writes in the queue without sending them, even online. Each path also serves as body
    // name and label, and awaiting one before the next fixes their order.
    void enqueueAll(const QStringList& writePaths) {
        for (const QString& path : writePaths)
            await(queue()->enqueue(PendingWrite::create("POST", path, reservationBody(path), path, "autre")));
    }
    // The event loop runs once after the switch, so that whatever listens to the network state
    // reacts before the test goes on.
    void setOffline(bool offline) {
        env.connectivity->setOffline(offline);
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        f.start();
        // Gives the backend an empty collection for each path, so that a POST leaves an item there
        // that the tests can count and read.
        for (const char* path : {"/event/reservations", "/event/a", "/event/b", "/event/c"})
            f.backend().setCollection(path, {});
    }
    void cleanup() { f.stop(); }

    void pendingWriteJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hasBody");
        // The inside of an object with the four fields a write can't do without. It has no braces,
        // so that each row can append its own fields and close it.
        const QByteArray base = R"("id":"1700000000000000","method":"POST","path":"/event/reservations",)"
                                R"("createdAt":"2025-03-01T10:20:30.123")";
        QTest::newRow("complete") << "{" + base +
                                         R"(,"body":{"a":1},"label":"Réservation X","kind":"finance"})"
                                  << true << "Réservation X"
                                  << "finance" << true;
        // Missing optional fields fall back to an empty label, the kind "autre" and no body.
        QTest::newRow("no label, no kind, no body") << "{" + base + "}" << true << ""
                                                    << "autre" << false;
        // A null body counts as no body, while the array in the next row makes the whole write
        // unreadable: sending it without its body would be another request.
        QTest::newRow("null body") << "{" + base + R"(,"body":null})" << true << ""
                                   << "autre" << false;
        QTest::newRow("body not an object") << "{" + base + R"(,"body":[1]})" << false << ""
                                            << "" << false;
        QTest::newRow("id not text")
            << QByteArray(R"({"id":17,"method":"POST","path":"/p","createdAt":"2025-03-01T10:20:30"})")
            << false << ""
            << "" << false;
        QTest::newRow("no path") << QByteArray(
                                        R"({"id":"1","method":"POST","createdAt":"2025-03-01T10:20:30"})")
                                 << false << ""
                                 << "" << false;
        QTest::newRow("bad date") << QByteArray(
                                         R"({"id":"1","method":"POST","path":"/p","createdAt":"hier"})")
                                  << false << ""
                                  << "" << false;
        QTest::newRow("not an object") << QByteArray(R"("texte")") << false << ""
                                       << "" << false;
    }
    void pendingWriteJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        // The value is wrapped in an array because QJsonDocument takes an object or array at the
        // top level, and one row is a bare text.
        const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        const auto write = PendingWrite::fromJson(value);
        QCOMPARE(write.has_value(), readable);
        if (!readable)
            return;
        QTEST(write->label, "label");
        QTEST(write->kind, "kind");
        QTEST(write->body.has_value(), "hasBody");
        // The readable rows share the base's date, so one expected value does for them,
        // milliseconds included.
        QCOMPARE(write->createdAt, QDateTime(QDate(2025, 3, 1), QTime(10, 20, 30, 123)));
        // Stored again, it reads back the same and leaves out a missing body.
        QCOMPARE(PendingWrite::fromJson(write->toJson()), write);
        QCOMPARE(write->toJson().contains("body"), write->body.has_value());
        // The date is stored as local time, without a zone; with a "Z" it would be read back as
        // UTC and shift by the local offset.
        QVERIFY(!write->toJson().value("createdAt").toString().endsWith('Z'));
    }

    void idsStayUnique() {
        const PendingWrite a = PendingWrite::create("POST", "/p", std::nullopt, "", "autre");
        const PendingWrite b = PendingWrite::create("POST", "/p", std::nullopt, "", "autre");
        // Strictly smaller, although the two are made one right after the other and may fall in
        // the same microsecond.
        QVERIFY(a.id.toLongLong() < b.id.toLongLong());
        // Ids are microseconds since the epoch, so dividing by 1000 gives milliseconds:
        // 1700000000000000 becomes 1700000000000. Five seconds leave room for a slow machine and
        // for ids pushed forward to stay unique.
        QVERIFY(qAbs(a.id.toLongLong() / 1000 - QDateTime::currentMSecsSinceEpoch()) < 5000);
    }

    // A write's key is its own, made with it; one stored by an earlier
    // version, without a key, keeps being sent under its id.
    void sendingKey_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        const QByteArray base = R"("id":"1700000000000000","method":"POST","path":"/event/reservations",)"
                                R"("createdAt":"2025-03-01T10:20:30.123")";
        QTest::newRow("its own key") << "{" + base + R"(,"cle":"0b7c-une-cle"})"
                                     << "0b7c-une-cle";
        QTest::newRow("earlier version: its id") << "{" + base + "}"
                                                 << "1700000000000000";
        // An empty key is treated like a missing one; sent as it stands, it would give different
        // writes the same empty key.
        QTest::newRow("empty key: its id") << "{" + base + R"(,"cle":""})"
                                           << "1700000000000000";
    }
    void sendingKey() {
        QFETCH(QByteArray, json);
        const auto write = PendingWrite::fromJson(QJsonDocument::fromJson("[" + json + "]").array().at(0));
        QVERIFY(write);
        QTEST(write->sendingKey(), "key");
        QCOMPARE(PendingWrite::fromJson(write->toJson()), write);
    }

    void newWritesHaveKeysOfTheirOwn() {
        PendingWrite a = PendingWrite::create("POST", "/p", std::nullopt, "", "autre");
        PendingWrite b = PendingWrite::create("POST", "/p", std::nullopt, "", "autre");
        // With the ids forced equal, the sending keys can differ only through the keys themselves,
        // so the id must play no part in them.
        b.id = a.id; // made in the same microsecond on another device
        QVERIFY(!a.key.isEmpty());
        QCOMPARE(a.sendingKey(), a.key);
        QVERIFY(a.sendingKey() != b.sendingKey());
        QVERIFY(!a.key.contains(a.id));
        QCOMPARE(PendingWrite::fromJson(a.toJson()), a);
    }

    void sendOrQueueOnline() {
        const auto result = send("/event/reservations", "Mariage");
        QVERIFY(!result.queued);
        QCOMPARE(result.data.toObject().value("nomEvenement").toString(), "Mariage");
        QCOMPARE(f.backend().count("/event/reservations", "POST"), 1);
        // The write passes through the device while it is being sent, but an answered one leaves
        // no queue entry behind.
        QVERIFY(!platform::preferences().contains(kKey));
    }

    void sendOrQueueRefused() {
        // A 422 is a definite answer: sending the same body later would be refused again, so the
        // caller gets the exception and the queue stays empty.
        f.backend().failNext(422, "/event/reservations");
        try {
            send("/event/reservations", "Mariage");
            QFAIL("the refusal should reach the caller");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 422);
        }
        QVERIFY(await(queue()->future()).isEmpty());
        QVERIFY(!platform::preferences().contains(kKey));
    }

    void sendOrQueueWithoutAnswer_data() {
        // Three ways of not knowing whether the backend took the write. The last one does bring an
        // answer, but one that can't be read as the backend's own.
        QTest::addColumn<QString>("failure");
        QTest::newRow("offline") << "offline";
        QTest::newRow("connection dropped") << "drop";
        QTest::newRow("answer not JSON") << "html";
    }
    void sendOrQueueWithoutAnswer() {
        QFETCH(QString, failure);
        if (failure == "offline")
            setOffline(true);
        else if (failure == "drop") // the sending, and its replay at once
            f.backend().dropNext("/event/reservations", 2);
        else
            f.backend().nonJsonNext(502, "/event/reservations", 2);
        const auto result = send("/event/reservations", "Mariage");
        QVERIFY(result.queued);
        // Undefined, and not null, marks that there is no answer to show yet.
        QVERIFY(result.data.isUndefined());
        // Offline, the write goes straight to the queue without being tried, hence no POST at all;
        // the other cases make two.
        QCOMPARE(f.backend().count("/event/reservations", "POST"), failure == "offline" ? 0 : 2);
        const QList<PendingWrite> writes = stored();
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes[0].method, "POST");
        QCOMPARE(writes[0].label, "Réservation Mariage");
        QCOMPARE(writes[0].kind, "reservation");
        QCOMPARE(writes[0].body, std::optional<QJsonObject>(reservationBody("Mariage")));
        QCOMPARE(providers().read(pendingCountProvider), 1);
    }

    // Offline, writes wait on the device and outlive the program; back online
    // they reach the backend in the order they were made.
    void roadThroughARestart() {
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.sqlite");
        // A store backed by a file, so that a second one opened on the same path reads what the
        // first wrote, as after a real restart.
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        setOffline(true);
        for (const char* name : {"Mariage", "Baptême", "Séminaire"})
            QVERIFY(send("/event/reservations", name).queued);
        // Counts what the app sent out, so a try made while offline would show here too.
        QCOMPARE(f.issuedCount("/event/reservations"), 0);

        // A new start of the program on the same device.
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        // The store is replaced before the reset, so the new providers read the queue from the
        // reopened file.
        ProviderContainer::resetGlobal();
        const QList<PendingWrite> reloaded = await(queue()->future());
        QCOMPARE(reloaded.size(), 3);
        QCOMPARE(await(queue()->synchroniser()), 0); // still offline: nothing sent
        QCOMPARE(f.issuedCount("/event/reservations"), 0);

        setOffline(false);
        QCOMPARE(await(queue()->synchroniser()), 3);
        QCOMPARE(names(f.backend().collection("/event/reservations")),
                 (QStringList{"Mariage", "Baptême", "Séminaire"}));
        // An emptied queue removes its key instead of leaving an empty array.
        QVERIFY(!platform::preferences().contains(kKey));
        QCOMPARE(providers().read(pendingCountProvider), 0);
    }

    // The program stops while a write sent at once awaits its answer, the
    // backend having carried it out: the write was on the device, with its
    // key, before it left; the next start queues it and replays it with that
    // key, and the backend makes one reservation.
    void aWriteInFlightWhenTheProgramStopsIsReplayedWithItsKey() {
        // The delay holds the answer back long enough to look at the device while the write is
        // under way.
        f.backend().delayNext(1500, "/event/reservations");
        QCoro::Task<offline_queue::SendResult> sending =
            offline_queue::sendOrQueue(providers(), "/event/reservations", reservationBody("Mariage"),
                                       "Réservation Mariage", "reservation");
        // Waits for the request to arrive, not for its answer; from this point the backend has the
        // write and the app does not know it.
        QTRY_COMPARE(f.backend().count("/event/reservations", "POST"), 1);
        // The device as the stopped program leaves it.
        const std::optional<QString> left =
            platform::preferences().getString(QString::fromLatin1(pending_queue::kInFlightKey));
        QVERIFY(left);
        const QList<PendingWrite> inFlight = pending_queue::readable(pending_queue::parse(left));
        QCOMPARE(inFlight.size(), 1);
        // The key on the device must be the one in the header. If it were made or stored after the
        // sending, a replay would carry another key and create a second reservation.
        QCOMPARE(inFlight[0].key.toUtf8(),
                 f.backend().requestsTo("/event/reservations", "POST")[0].header("Idempotency-Key"));
        // The first sending is allowed to finish, which also removes its in-flight entry. The text
        // saved above is therefore needed to rebuild the stopped device.
        QVERIFY(!await(std::move(sending)).queued);
        QVERIFY(!platform::preferences().contains(QString::fromLatin1(pending_queue::kInFlightKey)));

        // A new store holding just the in-flight entry: the queue's own key is absent, so the
        // write found after the reset can come from nowhere else.
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
        platform::preferences().setString(QString::fromLatin1(pending_queue::kInFlightKey), *left);
        ProviderContainer::resetGlobal();
        QCOMPARE(paths(await(queue()->future())), QStringList{"/event/reservations"});
        QCOMPARE(await(queue()->synchroniser()), 1);
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/reservations", "POST");
        // Two requests but one reservation: the second is recognised by its key and answered
        // without creating anything.
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[1].header("Idempotency-Key"), posts[0].header("Idempotency-Key"));
        QCOMPARE(names(f.backend().collection("/event/reservations")), QStringList{"Mariage"});
        QVERIFY(!platform::preferences().contains(QString::fromLatin1(pending_queue::kInFlightKey)));
        QVERIFY(!platform::preferences().contains(kKey));
    }

    // A reservation created at once, the network up: its answer lost (cut,
    // or a failure that may follow the write) is asked again at once under
    // its key, and the backend's answer is the creation's. Queued only when
    // that replay goes unanswered too, or the network is gone: the queue
    // then sends it under the same key. The backend makes it once.
    void anUnansweredCreationIsAskedAgainAtOnce_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<int>("posts");
        // Here the first sending wrote nothing, so the immediate replay does the creation. In the
        // three rows after it the replay finds the reservation already made and gets its answer.
        QTest::newRow("500 avant d'écrire") << "failed" << false << 2;
        QTest::newRow("500 après avoir écrit") << "landed" << false << 2;
        QTest::newRow("502 après avoir écrit") << "gateway" << false << 2;
        QTest::newRow("réponse perdue") << "lost" << false << 2;
        // Both sendings go unanswered, so the write is queued after two POSTs. In the next row the
        // network is gone before the immediate replay, which is therefore skipped: one POST, then
        // the queue.
        QTest::newRow("réponse perdue, son renvoi aussi") << "lostTwice" << true << 2;
        QTest::newRow("réponse perdue, réseau parti") << "offline" << true << 1;
    }
    void anUnansweredCreationIsAskedAgainAtOnce() {
        QFETCH(QString, fault);
        QFETCH(bool, queued);
        QFETCH(int, posts);
        const QString path = QStringLiteral("/event/reservations");
        if (fault == "failed")
            f.backend().failNext(500, path);
        if (fault == "landed")
            f.backend().landThenFailNext(500, path);
        if (fault == "gateway")
            f.backend().landThenFailNext(502, path);
        if (fault == "lost" || fault == "offline")
            f.backend().loseAnswerNext(path);
        if (fault == "lostTwice")
            f.backend().loseAnswerNext(path, 2);
        // The network is switched off while the POST is being received, so the app finds itself
        // offline by the time it would ask again.
        if (fault == "offline")
            connect(&f.backend(), &FakeBackend::requestReceived, this, [this](const FakeRequest& r) {
                if (r.method == "POST")
                    env.connectivity->setOffline(true);
            });
        const offline_queue::SendResult result = send(path, "Mariage");
        // Must come before the replay further down, whose own POST would otherwise switch the
        // network off again.
        disconnect(&f.backend(), &FakeBackend::requestReceived, this, nullptr);
        QCOMPARE(result.queued, queued);
        // When the call is not queued, the caller gets the created reservation, even if its first
        // answer was lost.
        if (!queued)
            QCOMPARE(result.data.toObject().value("nomEvenement").toString(), QStringLiteral("Mariage"));
        QCOMPARE(f.backend().requestsTo(path, "POST").size(), posts);
        QCOMPARE(stored().size(), queued ? 1 : 0);
        QVERIFY(!platform::preferences().contains(QString::fromLatin1(pending_queue::kInFlightKey)));

        // Brings back the network for the offline row. For rows with nothing waiting, the replay
        // that follows must not add a second reservation.
        setOffline(false);
        await(queue()->synchroniser());
        QVERIFY(stored().isEmpty());
        QCOMPARE(names(f.backend().collection(path)), QStringList{"Mariage"});
        QVERIFY(write_faults::oneKey(f.backend(), path));
    }

    // A reservation created at once, each way its first sending (and its
    // replay at once) fails × what changes before the next try (the user's
    // for a refusal, the queue's replay otherwise): the backend makes it
    // once, every sending carried out under one key.
    void aCreationSentAtOnceIsMadeOnce_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("between");
        // Seven faults crossed with four changes give 28 rows, each named after both so that a
        // failure tells its combination.
        const QList<QPair<const char*, const char*>> faults{{"refusée (400)", "error"},
                                                            {"échec du serveur (500)", "failed"},
                                                            {"échec après écriture (500)", "landed"},
                                                            {"connexion refusée", "refused"},
                                                            {"réponse perdue", "lost"},
                                                            {"renvoi de Qt", "resend"},
                                                            {"arrêt après l'envoi", "kill"}};
        const QList<QPair<const char*, const char*>> betweens{{"un autre appareil écrit", "device"},
                                                              {"déconnexion et retour", "session"},
                                                              {"renouvellement en cours", "renewal"},
                                                              {"envoi coupé par la session", "cancel"}};
        for (const auto& [faultName, fault] : faults)
            for (const auto& [betweenName, between] : betweens)
                QTest::addRow("%s / %s", faultName, betweenName) << QString(fault) << QString(between);
    }
    void aCreationSentAtOnceIsMadeOnce() {
        QFETCH(QString, fault);
        QFETCH(QString, between);
        const QString path = QStringLiteral("/event/reservations");
        const QString inFlightKey = QString::fromLatin1(pending_queue::kInFlightKey);
        write_faults::begin(f.backend(), between == "session" ? "signout" : QString());
        if (fault == "error")
            f.backend().failNext(400, path);
        // A 500 may come after the write was carried out: it waits with its key
        // once its replay at once is left unanswered too.
        if (fault == "failed")
            f.backend().failNext(500, path, 2);
        if (fault == "landed")
            f.backend().landThenFailNext(500, path, 2);
        if (fault == "refused")
            ApiConfig::setBaseUrl(QUrl("http://127.0.0.1:1/api/v1")); // nothing listens there
        if (fault == "lost")
            f.backend().loseAnswerNext(path, 2);
        if (fault == "resend")
            f.backend().closeUnansweredNext(path);
        // Holds the answer for a second, so that the in-flight entry can be copied before the
        // sending ends and removes it.
        if (fault == "kill")
            f.backend().delayNext(1000, path);
        QCoro::Task<offline_queue::SendResult> sending = offline_queue::sendOrQueue(
            providers(), path, reservationBody("Mariage"), "Réservation Mariage", "reservation");
        // Stays empty except for the kill case, and later decides whether the device is put back
        // as it was in mid-sending.
        std::optional<QString> left;
        if (fault == "kill") {
            // As the program leaves the device when it stops before the answer.
            QTRY_COMPARE(f.backend().count(path, "POST"), 1);
            left = platform::preferences().getString(inFlightKey);
            QVERIFY(left);
        }
        // Stays empty when the sending throws, which the check below expects for the refusal
        // alone.
        std::optional<offline_queue::SendResult> result;
        try {
            result = await(std::move(sending));
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 400);
        }
        QCOMPARE(result.has_value(), fault != "error");
        // Four faults leave the write waiting. With "resend" and "kill" the sending gets its
        // answer in the end, so it is not queued.
        if (result)
            QCOMPARE(result->queued,
                     fault == "refused" || fault == "lost" || fault == "failed" || fault == "landed");
        // The finished sending has removed its in-flight entry; putting the text back leaves the
        // device as if the answer had not been seen.
        if (left)
            platform::preferences().setString(inFlightKey, *left);
        // After "refused" the base URL still names the dead port, so the app has to be set up for
        // the fake backend again before the next try can reach it.
        f.backend().configureApp();

        // Changes the collection between the two sendings, so a replay must be matched by its key
        // and not by the state of the list.
        if (between == "device") {
            QJsonArray items = f.backend().collection(path);
            items.append(QJsonObject{{"id", "autre"}, {"nomEvenement", "Baptême"}});
            f.backend().setCollection(path, items);
        }
        if (between == "session")
            write_faults::between(f, "signout", [] {});
        // The next try then meets an expired token and has to be sent again after a renewal, still
        // under the same key.
        if (between == "renewal")
            f.backend().expireAccessTokens();
        // Opened from the request handler as the POST arrives and kept open here, so that the
        // session boundary cuts a sending the backend has already received.
        std::optional<session::BoundaryScope> boundary;
        auto* cut = new QObject(&f.backend());
        if (between == "cancel")
            connect(&f.backend(), &FakeBackend::requestReceived, cut, [&boundary, cut](const FakeRequest& r) {
                if (r.method == "POST") {
                    boundary.emplace(session::Boundary::SignIn);
                    cut->deleteLater();
                }
            });
        // The next try: the user's after a refusal, else the queue's.
        if (fault == "error") {
            // A try cut by the session may throw. The exception is let go because the checks below
            // judge by what the backend holds.
            try {
                send(path, "Mariage");
            } catch (...) {
            }
        } else {
            await(queue()->synchroniser());
        }
        // The boundary is closed before the last replay, which could otherwise be cut in the same
        // way.
        boundary.reset();
        delete cut;
        await(queue()->synchroniser()); // whatever a cut left waiting

        QStringList made = names(f.backend().collection(path));
        // Takes out the reservation added by the other device, so what remains comes from the
        // write under test; a second "Mariage" would fail the comparison.
        made.removeAll("Baptême");
        QCOMPARE(made, QStringList{"Mariage"});
        // The refused sending carried nothing out: the user's next one is another action.
        const QList<FakeRequest> posts = f.backend().requestsTo(path, "POST").mid(fault == "error" ? 1 : 0);
        // Compared with the last one, so that whatever the number of sendings, they must all share
        // one key.
        for (const FakeRequest& post : posts)
            QCOMPARE(post.header("Idempotency-Key"), posts.last().header("Idempotency-Key"));
        QVERIFY(!platform::preferences().contains(kKey));
        QVERIFY(!platform::preferences().contains(inFlightKey));
    }

    void replayOutcomes_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QStringList>("left");
        const QStringList none;
        const QStringList bc{"/event/b", "/event/c"};
        QTest::newRow("all pass") << ""
                                  << "" << 3 << none;
        // A 400 or 404 takes the write out of the queue without counting it: a and c are sent,
        // which makes 2, and nothing is left.
        QTest::newRow("400 dropped") << "400"
                                     << "/event/b" << 2 << none;
        QTest::newRow("404 dropped") << "404"
                                     << "/event/b" << 2 << none;
        // A 500 ends the replay at b: one write sent, b and c kept. Going on to c would break the
        // order in which the writes were made.
        QTest::newRow("500 stops") << "500"
                                   << "/event/b" << 1 << bc;
        QTest::newRow("502 stops") << "502"
                                   << "/event/b" << 1 << bc;
        QTest::newRow("network failure stops") << "drop"
                                               << "/event/b" << 1 << bc;
        QTest::newRow("answer not JSON stops") << "html"
                                               << "/event/b" << 1 << bc;
        // The failing write stays at the head of the queue, so nothing behind it is tried.
        QTest::newRow("first fails, all kept")
            << "drop"
            << "/event/a" << 0 << QStringList{"/event/a", "/event/b", "/event/c"};
    }
    void replayOutcomes() {
        QFETCH(QString, fault);
        QFETCH(QString, faultPath);
        enqueueAll({"/event/a", "/event/b", "/event/c"});
        // One fault is enough here, because the queue's replay does not ask again at once as
        // sendOrQueue does.
        if (fault == "drop")
            f.backend().dropNext(faultPath);
        else if (fault == "html")
            f.backend().nonJsonNext(502, faultPath);
        else if (!fault.isEmpty())
            f.backend().failNext(fault.toInt(), faultPath);

        QTEST(await(queue()->synchroniser()), "sent");
        // The device and the provider must agree; a gap between them would show up at the next
        // start.
        QTEST(paths(stored()), "left");
        QTEST(paths(await(queue()->future())), "left");
        QFETCH(int, sent);
        // The failing write was tried once and those after a stop not at all: for the 400 that is
        // 2 + 1 = 3 requests, for the 500 it is 1 + 1 = 2.
        QCOMPARE(f.backend().count("/event/", "POST"), sent + (fault.isEmpty() ? 0 : 1));
    }

    // PATCH and DELETE go out as such; a write of any other method leaves the queue unsent.
    void methodsReplayed() {
        // A record with the id "1" must exist, or the PATCH and DELETE would meet a missing one
        // and be dropped.
        f.backend().setCollection("/event/a", QJsonArray{QJsonObject{{"id", "1"}, {"nom", "avant"}}});
        auto q = queue();
        await(q->enqueue(
            PendingWrite::create("PATCH", "/event/a/1", QJsonObject{{"nom", "après"}}, "", "autre")));
        await(q->enqueue(PendingWrite::create("PUT", "/event/a/1", QJsonObject{}, "", "autre")));
        await(q->enqueue(PendingWrite::create("DELETE", "/event/a/1", std::nullopt, "", "autre")));
        // The result is 3 although two requests leave: the PUT counts as dealt with, unlike the
        // writes dropped for a 400 or 404.
        QCOMPARE(await(q->synchroniser()), 3);
        QCOMPARE(f.backend().count("/event/a/1", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/event/a/1", "PATCH").at(0).jsonObject(),
                 (QJsonObject{{"nom", "après"}}));
        QCOMPARE(f.issuedCount("/event/a/1", "PUT"), 0);
        QCOMPARE(f.backend().count("/event/a/1", "DELETE"), 1);
        // The DELETE comes after the PATCH, as queued, so the record was changed first and is gone
        // at the end.
        QVERIFY(f.backend().collection("/event/a").isEmpty());
        QVERIFY(stored().isEmpty());
    }

    void replayWhileOfflineSendsNothing() {
        enqueueAll({"/event/a"});
        setOffline(true);
        QCOMPARE(await(queue()->synchroniser()), 0);
        // Looks at everything the app sent, so a token renewal or other request made while offline
        // would fail the test as well.
        QCOMPARE(f.issued().size(), 0);
        QCOMPARE(stored().size(), 1);
    }

    // Replays asked for at once (start, network back, the bar) never send a write twice.
    void overlappingReplaysSendEachWriteOnce() {
        enqueueAll({"/event/a", "/event/b", "/event/c"});
        // The next three requests each take 50 ms, so the second replay is asked for while the
        // first is still sending.
        f.backend().delayNext(50, "/event/", 3);
        std::optional<int> first, second;
        // The notifier is passed by value, so the coroutine holds a share of it while suspended.
        // The result goes out by reference, so both must finish before the locals end.
        auto run = [](std::shared_ptr<OfflineQueueNotifier> q, std::optional<int>& out) -> QCoro::Task<> {
            out = co_await q->synchroniser();
        };
        run(queue(), first);
        run(queue(), second);
        QTRY_VERIFY(first && second);
        // How the three are divided between the two replays is left open; the sum shows that none
        // is counted twice.
        QCOMPARE(*first + *second, 3);
        for (const char* path : {"/event/a", "/event/b", "/event/c"})
            QCOMPARE(f.backend().count(path, "POST"), 1);
        QVERIFY(stored().isEmpty());
    }

    void writeQueuedDuringReplayStays() {
        enqueueAll({"/event/a", "/event/b"});
        f.backend().delayNext(100, "/event/a");
        std::optional<int> sent;
        // The lambda captures nothing: captures live in the lambda object, which is gone after
        // this statement, while parameters are kept in the coroutine.
        [](std::shared_ptr<OfflineQueueNotifier> q, std::optional<int>& out) -> QCoro::Task<> {
            out = co_await q->synchroniser();
        }(queue(), sent);
        // Returns once "/event/a" has reached the backend, whose answer is still held back, so the
        // next write is queued in the middle of the replay.
        QVERIFY(f.backend().waitForRequests(1));
        enqueueAll({"/event/c"});
        QTRY_VERIFY(sent);
        // The replay deals with the writes it started with. The third must not be sent by it, nor
        // be lost when the queue is stored again.
        QCOMPARE(*sent, 2);
        QCOMPARE(paths(stored()), QStringList{"/event/c"});
        QCOMPARE(paths(await(queue()->future())), QStringList{"/event/c"});
    }

    // A damaged write is kept aside: the others are replayed and nothing is lost.
    void unreadableWriteKeptAside_data() {
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<int>("readable");
        const PendingWrite a = PendingWrite::create("POST", "/event/a", std::nullopt, "A", "autre");
        const PendingWrite b = PendingWrite::create("POST", "/event/b", std::nullopt, "B", "autre");
        // The damaged entry stands between two good ones, so the replay has to step over it and
        // still reach b.
        const QJsonArray mixed{a.toJson(), QJsonObject{{"id", 12}}, b.toJson()};
        QTest::newRow("one damaged write")
            << QString::fromUtf8(QJsonDocument(mixed).toJson(QJsonDocument::Compact)) << 2;
        // The text can't be split into writes at all, so none is readable and the whole of it is
        // to be kept.
        QTest::newRow("not an array") << "{corrompu" << 0;
    }
    void unreadableWriteKeptAside() {
        QFETCH(QString, storedText);
        QFETCH(int, readable);
        platform::preferences().setString(kKey, storedText);
        QCOMPARE(await(queue()->future()).size(), readable);
        enqueueAll({"/event/c"});
        // The readable ones plus "/event/c": 2 + 1 = 3 in the first row, 0 + 1 = 1 in the second.
        QCOMPARE(await(queue()->synchroniser()), readable + 1);
        // Parsed without the filter for readable writes, as the damaged entry is what should be
        // left.
        const QJsonArray left = pending_queue::parse(platform::preferences().getString(kKey));
        QCOMPARE(left.size(), 1);
        QVERIFY(!PendingWrite::fromJson(left.at(0)));
        // Text that is no array is kept as a single string element, character for character.
        if (readable == 0)
            QCOMPARE(left.at(0).toString(), storedText);
        // What is kept aside does not count as pending, since it would otherwise show as waiting
        // for good.
        QCOMPARE(providers().read(pendingCountProvider), 0);
    }

    // Every attempt of a write carries its key, the first one too: a write
    // whose answer was lost is replayed with the same key.
    void everyAttemptCarriesTheWriteKey() {
        f.backend().answerNext(FakeResponse::html(502), "/event/reservations", 2); // its replay at once too
        QVERIFY(send("/event/reservations", "Mariage").queued);
        // The key is read now because the replay takes the write off the device.
        const QString key = stored().at(0).key;
        auto q = queue();
        await(
            q->enqueue(PendingWrite::create("PATCH", "/event/a/1", QJsonObject{{"nom", "x"}}, "", "autre")));
        await(q->enqueue(PendingWrite::create("DELETE", "/event/a/1", std::nullopt, "", "autre")));
        // Taken before the replay for the same reason: index 0 is the reservation, 1 the PATCH and
        // 2 the DELETE.
        const QList<PendingWrite> writes = stored();
        QCOMPARE(await(q->synchroniser()), 1); // the PATCH and DELETE meet a missing record: dropped
        QStringList keys;
        for (const FakeRequest& r : f.backend().requests())
            keys << QString::fromLatin1(r.method + ' ' + r.header("Idempotency-Key"));
        // The three POSTs are the first sending, its immediate replay and the queue's replay,
        // under one key; the other two writes have keys of their own.
        QCOMPARE(keys, (QStringList{"POST " + key, "POST " + key, "POST " + key, "PATCH " + writes[1].key,
                                    "DELETE " + writes[2].key}));

        QCOMPARE(names(f.backend().collection("/event/reservations")), QStringList{"Mariage"});
    }

    // A replay cut short by the program's end never sends again what it dealt with.
    void replayCutShortSendsNothingTwice() {
        enqueueAll({"/event/a", "/event/b"});
        pending_queue::markSettled(stored().at(0)); // "/event/a" went out, then the program closed
        ProviderContainer::resetGlobal();
        QCOMPARE(paths(await(queue()->future())), QStringList{"/event/b"});
        QCOMPARE(await(queue()->synchroniser()), 1);
        QCOMPARE(f.issuedCount("/event/a"), 0);
        // Searches for the name within the joined keys, so an entry beside the queue whose key
        // contains it, such as a leftover mark, would be found too.
        QVERIFY(!platform::preferences().keys().join(',').contains("offline_write_queue"));
    }

    void pendingOfKindFollowsTheQueue() {
        // A provider built on pendingOfKind, to show that the function ties its caller to the
        // queue: the list must change without being invalidated by hand.
        const Provider<QStringList> labels{[](Ref ref) {
            QStringList out;
            for (const PendingWrite& w : offline_queue::pendingOfKind(ref, "reservation"))
                out << w.label;
            return out;
        }};
        // Read once while empty, so that a value kept from this read would make the last
        // comparison fail.
        QCOMPARE(providers().read(labels), QStringList{});
        setOffline(true);
        send("/event/reservations", "Mariage");
        // Placed between the two reservations and of another kind, it must be left out without
        // disturbing their order.
        await(queue()->enqueue(PendingWrite::create("POST", "/event/finance", std::nullopt, "T", "finance")));
        send("/event/reservations", "Gala");
        QCOMPARE(providers().read(labels), (QStringList{"Réservation Mariage", "Réservation Gala"}));
    }

    // A refused renewal in the middle of a replay stops it; the writes not sent
    // stay on the device for the same account's next session.
    void refusedRenewalStopsTheReplay() {
        // Names the account on the device, which the lists are held for once its session ends.
        platform::preferences().setString("session_account", "awa@tavik.ci");
        enqueueAll({"/event/a", "/event/b", "/event/c"});
        // This planned answer lets the first write through whatever its token, so it is "/event/b"
        // that meets the expired one.
        f.backend().answerNext(FakeResponse::json(QJsonObject{{"id", "a"}}, 201), "/event/a");
        f.backend().expireAccessTokens();
        // With the refresh tokens revoked too, the renewal is refused and the session ends in the
        // middle of the replay.
        f.backend().revokeRefreshTokens();
        QCOMPARE(await(queue()->synchroniser()), 1);
        QCOMPARE(f.issuedCount("/event/c"), 0);
        // "/event/b" was sent and refused for its token, not for its content, so it stays in the
        // queue ahead of "/event/c".
        QCOMPARE(paths(stored()), (QStringList{"/event/b", "/event/c"}));
        QVERIFY(session::deviceListsHeld());
        QVERIFY(!await(TokenStorage::getAccess()));
        // Held for the next session: nothing is replayed meanwhile.
        QCOMPARE(await(queue()->synchroniser()), 0);
    }

    // A write refused for its token is sent again under the same key once the
    // session is renewed, or once the same account signs in again, and applied once.
    void writeRefusedForItsTokenAppliedOnceLater_data() {
        QTest::addColumn<bool>("renewed"); // else the renewal is refused and the user signs in again
        QTest::newRow("renewed") << true;
        QTest::newRow("signed in again") << false;
    }
    void writeRefusedForItsTokenAppliedOnceLater() {
        QFETCH(bool, renewed);
        platform::preferences().setString("session_account", "awa@tavik.ci");
        enqueueAll({"/event/a", "/event/b"});
        f.backend().expireAccessTokens();
        if (!renewed) {
            f.backend().revokeRefreshTokens();
            // The refused renewal stops the replay at the first write, so "/event/a" is tried once
            // and "/event/b" not at all.
            QCOMPARE(await(queue()->synchroniser()), 0);
            QCOMPARE(f.backend().count("/event/a", "POST"), 1);
            QVERIFY(session::deviceListsHeld());
            // Beginning a session for the same account lets the held writes go again; new tokens
            // are still needed, and signIn comes after it.
            QVERIFY(session::beginSession("awa@tavik.ci"));
            f.backend().signIn();
        }
        QCOMPARE(await(queue()->synchroniser()), 2);
        // Both rows come to two: a renewal repeats the request within the same replay, a new
        // sign-in repeats it in the next one.
        QCOMPARE(f.backend().count("/event/a", "POST"), 2); // refused, then carried out
        for (const char* path : {"/event/a", "/event/b"})
            QCOMPARE(f.backend().collection(path).size(), 1);
        QVERIFY(stored().isEmpty());
        // Sent once more under its key, it is not applied again.
        const FakeRequest applied = f.backend().requestsTo("/event/a", "POST").last();
        ApiClient client;
        // The last request is repeated by hand with its own body and key, past the queue, to test
        // the backend's answer to a known key.
        await(client.post("/event/a", applied.jsonObject(), ApiClient::kDefaultTimeout,
                          QString::fromLatin1(applied.header("Idempotency-Key"))));
        QCOMPARE(f.backend().collection("/event/a").size(), 1);
    }
};

QTEST_MAIN(TstOfflineQueue)
#include "tst_offline_queue.moc"
