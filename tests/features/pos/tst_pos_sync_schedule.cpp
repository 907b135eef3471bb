#include "core/api/token_storage.h"
#include "core/session/impersonation_notifier.h"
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
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTest>
#include <map>

using namespace Qt::StringLiterals;

// Random schedules of the till's sync: two devices, two accounts of two
// organisations, one backend; sales, cancellations, restocks, sessions that
// begin and end (online, offline, on their own, "Voir comme"), programs killed
// and started again, each request failing at random. At rest, the backend's
// books are checked against what each device sold and cancelled.
namespace {

const QString kProduits = u"/event/pos/produits"_s;
const QString kLedger = u"/event/finance/transactions"_s;
const QString kCaisse = u"c1"_s;
constexpr int kStockDepart = 1000;

struct Compte {
    QString login;
    QString org;
    QString produit;
};
const QList<Compte> kComptes{{u"alice"_s, u"A"_s, u"pa"_s}, {u"bob"_s, u"B"_s, u"pb"_s}};
// A product of organisation A whose record is broken: every write of its stock answers 500.
const QString kCasse = u"pz"_s;
// The user alice views with "Voir comme".
const QString kVu = u"carol"_s;

QString orgDe(const QString& login) {
    for (const Compte& c : kComptes)
        if (c.login == login)
            return c.org;
    return login == kVu ? u"A"_s : QString();
}

// Runs the event loop until `condition` holds, `ms` at most.
template <typename Condition> void attendre(Condition condition, int ms) {
    QDeadlineTimer limite(ms);
    while (!condition() && !limite.hasExpired())
        QTest::qWait(5);
}

QJsonObject produit(const QString& id, const QString& org) {
    return {{u"id"_s, id},     {u"nom"_s, u"Produit "_s + id}, {u"categorie"_s, u"boisson"_s},
            {u"prix"_s, 1000}, {u"caisseId"_s, kCaisse},       {u"stock"_s, kStockDepart},
            {u"org"_s, org}};
}

struct Appareil {
    MemoryPreferenceStore prefs;
    MemoryCredentialStore creds;
    std::optional<QString> compte; // the account signed in; none once signed out or ended
    bool vue = false;              // "Voir comme" under way
    QStringList comptes;           // the accounts whose lists the device may hold
    bool stockEnAttente = false;   // stock changes waited when the device was left
};

struct VenteModele {
    QString compte;
    int appareil = 0;
    QHash<QString, int> quantites; // product id -> units
    double total = 0;
    bool annulee = false;
};

class Schedule {
public:
    Schedule(testenv::AppFixture& f, quint32 seed, bool avecGeneration)
        : f(f), m_rng(seed), m_avecGeneration(avecGeneration) {}

    // The steps run; empty when every invariant held.
    QString run(int steps);
    QStringList journal;
    int fenetres = 0; // stock changes inside the one-request window, reported

private:
    FakeBackend& backend() { return f.backend(); }
    int tirer(int n) { return int(m_rng.bounded(quint32(n))); }
    Appareil& courant() { return m_app[m_courant]; }
    void echec(const QString& what) {
        if (m_echec.isEmpty())
            m_echec = what;
    }
    void note(const QString& step) { journal << QString::number(m_courant + 1) + u": "_s + step; }

    void utiliser(int appareil);
    void attendreTout();
    void enFond(QCoro::Task<> task) { m_enCours.push_back(std::move(task)); }
    // A run started and not waited for: the steps after it go on meanwhile.
    void syncEnFond() {
        enFond([](std::shared_ptr<PosSyncService> sync) -> QCoro::Task<> {
            co_await sync->synchroniser();
        }(providers().read(posSyncServiceProvider)));
    }
    void drain();
    void connecter(const QString& login);
    void verifierSansJeton(const QString& when);
    void deconnecter(bool horsLigne);
    void vendre(bool mixte);
    void annuler();
    void reappro();
    void tuer();
    void panne();
    void etape();
    void auRepos();
    void verifier();

    testenv::AppFixture& f;
    QRandomGenerator m_rng;
    bool m_avecGeneration;
    Appareil m_app[2];
    int m_courant = 0;
    std::vector<QCoro::Task<>> m_enCours;
    std::map<QString, VenteModele> m_ventes;      // by sale id
    QHash<QString, int> m_reappro;                // product id -> units added
    QHash<QString, int> m_tolere;                 // product id -> units inside the window
    QHash<QString, QHash<QString, Vente>> m_lues; // account -> the sales its lists hold at rest
    QString m_echec;
};

void Schedule::utiliser(int appareil) {
    if (appareil == m_courant)
        return;
    attendreTout();
    courant().stockEnAttente =
        courant().compte && providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks > 0;
    courant().prefs = *f.env.preferences;
    courant().creds = *f.env.credentials;
    m_courant = appareil;
    *f.env.preferences = courant().prefs;
    *f.env.credentials = courant().creds;
    providers().resetSession();
    note(u"appareil"_s);
}

void Schedule::attendreTout() {
    for (QCoro::Task<>& task : m_enCours)
        testenv::await(std::move(task));
    m_enCours.clear();
    // A session that ended on its own (a refused renewal) left no token.
    if (courant().compte && !f.env.credentials->peek(TokenStorage::kAccessKey)) {
        courant().compte.reset();
        courant().vue = false;
    }
}

void Schedule::drain() {
    try {
        testenv::await(providers().read(ventesNonSyncProvider.notifier())->synchroniser());
    } catch (const std::exception&) {
        // The count says what waits.
    }
}

void Schedule::connecter(const QString& login) {
    const FakeBackend::Tokens t = backend().issueTokens(login);
    testenv::await(session::openSession(login, t.access, t.refresh, login));
    auto& prefs = platform::preferences();
    if (!prefs.contains(u"pos_sync_historique_migre"_s))
        prefs.setBool(u"pos_sync_historique_migre"_s, true);
    if (!prefs.contains(u"pos_caisses"_s))
        pos_models::saveCaisses({Caisse{kCaisse, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}});
    courant().compte = login;
    courant().vue = false;
    if (!courant().comptes.contains(login))
        courant().comptes << login;
    note(u"connexion "_s + login);
}

void Schedule::verifierSansJeton(const QString& when) {
    for (const QString& key : TokenStorage::credentialNames())
        if (f.env.credentials->peek(key))
            echec(u"jeton "_s + key + u" sur l'appareil après "_s + when);
}

void Schedule::deconnecter(bool horsLigne) {
    if (horsLigne)
        backend().inject({.kind = FakeBackend::Fault::Kind::Drop, .count = -1});
    testenv::await(sign_out::signOut());
    attendreTout();
    if (horsLigne)
        backend().clearFaults();
    courant().compte.reset();
    courant().vue = false;
    verifierSansJeton(horsLigne ? u"une déconnexion hors ligne"_s : u"une déconnexion"_s);
    note(horsLigne ? u"déconnexion hors ligne"_s : u"déconnexion"_s);
}

void Schedule::vendre(bool mixte) {
    const QString login = *courant().compte;
    QString produitId;
    for (const Compte& c : kComptes)
        if (c.login == login)
            produitId = c.produit;
    QList<LignePanier> panier{
        {Produit{produitId, u"Produit "_s + produitId, CategorieProduit::boisson, 1000, kStockDepart, {}},
         1 + tirer(3)}};
    if (orgDe(login) == u"A"_s && tirer(4) == 0)
        panier.append(
            {Produit{kCasse, u"Produit "_s + kCasse, CategorieProduit::boisson, 1000, kStockDepart, {}}, 1});
    double total = 0;
    for (const LignePanier& l : panier)
        total += 1000.0 * l.quantite;
    std::optional<QList<PaiementLigne>> parts;
    if (mixte)
        parts = QList<PaiementLigne>{{ModePaiement::especes, 800}, {ModePaiement::wave, total - 800}};
    const Vente v = pos_fixtures::venteDe(panier, kCaisse, parts);
    pos_models::ajouterVente(kCaisse, v);
    if (m_ventes.count(v.id))
        echec(u"deux ventes sous l'id "_s + v.id);
    VenteModele m{login, m_courant, {}, total, false};
    for (const LignePanier& l : panier)
        m.quantites[l.produit.id] += l.quantite;
    m_ventes[v.id] = m;
    note((mixte ? u"vente mixte "_s : u"vente "_s) + v.id);
}

void Schedule::annuler() {
    QStringList ids;
    for (const auto& [id, v] : m_ventes)
        if (v.appareil == m_courant && v.compte == *courant().compte && !v.annulee)
            ids << id;
    if (ids.isEmpty())
        return;
    const QString id = ids[tirer(int(ids.size()))];
    if (historique::annulerVente(kCaisse, id, MotifAnnulation::doublon) == historique::Annulation::Faite)
        m_ventes[id].annulee = true;
    note(u"annulation "_s + id);
}

// Another device's back office adds units: a write of its own, between two of ours.
void Schedule::reappro() {
    const Compte& c = kComptes[tirer(int(kComptes.size()))];
    const int n = 1 + tirer(5);
    QJsonArray all = backend().collection(kProduits);
    for (qsizetype i = 0; i < all.size(); ++i) {
        QJsonObject p = all[i].toObject();
        if (p.value(u"id"_s).toString() == c.produit) {
            p.insert(u"stock"_s, p.value(u"stock"_s).toInt() + n);
            all[i] = p;
        }
    }
    backend().setCollection(kProduits, all);
    m_reappro[c.produit] += n;
    // Inside the window: a run between its read and its write, or a lost answer
    // of ours still to be checked against a stock that moved.
    bool expose = !m_enCours.empty();
    for (const Appareil& a : m_app)
        expose = expose || (&a != &courant() && a.stockEnAttente);
    expose = expose ||
             (courant().compte && providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks > 0);
    if (expose)
        m_tolere[c.produit] += n;
    note(u"réappro "_s + c.produit + u" +"_s + QString::number(n));
}

// The program is stopped as its run goes: what it stored until then is kept,
// nothing it would have sent after leaves the device.
void Schedule::tuer() {
    const int avant = backend().issued().size();
    const int k = 1 + tirer(4);
    bool fini = false;
    enFond([](PosSyncService* sync, bool* fini) -> QCoro::Task<> {
        co_await sync->synchroniser();
        *fini = true;
    }(providers().read(posSyncServiceProvider).get(), &fini));
    attendre([&] { return fini || backend().issued().size() >= avant + k; }, 5000);
    const MemoryPreferenceStore disque = *f.env.preferences;
    const MemoryCredentialStore trousseau = *f.env.credentials;
    backend().inject({.kind = FakeBackend::Fault::Kind::Drop, .count = -1});
    attendreTout();
    backend().clearFaults();
    *f.env.preferences = disque;
    *f.env.credentials = trousseau;
    providers().resetSession();
    courant().compte = trousseau.peek(TokenStorage::kAccessKey) ? courant().compte : std::nullopt;
    note(u"arrêt brutal après "_s + QString::number(backend().issued().size() - avant) + u" requête(s)"_s);
}

void Schedule::panne() {
    const QString chemin = tirer(2) ? kLedger : kProduits;
    switch (tirer(7)) {
    case 0:
        backend().loseAnswerNext(chemin);
        note(u"panne : réponse perdue "_s + chemin);
        break;
    case 1:
    case 2:
    case 3: {
        const int statut = QList<int>{502, 503, 504}[tirer(3)];
        backend().failNext(statut, chemin);
        note(u"panne : "_s + QString::number(statut) + u" "_s + chemin);
        break;
    }
    case 4:
        backend().dropNext(chemin);
        note(u"panne : connexion coupée "_s + chemin);
        break;
    case 5:
        backend().failNext(401, chemin);
        note(u"panne : 401 "_s + chemin);
        break;
    default:
        backend().delayNext(20 + tirer(200), chemin);
        note(u"panne : lenteur "_s + chemin);
        break;
    }
}

void Schedule::etape() {
    if (tirer(3) == 0)
        panne();
    // A session that ended on its own (a refused renewal) shows the sign-in page.
    if (courant().compte && !f.env.credentials->peek(TokenStorage::kAccessKey)) {
        courant().compte.reset();
        courant().vue = false;
        note(u"session terminée"_s);
    }
    Appareil& a = courant();
    if (!a.compte) {
        const int choix = tirer(4);
        if (choix == 0)
            utiliser(1 - m_courant);
        else
            connecter(kComptes[tirer(int(kComptes.size()))].login);
        return;
    }
    switch (tirer(20)) {
    case 0:
    case 1:
    case 2:
        vendre(false);
        break;
    case 3:
    case 4:
        vendre(true);
        break;
    case 5:
    case 6:
        annuler();
        break;
    case 7:
    case 8:
        note(u"synchronisation"_s);
        drain();
        break;
    case 9:
    case 10:
        note(u"synchronisation en fond"_s);
        syncEnFond();
        QTest::qWait(5 + tirer(60));
        break;
    case 11:
        reappro();
        break;
    case 12: {
        // A price changed elsewhere: the stock writes must not undo it, nor it the stock.
        QJsonArray all = backend().collection(kProduits);
        QJsonObject p = all[0].toObject();
        p.insert(u"prix"_s, 1000 + 100 * tirer(10));
        all[0] = p;
        backend().setCollection(kProduits, all);
        note(u"prix modifié"_s);
        break;
    }
    case 13:
        deconnecter(tirer(2) == 0);
        break;
    case 14:
        if (a.vue) {
            testenv::await(ImpersonationNotifier::instance().stop());
            a.vue = false;
            note(u"fin de « Voir comme »"_s);
        } else if (a.compte == u"alice"_s) {
            if (m_avecGeneration && tirer(2) == 0)
                // A run starts as the switch begins, before the keychain holds the viewed user's token.
                syncEnFond();
            const FakeBackend::Tokens vu = backend().issueTokens(kVu);
            testenv::await(ImpersonationNotifier::instance().start(vu.access, u"Carol"_s));
            a.vue = true;
            note(u"« Voir comme » Carol"_s);
        }
        break;
    case 15:
        tuer();
        break;
    case 16:
        backend().expireAccessTokens();
        note(u"jetons expirés"_s);
        break;
    case 17:
        backend().expireAccessTokens();
        backend().delayNext(100 + tirer(300), u"/auth/refresh"_s);
        note(u"renouvellement lent"_s);
        if (m_avecGeneration && tirer(2) == 0) {
            // The user signs out while the renewal is under way.
            syncEnFond();
            attendre([this] { return backend().issuedCount(u"/auth/refresh"_s) > 0; }, 500);
            deconnecter(false);
        }
        break;
    case 18:
        backend().expireAccessTokens();
        backend().failNext(401, u"/auth/refresh"_s);
        note(u"renouvellement refusé"_s);
        drain();
        attendreTout();
        break;
    default:
        utiliser(1 - m_courant);
        break;
    }
}

// Nothing fails any more; every account finishes its own work on each device.
void Schedule::auRepos() {
    attendreTout();
    backend().clearFaults();
    for (int d = 0; d < 2; ++d) {
        utiliser(d);
        if (courant().vue) {
            testenv::await(ImpersonationNotifier::instance().stop());
            courant().vue = false;
        }
        const QStringList comptes = courant().comptes;
        for (const QString& login : comptes) {
            if (courant().compte && *courant().compte != login)
                deconnecter(false);
            if (!courant().compte)
                connecter(login);
            for (int i = 0; i < 3; ++i)
                drain();
            const PosSyncService::EnAttente reste =
                providers().read(posSyncServiceProvider)->enAttenteParSorte();
            if (reste.ventes + reste.annulations > 0)
                echec(u"au repos chez "_s + login + u", "_s + QString::number(reste.ventes) +
                      u" vente(s) et "_s + QString::number(reste.annulations) +
                      u" annulation(s) en attente"_s);
            for (const Vente& v : pos_models::loadVentesCaisse(kCaisse))
                m_lues[login].insert(v.id, v);
        }
    }
}

void Schedule::verifier() {
    // Every sale is kept by its own account, cancelled or not as the user left it.
    QHash<QString, QString> compteDeCle;           // ledger key -> account
    QHash<QString, std::pair<QString, bool>> cles; // ledger key -> sale id, reversal
    for (const auto& [id, m] : m_ventes) {
        const auto vente = m_lues.value(m.compte).constFind(id);
        if (vente == m_lues.value(m.compte).constEnd()) {
            echec(u"vente "_s + id + u" perdue"_s);
            continue;
        }
        if (vente->annule != m.annulee)
            echec(u"vente "_s + id + u" : annulation changée"_s);
        for (const bool annulation : {false, true})
            for (const PosSyncService::Ecriture& e : PosSyncService::ecritures(*vente, annulation)) {
                if (cles.contains(e.cle))
                    echec(u"clé partagée : "_s + e.cle);
                cles.insert(e.cle, {id, annulation});
                compteDeCle.insert(e.cle, m.compte);
            }
    }
    // Each organisation's ledger holds its standing sales, each part once.
    QHash<QString, int> vues;
    QHash<QString, double> solde;
    for (const QJsonValue& t : backend().collection(kLedger)) {
        const QString cle = t[u"cle"_s].toString();
        if (++vues[cle] > 1)
            echec(u"écriture en double : "_s + cle);
        if (!cles.contains(cle)) {
            echec(u"écriture d'aucune vente : "_s + cle);
            continue;
        }
        if (orgDe(t[u"sujet"_s].toString()) != orgDe(compteDeCle.value(cle)))
            echec(u"écriture dans l'organisation d'un autre : "_s + cle);
        const double montant = t[u"montant"_s].toDouble();
        solde[orgDe(compteDeCle.value(cle))] += t[u"type"_s].toString() == u"ENTREE"_s ? montant : -montant;
    }
    for (auto it = cles.cbegin(); it != cles.cend(); ++it) {
        const VenteModele& m = m_ventes[it->first];
        const bool present = vues.contains(it.key());
        if (!it->second && !m.annulee && !present)
            echec(u"entrée absente : "_s + it.key());
        if (it->second && !m.annulee && present)
            echec(u"contre-passation d'une vente maintenue : "_s + it.key());
    }
    QHash<QString, double> attendu;
    for (const auto& [id, m] : m_ventes)
        if (!m.annulee)
            attendu[orgDe(m.compte)] += m.total;
    for (const Compte& c : kComptes)
        if (qRound64(solde.value(c.org)) != qRound64(attendu.value(c.org)))
            echec(u"registre de "_s + c.org + u" : "_s + QString::number(solde.value(c.org)) + u" pour "_s +
                  QString::number(attendu.value(c.org)));
    // No request carries a token other than its record's account.
    for (const FakeRequest& r : backend().requestsTo(kLedger, "POST")) {
        const QString cle = QString::fromUtf8(r.header("Idempotency-Key"));
        const QString sujet = backend().subjectOf(r.bearer());
        if (!sujet.isEmpty() && compteDeCle.contains(cle) && sujet != compteDeCle.value(cle))
            echec(u"écriture "_s + cle + u" sous le jeton de "_s + sujet);
    }
    for (const FakeRequest& r : backend().requestsTo(kProduits, "PATCH")) {
        const QString sujet = backend().subjectOf(r.bearer());
        const QString org = backend().item(kProduits, r.path.section(u'/', -1)).value(u"org"_s).toString();
        if (!sujet.isEmpty() && orgDe(sujet) != org)
            echec(u"stock de "_s + org + u" écrit sous le jeton de "_s + sujet);
    }
    // Stock = start − sold + cancelled + restocked, apart from the window.
    for (const Compte& c : kComptes) {
        int attenduStock = kStockDepart + m_reappro.value(c.produit);
        for (const auto& [id, m] : m_ventes)
            if (!m.annulee)
                attenduStock -= m.quantites.value(c.produit);
        const int lu = backend().item(kProduits, c.produit).value(u"stock"_s).toInt();
        const int ecart = std::abs(lu - std::max(0, attenduStock));
        if (ecart > 0)
            ++fenetres;
        if (ecart > m_tolere.value(c.produit))
            echec(u"stock de "_s + c.produit + u" : "_s + QString::number(lu) + u" pour "_s +
                  QString::number(attenduStock));
    }
}

QString Schedule::run(int steps) {
    backend().setRequireAuth(true);
    backend().setCollection(kProduits,
                            {produit(u"pa"_s, u"A"_s), produit(u"pb"_s, u"B"_s), produit(kCasse, u"A"_s)});
    backend().setCollection(kLedger, {});
    backend().route("POST", kLedger, [this](const FakeRequest& r) {
        QJsonObject o = r.jsonObject();
        o.insert(u"cle"_s, QString::fromUtf8(r.header("Idempotency-Key")));
        o.insert(u"sujet"_s, backend().subjectOf(r.bearer()));
        return FakeResponse::json(backend().add(kLedger, o), 201);
    });
    backend().route("PATCH", kProduits + u"/"_s + kCasse, [](const FakeRequest&) {
        return FakeResponse::error(500, u"Enregistrement illisible"_s);
    });
    m_app[0].prefs = *f.env.preferences;
    m_app[1].prefs = *f.env.preferences;
    m_app[1].prefs.remove(u"installation_id"_s);
    *f.env.credentials = MemoryCredentialStore();
    connecter(u"alice"_s);
    for (int i = 0; i < steps && m_echec.isEmpty(); ++i)
        etape();
    if (m_echec.isEmpty()) {
        auRepos();
        verifier();
    }
    return m_echec;
}

} // namespace

class TstPosSyncSchedule : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Sign-outs during a renewal and runs racing a "Voir comme" switch are part of
    // the schedules: every request carries its session's generation.
    static constexpr bool kAvecGeneration = true;

    void jouer(quint32 seed, int steps) {
        Schedule s(f, seed, kAvecGeneration);
        const QString failure = s.run(steps);
        if (s.fenetres > 0)
            qInfo("graine %u : %d produit(s) hors compte dans la fenêtre d'une requête", seed, s.fenetres);
        if (!failure.isEmpty())
            for (const QString& step : std::as_const(s.journal))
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
        for (int i = 0; i < extra; ++i)
            QTest::addRow("graine %u", 1000 + i) << quint32(1000 + i);
    }
    void schedules() {
        QFETCH(quint32, seed);
        jouer(seed, 40);
    }
};

QTEST_MAIN(TstPosSyncSchedule)
#include "tst_pos_sync_schedule.moc"
