/*
 * Keeps the open orders of each till in memory and mirrors the unfinished ones to the preference
 * store as JSON. A cart holds lines, an order holds a cart and an optional discount, and a session
 * holds a till's orders; PosSessions shares the sessions by pointer. load() fills the store from
 * the saved text, screens edit a session in place and call changed(), and a delayed _persist()
 * writes everything back. Signals for a session ending or cleared, and for the application
 * quitting, flush or reload this state. Storage failures are swallowed, so the orders in memory
 * stay usable.
 */
#include "features/pos/pos_session.h"

#include "core/clock.h"
#include "core/line_total.h"
#include "core/session/session_events.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

const QString kSessionsKey = QStringLiteral("pos_sessions_en_cours");
const QString kPositionKey = QStringLiteral("pos_bulle_position");

using json::field;
using namespace Qt::StringLiterals;

// A cart stored as its lines, in order.
struct Lignes {
    using Type = Panier;
    static constexpr const char* expected = "n'est pas une liste";
    std::optional<Panier> read(const QJsonValue& v) const {
        if (!v.isArray())
            return std::nullopt;
        Panier panier;
        // Going through set() keeps one line per product even if the stored text repeats one: A×1,
        // B×2, A×3 reads as A×3, B×2.
        for (const auto& l : json::readList<LignePanier>(v.toArray(), "PosTicket.lignes"))
            panier.set(l);
        return panier;
    }
    QJsonValue write(const Panier& panier) const { return json::writeList(panier.lignes()); }
};

// Any number, of which the integer part is kept (the order shown; clamped once the orders are read).
struct Position {
    using Type = int;
    static constexpr const char* expected = "n'est pas un nombre";
    std::optional<int> read(const QJsonValue& v) const {
        if (!v.isDouble())
            return std::nullopt;
        const double d = std::trunc(v.toDouble());
        // The bounds come before the cast because converting an out-of-range double to int is
        // undefined. 2.9 gives 2, -1.5 gives -1, and a value that is not finite gives 0.
        return static_cast<int>(std::clamp(std::isfinite(d) ? d : 0.0, -1e9, 1e9));
    }
    QJsonValue write(int i) const { return i; }
};

const json::Table<PosTicket> kTicket{
    "PosTicket",
    {
        field(u"label"_s, &PosTicket::label).orDefault(u"Commande"_s),
        field(u"lignes"_s, &PosTicket::panier, Lignes{}).orDefault(Panier()),
        TAVIK_FIELDS(PosTicket, remise, reservationId, reservationLabel, clientNom, clientTel),
    }};

const json::Table<PosSession> kSession{"PosSession",
                                       {
                                           field(u"tickets"_s, &PosSession::tickets).orDefault({}),
                                           TAVIK_FIELDS(PosSession, caisse, serveur),
                                           field(u"idx"_s, &PosSession::idx, Position{}).orDefault(0),
                                       }};

} // namespace

// ---- Panier

const LignePanier* Panier::find(const QString& produitId) const {
    // The pointer returned leads into the list itself, so it must not be kept across an append or
    // a removal.
    for (const auto& l : m_lignes)
        if (l.produit.id == produitId)
            return &l;
    return nullptr;
}

// The list may be shared with a copy of the cart (the payment sheet's): writing goes through
// the detaching iterators so that copy keeps what it holds.
LignePanier* Panier::find(const QString& produitId) {
    for (auto& l : m_lignes)
        if (l.produit.id == produitId)
            return &l;
    return nullptr;
}

void Panier::set(const LignePanier& ligne) {
    if (auto* existing = find(ligne.produit.id))
        *existing = ligne;
    else
        m_lignes.append(ligne);
}

bool Panier::remove(const QString& produitId) {
    return m_lignes.removeIf([&](const LignePanier& l) { return l.produit.id == produitId; }) > 0;
}

int Panier::articles() const {
    int n = 0;
    for (const auto& l : m_lignes)
        n += l.quantite;
    return n;
}

// ---- PosTicket

double PosTicket::totalBrut() const {
    return lineTotal(panier.lignes());
}

double PosTicket::totalNet() const {
    const double brut = totalBrut();
    // The discount is worked out on the gross amount: with 5000 gross and 500 from calculer(), the
    // net is 4500.
    return remise ? brut - remise->calculer(brut) : brut;
}

TAVIK_JSON_IO(PosTicket, kTicket)

// ---- PosSession

PosSession::PosSession(Caisse c, std::optional<Serveur> s, QList<PosTicket> t, int i)
    : caisse(std::move(c)), serveur(std::move(s)), tickets(std::move(t)), idx(i) {
    // Every session is built with at least one order, so idx has something to point at; a given
    // index is dropped with the empty list.
    if (tickets.isEmpty()) {
        tickets.append(PosTicket{QStringLiteral("Commande 1"), {}, {}, {}, {}, {}, {}});
        idx = 0;
    }
}

QList<const PosTicket*> PosSession::enCours() const {
    QList<const PosTicket*> out;
    // The pointers lead into tickets: adding or removing an order can leave them dangling, so use
    // them at once.
    for (const auto& t : tickets)
        if (!t.panier.isEmpty())
            out.append(&t);
    return out;
}

bool PosSession::aFinir() const {
    return std::any_of(tickets.begin(), tickets.end(),
                       [](const PosTicket& t) { return !t.panier.isEmpty(); });
}

double PosSession::total() const {
    double total = 0;
    for (const auto& t : tickets)
        total += t.totalNet();
    return total;
}

PosSession PosSession::fromJson(const QJsonObject& json) {
    PosSession read{Caisse()};
    kSession.readInto(json, read);
    // Counted before tickets is moved from below, and held at 0 or more so that the clamp has
    // valid bounds. With three orders, a stored index of 7 becomes 2 and -1 becomes 0.
    const int last = std::max<int>(0, read.tickets.size() - 1);
    // Building a second session from the fields read lets the constructor put back a first order
    // when the stored list was empty.
    return PosSession(std::move(read.caisse), std::move(read.serveur), std::move(read.tickets),
                      std::clamp(read.idx, 0, last));
}

QJsonObject PosSession::toJson() const {
    return kSession.write(*this);
}

// ---- PosSessions

PosSessions::PosSessions(QObject* parent) : QObject(parent) {
    // Orders changed just before the application quits are saved before it goes.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (_debounce && _debounce->isActive()) {
                _debounce.reset();
                _persist();
            }
        });
}

PosSessions::~PosSessions() = default;

PosSessions& PosSessions::instance() {
    static PosSessions* store = [] {
        auto* s = new PosSessions; // lives as long as the process
        // A change still waiting is stored before the values are set aside: it goes with them.
        QObject::connect(&SessionEvents::instance(), &SessionEvents::sessionEnding, s, [s] {
            if (s->_debounce && s->_debounce->isActive()) {
                s->_debounce.reset();
                s->_persist();
            }
        });
        // Memory is dropped only once the values are cleared; the sessionEnding handler above has
        // already written any waiting change.
        QObject::connect(&SessionEvents::instance(), &SessionEvents::sessionCleared, s,
                         &PosSessions::recharger);
        return s;
    }();
    return *store;
}

qsizetype PosSessions::indexOf(const QString& caisseId) const {
    for (qsizetype i = 0; i < m_sessions.size(); ++i)
        if (m_sessions[i]->caisse.id == caisseId)
            return i;
    return -1;
}

void PosSessions::put(std::shared_ptr<PosSession> session) {
    const auto i = indexOf(session->caisse.id);
    if (i >= 0)
        m_sessions[i] = std::move(session);
    else
        m_sessions.append(std::move(session));
}

void PosSessions::load() {
    if (m_charge)
        return;
    // Set before reading, so a listener that calls load() from the signal below returns at once,
    // and a failed read is not tried again until recharger() or resetForNewProcess().
    m_charge = true;
    // A damaged session is skipped; the others and the position are still restored.
    try {
        if (const auto text = platform::preferences().getString(kSessionsKey)) {
            for (const auto& v : json::parseArray(*text, "PosSession")) {
                try {
                    if (!v.isObject())
                        throw FormatError("PosSession : élément qui n'est pas un objet");
                    // put() replaces a session already held for the same till, so load() belongs
                    // before ouvrir(). If the text repeats a till, the last one wins.
                    put(std::make_shared<PosSession>(PosSession::fromJson(v.toObject())));
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception&) {
    }
    try {
        const auto position = platform::preferences().getStringList(kPositionKey);
        if (position && position->size() == 2) {
            bool okX = false;
            bool okY = false;
            const double x = position->at(0).toDouble(&okX);
            const double y = position->at(1).toDouble(&okY);
            // Each coordinate falls back on its own: "0.5" and "abc" give (0.5, 1).
            m_bullePosition = QPointF(okX ? x : 0.0, okY ? y : 1.0);
        }
    } catch (const std::exception&) {
    }
    emit sessionsChanged();
}

std::shared_ptr<PosSession> PosSessions::ouvrir(const Caisse& caisse, const std::optional<Serveur>& serveur) {
    auto session = (*this)[caisse.id];
    if (!session) {
        session = std::make_shared<PosSession>(caisse, serveur);
        m_sessions.append(session);
    } else if (serveur) {
        session->serveur = serveur;
    }
    // A shown till stays out of bulle() until fermer(); opening it also undoes an earlier
    // masquer().
    m_affichees.insert(caisse.id);
    m_masquees.remove(caisse.id);
    emit sessionsChanged();
    return session;
}

std::shared_ptr<PosSession> PosSessions::operator[](const QString& caisseId) const {
    const auto i = indexOf(caisseId);
    return i >= 0 ? m_sessions[i] : nullptr;
}

void PosSessions::changed() {
    emit sessionsChanged();
    // Replacing the timer drops the previous wait: changes at 0, 300 and 500 ms lead to one save
    // at 900 ms.
    _debounce = app_clock::clock().start(std::chrono::milliseconds(kSaveDelayMs), false, this,
                                         [this] { _persist(); });
}

void PosSessions::fermer(const QString& caisseId) {
    m_affichees.remove(caisseId);
    const auto i = indexOf(caisseId);
    // A session with unfinished orders stays, and bulle() can list it now that the till is no
    // longer shown.
    if (i >= 0 && !m_sessions[i]->aFinir())
        m_sessions.removeAt(i);
    changed();
}

void PosSessions::vider() {
    _debounce.reset(); // a pending save would bring the orders back
    m_connecte = false;
    m_sessions.clear();
    m_affichees.clear();
    m_masquees.clear();
    emit sessionsChanged();
    try {
        platform::preferences().remove(kSessionsKey);
    } catch (const std::exception&) {
    }
}

int PosSessions::commandesEnCours() {
    load();
    int n = 0;
    for (const std::shared_ptr<PosSession>& session : m_sessions)
        n += static_cast<int>(session->enCours().size());
    return n;
}

void PosSessions::recharger() {
    // A save still waiting would write the old sessions over the values about to be read.
    _debounce.reset();
    m_connecte = false;
    m_sessions.clear();
    m_affichees.clear();
    m_masquees.clear();
    m_bullePosition.reset();
    // load() returns at once while this is true, so it must be cleared first.
    m_charge = false;
    load();
}

void PosSessions::resetForNewProcess() {
    vider();
    // Only the copy in memory goes; a later load() reads the stored position again.
    m_bullePosition.reset();
    m_charge = false;
}

void PosSessions::marquerConnecte() {
    if (m_connecte)
        return;
    m_connecte = true;
    emit sessionsChanged();
}

QList<std::shared_ptr<PosSession>> PosSessions::bulle() const {
    QList<std::shared_ptr<PosSession>> out;
    for (const auto& s : m_sessions)
        if (s->aFinir() && !m_affichees.contains(s->caisse.id) && !m_masquees.contains(s->caisse.id))
            out.append(s);
    return out;
}

void PosSessions::deplacer(double dx, double dy) {
    m_bullePosition = QPointF(dx, dy);
    emit sessionsChanged();
    try {
        // Four decimals are stored, so 0.123456 comes back as 0.1235 after a reload.
        platform::preferences().setStringList(kPositionKey,
                                              {QString::number(dx, 'f', 4), QString::number(dy, 'f', 4)});
    } catch (const std::exception&) {
    }
}

void PosSessions::masquer(const QStringList& caisseIds) {
    for (const auto& id : caisseIds)
        m_masquees.insert(id);
    emit sessionsChanged();
}

void PosSessions::abandonner(const QStringList& caisseIds) {
    for (const auto& id : caisseIds) {
        // A screen still holding the shared pointer keeps its session alive, but _persist() no
        // longer sees it.
        m_sessions.removeIf([&](const std::shared_ptr<PosSession>& s) { return s->caisse.id == id; });
        m_masquees.remove(id);
    }
    changed();
}

void PosSessions::_persist() {
    QJsonArray stored;
    for (const auto& s : m_sessions)
        if (s->aFinir())
            stored.append(s->toJson());
    try {
        platform::preferences().setString(kSessionsKey, json::compact(stored));
    } catch (const std::exception&) {
    }
}
