#pragma once

#include "core/api/action_key.h"
#include "core/providers/provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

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
    // The key of a payment of the reservation `id`, kept on the device: its
    // label, amount and mode name the action. It lives until the payment's
    // outcome is known: its answer, or a read of the reservation by this device
    // answered after the answer was lost (the payments it lists show whether it
    // is there); the same payment typed after that is another action.
    static ActionKey paiementKey(const QString& id);
    // Whether the reservation `id` holds the payment `transaction` (its moment and amount).
    QCoro::Task<bool> paiementPresent(QString id, QJsonObject transaction);
    // Whether the reservation record lists the payment `transaction`: one of
    // its "transactions" has its moment and amount.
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
