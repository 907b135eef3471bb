#pragma once

#include "core/api/action_key.h"
#include "core/providers/provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class ApiClient;

// One reservation record, read from "/event/reservations/<id>" (the last good
// copy when the backend cannot be reached, except on a 401); the answer must
// be an object. Dropped when no screen watches it.
extern const FutureProviderFamily<QJsonObject, QString> reservationDetailProvider;

// The backend calls of a reservation's detail screen.
class ReservationDetailApi {
public:
    explicit ReservationDetailApi(ApiClient& client) : m_client(client) {}

    // PATCH "/event/reservations/<id>/statut" {"statut": code}; the answer is not read.
    QCoro::Task<> changerStatut(QString id, QString statut);
    // POST "/event/finance/transactions" with the payment's key (a retry of
    // the same payment sends the same). A lost answer, or a 500 (the backend
    // may have written before failing), is read back from the reservation:
    // the payment there says "Enregistré", else UncertainWrite.
    QCoro::Task<> ajouterPaiement(QJsonObject transaction, ActionKey key);
    // Whether the reservation `id` holds the payment `transaction` (listePaiement).
    QCoro::Task<bool> paiementPresent(QString id, QJsonObject transaction);
    // Whether the reservation record lists the payment `transaction`: one of
    // its "transactions", read as the history reads it, has its label, amount,
    // mode and moment (at the precision the backend kept it).
    static bool listePaiement(const QJsonObject& reservation, const QJsonObject& transaction);
    // The signed-in user's "id" from "/auth/me" (its "user" object, or the
    // answer itself without one); FormatError when it has no text id.
    QCoro::Task<QString> utilisateurId();
    // The landlord's name printed on contracts: the "nom" of the answer of
    // "/auth/me" when it is a text; "Propriétaire" otherwise, whatever the failure.
    QCoro::Task<QString> nomProprietaire();

private:
    ApiClient& m_client;
};

// The payments of one reservation sent without a known outcome, each with its
// own key, kept on the device (the account's preferences, by the account
// viewed): the same payment typed again, in any tab or after a restart, is
// sent again as it was under its key, or looked for first once a read of the
// reservation answered after the loss has let the key go. A payment is named
// by its label, amount and mode (paiementAction), so that another payment of
// the reservation made meanwhile leaves it be.
class PaiementsIncertains {
public:
    explicit PaiementsIncertains(QString reservationId) : m_id(std::move(reservationId)) {}

    // The key of the payment `action`. It lives until the payment's outcome
    // is known: its answer, or a read of the reservation by this device
    // answered after the answer was lost (the payments it lists show whether
    // it is there).
    ActionKey key(const QString& action) const;
    // The payment `action` as it was sent, while its outcome is unknown.
    std::optional<QJsonObject> sent(const QString& action) const;
    // Every one of them, in no particular order.
    QList<QJsonObject> all() const;
    // On disk before it is sent, so that a crash during its sending keeps it.
    void keep(const QJsonObject& transaction);
    // Its outcome is known: the payment and its key go.
    void settle(const QJsonObject& transaction);

private:
    QString name(const QString& action) const;
    QString m_id;
};

namespace reservation_detail {

inline const QString kProprietaire = QStringLiteral("Propriétaire");

// The statuses offered as buttons, in order.
const QStringList& statuts();

// A payment mode: its code and label, in the drop-down's order.
struct ModePaiement {
    QString code;
    QString label;
};
const QList<ModePaiement>& modesPaiement();
// The label of a code; the code itself when unknown, "—" when empty.
QString modeLabel(const QString& code);

// What names a payment as one action of the user: its label (trimmed), its
// amount in whole FCFA and its mode; its moment is not part of it.
QString paiementAction(const QString& libelle, const QString& montant, const QString& modePaiement);
QString paiementAction(const QJsonObject& transaction);

// The transaction that records a payment of this reservation. The amount is
// read as a decimal number: FormatError when it does not read as one.
QJsonObject paiement(const QString& libelle, const QString& montant, const QString& modePaiement,
                     const QString& reservationId, const QString& userId,
                     const QDateTime& now = QDateTime::currentDateTimeUtc());

// The provisional staff login: "staff_" and the reference (or "REF") lower
// case, keeping only a-z and 0-9.
QString staffLogin(const QJsonObject& resa);
// Six digits, each from the system's secure random source.
QString staffPin();
// The WhatsApp invitation with the login and the PIN.
QString staffInvitation(const QJsonObject& resa, const QString& login, const QString& pin);

} // namespace reservation_detail
