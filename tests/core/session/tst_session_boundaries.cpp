#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/pos_models.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/sign_out.h"
#include "platform/async_gate.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <map>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

const QString kSpaces = u"/event/espaces"_s;
const QString kReservations = u"/event/reservations"_s;
const QString kImport = u"/event/pos/produits/bulk-import"_s;
const QString kRefresh = u"/auth/refresh"_s;
// How long the backend holds the work's answer: past any boundary, however
// loaded the machine, so that the boundary, never the answer, ends the work.
constexpr int kHeldMs = 60'000;

// What the call under way gave: its value, or the failure it threw.
struct Outcome {
    bool done = false;
    std::exception_ptr failure;
};

template <typename T> QCoro::Task<> follow(QCoro::Task<T> task, std::shared_ptr<Outcome> outcome) {
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

// A keychain whose writes and removals wait while held, as the system's jobs
// do over D-Bus; reads answer at once.
class HeldKeychain : public CredentialStore {
public:
    std::map<QString, QString> values;
    bool hold = false;
    bool alwaysAsync = false; // every job ends on a later turn, as over D-Bus
    bool holdReads = false;   // reads wait too
    int waiting = 0;          // jobs held now
    int readsWaiting = 0;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++readsWaiting;
        while (holdReads)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        --readsWaiting;
        const auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    QCoro::Task<> write(QString key, QString value) override {
        co_await held();
        values[key] = value;
    }
    QCoro::Task<> remove(QString key) override {
        co_await held();
        values.erase(key);
    }

private:
    QCoro::Task<> held() {
        ++waiting;
        if (alwaysAsync)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        --waiting;
    }
};

bool sessionMoved(const std::exception_ptr& failure) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const SessionMovedException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Holds the gate a while, as a keychain job over D-Bus does.
QCoro::Task<> holdGate(AsyncGate* gate, int ms, QStringList* order) {
    co_await gate->acquire();
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    *order << u"holder"_s;
    gate->release();
}
// Goes through at once, as a write whose generation has moved does.
QCoro::Task<> passGate(AsyncGate* gate, QString name, QStringList* order) {
    co_await gate->acquire();
    *order << name;
    gate->release();
}

} // namespace

// A session boundary that comes while something is under way: each boundary
// against each kind of work in flight. Whatever the schedule, no request
// carries a token of another session than the one it was issued under, no
// answer is applied or replayed across the boundary, and a sign-out leaves no
// token on the device for the next start.
class TstSessionBoundaries : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    FakeBackend::Tokens awa;
    QStringList renewed; // every pair a renewal handed out

    FakeBackend& backend() { return f.backend(); }

    QStringList credentials() const {
        QStringList held;
        for (const QString& key : TokenStorage::credentialNames())
            if (const std::optional<QString> value = f.env.credentials->peek(key); value && !value->isEmpty())
                held << *value;
        return held;
    }

    // The keychain becomes a held one, with what the memory one held; `async`:
    // every job ends on a later turn, as over D-Bus.
    HeldKeychain* holdKeychain(bool async = false) {
        auto keychain = std::make_unique<HeldKeychain>();
        HeldKeychain* held = keychain.get();
        held->alwaysAsync = async;
        for (const QString& key : TokenStorage::credentialNames())
            if (const std::optional<QString> value = f.env.credentials->peek(key))
                held->values[key] = *value;
        platform::setCredentials(std::move(keychain));
        return held;
    }
    // Signed out, then Moussa's sign-in under way on a held, slow keychain: its
    // first job waits until the test lets `keychain->hold` go.
    struct SignInUnderWay {
        HeldKeychain* keychain = nullptr;
        FakeBackend::Tokens tokens;
        std::shared_ptr<Outcome> in = std::make_shared<Outcome>();
    };
    SignInUnderWay signInOnHeldKeychain() {
        await(TokenStorage::clear(session::ClearMode::SetAside));
        SignInUnderWay s{holdKeychain(true), backend().issueTokens()};
        s.keychain->hold = true;
        follow(session::openSession(u"moussa@tavik.ci"_s, s.tokens.access, s.tokens.refresh, u"M1"_s,
                                    u"Moussa"_s),
               s.in);
        return s;
    }
    static QStringList tokensIn(const HeldKeychain& keychain) {
        QStringList held;
        for (const auto& entry : keychain.values)
            if (!entry.second.isEmpty())
                held << entry.second;
        return held;
    }

private slots:
    void init() {
        f.start({.signedIn = false, .role = u"gerant"_s});
        backend().setRequireAuth(true);
        backend().setCollection(kSpaces, {QJsonObject{{u"id"_s, u"1"_s}, {u"nom"_s, u"Salle"_s}}});
        backend().setCollection(kReservations, {});
        backend().route("POST", kImport,
                        [](const FakeRequest&) { return FakeResponse::json(QJsonObject{}); });
        renewed.clear();
        backend().route("POST", kRefresh, [this](const FakeRequest&) {
            const FakeBackend::Tokens pair = backend().issueTokens();
            renewed << pair.access << pair.refresh;
            return FakeResponse::json(
                QJsonObject{{u"accessToken"_s, pair.access}, {u"refreshToken"_s, pair.refresh}});
        });
        awa = backend().issueTokens();
        await(session::openSession(u"awa@tavik.ci"_s, awa.access, awa.refresh));
        f.env.preferences->setBool(u"stay_connected"_s, true);
    }
    void cleanup() { f.stop(); }

    // Two boundaries settled before the event loop turns: a waiter resumes once.
    void waiterResumesOnceAcrossTwoSettlements() {
        int resumed = 0;
        {
            const session::BoundaryScope first(session::Boundary::SignIn);
            [](int& count) -> QCoro::Task<> {
                co_await session::untilSettled();
                ++count;
            }(resumed);
        }
        { const session::BoundaryScope second(session::Boundary::SignIn); }
        QTRY_COMPARE(resumed, 1);
        testenv::runPosted();
        QCOMPARE(resumed, 1);
    }

    void boundaryDuringWork_data() {
        QTest::addColumn<QString>("boundary");
        QTest::addColumn<QString>("work");
        const QStringList boundaries{u"sign-out"_s,      u"sign-out offline"_s, u"refused renewal"_s,
                                     u"other sign-in"_s, u"view start"_s,       u"view stop"_s};
        // "session post": a write given its session's own token (a restock, "Ajouter au POS"), which
        // the boundary cancels too: given up as the session's, never as a plain cancellation.
        const QStringList works{u"renewal"_s,      u"get"_s,    u"post"_s,
                                u"session post"_s, u"import"_s, u"replay"_s};
        for (const QString& boundary : boundaries)
            for (const QString& work : works)
                QTest::newRow(qPrintable(boundary + u" / "_s + work)) << boundary << work;
    }
    void boundaryDuringWork() {
        QFETCH(QString, boundary);
        QFETCH(QString, work);
        // A refusal comes from a renewal: one under way is that one. A viewed
        // session carries no refresh token: nothing of it is ever renewed.
        if (boundary == u"refused renewal"_s && work == u"renewal"_s)
            QSKIP("the refused renewal is the renewal under way");
        if (boundary == u"view stop"_s && work == u"renewal"_s)
            QSKIP("a viewed session is never renewed");
        if (boundary == u"view start"_s && work == u"renewal"_s)
            QSKIP(
                "the administrator's renewal goes on through a view's start: renewalAnsweredAsTheViewStarts");
        if (boundary == u"view stop"_s && work == u"import"_s)
            QSKIP("the device's products are never imported under a viewed user");

        if (boundary == u"view stop"_s) {
            const FakeBackend::Tokens viewed = backend().issueTokens();
            await(ImpersonationNotifier::instance().start(viewed.access, u"Awa"_s));
        }

        // The work, held by the backend until after the boundary.
        QString path;
        QByteArray method;
        std::shared_ptr<OfflineQueueNotifier> queue;
        if (work == u"import"_s) {
            pos_models::saveProduitsCaisse(
                {Produit{u"p1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 6, {}}});
            f.env.preferences->setBool(u"pos_migrated_"_s + pos_models::kCaisseDefautId, false);
        }
        if (work == u"replay"_s) {
            queue = providers().read(pendingWritesProvider.notifier());
            // The session's own write: while a user is viewed, one made under that view.
            const WriteOwner owner{session::storeAccount(),
                                   ImpersonationNotifier::instance().viewed().value_or(QString())};
            await(queue->enqueue(PendingWrite::create(owner, u"POST"_s, kReservations,
                                                      QJsonObject{{u"nomEvenement"_s, u"Gala"_s}}, u"Gala"_s,
                                                      u"reservation"_s)));
        }
        auto outcome = std::make_shared<Outcome>();
        if (work == u"renewal"_s) {
            backend().expireAccessTokens();
            backend().delayNext(kHeldMs, kRefresh);
            path = kSpaces;
            method = "GET";
            follow(apiClient().get(kSpaces), outcome);
        } else if (work == u"get"_s) {
            backend().delayNext(kHeldMs, kSpaces);
            path = kSpaces;
            method = "GET";
            follow(apiClient().get(kSpaces), outcome);
        } else if (work == u"post"_s || work == u"session post"_s) {
            backend().delayNext(kHeldMs, kReservations);
            path = kReservations;
            method = "POST";
            const Cancellation cancel =
                work == u"session post"_s ? session::generationCancellation() : Cancellation();
            follow(apiClient().post(kReservations, QJsonObject{{u"nomEvenement"_s, u"Noces"_s}},
                                    ApiClient::kDefaultTimeout, {}, cancel),
                   outcome);
        } else if (work == u"import"_s) {
            backend().delayNext(kHeldMs, kImport);
            path = kImport;
            method = "POST";
            follow(pos_models::loadProduitsBackend(pos_models::kCaisseDefautId), outcome);
        } else {
            backend().delayNext(kHeldMs, kReservations);
            path = kReservations;
            method = "POST";
            [](std::shared_ptr<OfflineQueueNotifier> queue,
               std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
                const ReplayReport report = co_await queue->replay();
                outcome->failure = report.stoppedBy;
                outcome->done = true;
            }(queue, outcome);
        }
        const QString held = work == u"renewal"_s ? kRefresh : path;
        QVERIFY(testenv::waitFor(
            [&] { return backend().count(held, "POST") + backend().count(held, "GET") > 0; }));
        const int issuedBefore = f.issuedCount(path, method);

        // The boundary.
        QSet<QString> after; // the tokens of the session that follows
        bool signedOut = false;
        if (boundary == u"sign-out"_s || boundary == u"sign-out offline"_s) {
            if (boundary == u"sign-out offline"_s) {
                f.env.connectivity->setOffline(true);
                backend().dropNext({}, -1);
            }
            await(sign_out::signOut());
            signedOut = true;
        } else if (boundary == u"refused renewal"_s) {
            backend().expireAccessTokens();
            backend().route("POST", kRefresh, [](const FakeRequest&) {
                return FakeResponse::json(QJsonObject{{u"message"_s, u"Refusé"_s}}, 401);
            });
            try {
                await(apiClient().get(u"/auth/me"_s));
            } catch (const std::exception&) {
            }
            signedOut = true;
        } else if (boundary == u"other sign-in"_s) {
            await(TokenStorage::clear(session::ClearMode::SetAside));
            const FakeBackend::Tokens moussa = backend().issueTokens();
            await(session::openSession(u"moussa"_s, moussa.access, moussa.refresh));
            after << moussa.access;
        } else if (boundary == u"view start"_s) {
            const FakeBackend::Tokens viewed = backend().issueTokens();
            await(ImpersonationNotifier::instance().start(viewed.access, u"Awa"_s));
            after << viewed.access;
        } else {
            await(ImpersonationNotifier::instance().stop());
            after << awa.access;
        }

        QVERIFY(testenv::waitFor([&] { return outcome->done; }));
        // The work's answer came under another session: given up, never replayed.
        QVERIFY2(sessionMoved(outcome->failure), "the answer was not given up");
        if (work.endsWith(u"post"_s)) {
            // Sent, its answer cut: it may have landed, never "not carried out".
            QVERIFY(mayHaveLanded(outcome->failure));
        }
        QCOMPARE(f.issuedCount(path, method), issuedBefore);
        for (const IssuedRequest& r : f.issued().to(path, method))
            QVERIFY2(!after.contains(r.bearer()), "a request carried the next session's token");
        // Nothing of the ended session's answers is kept for the next one.
        if (work == u"import"_s)
            QVERIFY(!platform::preferences()
                         .getBool(u"pos_migrated_"_s + pos_models::kCaisseDefautId)
                         .value_or(false));
        // A renewal under way stores nothing once the session it renewed has ended.
        for (const QString& token : credentials())
            QVERIFY2(!renewed.contains(token), "a renewal stored its tokens across the boundary");
        if (signedOut) {
            QVERIFY2(credentials().isEmpty(), qPrintable(credentials().join(u", "_s)));
            // The next start reads no token: it opens at the sign-in page.
            QVERIFY(!await(TokenStorage::getAccess()));
        } else {
            QVERIFY(after.contains(*f.env.credentials->peek(TokenStorage::kAccessKey)));
        }
    }

    // A renewal answered just before a sign-out is storing its pair while the
    // keychain is slow: the sign-out's removals come after it, and the device
    // keeps no token for the next start.
    void renewalStoringAsTheSignOutComes() {
        HeldKeychain* keychain = holdKeychain();
        backend().expireAccessTokens();
        keychain->hold = true;
        auto read = std::make_shared<Outcome>();
        follow(apiClient().get(kSpaces), read);
        QVERIFY(testenv::waitFor([&] { return keychain->waiting > 0; })); // the renewed pair is being written
        QCOMPARE(renewed.size(), 2);
        const quint64 before = session::generation();
        auto signOut = std::make_shared<Outcome>();
        follow(sign_out::signOut(), signOut);
        QVERIFY(testenv::waitFor([&] { return session::generation() != before; })); // the sign-out has begun
        keychain->hold = false;
        QVERIFY(testenv::waitFor([&] { return signOut->done && read->done; }));
        QVERIFY2(tokensIn(*keychain).isEmpty(), qPrintable(tokensIn(*keychain).join(u", "_s)));
        // The read was not replayed under the pair renewed for an ended session.
        QCOMPARE(f.issuedCount(kSpaces, "GET"), 1);
    }

    // "Voir comme" has begun and the keychain has not yet written the
    // administrator's tokens aside: a till run that starts now sends nothing,
    // under neither token; once the view stops, the sale goes under the
    // administrator's own token.
    void runStartsBeforeTheKeychainWroteTheView() {
        const QString ledger = u"/event/finance/transactions"_s;
        const QString caisse = u"c1"_s;
        backend().setCollection(ledger, {});
        f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
        pos_models::saveCaisses({Caisse{caisse, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}});
        cashin::install();
        Vente vente = _EncaisserSheet::construireVente(
            {.panier = {{Produit{u"b1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 6, {}}, 1}},
             .totalBrut = 1000,
             .totalNet = 1000,
             .remise = {},
             .serveurNom = {},
             .caisseId = caisse,
             .reservationId = {},
             .clientNom = {},
             .clientTel = {}},
            ModePaiement::especes, std::nullopt);
        vente.stock = std::nullopt;
        pos_models::ajouterVente(caisse, vente);

        HeldKeychain* keychain = holdKeychain();
        const FakeBackend::Tokens viewed = backend().issueTokens();
        keychain->hold = true;
        auto viewing = std::make_shared<Outcome>();
        follow(ImpersonationNotifier::instance().start(viewed.access, u"Awa"_s), viewing);
        QVERIFY(testenv::waitFor([&] { return keychain->waiting > 0; }));
        auto run = std::make_shared<Outcome>();
        follow(providers().read(posSyncServiceProvider)->synchroniser(), run);
        keychain->hold = false;
        QVERIFY(testenv::waitFor([&] { return viewing->done && run->done; }));
        QVERIFY(!viewing->failure);
        QCOMPARE(f.issuedCount(ledger, "POST"), 0);

        await(ImpersonationNotifier::instance().stop());
        QCOMPARE(await(providers().read(posSyncServiceProvider)->synchroniser()), 1);
        const QList<IssuedRequest> posts = f.issued().to(ledger, "POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().bearer(), awa.access);
    }
    // Two waiters and a release that hands over at once: each waiter resumes
    // once, in the order it came.
    void gateHandsOverInOrder() {
        AsyncGate gate;
        QStringList order;
        holdGate(&gate, 20, &order);
        passGate(&gate, u"first"_s, &order);
        passGate(&gate, u"second"_s, &order);
        QVERIFY(testenv::waitFor([&] { return order.size() == 3; }));
        // A waiter that came last goes through once every handover before it is done.
        passGate(&gate, u"last"_s, &order);
        QVERIFY(testenv::waitFor([&] { return order.size() == 4; }));
        QCOMPARE(order, (QStringList{u"holder"_s, u"first"_s, u"second"_s, u"last"_s}));
        QVERIFY(!gate.busy());
    }

    // The sign-out shows the sign-in page at once while its removals still run
    // on a slow keychain; a sign-in there and then waits for them, so nothing
    // of the sign-out (its removals, its clearing of the preferences) falls on
    // the new session.
    void signInWhileSignOutStillRemoving_data() {
        QTest::addColumn<bool>("viaSignOut");
        QTest::newRow("storage cleared") << false;
        QTest::newRow("sign-out with its network leg") << true;
    }
    void signInWhileSignOutStillRemoving() {
        QFETCH(bool, viaSignOut);
        HeldKeychain* keychain = holdKeychain();
        keychain->hold = true;
        auto out = std::make_shared<Outcome>();
        const quint64 before = session::generation();
        if (viaSignOut)
            follow(sign_out::signOut(), out);
        else
            follow(TokenStorage::clear(session::ClearMode::SetAside), out);
        QVERIFY(testenv::waitFor([&] { return session::generation() != before && keychain->waiting > 0; }));
        const FakeBackend::Tokens moussa = backend().issueTokens();
        auto in = std::make_shared<Outcome>();
        follow(
            session::openSession(u"moussa@tavik.ci"_s, moussa.access, moussa.refresh, u"M1"_s, u"Moussa"_s),
            in);
        keychain->hold = false;
        QVERIFY(testenv::waitFor([&] { return out->done && in->done; }));
        QVERIFY(!in->failure);
        QCOMPARE(tokensIn(*keychain), (QStringList{moussa.access, moussa.refresh}));
        QCOMPARE(platform::preferences().getString(u"session_account"_s).value_or(QString()), u"id:M1"_s);
        QVERIFY(!await(apiClient().get(kSpaces)).toArray().isEmpty());
    }

    // A sign-out while the sign-in removes the old stash or writes its tokens,
    // every keychain job ending on a later turn: the sign-out wins, no token is
    // left, and the sign-in does not say it opened.
    void signOutDuringSignIn_data() {
        QTest::addColumn<bool>("pastTheStash");
        QTest::newRow("removing the old stash") << false;
        QTest::newRow("writing the tokens") << true;
    }
    void signOutDuringSignIn() {
        QFETCH(bool, pastTheStash);
        const SignInUnderWay signIn = signInOnHeldKeychain();
        HeldKeychain* keychain = signIn.keychain;
        const std::shared_ptr<Outcome> in = signIn.in;
        QVERIFY(testenv::waitFor([&] { return keychain->waiting > 0; }));
        if (pastTheStash) {
            keychain->hold = false;
            QVERIFY(testenv::waitFor(
                [&] { return keychain->values.count(TokenStorage::kAccessKey) > 0 || in->done; }));
        }
        auto out = std::make_shared<Outcome>();
        follow(TokenStorage::clear(session::ClearMode::SetAside), out);
        keychain->hold = false;
        QVERIFY(testenv::waitFor([&] { return out->done && in->done; }));
        // Every keychain job asked by either has ended.
        QVERIFY(testenv::waitFor([&] { return keychain->waiting == 0 && !TokenStorage::jobs().busy(); }));
        QVERIFY2(tokensIn(*keychain).isEmpty(), qPrintable(tokensIn(*keychain).join(u", "_s)));
        QVERIFY(sessionMoved(in->failure));
    }

    // A POST issued while the sign-in still writes waits for it; a sign-out
    // cuts it before it is written out: not carried out, never sent.
    void postWaitingForTheSignInCutBySignOut() {
        const SignInUnderWay signIn = signInOnHeldKeychain();
        HeldKeychain* keychain = signIn.keychain;
        const std::shared_ptr<Outcome> in = signIn.in;
        QVERIFY(testenv::waitFor([&] { return keychain->waiting > 0; }));
        auto post = std::make_shared<Outcome>();
        follow(apiClient().post(kReservations, QJsonObject{{u"nomEvenement"_s, u"Noces"_s}}), post);
        auto out = std::make_shared<Outcome>();
        follow(TokenStorage::clear(session::ClearMode::SetAside), out);
        keychain->hold = false;
        QVERIFY(testenv::waitFor([&] { return post->done && out->done && in->done; }));
        QVERIFY(sessionMoved(post->failure));
        QVERIFY(!mayHaveLanded(post->failure));
        QCOMPARE(f.issuedCount(kReservations, "POST"), 0);
    }
    // "Voir comme" starts on a slow keychain and is stopped while the start
    // still writes: the stop comes after the start's jobs, and the device ends
    // with the administrator's own tokens and no view.
    void viewStopWhileStartStillWriting() {
        HeldKeychain* keychain = holdKeychain(true);
        keychain->hold = true;
        const FakeBackend::Tokens viewed = backend().issueTokens();
        auto start = std::make_shared<Outcome>();
        follow(ImpersonationNotifier::instance().start(viewed.access, u"Koffi"_s), start);
        QVERIFY(testenv::waitFor([&] { return keychain->waiting > 0; }));
        auto stop = std::make_shared<Outcome>();
        follow(ImpersonationNotifier::instance().stop(), stop);
        keychain->hold = false;
        QVERIFY(testenv::waitFor([&] { return start->done && stop->done; }));
        QVERIFY(!stop->failure);
        QVERIFY(!session::viewingAs());
        QVERIFY(!ImpersonationNotifier::instance().name());
        QCOMPARE(tokensIn(*keychain), (QStringList{awa.access, awa.refresh}));
        QVERIFY(!await(apiClient().get(kSpaces)).toArray().isEmpty());
        QCOMPARE(f.issued().to(kSpaces, "GET").last().bearer(), awa.access);
    }

    // A renewal writes the administrator's new pair on a slow keychain when
    // "Voir comme" starts: the start sets aside that new pair, not the one the
    // backend has just spent.
    void viewStartsWhileRenewalWrites() {
        HeldKeychain* keychain = holdKeychain(true);
        backend().expireAccessTokens();
        keychain->hold = true;
        auto read = std::make_shared<Outcome>();
        follow(apiClient().get(kSpaces), read);
        QVERIFY(testenv::waitFor([&] { return keychain->waiting > 0 && renewed.size() == 2; }));
        const FakeBackend::Tokens viewed = backend().issueTokens();
        auto start = std::make_shared<Outcome>();
        follow(ImpersonationNotifier::instance().start(viewed.access, u"Koffi"_s), start);
        keychain->hold = false;
        QVERIFY(testenv::waitFor([&] { return start->done && read->done; }));
        QVERIFY(!start->failure);
        QCOMPARE(keychain->values[ImpersonationService::kStashAccessKey], renewed.at(0));
        QCOMPARE(keychain->values[ImpersonationService::kStashRefreshKey], renewed.at(1));
        QCOMPARE(keychain->values[TokenStorage::kAccessKey], viewed.access);
    }
    // The backend carries a renewal out (spending the old refresh token) as
    // "Voir comme" starts: the renewal is the administrator's and is not cut by
    // the view; its pair waits in the stash, and the administrator's session
    // goes on once the view stops.
    void renewalAnsweredAsTheViewStarts() {
        auto valid = std::make_shared<QSet<QString>>(QSet<QString>{awa.refresh});
        auto started = std::make_shared<bool>(false);
        const FakeBackend::Tokens viewed = backend().issueTokens();
        backend().route("POST", kRefresh, [this, valid, started, viewed](const FakeRequest& r) {
            if (!valid->remove(r.jsonObject().value(u"refreshToken"_s).toString()))
                return FakeResponse::error(401, u"Session invalide"_s);
            const FakeBackend::Tokens pair = backend().issueTokens();
            valid->insert(pair.refresh);
            renewed << pair.access << pair.refresh;
            if (!std::exchange(*started, true))
                ImpersonationNotifier::instance().start(viewed.access, u"Koffi"_s);
            return FakeResponse::json(
                QJsonObject{{u"accessToken"_s, pair.access}, {u"refreshToken"_s, pair.refresh}});
        });
        backend().expireAccessTokens();
        auto read = std::make_shared<Outcome>();
        follow(apiClient().get(kSpaces), read);
        QVERIFY(testenv::waitFor([&] { return read->done && session::generationSettled(); }));
        QVERIFY(*started);
        QVERIFY(session::viewingAs());
        await(ImpersonationNotifier::instance().stop());
        QVERIFY(testenv::waitFor([] { return session::generationSettled(); }));
        QVERIFY(!session::viewingAs());
        QCOMPARE(await(TokenStorage::getAccess()).value_or(QString()), renewed.value(0));
        await(apiClient().get(kSpaces));
        QVERIFY(session::lastBoundary() != session::Boundary::Ended);
    }
    // A replay reads the keychain (slow) when a refused renewal ends the
    // session: it stops there, and nothing is sent, with or without a token.
    void replayCrossesARefusal() {
        auto queue = providers().read(pendingWritesProvider.notifier());
        await(queue->enqueue(PendingWrite::create(u"POST"_s, kReservations,
                                                  QJsonObject{{u"nomEvenement"_s, u"Gala"_s}}, u"Gala"_s,
                                                  u"reservation"_s)));
        HeldKeychain* keychain = holdKeychain();
        keychain->holdReads = true;
        auto replayed = std::make_shared<Outcome>();
        follow(queue->replay(), replayed);
        QVERIFY(testenv::waitFor([&] { return keychain->readsWaiting > 0; }));
        auto ended = std::make_shared<Outcome>();
        follow(TokenStorage::clear(session::ClearMode::HoldDeviceLists), ended);
        QVERIFY(testenv::waitFor([&] { return ended->done; }));
        keychain->holdReads = false;
        QVERIFY(testenv::waitFor([&] { return replayed->done; }));
        QCOMPARE(f.issuedCount(kReservations, "POST"), 0);
    }
    // A renewal's new pair lands (TokenStorage::saveFor with the generation that
    // asked) somewhere along a schedule of boundaries, before one, after all of
    // them, or while one's keychain jobs run. At rest the pair is where its
    // session's tokens are (the session tokens, or the stash while "Voir
    // comme" sets it aside), or nowhere once that session is over, and every
    // other session keeps its own tokens.
    void renewedPairFollowsItsSession_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("landing");   // how many steps come before the pair lands
        QTest::addColumn<bool>("overlaps"); // it lands while the next step's keychain jobs run
        const QStringList kinds{u"sign-out"_s, u"sign-in other"_s, u"sign-in again"_s, u"view start"_s,
                                u"view stop"_s};
        // Every schedule of up to three steps a user can make from Awa's session.
        QList<QStringList> schedules{{}};
        for (qsizetype at = 0; at < schedules.size(); ++at) {
            const QStringList steps = schedules[at];
            if (steps.size() == 3)
                continue;
            bool signedIn = true;
            bool viewing = false;
            for (const QString& step : steps) {
                signedIn = step != u"sign-out"_s;
                viewing = step == u"view start"_s; // every other step ends the view or has none
            }
            for (const QString& kind : kinds) {
                const bool possible = kind.startsWith(u"sign-in"_s) ? !signedIn
                                      : kind == u"view start"_s     ? signedIn && !viewing
                                      : kind == u"view stop"_s      ? viewing
                                                                    : signedIn;
                if (possible)
                    schedules.append(steps + QStringList{kind});
            }
        }
        for (const QStringList& steps : schedules)
            for (int landing = 0; landing <= steps.size(); ++landing)
                for (const bool overlaps : {false, true}) {
                    if (overlaps && landing == steps.size())
                        continue;
                    const QString name =
                        (steps.isEmpty() ? u"nothing"_s : steps.join(u", "_s)) +
                        u" / lands after %1%2"_s.arg(landing).arg(overlaps ? u", overlapping"_s : QString());
                    QTest::newRow(qPrintable(name)) << steps << landing << overlaps;
                }
    }
    void renewedPairFollowsItsSession() {
        QFETCH(QStringList, steps);
        QFETCH(int, landing);
        QFETCH(bool, overlaps);
        HeldKeychain* keychain = holdKeychain(true);
        const quint64 asked = session::generation();
        const FakeBackend::Tokens pair = backend().issueTokens();

        // The keychain as it should end: the session tokens and the stash, and whose they are.
        using Pair = std::pair<QString, QString>;
        std::optional<Pair> tokens{{awa.access, awa.refresh}};
        std::optional<Pair> stash;
        int current = 0; // the session whose tokens those are: 0 is Awa's that asked, -1 none
        int setAside = -1;
        int sessions = 0;
        const auto land = [&] {
            if (current == 0)
                tokens = Pair{pair.access, pair.refresh};
            else if (setAside == 0)
                stash = Pair{pair.access, pair.refresh};
        };
        // The model moves at once; the boundary's jobs are awaited.
        const auto step = [&](const QString& kind) -> QCoro::Task<> {
            if (kind == u"sign-out"_s) {
                tokens = stash = std::nullopt;
                current = setAside = -1;
                co_await TokenStorage::clear(session::ClearMode::SetAside);
                co_return;
            }
            if (kind.startsWith(u"sign-in"_s)) {
                const FakeBackend::Tokens next = backend().issueTokens();
                tokens = Pair{next.access, next.refresh};
                stash = std::nullopt;
                current = ++sessions;
                setAside = -1;
                const QString login = kind == u"sign-in other"_s ? u"moussa@tavik.ci"_s : u"awa@tavik.ci"_s;
                co_await session::openSession(login, next.access, next.refresh);
                co_return;
            }
            if (kind == u"view start"_s) {
                const FakeBackend::Tokens viewed = backend().issueTokens();
                stash = tokens;
                tokens = Pair{viewed.access, QString()};
                setAside = current;
                current = ++sessions;
                co_await ImpersonationNotifier::instance().start(viewed.access, u"Koffi"_s);
                co_return;
            }
            tokens = stash;
            stash = std::nullopt;
            current = setAside;
            setAside = -1;
            co_await ImpersonationNotifier::instance().stop();
        };

        for (int at = 0; at <= steps.size(); ++at) {
            if (at == landing && overlaps) {
                // The save takes the keychain first; the boundary comes while it writes.
                keychain->hold = true;
                auto saved = std::make_shared<Outcome>();
                follow(TokenStorage::saveFor(asked, pair.access, pair.refresh), saved);
                // An ended session's save writes nothing, and ends at once.
                QVERIFY(testenv::waitFor([&] { return keychain->waiting > 0 || saved->done; }));
                land();
                auto boundary = std::make_shared<Outcome>();
                follow(step(steps.at(at)), boundary);
                keychain->hold = false;
                QVERIFY(testenv::waitFor([&] { return saved->done && boundary->done; }));
                QVERIFY(!boundary->failure);
                continue;
            }
            if (at == landing) {
                await(TokenStorage::saveFor(asked, pair.access, pair.refresh));
                land();
            }
            if (at < steps.size())
                await(step(steps.at(at)));
        }
        QVERIFY(testenv::waitFor([&] { return !TokenStorage::jobs().busy() && keychain->waiting == 0; }));

        const auto held = [&](const QString& access, const QString& refresh) -> std::optional<Pair> {
            if (!keychain->values.count(access))
                return std::nullopt;
            return Pair{keychain->values[access], keychain->values[refresh]};
        };
        QCOMPARE(held(TokenStorage::kAccessKey, TokenStorage::kRefreshKey), tokens);
        QCOMPARE(held(ImpersonationService::kStashAccessKey, ImpersonationService::kStashRefreshKey), stash);
        if (current != 0 && setAside != 0)
            QVERIFY2(!tokensIn(*keychain).contains(pair.access),
                     "an ended session's renewed pair was stored");
    }

    // An answer cached for the administrator is not served to the viewed user
    // when the network fails.
    void cachedCopyCrossesTheView() {
        QCOMPARE(await(apiClient().getCached(kSpaces)).toArray().size(), 1);
        const FakeBackend::Tokens viewed = backend().issueTokens();
        await(ImpersonationNotifier::instance().start(viewed.access, u"Koffi"_s));
        backend().route("GET", kSpaces, [](const FakeRequest&) {
            return FakeResponse::json(QJsonObject{{u"message"_s, u"indisponible"_s}}, 503);
        });
        bool served = true;
        try {
            served = !await(apiClient().getCached(kSpaces)).toArray().isEmpty();
        } catch (const std::exception&) {
            served = false;
        }
        QVERIFY2(!served, "the viewed user was served the administrator's cached answer");
    }

    // A reservation created through the queue that waits on the device (no
    // network, its answer lost, or the program stopped once it was sent), then
    // a boundary: it is never sent under a session of another owner (another
    // account, another viewed account, or the viewed user's own session), and
    // goes under its own owner's session when one comes back, under its key,
    // once.
    void aStoredWriteGoesOnlyUnderItsOwner_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("then");
        for (const char* fault : {"hors ligne", "réponse perdue", "arrêt après envoi"})
            for (const char* then : {"Voir comme commence", "Voir comme s'arrête", "déconnexion",
                                     "autre compte connecté", "l'utilisateur vu se connecte"})
                QTest::addRow("%s, %s", fault, then) << QString::fromUtf8(fault) << QString::fromUtf8(then);
    }
    void aStoredWriteGoesOnlyUnderItsOwner() {
        QFETCH(QString, fault);
        QFETCH(QString, then);
        // Written while Awa views user-x: the rows where that view ends.
        const bool viewing = then == u"Voir comme s'arrête"_s || then == u"l'utilisateur vu se connecte"_s;
        auto view = [this] {
            const FakeBackend::Tokens x = backend().issueTokens(u"user-x"_s);
            await(ImpersonationNotifier::instance().start(x.access, u"Awa Koné"_s));
            return x.access;
        };
        auto signIn = [this](const QString& login, const QString& id = {}) {
            const FakeBackend::Tokens t = backend().issueTokens(id);
            await(session::openSession(login, t.access, t.refresh,
                                       id.isEmpty() ? std::nullopt : std::optional(id)));
            return t.access;
        };
        // Replays run one at a time in the order they began: this one ends after a
        // sign-in's own, started without waiting.
        auto replay = [] { await(providers().read(pendingWritesProvider.notifier())->synchroniser()); };
        QString owner = awa.access;
        if (viewing)
            owner = view();

        const QJsonObject body{{u"nomEvenement"_s, u"Baptême"_s}, {u"espaceId"_s, u"1"_s}};
        auto create = [&] {
            return offline_queue::sendOrQueue(providers(), kReservations, body, u"Réservation Baptême"_s,
                                              u"reservation"_s);
        };
        if (fault == u"hors ligne"_s) {
            f.env.connectivity->setOffline(true);
            QVERIFY(await(create()).queued);
            f.env.connectivity->setOffline(false);
        } else if (fault == u"réponse perdue"_s) {
            // Lost, and its replay at once too: it waits.
            backend().loseAnswerNext(kReservations, 2);
            QVERIFY(await(create()).queued);
        } else {
            // The device as a program stopped after sending leaves it: the write in flight.
            const QString inFlight = QString::fromLatin1(pending_queue::kInFlightKey);
            backend().delayNext(300, kReservations);
            auto sending = std::make_shared<Outcome>();
            follow(create(), sending);
            QVERIFY(testenv::waitFor([&] { return backend().count(kReservations, "POST") == 1; }));
            const std::optional<QString> left = f.env.preferences->getString(inFlight);
            QVERIFY(left);
            QVERIFY(testenv::waitFor([&] { return sending->done; }));
            QVERIFY(!sending->failure);
            f.env.preferences->setString(inFlight, *left);
            ProviderContainer::resetGlobal();
        }
        const int before = backend().count(kReservations, "POST");

        // The boundary, and the sessions of other owners that follow it.
        QStringList others;
        if (then == u"Voir comme commence"_s) {
            others << view();
            replay();
            await(ImpersonationNotifier::instance().stop());
        } else if (then == u"Voir comme s'arrête"_s) {
            await(ImpersonationNotifier::instance().stop());
            others << awa.access;
            replay();
            owner = view();
        } else if (then == u"déconnexion"_s) {
            await(sign_out::signOut());
            replay();
            owner = signIn(u"awa@tavik.ci"_s);
        } else if (then == u"autre compte connecté"_s) {
            await(sign_out::signOut());
            others << signIn(u"bob@tavik.ci"_s, u"bob"_s);
            replay();
            QVERIFY(await(providers().read(pendingWritesProvider.notifier())->future()).isEmpty());
            await(sign_out::signOut());
            owner = signIn(u"awa@tavik.ci"_s);
        } else {
            await(ImpersonationNotifier::instance().stop());
            await(sign_out::signOut());
            others << signIn(u"x@tavik.ci"_s, u"user-x"_s);
            replay();
            await(sign_out::signOut());
            others << signIn(u"awa@tavik.ci"_s);
            replay();
            owner = view();
        }
        QCOMPARE(backend().count(kReservations, "POST"), before);
        replay();

        const QList<FakeRequest> posts = backend().requestsTo(kReservations, "POST");
        QCOMPARE(posts.size(), before + 1);
        QCOMPARE(posts.last().bearer(), owner);
        for (const FakeRequest& post : posts) {
            QVERIFY2(!others.contains(post.bearer()), "sent under a session of another owner");
            QCOMPARE(post.header("Idempotency-Key"), posts.first().header("Idempotency-Key"));
        }
        QCOMPARE(backend().collection(kReservations).size(), 1);
        QVERIFY(await(providers().read(pendingWritesProvider.notifier())->future()).isEmpty());
    }

    // A write a version without owners left in the queue (no account, no
    // viewed account) is the write of the account whose values hold it: it
    // waits through another account's session and goes under its own.
    void aWriteOfAnEarlierVersionGoesUnderTheAccountThatHoldsIt_data() {
        QTest::addColumn<bool>("otherFirst");
        QTest::newRow("au retour du compte") << false;
        QTest::newRow("après un autre compte") << true;
    }
    void aWriteOfAnEarlierVersionGoesUnderTheAccountThatHoldsIt() {
        QFETCH(bool, otherFirst);
        const QJsonObject stored{{u"id"_s, u"1700000000000000"_s},
                                 {u"method"_s, u"POST"_s},
                                 {u"path"_s, kReservations},
                                 {u"body"_s, QJsonObject{{u"nomEvenement"_s, u"Baptême"_s}}},
                                 {u"label"_s, u"Réservation Baptême"_s},
                                 {u"kind"_s, u"reservation"_s},
                                 {u"createdAt"_s, u"2026-12-17T08:00:00.000"_s}};
        f.env.preferences->setString(QString::fromLatin1(pending_queue::kKey),
                                     QString::fromUtf8(QJsonDocument(QJsonArray{stored}).toJson()));
        QString owner = awa.access;
        if (otherFirst) {
            await(sign_out::signOut());
            const FakeBackend::Tokens bob = backend().issueTokens(u"bob"_s);
            await(session::openSession(u"bob@tavik.ci"_s, bob.access, bob.refresh, u"bob"_s));
            QCOMPARE(await(providers().read(pendingWritesProvider.notifier())->synchroniser()), 0);
            await(sign_out::signOut());
            const FakeBackend::Tokens back = backend().issueTokens();
            await(session::openSession(u"awa@tavik.ci"_s, back.access, back.refresh));
            owner = back.access;
        }
        await(providers().read(pendingWritesProvider.notifier())->synchroniser());
        const QList<FakeRequest> posts = backend().requestsTo(kReservations, "POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].bearer(), owner);
        QCOMPARE(posts[0].header("Idempotency-Key"), QByteArray("1700000000000000"));
    }

    // Signed out, a creation is refused before anything is recorded, as the
    // till's store refuses: it would wait for no account.
    void aCreationSignedOutIsRefused() {
        await(sign_out::signOut());
        QVERIFY_THROWS_EXCEPTION(session::NoAccountError,
                                 await(offline_queue::sendOrQueue(providers(), kReservations, QJsonObject{},
                                                                  u"Réservation"_s, u"reservation"_s)));
        QCOMPARE(f.issuedCount(kReservations, "POST"), 0);
        QVERIFY(pending_queue::load().isEmpty());
    }
};

QTEST_MAIN(TstSessionBoundaries)
#include "tst_session_boundaries.moc"
