#include "core/api/token_storage.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/pos/backoffice/historique_data.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/sign_out.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

// Random schedules of the till's sync: two devices, two accounts of two
// organisations, one backend; sales, cancellations, restocks, sessions that
// begin and end (online, offline, on their own, "Voir comme"), programs killed
// and started again, each request failing at random. At rest, the backend's
// books are checked against what each device sold and cancelled.
namespace {

const QString kProducts = u"/event/pos/produits"_s;
const QString kLedger = u"/event/finance/transactions"_s;
const QString kTill = u"c1"_s;
constexpr int kStartStock = 1000;

struct Account {
    QString login;
    QString org;
    QString product;
};
const QList<Account> kAccounts{{u"alice"_s, u"A"_s, u"pa"_s}, {u"bob"_s, u"B"_s, u"pb"_s}};
// A product of organisation A whose record is broken: every write of its stock answers 500.
const QString kBroken = u"pz"_s;
// The user alice views with "Voir comme".
const QString kViewed = u"carol"_s;

QString orgOf(const QString& login) {
    for (const Account& c : kAccounts)
        if (c.login == login)
            return c.org;
    return login == kViewed ? u"A"_s : QString();
}

QJsonObject productJson(const QString& id, const QString& org) {
    return {{u"id"_s, id},     {u"nom"_s, u"Produit "_s + id}, {u"categorie"_s, u"boisson"_s},
            {u"prix"_s, 1000}, {u"caisseId"_s, kTill},         {u"stock"_s, kStartStock},
            {u"org"_s, org}};
}

struct Device {
    MemoryPreferenceStore prefs;
    MemoryCredentialStore creds;
    std::optional<QString> account; // the account signed in; none once signed out or ended
    bool viewing = false;           // "Voir comme" under way
    QStringList accounts;           // the accounts whose lists the device may hold
    bool stockWaiting = false;      // stock changes waited when the device was left
};

struct SaleModel {
    QString account;
    int device = 0;
    QHash<QString, int> units; // product id -> units
    double total = 0;
    bool cancelled = false;
};

class Schedule {
public:
    Schedule(testenv::AppFixture& f, quint32 seed, bool withGeneration)
        : f(f), m_rng(seed), m_withGeneration(withGeneration) {}

    // The steps run; empty when every invariant held.
    QString run(int steps);
    QStringList log;
    int windows = 0; // stock changes inside the one-request window, reported

private:
    FakeBackend& backend() { return f.backend(); }
    int draw(int n) { return int(m_rng.bounded(quint32(n))); }
    Device& current() { return m_devices[m_current]; }
    void fail(const QString& what) {
        if (m_failure.isEmpty())
            m_failure = what;
    }
    void note(const QString& step) { log << QString::number(m_current + 1) + u": "_s + step; }

    void use(int device);
    void settle();
    void background(QCoro::Task<> task);
    // Runs the event loop until `done` holds, looking again at each request the
    // backend reads and each background task that ends: the schedule moves on
    // the same sign whatever the machine's load.
    void runUntil(const std::function<bool()>& done);
    void wake() {
        if (m_wake)
            m_wake->quit();
    }
    // Each device is a process of its own: what the other one's "Voir comme"
    // left in this process's session state is not this one's.
    static void freshProcess() { const session::BoundaryScope start(session::Boundary::ViewStop); }
    // A session that ended on its own (a refused renewal) shows the sign-in page;
    // a "Voir comme" ended so leaves the administrator signed in.
    bool followSessionEnd();
    // A run started and not waited for: the steps after it go on meanwhile.
    void syncInBackground() {
        background([](std::shared_ptr<PosSyncService> sync) -> QCoro::Task<> {
            co_await sync->synchroniser();
        }(providers().read(posSyncServiceProvider)));
    }
    void drain();
    void signIn(const QString& login);
    void checkNoToken(const QString& when);
    void signOutStep(bool offline);
    void sell(bool mixed);
    void cancel();
    void restock();
    void kill();
    void fault();
    void step();
    void atRest();
    void check();

    testenv::AppFixture& f;
    QRandomGenerator m_rng;
    bool m_withGeneration;
    Device m_devices[2];
    int m_current = 0;
    std::vector<QCoro::Task<>> m_running;
    int m_finished = 0; // background tasks ended
    QEventLoop* m_wake = nullptr;
    std::map<QString, SaleModel> m_sales; // by sale id
    QStringList m_saleOrder;
    QHash<QString, int> m_restocked;                   // product id -> units added
    QHash<QString, int> m_tolerated;                   // product id -> units inside the window
    QHash<QString, QHash<QString, Vente>> m_readSales; // account -> the sales its lists hold at rest
    QString m_failure;
};

void Schedule::use(int device) {
    if (device == m_current)
        return;
    settle();
    current().stockWaiting =
        current().account && providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks > 0;
    current().prefs = *f.env.preferences;
    current().creds = *f.env.credentials;
    m_current = device;
    *f.env.preferences = current().prefs;
    *f.env.credentials = current().creds;
    providers().resetSession();
    freshProcess();
    note(u"appareil"_s);
}

void Schedule::settle() {
    for (QCoro::Task<>& task : m_running)
        testenv::await(std::move(task));
    m_running.clear();
    followSessionEnd();
}

bool Schedule::followSessionEnd() {
    Device& d = current();
    d.viewing = d.viewing && f.env.credentials->peek(ImpersonationService::kStashAccessKey).has_value();
    if (!d.account || f.env.credentials->peek(TokenStorage::kAccessKey))
        return false;
    d.account.reset();
    d.viewing = false;
    return true;
}

void Schedule::background(QCoro::Task<> task) {
    m_running.push_back([](Schedule* self, QCoro::Task<> task) -> QCoro::Task<> {
        const auto ended = qScopeGuard([self] {
            ++self->m_finished;
            self->wake();
        });
        co_await std::move(task);
    }(this, std::move(task)));
}

void Schedule::runUntil(const std::function<bool()>& done) {
    const QMetaObject::Connection read =
        QObject::connect(&backend(), &FakeBackend::requestReceived, [this] { wake(); });
    // Only a hung run reaches this: a failure, not a wait.
    QDeadlineTimer limit(60000);
    while (!done() && !limit.hasExpired()) {
        QEventLoop loop;
        m_wake = &loop;
        QTimer::singleShot(limit.remainingTime(), &loop, &QEventLoop::quit);
        loop.exec();
        m_wake = nullptr;
    }
    QObject::disconnect(read);
    if (!done())
        fail(u"plus rien ne bouge"_s);
}

void Schedule::drain() {
    try {
        testenv::await(providers().read(ventesNonSyncProvider.notifier())->synchroniser());
    } catch (const std::exception&) {
        // The count says what waits.
    }
}

void Schedule::signIn(const QString& login) {
    const FakeBackend::Tokens t = backend().issueTokens(login);
    testenv::await(session::openSession(login, t.access, t.refresh, login));
    auto& prefs = platform::preferences();
    if (!prefs.contains(u"pos_sync_historique_migre"_s))
        prefs.setBool(u"pos_sync_historique_migre"_s, true);
    if (!prefs.contains(u"pos_caisses"_s))
        pos_models::saveCaisses({Caisse{kTill, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}});
    current().account = login;
    current().viewing = false;
    if (!current().accounts.contains(login))
        current().accounts << login;
    note(u"connexion "_s + login);
}

void Schedule::checkNoToken(const QString& when) {
    for (const QString& key : TokenStorage::credentialNames())
        if (f.env.credentials->peek(key))
            fail(u"jeton "_s + key + u" sur l'appareil après "_s + when);
}

void Schedule::signOutStep(bool offline) {
    if (offline)
        backend().inject({.kind = FakeBackend::Fault::Kind::Drop, .count = -1});
    testenv::await(sign_out::signOut());
    settle();
    if (offline)
        backend().clearFaults();
    current().account.reset();
    current().viewing = false;
    checkNoToken(offline ? u"une déconnexion hors ligne"_s : u"une déconnexion"_s);
    note(offline ? u"déconnexion hors ligne"_s : u"déconnexion"_s);
}

void Schedule::sell(bool mixed) {
    const QString login = *current().account;
    QString productId;
    for (const Account& c : kAccounts)
        if (c.login == login)
            productId = c.product;
    QList<LignePanier> cart{
        {Produit{productId, u"Produit "_s + productId, CategorieProduit::boisson, 1000, kStartStock, {}},
         1 + draw(3)}};
    if (orgOf(login) == u"A"_s && draw(4) == 0)
        cart.append(
            {Produit{kBroken, u"Produit "_s + kBroken, CategorieProduit::boisson, 1000, kStartStock, {}}, 1});
    double total = 0;
    for (const LignePanier& l : cart)
        total += 1000.0 * l.quantite;
    std::optional<QList<PaiementLigne>> parts;
    if (mixed)
        parts = QList<PaiementLigne>{{ModePaiement::especes, 800}, {ModePaiement::wave, total - 800}};
    const Vente v = pos_fixtures::venteDe(cart, kTill, parts);
    if (session::viewingAs()) {
        // The view reads: a sale recorded there would go under the administrator's session later.
        try {
            pos_models::ajouterVente(kTill, v);
            fail(u"vente enregistrée pendant « Voir comme » "_s + v.id);
        } catch (const session::ViewingError&) {
        }
        note(u"vente refusée pendant « Voir comme »"_s);
        return;
    }
    pos_models::ajouterVente(kTill, v);
    if (m_sales.count(v.id))
        fail(u"deux ventes sous l'id "_s + v.id);
    SaleModel m{login, m_current, {}, total, false};
    for (const LignePanier& l : cart)
        m.units[l.produit.id] += l.quantite;
    m_sales[v.id] = m;
    m_saleOrder << v.id;
    note((mixed ? u"vente mixte "_s : u"vente "_s) + v.id);
}

void Schedule::cancel() {
    QStringList ids;
    // In the order they were made: the ids hold each installation's random id.
    for (const QString& id : m_saleOrder)
        if (const SaleModel& v = m_sales[id];
            v.device == m_current && v.account == *current().account && !v.cancelled)
            ids << id;
    if (ids.isEmpty())
        return;
    const QString id = ids[draw(int(ids.size()))];
    if (session::viewingAs()) {
        try {
            historique::annulerVente(kTill, id, MotifAnnulation::doublon);
            fail(u"annulation enregistrée pendant « Voir comme » "_s + id);
        } catch (const session::ViewingError&) {
        }
        note(u"annulation refusée pendant « Voir comme »"_s);
        return;
    }
    if (historique::annulerVente(kTill, id, MotifAnnulation::doublon) == historique::Annulation::Faite)
        m_sales[id].cancelled = true;
    note(u"annulation "_s + id);
}

// Another device's back office adds units: a write of its own, between two of ours.
void Schedule::restock() {
    const Account& c = kAccounts[draw(int(kAccounts.size()))];
    const int n = 1 + draw(5);
    QJsonArray all = backend().collection(kProducts);
    for (qsizetype i = 0; i < all.size(); ++i) {
        QJsonObject p = all[i].toObject();
        if (p.value(u"id"_s).toString() == c.product) {
            p.insert(u"stock"_s, p.value(u"stock"_s).toInt() + n);
            all[i] = p;
        }
    }
    backend().setCollection(kProducts, all);
    m_restocked[c.product] += n;
    // Inside the window: a run between its read and its write, or a lost answer
    // of ours still to be checked against a stock that moved.
    bool exposed = !m_running.empty();
    for (const Device& a : m_devices)
        exposed = exposed || (&a != &current() && a.stockWaiting);
    exposed = exposed ||
              (current().account && providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks > 0);
    if (exposed)
        m_tolerated[c.product] += n;
    note(u"réappro "_s + c.product + u" +"_s + QString::number(n));
}

// The program is stopped as its run goes: what it stored until then is kept,
// nothing it would have sent after leaves the device.
void Schedule::kill() {
    const int k = 1 + draw(4);
    int read = 0;
    std::optional<MemoryPreferenceStore> disk;
    std::optional<MemoryCredentialStore> keychain;
    // Stopped as the backend reads its k-th request: that one lands as its faults
    // say, what was stored until then is kept, nothing sent after it arrives.
    const QMetaObject::Connection stop = QObject::connect(&backend(), &FakeBackend::requestReceived, [&] {
        if (++read < k || disk)
            return;
        disk = *f.env.preferences;
        keychain = *f.env.credentials;
        backend().setCutOff(true);
    });
    syncInBackground();
    settle();
    QObject::disconnect(stop);
    backend().setCutOff(false);
    if (!disk) {
        disk = *f.env.preferences;
        keychain = *f.env.credentials;
    }
    *f.env.preferences = *disk;
    *f.env.credentials = *keychain;
    providers().resetSession();
    freshProcess();
    followSessionEnd();
    note(u"arrêt brutal après "_s + QString::number(std::min(read, k)) + u" requête(s)"_s);
}

void Schedule::fault() {
    const QString path = draw(2) ? kLedger : kProducts;
    switch (draw(7)) {
    case 0:
        backend().loseAnswerNext(path);
        note(u"panne : réponse perdue "_s + path);
        break;
    case 1:
    case 2:
    case 3: {
        const int status = QList<int>{502, 503, 504}[draw(3)];
        backend().failNext(status, path);
        note(u"panne : "_s + QString::number(status) + u" "_s + path);
        break;
    }
    case 4:
        backend().dropNext(path);
        note(u"panne : connexion coupée "_s + path);
        break;
    case 5:
        backend().failNext(401, path);
        note(u"panne : 401 "_s + path);
        break;
    default:
        backend().delayNext(20 + draw(200), path);
        note(u"panne : lenteur "_s + path);
        break;
    }
}

void Schedule::step() {
    if (draw(3) == 0)
        fault();
    // A background run's renewal may have been refused meanwhile.
    if (followSessionEnd())
        note(u"session terminée"_s);
    Device& a = current();
    if (!a.account) {
        const int choice = draw(4);
        if (choice == 0)
            use(1 - m_current);
        else
            signIn(kAccounts[draw(int(kAccounts.size()))].login);
        return;
    }
    switch (draw(20)) {
    case 0:
    case 1:
    case 2:
        sell(false);
        break;
    case 3:
    case 4:
        sell(true);
        break;
    case 5:
    case 6:
        cancel();
        break;
    case 7:
    case 8:
        note(u"synchronisation"_s);
        drain();
        break;
    case 9:
    case 10: {
        // The steps after it go on once the backend has read a few of its requests.
        const int n = draw(4);
        const int ended = m_finished;
        const qsizetype before = backend().requests().size();
        note(u"synchronisation en fond"_s);
        syncInBackground();
        runUntil([&] { return m_finished > ended || backend().requests().size() >= before + n; });
        break;
    }
    case 11:
        restock();
        break;
    case 12: {
        // A price changed elsewhere: the stock writes must not undo it, nor it the stock.
        QJsonArray all = backend().collection(kProducts);
        QJsonObject p = all[0].toObject();
        p.insert(u"prix"_s, 1000 + 100 * draw(10));
        all[0] = p;
        backend().setCollection(kProducts, all);
        note(u"prix modifié"_s);
        break;
    }
    case 13:
        signOutStep(draw(2) == 0);
        break;
    case 14:
        if (a.viewing) {
            testenv::await(ImpersonationNotifier::instance().stop());
            a.viewing = false;
            note(u"fin de « Voir comme »"_s);
        } else if (a.account == u"alice"_s) {
            if (m_withGeneration && draw(2) == 0)
                // A run starts as the switch begins, before the keychain holds the viewed user's token.
                syncInBackground();
            const FakeBackend::Tokens vu = backend().issueTokens(kViewed);
            testenv::await(ImpersonationNotifier::instance().start(vu.access, u"Carol"_s));
            a.viewing = true;
            note(u"« Voir comme » Carol"_s);
        }
        break;
    case 15:
        kill();
        break;
    case 16:
        backend().expireAccessTokens();
        note(u"jetons expirés"_s);
        break;
    case 17:
        backend().expireAccessTokens();
        backend().delayNext(100 + draw(300), u"/auth/refresh"_s);
        note(u"renouvellement lent"_s);
        if (m_withGeneration && draw(2) == 0) {
            // The user signs out while the renewal is under way.
            const int ended = m_finished;
            const int renewals = backend().count(u"/auth/refresh"_s);
            syncInBackground();
            runUntil([&] { return m_finished > ended || backend().count(u"/auth/refresh"_s) > renewals; });
            signOutStep(false);
        }
        break;
    case 18:
        backend().expireAccessTokens();
        backend().failNext(401, u"/auth/refresh"_s);
        note(u"renouvellement refusé"_s);
        drain();
        settle();
        break;
    default:
        use(1 - m_current);
        break;
    }
}

// Nothing fails any more; every account finishes its own work on each device.
void Schedule::atRest() {
    settle();
    backend().clearFaults();
    for (int d = 0; d < 2; ++d) {
        use(d);
        if (current().viewing) {
            testenv::await(ImpersonationNotifier::instance().stop());
            current().viewing = false;
        }
        const QStringList accounts = current().accounts;
        for (const QString& login : accounts) {
            if (current().account && *current().account != login)
                signOutStep(false);
            if (!current().account)
                signIn(login);
            for (int i = 0; i < 3; ++i) {
                drain();
                // A renewal refused now (a rotated refresh token whose answer a kill
                // lost) ends the session: the user signs in again.
                if (followSessionEnd()) {
                    note(u"session terminée"_s);
                    signIn(login);
                }
            }
            const PosSyncService::EnAttente left =
                providers().read(posSyncServiceProvider)->enAttenteParSorte();
            if (left.ventes + left.annulations > 0)
                fail(u"au repos chez "_s + login + u", "_s + QString::number(left.ventes) +
                     u" vente(s) et "_s + QString::number(left.annulations) + u" annulation(s) en attente"_s);
            for (const Vente& v : pos_models::loadVentesCaisse(kTill))
                m_readSales[login].insert(v.id, v);
        }
    }
}

void Schedule::check() {
    // Every sale is kept by its own account, cancelled or not as the user left it.
    QHash<QString, QString> accountOfKey;          // ledger key -> account
    QHash<QString, std::pair<QString, bool>> keys; // ledger key -> sale id, reversal
    for (const auto& [id, m] : m_sales) {
        const auto sale = m_readSales.value(m.account).constFind(id);
        if (sale == m_readSales.value(m.account).constEnd()) {
            fail(u"vente "_s + id + u" perdue"_s);
            continue;
        }
        if (sale->annule != m.cancelled)
            fail(u"vente "_s + id + u" : annulation changée"_s);
        for (const bool reversal : {false, true})
            for (const PosSyncService::Ecriture& e : PosSyncService::ecritures(*sale, reversal)) {
                if (keys.contains(e.cle))
                    fail(u"clé partagée : "_s + e.cle);
                keys.insert(e.cle, {id, reversal});
                accountOfKey.insert(e.cle, m.account);
            }
    }
    // Each organisation's ledger holds its standing sales, each part once.
    QHash<QString, int> seen;
    QHash<QString, double> balance;
    for (const QJsonValue& t : backend().collection(kLedger)) {
        const QString key = t[u"cle"_s].toString();
        if (++seen[key] > 1)
            fail(u"écriture en double : "_s + key);
        if (!keys.contains(key)) {
            fail(u"écriture d'aucune vente : "_s + key);
            continue;
        }
        if (orgOf(t[u"sujet"_s].toString()) != orgOf(accountOfKey.value(key)))
            fail(u"écriture dans l'organisation d'un autre : "_s + key);
        const double amount = t[u"montant"_s].toDouble();
        balance[orgOf(accountOfKey.value(key))] += t[u"type"_s].toString() == u"ENTREE"_s ? amount : -amount;
    }
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const SaleModel& m = m_sales[it->first];
        const bool present = seen.contains(it.key());
        if (!it->second && !m.cancelled && !present)
            fail(u"entrée absente : "_s + it.key());
        if (it->second && !m.cancelled && present)
            fail(u"contre-passation d'une vente maintenue : "_s + it.key());
    }
    QHash<QString, double> expected;
    for (const auto& [id, m] : m_sales)
        if (!m.cancelled)
            expected[orgOf(m.account)] += m.total;
    for (const Account& c : kAccounts)
        if (qRound64(balance.value(c.org)) != qRound64(expected.value(c.org)))
            fail(u"registre de "_s + c.org + u" : "_s + QString::number(balance.value(c.org)) + u" pour "_s +
                 QString::number(expected.value(c.org)));
    // No request carries a token other than its record's account.
    for (const FakeRequest& r : backend().requestsTo(kLedger, "POST")) {
        const QString key = QString::fromUtf8(r.header("Idempotency-Key"));
        const QString subject = backend().subjectOf(r.bearer());
        if (!subject.isEmpty() && accountOfKey.contains(key) && subject != accountOfKey.value(key))
            fail(u"écriture "_s + key + u" sous le jeton de "_s + subject);
    }
    for (const FakeRequest& r : backend().requestsTo(kProducts, "PATCH")) {
        const QString subject = backend().subjectOf(r.bearer());
        const QString org = backend().item(kProducts, r.path.section(u'/', -1)).value(u"org"_s).toString();
        if (!subject.isEmpty() && orgOf(subject) != org)
            fail(u"stock de "_s + org + u" écrit sous le jeton de "_s + subject);
    }
    // Stock = start − sold + cancelled + restocked, apart from the window.
    for (const Account& c : kAccounts) {
        int expectedStock = kStartStock + m_restocked.value(c.product);
        for (const auto& [id, m] : m_sales)
            if (!m.cancelled)
                expectedStock -= m.units.value(c.product);
        const int stockRead = backend().item(kProducts, c.product).value(u"stock"_s).toInt();
        const int gap = std::abs(stockRead - std::max(0, expectedStock));
        if (gap > 0)
            ++windows;
        if (gap > m_tolerated.value(c.product))
            fail(u"stock de "_s + c.product + u" : "_s + QString::number(stockRead) + u" pour "_s +
                 QString::number(expectedStock));
    }
}

QString Schedule::run(int steps) {
    backend().setRequireAuth(true);
    backend().setCollection(kProducts, {productJson(u"pa"_s, u"A"_s), productJson(u"pb"_s, u"B"_s),
                                        productJson(kBroken, u"A"_s)});
    backend().setCollection(kLedger, {});
    backend().route("POST", kLedger, [this](const FakeRequest& r) {
        QJsonObject o = r.jsonObject();
        o.insert(u"cle"_s, QString::fromUtf8(r.header("Idempotency-Key")));
        o.insert(u"sujet"_s, backend().subjectOf(r.bearer()));
        return FakeResponse::json(backend().add(kLedger, o), 201);
    });
    backend().route("PATCH", kProducts + u"/"_s + kBroken, [](const FakeRequest&) {
        return FakeResponse::error(500, u"Enregistrement illisible"_s);
    });
    m_devices[0].prefs = *f.env.preferences;
    m_devices[1].prefs = *f.env.preferences;
    m_devices[1].prefs.remove(u"installation_id"_s);
    *f.env.credentials = MemoryCredentialStore();
    signIn(u"alice"_s);
    for (int i = 0; i < steps && m_failure.isEmpty(); ++i)
        step();
    if (m_failure.isEmpty()) {
        atRest();
        check();
    }
    return m_failure;
}

} // namespace

class TstPosSyncSchedule : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Sign-outs during a renewal and runs racing a "Voir comme" switch are part of
    // the schedules: every request carries its session's generation.
    static constexpr bool kWithGeneration = true;

    void play(quint32 seed, int steps) {
        Schedule s(f, seed, kWithGeneration);
        const QString failure = s.run(steps);
        if (s.windows > 0)
            qInfo("graine %u : %d produit(s) hors compte dans la fenêtre d'une requête", seed, s.windows);
        if (!failure.isEmpty())
            for (const QString& step : std::as_const(s.log))
                qInfo("%s", qPrintable(step));
        QVERIFY2(failure.isEmpty(), qPrintable(u"graine "_s + QString::number(seed) + u" : "_s + failure));
    }

private slots:
    void init() {
        f.start({.signedIn = false});
        cashin::install();
    }
    void cleanup() { f.stop(); }

    void schedules_data() {
        QTest::addColumn<quint32>("seed");
        // TAVIK_SCHEDULE_SEEDS=3000 runs that many more, from 1000 (the long run, started by hand).
        const int extra = qEnvironmentVariableIntValue("TAVIK_SCHEDULE_SEEDS");
        for (quint32 seed = 1; seed <= 12; ++seed)
            QTest::addRow("graine %u", seed) << seed;
        // Schedules where a stock write answered after another device moved the stock was miscounted.
        const QList<quint32> kept{1024, 1037, 1152, 2071};
        for (const quint32 seed : kept)
            QTest::addRow("graine %u", seed) << seed;
        for (int i = 0; i < extra; ++i)
            if (!kept.contains(quint32(1000 + i)))
                QTest::addRow("graine %u", 1000 + i) << quint32(1000 + i);
    }
    void schedules() {
        QFETCH(quint32, seed);
        play(seed, 40);
    }
};

QTEST_MAIN(TstPosSyncSchedule)
#include "tst_pos_sync_schedule.moc"
