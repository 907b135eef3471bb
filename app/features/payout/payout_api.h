#pragma once

#include "core/providers/provider.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class ApiClient;

// The organisation's receiving account and the administrators' marking of
// customer deposits as paid back to their owner.
class PayoutApi {
public:
    explicit PayoutApi(ApiClient& client) : m_client(&client) {}

    // PUT "/organization/payout"; the three keys always sent, null when absent.
    // An answer that is not an object is a FormatError.
    QCoro::Task<QJsonObject> save(QString method, std::optional<QString> name, std::optional<QString> number);
    // PATCH "/event/booking-links/admin/reversements/<id>/mark-paid" without a body.
    QCoro::Task<QJsonValue> adminMarkPaid(QString id);

private:
    ApiClient* m_client;
};

// The organisation's wallet: test credit, withdrawal, and the administrators'
// marking of withdrawals.
class WalletApi {
public:
    explicit WalletApi(ApiClient& client) : m_client(&client) {}

    // POST "/event/wallet/simulate-credit" {"montant", "clientNom": "Client test"}.
    QCoro::Task<QJsonObject> simulerCredit(double montant);
    // POST "/event/wallet/payout" with {}: the backend decides the amount.
    // `shown` is the wallet the user confirmed on (its balance and the
    // withdrawals it lists): that withdrawal is one action, and after a lost
    // answer it is the one looked for in the wallet read back.
    QCoro::Task<QJsonObject> demanderRetrait(QJsonObject shown = {});
    // PATCH ".../admin/payouts/<id>/paid", {"ref"} only when ref is not empty.
    QCoro::Task<QJsonValue> adminMarkPaid(QString id, QString ref);
    // PATCH ".../admin/payouts/<id>/failed", {"reason"} only when reason is not empty.
    QCoro::Task<QJsonValue> adminMarkFailed(QString id, QString reason);

private:
    ApiClient* m_client;
};

// An amount of the wallet ("soldeDisponible", an entry's "net"): a decimal
// column may come as a text, read as the amount it holds; 0 when absent.
double walletAmount(const QJsonObject& record, const QString& key);

extern const Provider<PayoutApi> payoutApiProvider;
extern const Provider<WalletApi> walletApiProvider;

// Each read afresh once no screen watches it. A wrong-shaped answer is a FormatError.
extern const FutureProvider<QJsonObject> compteReceptionProvider;
// The organisation's own deposits (not the booking links' list, which is a value of its own).
extern const FutureProvider<QJsonArray> payoutDepositsProvider;
extern const FutureProvider<QJsonArray> adminReversementsProvider;
extern const FutureProvider<QJsonObject> walletProvider;
extern const FutureProvider<QJsonObject> adminWalletOverviewProvider;
extern const FutureProvider<QJsonArray> adminWalletPayoutsProvider;
