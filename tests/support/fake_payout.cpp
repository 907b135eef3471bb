#include "support/fake_payout.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

namespace {

QString fakeIdOf(const QJsonValue& item) {
    return item[QLatin1String("id")].toVariant().toString();
}

// Adds `by` to the number at `key` (absent: 0).
void addTo(QJsonObject& object, const char* key, double by) {
    const QString k = QLatin1String(key);
    object.insert(k, object.value(k).toDouble(0) + by);
}

// The same for a figure of the overview: one that a test left out stays out.
void adjust(QJsonObject& overview, const char* key, double by) {
    if (overview.contains(QLatin1String(key)))
        addTo(overview, key, by);
}

QString fakeMethodLabel(const QString& method) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("WAVE"), QStringLiteral("Wave")},
        {QStringLiteral("ORANGE_MONEY"), QStringLiteral("Orange Money")},
        {QStringLiteral("MTN_MOMO"), QStringLiteral("MTN Money")},
        {QStringLiteral("MOOV_MONEY"), QStringLiteral("Moov Money")},
        {QStringLiteral("CASH"), QStringLiteral("Espèces")}};
    return labels.value(method, method);
}

// Changes each item of the collection at `path` that `pick` picks.
template <class Pick, class Change>
void changeEach(FakeBackend& backend, const QString& path, Pick pick, Change change) {
    QJsonArray items = backend.collection(path);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject item = items[i].toObject();
        if (!pick(item))
            continue;
        change(item);
        items[i] = item;
    }
    backend.setCollection(path, items);
}

// The wallet's history entry of the withdrawal `id` takes its new status;
// false when the withdrawal is not this organisation's.
bool settleEntry(QJsonObject& wallet, const QString& id, const QString& statut) {
    QJsonArray entries = wallet.value(QLatin1String("entries")).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries[i].toObject();
        // A deposit's credit names the withdrawal that carries it: only the withdrawal's own entry changes.
        if (entry.value(QLatin1String("retraitId")).toString() != id ||
            entry.contains(QLatin1String("depositId")))
            continue;
        entry.insert(QStringLiteral("statut"), statut);
        entries[i] = entry;
        wallet.insert(QStringLiteral("entries"), entries);
        return true;
    }
    return false;
}

// The wallet's credit of the deposit `depositId`, as the index of its entry; -1 when the deposit never
// reached the wallet.
qsizetype creditOf(const QJsonArray& entries, const QString& depositId) {
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i][QLatin1String("depositId")].toString() == depositId &&
            entries[i][QLatin1String("net")].toDouble(0) > 0)
            return i;
    return -1;
}

// Puts `id` as the withdrawal that carries each credit `pick` picks (absent id: none carries it).
template <class Pick> void carryCredits(QJsonObject& wallet, Pick pick, const QString& id) {
    QJsonArray entries = wallet.value(QLatin1String("entries")).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries[i].toObject();
        if (!entry.contains(QLatin1String("depositId")) || !pick(entry))
            continue;
        if (id.isEmpty())
            entry.remove(QStringLiteral("retraitId"));
        else
            entry.insert(QStringLiteral("retraitId"), id);
        entries[i] = entry;
    }
    wallet.insert(QStringLiteral("entries"), entries);
}

// The deposits whose credits the withdrawal `id` carried.
QStringList depositsCarriedBy(const QJsonObject& wallet, const QString& id) {
    QStringList deposits;
    for (const QJsonValue& entry : wallet.value(QLatin1String("entries")).toArray())
        if (entry[QLatin1String("depositId")].isString() &&
            entry[QLatin1String("retraitId")].toString() == id)
            deposits << entry[QLatin1String("depositId")].toString();
    return deposits;
}

// What the owner is paid of a deposit: its amount less what the platform says it keeps of it.
double ownersPart(const QJsonObject& deposit) {
    return deposit.value(QLatin1String("amount")).toDouble(0) -
           deposit.value(QLatin1String("commission")).toDouble(0);
}

// The deposit `id` of the list at `path`; empty when it holds none.
QJsonObject depositIn(FakeBackend& backend, const QString& path, const QString& id) {
    for (const QJsonValue& d : backend.collection(path))
        if (fakeIdOf(d) == id)
            return d.toObject();
    return {};
}

// Whether the deposit's figures are ones the books can take: an amount that is a number, not below
// nothing, and a commission (none: nothing kept) between nothing and the amount.
bool figuresHold(const QJsonObject& deposit) {
    const QJsonValue amount = deposit.value(QLatin1String("amount"));
    const QJsonValue commission = deposit.value(QLatin1String("commission"));
    if (!amount.isDouble() || !(amount.toDouble() >= 0))
        return false;
    if (commission.isUndefined() || commission.isNull())
        return true;
    return commission.isDouble() && commission.toDouble() >= 0 && commission.toDouble() <= amount.toDouble();
}

// Why a deposit cannot be paid to its owner (a 409's message), or nothing: only a released one is
// paid, one already paid is paid once, and never one whose figures do not hold.
QString notPayable(const QJsonObject& deposit) {
    if (!figuresHold(deposit))
        return QStringLiteral("Montant ou commission de l'acompte invalide : rien à reverser");
    if (deposit.value(QLatin1String("paidOut")).toBool())
        return {};
    const QString status = deposit.value(QLatin1String("status")).toString();
    if (status == QLatin1String("RELEASED"))
        return {};
    if (status == QLatin1String("HELD"))
        return QStringLiteral("Acompte encore détenu jusqu'à l'événement");
    if (status == QLatin1String("REFUNDED"))
        return QStringLiteral("Acompte remboursé au client : rien à reverser");
    return QStringLiteral("Acompte non encaissé : rien à reverser");
}

} // namespace

FakePayout::FakePayout(FakeBackend& backend) : m_state(std::make_shared<State>()) {
    for (const char* path : {kDeposits, kReversements, kPayouts})
        if (backend.collection(QLatin1String(path)).isEmpty())
            backend.setCollection(QLatin1String(path), {});

    // The routes hold the backend, which outlives them, and the shared state.
    backend.route("GET", QStringLiteral("/organization/payout"),
                  [state = m_state](const FakeRequest&) { return FakeResponse::json(state->account); });
    backend.route(
        "PUT", QStringLiteral("/organization/payout"), [state = m_state](const FakeRequest& request) {
            state->account = request.jsonObject();
            const QJsonValue method = state->account.value(QLatin1String("payoutMethod"));
            const QJsonValue number = state->account.value(QLatin1String("payoutNumber"));
            // Every answer that names the account names the one saved last.
            state->wallet.insert(QStringLiteral("compteReception"),
                                 method.isString()
                                     ? QJsonValue(QJsonObject{{"method", method}, {"number", number}})
                                     : QJsonValue(QJsonValue::Null));
            return FakeResponse::json(state->account);
        });
    // The owner's own deposits are read from their list, with the account saved
    // last: both screens tell of the same deposits, and the administrator pays
    // the right number. The collection holds the other organisations'.
    backend.route("GET", QLatin1String(kReversements), [state = m_state, &backend](const FakeRequest&) {
        QJsonArray rows;
        if (!state->ownerNom.isEmpty()) {
            const auto orNull = [](const QJsonValue& v) { return v.isUndefined() ? QJsonValue() : v; };
            for (const QJsonValue& value : backend.collection(QLatin1String(kDeposits))) {
                QJsonObject deposit = value.toObject();
                deposit.insert(QStringLiteral("ownerNom"), state->ownerNom);
                deposit.insert(QStringLiteral("payoutMethod"),
                               orNull(state->account.value(QLatin1String("payoutMethod"))));
                deposit.insert(QStringLiteral("payoutNumber"),
                               orNull(state->account.value(QLatin1String("payoutNumber"))));
                rows.append(deposit);
            }
        }
        for (const QJsonValue& other : backend.collection(QLatin1String(kReversements)))
            rows.append(other);
        return FakeResponse::json(rows);
    });
    // A deposit paid back by hand is paid to the organisation: what its release credited to the owner's
    // wallet leaves the balance, so it cannot be withdrawn as well. One that a withdrawal already carries
    // is not paid twice.
    backend.route(
        "PATCH", QLatin1String(kReversements) + QStringLiteral("/:id/mark-paid"),
        [state = m_state, &backend](const FakeRequest& request) {
            const QString id = request.params.value("id");
            const auto same = [&](const QJsonObject& d) { return fakeIdOf(d) == id; };
            const auto paidOut = [](QJsonObject& d) { d.insert(QStringLiteral("paidOut"), true); };
            // The owner's deposits are listed only once an owner is named.
            const QJsonObject own =
                state->ownerNom.isEmpty() ? QJsonObject() : depositIn(backend, QLatin1String(kDeposits), id);
            const QJsonObject other =
                own.isEmpty() ? depositIn(backend, QLatin1String(kReversements), id) : QJsonObject();
            const QJsonObject deposit = own.isEmpty() ? other : own;
            if (deposit.isEmpty())
                return FakeResponse::error(404, QStringLiteral("Acompte introuvable"));
            if (const QString why = notPayable(deposit); !why.isEmpty())
                return FakeResponse::error(409, why);
            if (deposit.value(QLatin1String("paidOut")).toBool())
                return FakeResponse::json(QJsonObject{{"ok", true}});
            if (!own.isEmpty()) {
                QJsonObject& wallet = state->wallet;
                QJsonArray entries = wallet.value(QLatin1String("entries")).toArray();
                if (const qsizetype at = creditOf(entries, id); at >= 0) {
                    QJsonObject credit = entries[at].toObject();
                    if (credit.contains(QLatin1String("retraitId")))
                        return FakeResponse::error(
                            409, QStringLiteral("Ce montant fait déjà partie d'un retrait du propriétaire"));
                    if (credit.value(QLatin1String("statut")).toString() == QLatin1String("EN_ATTENTE"))
                        return FakeResponse::error(
                            409, QStringLiteral("Acompte encore détenu jusqu'à l'événement"));
                    const double net = credit.value(QLatin1String("net")).toDouble(0);
                    const QString reference = QStringLiteral("reversement-") + id;
                    credit.insert(QStringLiteral("retraitId"), reference);
                    entries[at] = credit;
                    const QString method = state->account.value(QLatin1String("payoutMethod")).toString();
                    const QString number = state->account.value(QLatin1String("payoutNumber")).toString();
                    entries.prepend(QJsonObject{
                        {"net", -net},
                        {"statut", "PAYE"},
                        {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                        {"libelle", QStringLiteral("Acompte %1 reversé sur %2 %3")
                                        .arg(own.value(QLatin1String("reference")).toString(),
                                             fakeMethodLabel(method), number)
                                        .trimmed()},
                        {"retraitId", reference}});
                    wallet.insert(QStringLiteral("entries"), entries);
                    addTo(wallet, "soldeDisponible", -net);
                    adjust(state->overview, "soldeDuAuxProprietaires", -net);
                    adjust(state->overview, "totalReverse", net);
                }
                changeEach(backend, QLatin1String(kDeposits), same, paidOut);
            } else {
                adjust(state->overview, "soldeDuAuxProprietaires", -ownersPart(other));
                adjust(state->overview, "totalReverse", ownersPart(other));
                changeEach(backend, QLatin1String(kReversements), same, paidOut);
            }
            return FakeResponse::json(QJsonObject{{"ok", true}});
        });
    backend.route("GET", QStringLiteral("/event/wallet"),
                  [state = m_state](const FakeRequest&) { return FakeResponse::json(state->wallet); });
    backend.route("POST", QStringLiteral("/event/wallet/simulate-credit"),
                  [state = m_state](const FakeRequest& request) {
                      const double montant = request.jsonObject().value(QLatin1String("montant")).toDouble();
                      QJsonObject& wallet = state->wallet;
                      addTo(wallet, "soldeDisponible", montant);
                      QJsonArray entries = wallet.value(QLatin1String("entries")).toArray();
                      entries.prepend(QJsonObject{
                          {"net", montant},
                          {"statut", "DISPONIBLE"},
                          {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                          {"libelle", "Crédit test"}});
                      wallet.insert(QStringLiteral("entries"), entries);
                      // Collected for the organisation, owed to it.
                      adjust(state->overview, "totalBrutCollecte", montant);
                      adjust(state->overview, "soldeDuAuxProprietaires", montant);
                      return FakeResponse::json(QJsonObject{{"ok", true}});
                  });
    backend.route(
        "POST", QStringLiteral("/event/wallet/payout"), [state = m_state, &backend](const FakeRequest&) {
            QJsonObject& wallet = state->wallet;
            const double montant = wallet.value(QLatin1String("soldeDisponible")).toDouble(0);
            if (!(montant > 0))
                return FakeResponse::error(400, QStringLiteral("Aucun solde disponible à retirer"));
            const QString id = QString::number(++state->lastPayoutId);
            const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
            const QString method = state->account.value(QLatin1String("payoutMethod")).toString();
            const QString number = state->account.value(QLatin1String("payoutNumber")).toString();
            // The balance is reserved for the withdrawal until an administrator settles it.
            wallet.insert(QStringLiteral("soldeDisponible"), 0);
            QJsonArray entries = wallet.value(QLatin1String("entries")).toArray();
            entries.prepend(QJsonObject{
                {"net", -montant},
                {"statut", "EN_ATTENTE"},
                {"createdAt", now},
                {"libelle",
                 QStringLiteral("Retrait vers %1 %2").arg(fakeMethodLabel(method), number).trimmed()},
                {"retraitId", id}});
            wallet.insert(QStringLiteral("entries"), entries);
            // The deposits credited and still available go with it.
            carryCredits(
                wallet,
                [](const QJsonObject& credit) {
                    return !credit.contains(QLatin1String("retraitId")) &&
                           credit.value(QLatin1String("statut")).toString() != QLatin1String("EN_ATTENTE");
                },
                id);
            QJsonObject payout{
                {"id", id}, {"montant", montant}, {"number", number}, {"method", method}, {"createdAt", now}};
            if (!state->ownerNom.isEmpty())
                payout.insert(QStringLiteral("ownerNom"), state->ownerNom);
            QJsonArray payouts = backend.collection(QLatin1String(kPayouts));
            payouts.append(payout);
            backend.setCollection(QLatin1String(kPayouts), payouts);
            adjust(state->overview, "retraitsEnAttente", montant);
            return FakeResponse::json(QJsonObject{{"ok", true}, {"id", id}, {"montant", montant}});
        });
    backend.route("GET", QStringLiteral("/event/wallet/admin/overview"),
                  [state = m_state](const FakeRequest&) { return FakeResponse::json(state->overview); });
    for (const bool paid : {true, false})
        backend.route(
            "PATCH",
            QLatin1String(kPayouts) + QStringLiteral("/:id/") + QLatin1String(paid ? "paid" : "failed"),
            [state = m_state, &backend, paid](const FakeRequest& request) {
                const QString id = request.params.value("id");
                const QString path = QLatin1String(kPayouts);
                // Only a pending withdrawal is settled, once: a paid one never becomes failed (its funds
                // would come back to the balance), nor a failed one paid.
                if (backend.item(path, id).isEmpty()) {
                    if (state->settledPayouts.contains(id))
                        return FakeResponse::error(409, QStringLiteral("Retrait déjà réglé"));
                    return FakeResponse::error(404, QStringLiteral("Retrait introuvable"));
                }
                QJsonArray kept;
                double montant = 0;
                for (const QJsonValue& item : backend.collection(path)) {
                    if (fakeIdOf(item) == id)
                        montant += item[QLatin1String("montant")].toDouble(0);
                    else
                        kept.append(item);
                }
                backend.setCollection(path, kept);
                state->settledPayouts.insert(id);
                adjust(state->overview, "retraitsEnAttente", -montant);
                const auto carried = [&id](const QJsonObject& credit) {
                    return credit.value(QLatin1String("retraitId")).toString() == id;
                };
                if (paid) {
                    adjust(state->overview, "soldeDuAuxProprietaires", -montant);
                    adjust(state->overview, "totalReverse", montant);
                    settleEntry(state->wallet, id, QStringLiteral("PAYE"));
                    // The deposits it carried are paid to the organisation.
                    const QStringList deposits = depositsCarriedBy(state->wallet, id);
                    changeEach(
                        backend, QLatin1String(kDeposits),
                        [&deposits](const QJsonObject& d) { return deposits.contains(fakeIdOf(d)); },
                        [](QJsonObject& d) { d.insert(QStringLiteral("paidOut"), true); });
                } else if (settleEntry(state->wallet, id, QStringLiteral("ECHOUE"))) {
                    carryCredits(state->wallet, carried, QString());
                    // The funds go back to the balance, and the history says so.
                    addTo(state->wallet, "soldeDisponible", montant);
                    QJsonArray entries = state->wallet.value(QLatin1String("entries")).toArray();
                    entries.prepend(QJsonObject{
                        {"net", montant},
                        {"statut", "DISPONIBLE"},
                        {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                        {"libelle", "Retrait échoué — fonds rendus"}});
                    state->wallet.insert(QStringLiteral("entries"), entries);
                }
                return FakeResponse::json(QJsonObject{{"ok", true}});
            });
}

void FakePayout::depositSettled(const QJsonObject& deposit) {
    QJsonObject& wallet = m_state->wallet;
    QJsonArray entries = wallet.value(QLatin1String("entries")).toArray();
    const qsizetype at = creditOf(entries, fakeIdOf(deposit));
    if (at < 0 || entries[at][QLatin1String("statut")].toString() != QLatin1String("EN_ATTENTE"))
        return;
    QJsonObject credit = entries[at].toObject();
    const double net = credit.value(QLatin1String("net")).toDouble(0);
    addTo(wallet, "soldeEnAttente", -net);
    if (deposit.value(QLatin1String("status")).toString() == QLatin1String("RELEASED")) {
        credit.insert(QStringLiteral("statut"), QStringLiteral("DISPONIBLE"));
        entries[at] = credit;
        addTo(wallet, "soldeDisponible", net);
    } else {
        // Given back to the customer: neither the owner's nor the platform's.
        entries.removeAt(at);
        adjust(m_state->overview, "totalBrutCollecte", -deposit.value(QLatin1String("amount")).toDouble(0));
        adjust(m_state->overview, "revenuCommissionTavik",
               -deposit.value(QLatin1String("commission")).toDouble(0));
        adjust(m_state->overview, "soldeDuAuxProprietaires", -net);
    }
    wallet.insert(QStringLiteral("entries"), entries);
}
