#include "features/payout/payout_api.h"

#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/json/json_fields.h"
#include "core/session/session_providers.h"

#include <QStringList>
#include <memory>

namespace {

QJsonObject payoutExpectObject(const QJsonValue& answer) {
    if (!answer.isObject())
        throw FormatError(QStringLiteral("Réponse inattendue du serveur"));
    return answer.toObject();
}

QJsonArray payoutExpectArray(const QJsonValue& answer) {
    if (!answer.isArray())
        throw FormatError(QStringLiteral("Réponse inattendue du serveur"));
    return answer.toArray();
}

QJsonValue orNull(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// {key: text} when text is not empty, else {}.
QJsonObject optionalField(const QString& key, const QString& text) {
    QJsonObject body;
    if (!text.isEmpty())
        body.insert(key, text);
    return body;
}

QString walletPayoutPath(const QString& id, const QString& action) {
    return QStringLiteral("/event/wallet/admin/payouts/") + pathSegment(id) + QLatin1Char('/') + action;
}

QCoro::Task<QJsonObject> readPayoutObject(ApiClient* client, QString path) {
    co_return payoutExpectObject(co_await client->get(path));
}

QCoro::Task<QJsonArray> readPayoutList(ApiClient* client, QString path) {
    co_return payoutExpectArray(co_await client->get(path));
}

// The path is handed to the coroutine by value, so nothing of the lambda is held across its waits.
FutureProvider<QJsonObject> objectAt(QString path) {
    return FutureProvider<QJsonObject>{
        [path](Ref ref) { return readPayoutObject(ref.read(apiClientProvider), path); },
        {.autoDispose = true}};
}

FutureProvider<QJsonArray> listAt(QString path) {
    return FutureProvider<QJsonArray>{
        [path](Ref ref) { return readPayoutList(ref.read(apiClientProvider), path); }, {.autoDispose = true}};
}

} // namespace

QCoro::Task<QJsonObject> PayoutApi::save(QString method, std::optional<QString> name,
                                         std::optional<QString> number) {
    const QJsonObject body{{QStringLiteral("payoutMethod"), method},
                           {QStringLiteral("payoutNumber"), orNull(number)},
                           {QStringLiteral("payoutName"), orNull(name)}};
    co_return payoutExpectObject(co_await m_client->put(QStringLiteral("/organization/payout"), body));
}

QCoro::Task<QJsonValue> PayoutApi::adminMarkPaid(QString id) {
    // Arguments are locals, not temporaries: GCC 12 destroys a temporary argument of an awaited call twice.
    const QString path = QStringLiteral("/event/booking-links/admin/reversements/") + pathSegment(id) +
                         QStringLiteral("/mark-paid");
    co_return co_await m_client->patch(path);
}

QCoro::Task<QJsonObject> WalletApi::simulerCredit(double montant) {
    const QJsonObject body{{QStringLiteral("montant"), montant},
                           {QStringLiteral("clientNom"), QStringLiteral("Client test")}};
    // The wallet lists the credit: its read ends the key of a credit whose
    // answer was lost, so that the same amount credited again is another one.
    const QString path = QStringLiteral("/event/wallet/simulate-credit");
    const QStringList listedIn{QStringLiteral("/event/wallet")};
    co_return payoutExpectObject(co_await m_client->create(path, body, listedIn));
}

namespace {

QStringList retraitIds(const QJsonObject& wallet) {
    QStringList ids;
    for (const QJsonValue& entry : wallet.value(QStringLiteral("entries")).toArray()) {
        const QString id = entry.toObject().value(QStringLiteral("retraitId")).toVariant().toString();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

// The withdrawal of `montant` the wallet read back lists and `known` did not, or {}
// (the deposits it carried name it too, as credits).
QJsonObject newRetrait(const QJsonObject& wallet, const QStringList& known, double montant) {
    for (const QJsonValue& value : wallet.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString id = entry.value(QStringLiteral("retraitId")).toVariant().toString();
        const double net = walletAmount(entry, QStringLiteral("net"));
        if (!id.isEmpty() && !known.contains(id) && net < 0 &&
            (montant <= 0 || qRound64(-net) == qRound64(montant)))
            return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("montant"), -net}};
    }
    return {};
}

} // namespace

double walletAmount(const QJsonObject& record, const QString& key) {
    return json::Amount{}.read(record.value(key)).value_or(0);
}

QCoro::Task<QJsonObject> WalletApi::demanderRetrait(QJsonObject shown) {
    // One withdrawal at a time: its key is kept on the device until its answer
    // is known, so that asking again after a lost answer asks once. The
    // withdrawal is named by the balance and the withdrawals shown: once it is
    // listed, a later one is another action with its own key.
    ApiClient* client = m_client;
    const double montant = walletAmount(shown, QStringLiteral("soldeDisponible"));
    const QStringList known = retraitIds(shown);
    const QString what = QString::number(montant, 'f', 0) + QLatin1Char('\n') + known.join(QLatin1Char(','));
    auto found = std::make_shared<QJsonObject>();
    const QJsonValue answer =
        co_await ActionKey::kept(QStringLiteral("retrait"))
            .send(
                [client](QString key) -> QCoro::Task<QJsonValue> {
                    co_return co_await client->post(QStringLiteral("/event/wallet/payout"), QJsonObject{},
                                                    ApiClient::kDefaultTimeout, key);
                },
                what,
                [client, known, montant, found]() -> QCoro::Task<bool> {
                    const QJsonValue wallet = co_await client->get(QStringLiteral("/event/wallet"));
                    *found = newRetrait(wallet.toObject(), known, montant);
                    co_return !found->isEmpty();
                });
    // Read back after a lost answer: what the wallet lists of it.
    if (!found->isEmpty())
        co_return *found;
    co_return payoutExpectObject(answer);
}

QCoro::Task<QJsonValue> WalletApi::adminMarkPaid(QString id, QString ref) {
    const QString path = walletPayoutPath(id, QStringLiteral("paid"));
    const QJsonObject body = optionalField(QStringLiteral("ref"), ref);
    co_return co_await m_client->patch(path, body);
}

QCoro::Task<QJsonValue> WalletApi::adminMarkFailed(QString id, QString reason) {
    const QString path = walletPayoutPath(id, QStringLiteral("failed"));
    const QJsonObject body = optionalField(QStringLiteral("reason"), reason);
    co_return co_await m_client->patch(path, body);
}

const Provider<PayoutApi> payoutApiProvider{[](Ref ref) { return PayoutApi(*ref.read(apiClientProvider)); }};
const Provider<WalletApi> walletApiProvider{[](Ref ref) { return WalletApi(*ref.read(apiClientProvider)); }};

const FutureProvider<QJsonObject> compteReceptionProvider = objectAt(QStringLiteral("/organization/payout"));
const FutureProvider<QJsonArray> payoutDepositsProvider =
    listAt(QStringLiteral("/event/booking-links/deposits"));
const FutureProvider<QJsonArray> adminReversementsProvider =
    listAt(QStringLiteral("/event/booking-links/admin/reversements"));
const FutureProvider<QJsonObject> walletProvider = objectAt(QStringLiteral("/event/wallet"));
const FutureProvider<QJsonObject> adminWalletOverviewProvider =
    objectAt(QStringLiteral("/event/wallet/admin/overview"));
const FutureProvider<QJsonArray> adminWalletPayoutsProvider =
    listAt(QStringLiteral("/event/wallet/admin/payouts"));
