/*
 * Checks, against a fake backend, when a repeated write goes out under the Idempotency-Key of the
 * first try and when it counts as a new action. A test makes a first write fail in a chosen way,
 * changes something such as the backend's data or the app's session, then repeats the write and
 * looks at the keys sent, the backend's state or the text shown. Changes put straight into the
 * backend's collections stay unknown to the app until it reads them, and that read is what turns a
 * replay into a new action.
 */
#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/api/api_exception.h"
#include "core/clock.h"
#include "core/session/impersonation_notifier.h"
#include "devis_fixture.h"
#include "features/commande_table/menu_api.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/evenement/gate_checkin.h"
#include "features/pos/pos_storage.h"
#include "support/fake_menu.h"
#include "support/fake_menu_tables.h"
#include "support/screen_grab.h"
#include "ui/widgets/action_tile.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

// A write's key lives as long as the user's action: sent again while the
// action's outcome is unknown, replaced once an answer or a read shows it.
class TstWriteKeyLifetime : public QObject {
    Q_OBJECT

    DevisFixture f;

    static constexpr auto kPromo = "/host/promotions/p1";

    // Replaces the backend's collection without any request from the app, so during a test it acts
    // as a change made on another device.
    void setPromotion(bool active) {
        f.backend().setCollection(
            "/host/promotions",
            QJsonArray{QJsonObject{{"id", "p1"}, {"titre", "Happy hour"}, {"active", active}}});
    }
    bool promotionActive() {
        return f.backend().collection("/host/promotions")[0].toObject()["active"].toBool();
    }
    // Both tries send this same body, so the key alone tells the backend whether the second is a
    // replay or a new action.
    static QJsonObject off() { return {{"active", false}}; }
    // Returns null when the write succeeds and the caught exception otherwise, so that the caller
    // can go on and ask whether the outcome is uncertain.
    static std::exception_ptr attempt(QCoro::Task<QJsonValue> task) {
        try {
            testenv::await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    // A negative index counts from the end: with three requests sent, -1 gives 3 - 1 = 2, the last
    // one. With a single request, 0 and -1 are the same.
    QByteArray key(qsizetype i, const char* path, const char* method) {
        const QList<FakeRequest> sent = f.backend().requestsTo(path, method);
        return sent.value(i < 0 ? sent.size() + i : i).header("Idempotency-Key");
    }
    // Finds reservations by the quote's reference inside their notes. One without a statut counts
    // as active, since only ANNULE is left out.
    QJsonArray activeReservationsOf(const QString& reference) {
        QJsonArray out;
        for (const QJsonValue& v : f.backend().collection("/event/reservations")) {
            const QJsonObject r = v.toObject();
            if (r.value("notes").toString().contains(reference) && r.value("statut").toString() != "ANNULE")
                out.append(r);
        }
        return out;
    }
    // Reads the quote from storage and not from the screen; an unknown id gives a default Devis.
    static Devis stored(const QString& id) {
        for (const Devis& d : DevisFixture::storedDevis())
            if (d.id == id)
                return d;
        return {};
    }

private slots:
    void init() {
        f.start();
        // A fixed time keeps the January 2027 dates used below in the future, whatever day the
        // tests run. The clock is global, so cleanup has to take it out again.
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 5), QTime(9, 0))));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    // A state set from this device ("active": false on a promotion, on) ×
    // how its first sending failed × what changed before it is set again.
    // `sameKey`: the second action goes under the first one's key (a retry of
    // an action whose outcome the device has not seen); `activeAfter`: the
    // backend's state at the end.
    void keyOfTheNextTry_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sameKey");
        QTest::addColumn<bool>("activeAfter");
        QTest::newRow("refusée / rien") << "refused"
                                        << "none" << false << false;
        // A 503 is taken as a write that was not carried out, so the action is over, as after a
        // refusal, and the next one gets its own key.
        QTest::newRow("indisponible (503) / rien") << "unavailable"
                                                   << "none" << false << false;
        // A 500 may come after the write was carried out: the same action.
        QTest::newRow("échec du serveur (500) / rien") << "failed"
                                                       << "none" << true << false;
        // Unlike the row above, the app reads the promotions after the 500. That shows the real
        // state, so setting it again is a new action.
        QTest::newRow("échec du serveur (500) / relu") << "failed"
                                                       << "restartRead" << false << false;
        // Nothing reaches the backend on the first try, so there is no first key to compare and
        // sameKey is not looked at for this row.
        QTest::newRow("injoignable / rien") << "unreachable"
                                            << "none" << false << false;
        // The connection is closed without an answer and Qt sends the request again by itself. The
        // first action thus succeeds, and the next one is new.
        QTest::newRow("renvoyée par Qt / rien") << "resent"
                                                << "none" << false << false;
        QTest::newRow("réponse perdue / rien") << "lost"
                                               << "none" << true << false;
        QTest::newRow("réponse perdue / redémarrage") << "lost"
                                                      << "restart" << true << false;
        // A renewed access token says nothing about the write's outcome, so the key must outlive
        // it.
        QTest::newRow("réponse perdue / renouvellement") << "lost"
                                                         << "renewal" << true << false;
        // Nothing seen on this device: still the same action, replayed.
        QTest::newRow("réponse perdue / autre appareil") << "lost"
                                                         << "otherDevice" << true << true;
        // The read shows the promotion on again, so switching it off is a new action and is
        // carried out; in the row above the replay leaves it on.
        QTest::newRow("réponse perdue / autre appareil, relu") << "lost"
                                                               << "otherDeviceRead" << false << false;
        QTest::newRow("réponse perdue / relu après redémarrage") << "lost"
                                                                 << "restartRead" << false << false;
        // A read that left before the write may carry the older state, so its answer must not
        // retire the key even though it arrives after the loss.
        QTest::newRow("réponse perdue / lecture partie avant") << "lost"
                                                               << "readStartedBefore" << true << false;
        // A successful write of the opposite value settles the state in between, so the next
        // switch-off is no longer the lost one.
        QTest::newRow("réponse perdue / écrite autrement") << "lost"
                                                           << "otherWrite" << false << false;
        QTest::newRow("réponse perdue / Voir comme arrêté") << "lost"
                                                            << "viewStopped" << false << false;
    }
    // Runs one row in a fixed order: prepare what must be under way, break the first write, apply
    // the change, write again, then compare the keys and the final state.
    void keyOfTheNextTry() {
        QFETCH(QString, failure);
        QFETCH(QString, change);
        QFETCH(bool, sameKey);
        QFETCH(bool, activeAfter);
        setPromotion(true);
        // The viewed account's session has to be open before the first write, so that this write
        // goes out under it and the repeat, after the stop, under the user's own.
        if (change == "viewStopped") {
            const FakeBackend::Tokens viewed = f.backend().issueTokens(u"user-x"_s);
            testenv::await(ImpersonationNotifier::instance().start(viewed.access, u"Awa Koné"_s));
        }
        // A read under way when the answer is lost, answered after it.
        std::optional<QCoro::Task<QJsonValue>> before;
        // The task starts running as soon as it is created, so the read leaves before the write.
        // The delay of 300 ms applies to GET alone and lets the write fail first.
        if (change == "readStartedBefore") {
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Delay,
                                .delayMs = 300,
                                .pathContains = "/host/promotions",
                                .method = "GET"});
            before.emplace(apiClient().get(u"/host/promotions"_s));
        }
        if (failure == "refused")
            f.backend().failNext(400, kPromo);
        else if (failure == "unavailable")
            f.backend().failNext(503, kPromo);
        else if (failure == "failed")
            f.backend().failNext(500, kPromo);
        else if (failure == "unreachable")
            ApiConfig::setBaseUrl(u"http://127.0.0.1:1/api"_s);
        else if (failure == "resent")
            f.backend().closeUnansweredNext(kPromo);
        else
            f.backend().loseAnswerNext(kPromo);
        const std::exception_ptr first = attempt(apiClient().patch(QString::fromLatin1(kPromo), off()));
        // Only a lost answer and a 500 leave the outcome open. In the other rows the write is
        // known to have been done or not done.
        QCOMPARE(uncertainWrite(first), failure == "lost" || failure == "failed");
        QCOMPARE(!first, failure == "resent");
        // Points the app at the fake backend again, which the unreachable row had turned it away
        // from; the second write has to get through.
        f.backend().configureApp();
        if (failure == "resent") // one action, sent twice by Qt under its key
            QCOMPARE(key(0, kPromo, "PATCH"), key(1, kPromo, "PATCH"));
        if (before)
            testenv::await(std::move(*before));

        // The prefix covers two changes at once: otherDeviceRead gets the promotion switched on
        // here and then the read further down, while otherDevice gets no read. The restart and
        // restartRead pair works the same way.
        if (change.startsWith("otherDevice"))
            setPromotion(true);
        if (change.startsWith("restart"))
            f.restartProviders();
        if (change == "otherDeviceRead" || change == "restartRead")
            testenv::await(apiClient().get(u"/host/promotions"_s));
        // The next write starts with an expired token and must still succeed, so the renewal
        // happens inside that write.
        if (change == "renewal")
            f.backend().expireAccessTokens();
        // This write is recorded under the same path too, but the comparison below takes the first
        // and the last request, so it does not disturb it.
        if (change == "otherWrite")
            testenv::await(apiClient().patch(QString::fromLatin1(kPromo), QJsonObject{{"active", true}}));
        if (change == "viewStopped")
            testenv::await(ImpersonationNotifier::instance().stop());

        QVERIFY(!attempt(apiClient().patch(QString::fromLatin1(kPromo), off())));
        const QList<FakeRequest> sent = f.backend().requestsTo(kPromo, "PATCH");
        QVERIFY(!sent.isEmpty());
        if (failure != "unreachable")
            QCOMPARE(key(0, kPromo, "PATCH") == key(-1, kPromo, "PATCH"), sameKey);
        if (change == "viewStopped") // and never under the other account's session
            QVERIFY(sent.first().header("Authorization") != sent.last().header("Authorization"));
        // With a lost answer and another device, the first write switched the promotion off, the
        // other device switched it on, and the replay changes nothing: it stays on. After a read,
        // the new key switches it off.
        QCOMPARE(promotionActive(), activeAfter);
    }

    // The same with a restart, on a product's stock: set to 10, answer lost;
    // the till elsewhere sells 2; after a restart this device reads the
    // products and sets 10 again.
    void stockSetAgainAfterARestartAndARead() {
        f.backend().setCollection(
            "/event/pos/produits",
            QJsonArray{
                QJsonObject{{"id", "x1"}, {"nom", "Coca"}, {"prix", 500}, {"caisseId", "c1"}, {"stock", 4}}});
        // The backend carries out the write and only the answer is lost, so the stock there is
        // already 10 when the app sees an uncertain outcome.
        f.backend().loseAnswerNext("/event/pos/produits/x1");
        QVERIFY_THROWS_EXCEPTION(UncertainWrite, testenv::await(pos_models::updateStockBackend(u"x1"_s, 10)));
        QJsonArray sold = f.backend().collection("/event/pos/produits");
        QJsonObject product = sold[0].toObject();
        // 10 set by the lost write, less the 2 sold elsewhere.
        product["stock"] = 8;
        sold[0] = product;
        f.backend().setCollection("/event/pos/produits", sold);
        f.restartProviders();
        testenv::await(apiClient().get(u"/event/pos/produits"_s));
        testenv::await(pos_models::updateStockBackend(u"x1"_s, 10));
        // A replay under the first key would have left 8. Only the read after the restart tells
        // this second 10 from a retry of the first.
        QCOMPARE(f.backend().collection("/event/pos/produits")[0].toObject()["stock"].toInt(), 10);
    }

    // "Encaisser tout" whose answer was lost; the next guests order from their
    // phones; the waiter scans the table (its orders shown) and closes it again.
    void closingTheTableForTheNextGuests() {
        fake_menu_tables::install(f.backend());
        fake_menu_tables::addTable(f.backend(), "esp-1", 3, "tok3", QJsonObject{{"id", "t3"}});
        f.backend().setCollection(FakeMenu::kOrders,
                                  QJsonArray{QJsonObject{{"id", "c1"},
                                                         {"table", QJsonObject{{"id", "t3"}}},
                                                         {"statut", "SERVIE"},
                                                         {"payee", false},
                                                         {"total", 12000}}});
        MenuApi api(apiClient());
        // The first closing is carried out for c1, but the app does not learn of it.
        f.backend().loseAnswerNext("/cloturer");
        QVERIFY_THROWS_EXCEPTION(UncertainWrite, testenv::await(api.cloturerTable(u"t3"_s)));
        QJsonArray orders = f.backend().collection(FakeMenu::kOrders);
        orders.append(QJsonObject{{"id", "c2"},
                                  {"table", QJsonObject{{"id", "t3"}}},
                                  {"statut", "SERVIE"},
                                  {"payee", false},
                                  {"total", 30000}});
        f.backend().setCollection(FakeMenu::kOrders, orders);
        // A retry with nothing seen meanwhile is the same closing.
        testenv::await(api.cloturerTable(u"t3"_s));
        // Index 1 is c2, the next guests' order. A retry under a new key would have marked their
        // 30000 as paid before anyone saw the order.
        QCOMPARE(f.backend().collection(FakeMenu::kOrders)[1].toObject()["payee"].toBool(), false);

        // The scan is the read that shows the table's present orders, so the closing after it is a
        // new action and settles c2 as well.
        const QJsonObject scanned = testenv::await(api.scan(u"tok3"_s));
        QCOMPARE(scanned.value("table").toObject().value("id").toString(), "t3");
        testenv::await(api.cloturerTable(u"t3"_s));
        QCOMPARE(f.backend().collection(FakeMenu::kOrders)[1].toObject()["payee"].toBool(), true);
    }

    // A conversion whose answer was lost and could not be read back; its
    // reservation is deleted or cancelled, the quote's dates changed, and
    // the quote converted again.
    void convertingAgainAfterTheReservationWentAway_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("supprimée") << false;
        QTest::newRow("annulée") << true;
    }
    // Three taps on the same tile: the first is lost, the second finds that its reservation is
    // gone and only says so, the third creates a new one.
    void convertingAgainAfterTheReservationWentAway() {
        QFETCH(bool, cancel);
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        f.storeDevis({d});
        auto* screen = new DevisDetailScreen(d.id);
        f.nav()->push(new QWidget);
        f.nav()->push(screen);
        QTRY_VERIFY(screen->devis());
        // The conversion's answer is lost, and the read back after it fails.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                            .pathContains = "/event/reservations",
                            .method = "POST"});
        // Without this the app would read the reservations after the lost answer, find the new one
        // and settle the outcome by itself.
        f.backend().failReadAfterWrite("/event/reservations", "/event/reservations");
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(testenv::shownSnack(), "Enregistrement incertain : vérifiez avant de recommencer");
        QTRY_VERIFY(!screen->isBusy());
        // The reservation exists in the backend although its answer was lost; its id is kept so
        // that the cancelled row changes that one alone.
        const QString rid = activeReservationsOf(d.reference)[0].toObject().value("id").toString();
        // Removed with the backend alone: this device reads nothing of it.
        if (cancel)
            f.backend().setCollection("/event/reservations", [&] {
                QJsonArray all = f.backend().collection("/event/reservations");
                for (qsizetype i = 0; i < all.size(); ++i)
                    if (all[i].toObject().value("id").toString() == rid) {
                        QJsonObject r = all[i].toObject();
                        r["statut"] = "ANNULE";
                        // toObject gives a copy, so the changed reservation has to be put back
                        // into the array.
                        all[i] = r;
                    }
                return all;
            }());
        else
            f.backend().setCollection("/event/reservations", QJsonArray{});
        Devis edited = d;
        edited.dateDebut = QDateTime(QDate(2027, 1, 16), QTime(15, 30));
        edited.dateFin = QDateTime(QDate(2027, 1, 17), QTime(1, 0));
        f.storeDevis({edited});
        // The quote was changed in storage behind the provider's back. Without a reload, and the
        // wait for it on the next line, the tap would convert the old dates.
        providers().invalidate(devisProvider);
        QTRY_COMPARE(screen->devis()->dateDebut, edited.dateDebut);

        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(testenv::shownSnack(), "La réservation de la conversion précédente a été supprimée ou "
                                            "annulée : convertissez de nouveau.");
        // The quote must not be marked as converted on the strength of a reservation that no
        // longer exists.
        QVERIFY(stored(d.id).statut != DevisStatut::converti);
        // The message can show while the screen is still busy, so the next tap waits until it is
        // free.
        QTRY_VERIFY(!screen->isBusy());
        if (!cancel) {
            f.nav()->resize(860, 600);
            testenv::grabBothThemes(f.nav(), "conversion-disparue");
        }

        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(testenv::shownSnack(), "Réservation créée depuis le devis ✓");
        // In the cancelled row the backend holds two reservations for this quote, but the
        // cancelled one is not counted; more than one here would mean a double conversion.
        QCOMPARE(activeReservationsOf(d.reference).size(), 1);
        QCOMPARE(stored(d.id).statut, DevisStatut::converti);
    }

    // The gate's rescan after a scan whose answer was lost: the backend's
    // "Déjà entré" may be that scan's entry or another gate's, which the
    // rescan says, once, as a refusal to check; a guest this device saw
    // admitted before the lost scan is plainly refused.
    void rescanAfterALostAnswer_data() {
        QTest::addColumn<bool>("enteredBefore");
        // The length of the list is also the number of rescans made: two for the entry by the lost
        // scan, one for the earlier entry.
        QTest::addColumn<QStringList>("said"); // each rescan, all refused
        const QString maybe = u"Déjà entré — peut-être au scan précédent de cet appareil (réponse perdue) : "
                              u"vérifiez avant de laisser entrer"_s;
        QTest::newRow("entré par le scan perdu") << false << QStringList{maybe, u"Déjà entré"_s};
        QTest::newRow("entré plus tôt") << true << QStringList{u"Déjà entré"_s};
    }
    void rescanAfterALostAnswer() {
        QFETCH(bool, enteredBefore);
        QFETCH(QStringList, said);
        const QString code = enteredBefore ? u"BDG_r1_0002"_s : u"BDG_r1_0001"_s;
        f.backend().setCollection("/event/qr/badges", QJsonArray{QJsonObject{{"id", "b1"},
                                                                             {"codeQr", code},
                                                                             {"nomInvite", "Awa Koné"},
                                                                             {"typeBadge", "VIP"},
                                                                             {"statut", "ACTIF"},
                                                                             {"checkedIn", false}}});
        auto scan = [&] { return testenv::await(gate_checkin::checkOnline(code, u"Agent"_s)); };
        // This admission is answered, so the device knows the guest is in, and the later lost scan
        // leaves no doubt about who let them in.
        if (enteredBefore)
            QVERIFY(scan().success);
        f.backend().loseAnswerNext("/event/qr/scanner");
        // The backend handles this scan but its answer never arrives. The device must not report
        // success, even where the guest has just been entered.
        QVERIFY(!scan().success);
        // The order counts: the doubtful message belongs to the first rescan alone, and the second
        // one gets the plain refusal.
        for (const QString& expected : said) {
            const _ScanResult result = scan();
            QVERIFY(!result.success);
            QCOMPARE(result.details.value_or(QString()), expected);
        }
    }
};

// The conversion test shows real widgets, so this program needs the full application object,
// unlike a test of storage alone.
QTEST_MAIN(TstWriteKeyLifetime)
#include "tst_write_key_lifetime.moc"
