#pragma once

#include "features/pos/pos_models.h"

#include <QObject>
#include <QPointF>
#include <QSet>
#include <memory>

class ClockTimer;

// A cart: one line per product, in the order the products were first added.
class Panier {
public:
    const QList<LignePanier>& lignes() const { return m_lignes; }
    const LignePanier* find(const QString& produitId) const;
    LignePanier* find(const QString& produitId);
    // Replaces the product's line where it stands, or appends a new one.
    void set(const LignePanier& ligne);
    bool remove(const QString& produitId);
    void clear() { m_lignes.clear(); }
    bool isEmpty() const { return m_lignes.isEmpty(); }
    qsizetype size() const { return m_lignes.size(); }
    // The number of items: the sum of the quantities.
    int articles() const;

private:
    QList<LignePanier> m_lignes;
};

// One open order of a till.
struct PosTicket {
    QString label;
    Panier panier;
    std::optional<Remise> remise;
    std::optional<QString> reservationId;
    std::optional<QString> reservationLabel;
    std::optional<QString> clientNom;
    std::optional<QString> clientTel;

    // The sum of the lines' whole amounts; the net takes the discount off it.
    double totalBrut() const;
    double totalNet() const;

    static PosTicket fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// The open state of one till; never without an order.
struct PosSession {
    explicit PosSession(Caisse caisse, std::optional<Serveur> serveur = std::nullopt,
                        QList<PosTicket> tickets = {}, int idx = 0);

    Caisse caisse;
    std::optional<Serveur> serveur;
    QList<PosTicket> tickets;
    int idx = 0;

    // The orders whose cart holds at least one line.
    QList<const PosTicket*> enCours() const;
    bool aFinir() const;
    double total() const;

    static PosSession fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// The process-wide store of the tills' open orders. Sessions are shared: the selling
// screen changes its session in place and calls changed(), which saves 400 ms after
// the last change, or as the application quits. The bubble lists the tills with unpaid
// orders whose screen is closed.
class PosSessions : public QObject {
    Q_OBJECT
public:
    explicit PosSessions(QObject* parent = nullptr);
    ~PosSessions() override;
    static PosSessions& instance();

    // Restores the stored sessions and bubble position, once per store; never throws.
    void load();

    // The till's session, created when missing; a given server replaces the session's one.
    std::shared_ptr<PosSession> ouvrir(const Caisse& caisse,
                                       const std::optional<Serveur>& serveur = std::nullopt);
    std::shared_ptr<PosSession> operator[](const QString& caisseId) const;
    const QList<std::shared_ptr<PosSession>>& sessions() const { return m_sessions; }
    const QSet<QString>& affichees() const { return m_affichees; }
    const QSet<QString>& masquees() const { return m_masquees; }
    std::optional<QPointF> bullePosition() const { return m_bullePosition; }
    bool connecte() const { return m_connecte; }
    bool charge() const { return m_charge; }
    // The unpaid orders over every till, those stored but not read yet included (they are read).
    int commandesEnCours();

    // Notifies listeners and (re)starts the 400 ms save.
    void changed();
    // The till's screen closed: a session without any cart line is dropped.
    void fermer(const QString& caisseId);
    // Forgets every session and the stored copy (the position stays).
    void vider();
    // The session's device values were set aside, given back or replaced: what
    // memory holds is dropped and the stored sessions, if any, read again.
    void recharger();
    // Back to the state of a new process: nothing loaded, no bubble position (tests).
    void resetForNewProcess();
    // The signed-in main screen is up; only vider() clears it.
    void marquerConnecte();
    // The sessions with unpaid orders whose till is neither shown nor hidden.
    QList<std::shared_ptr<PosSession>> bulle() const;
    // The bubble's position as fractions of the free area; stored at once.
    void deplacer(double dx, double dy);
    // The bubble's actions: hide until the till is opened again (not stored), or drop the sessions.
    void masquer(const QStringList& caisseIds);
    void abandonner(const QStringList& caisseIds);

    static constexpr int kSaveDelayMs = 400;

signals:
    void sessionsChanged();

private:
    void _persist();
    qsizetype indexOf(const QString& caisseId) const;
    void put(std::shared_ptr<PosSession> session);

    QList<std::shared_ptr<PosSession>> m_sessions;
    QSet<QString> m_affichees;
    QSet<QString> m_masquees;
    std::optional<QPointF> m_bullePosition;
    bool m_connecte = false;
    bool m_charge = false;
    // The pending save, on the application's clock; none when nothing waits.
    std::unique_ptr<ClockTimer> _debounce;
};
