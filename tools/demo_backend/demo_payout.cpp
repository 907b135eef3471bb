#include "demo_payout.h"

#include "support/fake_backend.h"
#include "support/fake_payout.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

QString demoPayoutDaysAgo(int days) {
    return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODateWithMs);
}

bool collected(const QJsonObject& deposit) {
    const QString status = deposit.value(QLatin1String("status")).toString();
    return status == QLatin1String("HELD") || status == QLatin1String("RELEASED");
}

// A deposit as the backend lists it: what the platform keeps of it ("commission") once collected.
QJsonObject demoDeposit(const char* id, int amount, const char* status, bool paidOut, const char* client,
                        const char* reference, int daysAgo) {
    QJsonObject deposit{{"id", id},
                        {"amount", amount},
                        {"status", status},
                        {"paidOut", paidOut},
                        {"clientNom", client},
                        {"reference", reference},
                        {"createdAt", demoPayoutDaysAgo(daysAgo)}};
    if (collected(deposit))
        deposit.insert(QStringLiteral("commission"), std::round(amount * FakePayout::kCommission));
    return deposit;
}

double numberOf(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toDouble(0);
}

// What the owner is paid of a deposit.
double ownersPart(const QJsonObject& deposit) {
    return numberOf(deposit, "amount") - numberOf(deposit, "commission");
}

} // namespace

void seedPayout(FakeBackend& backend, FakePayout& payout) {
    // The demo organisation's owner, named as on her own screens.
    const QString owner = QStringLiteral("Aya Kouassi");
    payout.ownerNom() = owner;
    payout.account() =
        QJsonObject{{"payoutMethod", "WAVE"}, {"payoutNumber", "0707070707"}, {"payoutName", owner}};

    // Her customers' deposits, one state each: released and still to pay her, held until the event,
    // paid to her (RES-2011 with a withdrawal, RES-2032 paid back by hand), refunded to the customer,
    // and two that were never collected (the payment waits or failed).
    const QJsonArray deposits{
        demoDeposit("dep-bl-3", 60000, "FAILED", false, "Yves Kouadio", "RES-2058", 6),
        demoDeposit("dep-bl-2", 50000, "PENDING", false, "Mariam Touré", "RES-2063", 0),
        demoDeposit("dep-bl-1", 150000, "HELD", false, "Aïcha Konan", "RES-2061", 2),
        demoDeposit("dep-1", 150000, "RELEASED", false, "Aminata Traoré", "RES-2041", 3),
        demoDeposit("dep-2", 80000, "RELEASED", false, "Koffi Yao", "RES-2038", 6),
        demoDeposit("dep-3", 200000, "HELD", false, "Mariam Bamba", "RES-2050", 1),
        demoDeposit("dep-4", 60000, "RELEASED", true, "Serge Kouassi", "RES-2032", 12),
        demoDeposit("dep-5", 120000, "RELEASED", true, "Fatou Diallo", "RES-2011", 30),
        demoDeposit("dep-6", 45000, "REFUNDED", false, "Ibrahim Cissé", "RES-2020", 20)};
    backend.setCollection(QLatin1String(FakePayout::kDeposits), deposits);

    // How each deposit paid to her left the wallet: RES-2011 with withdrawal 900 fifteen days ago,
    // RES-2032 paid back by an administrator ten days ago.
    const QString byHand = QStringLiteral("reversement-dep-4");
    const QHash<QString, QString> carriedBy{{QStringLiteral("dep-5"), QStringLiteral("900")},
                                            {QStringLiteral("dep-4"), byHand}};

    // The wallet's books, from the deposits: each collected one credits her part when taken, frozen
    // while it is held ("EN_ATTENTE"); the balances are the sums of the movements.
    QList<std::pair<int, QJsonObject>> movements; // days ago, entry
    for (const QJsonValue& value : deposits) {
        const QJsonObject d = value.toObject();
        if (!collected(d))
            continue;
        const bool held = d.value(QLatin1String("status")).toString() == QLatin1String("HELD");
        QJsonObject credit{{"net", ownersPart(d)},
                           {"statut", held ? "EN_ATTENTE" : "DISPONIBLE"},
                           {"createdAt", d.value(QLatin1String("createdAt"))},
                           {"libelle", QStringLiteral("Acompte %1 — %2 (commission déduite)")
                                           .arg(d.value(QLatin1String("reference")).toString(),
                                                d.value(QLatin1String("clientNom")).toString())},
                           {"depositId", d.value(QLatin1String("id"))}};
        const QString id = d.value(QLatin1String("id")).toString();
        if (carriedBy.contains(id))
            credit.insert(QStringLiteral("retraitId"), carriedBy.value(id));
        const auto days =
            int(QDateTime::fromString(d.value(QLatin1String("createdAt")).toString(), Qt::ISODateWithMs)
                    .daysTo(QDateTime::currentDateTimeUtc()));
        movements.append(std::make_pair(days, credit));
    }
    movements.append(std::make_pair(15, QJsonObject{{"net", -114000},
                                                    {"statut", "PAYE"},
                                                    {"createdAt", demoPayoutDaysAgo(15)},
                                                    {"libelle", "Retrait vers Wave 0707070707"},
                                                    {"retraitId", "900"}}));
    movements.append(
        std::make_pair(10, QJsonObject{{"net", -57000},
                                       {"statut", "PAYE"},
                                       {"createdAt", demoPayoutDaysAgo(10)},
                                       {"libelle", "Acompte RES-2032 reversé sur Wave 0707070707"},
                                       {"retraitId", byHand}}));
    std::stable_sort(movements.begin(), movements.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QJsonArray entries;
    double available = 0, frozen = 0;
    for (const auto& movement : std::as_const(movements)) {
        entries.append(movement.second);
        (movement.second.value(QLatin1String("statut")).toString() == QLatin1String("EN_ATTENTE")
             ? frozen
             : available) += numberOf(movement.second, "net");
    }
    payout.wallet() =
        QJsonObject{{"soldeDisponible", available},
                    {"soldeEnAttente", frozen},
                    {"peutRetirer", true},
                    {"compteReception", QJsonObject{{"method", "WAVE"}, {"number", "0707070707"}}},
                    {"entries", entries}};

    // Other organisations' deposits.
    const QList<std::tuple<const char*, const char*, const char*, QJsonObject>> others{
        {"Salle Les Palmiers", "ORANGE_MONEY", "0505050505",
         demoDeposit("rev-1", 95000, "RELEASED", false, "Koné Ibrahim", "RES-3102", 2)},
        {"Traiteur Bamba", "CASH", "",
         demoDeposit("rev-2", 40000, "RELEASED", false, "Adjoua N'Guessan", "RES-3110", 4)},
        {"Espace Lagune", "MTN_MOMO", "0101010101",
         demoDeposit("rev-3", 175000, "HELD", false, "Marc Aké", "RES-3121", 1)},
        {"Espace Lagune", "MTN_MOMO", "0101010101",
         demoDeposit("rev-4", 65000, "RELEASED", true, "Nadia Coulibaly", "RES-3097", 15)}};
    QJsonArray reversements;
    for (const auto& other : others) {
        QJsonObject deposit = std::get<3>(other);
        const char* number = std::get<2>(other);
        deposit.insert(QStringLiteral("ownerNom"), QString::fromUtf8(std::get<0>(other)));
        deposit.insert(QStringLiteral("payoutMethod"), QString::fromUtf8(std::get<1>(other)));
        deposit.insert(QStringLiteral("payoutNumber"),
                       *number ? QJsonValue(QString::fromUtf8(number)) : QJsonValue(QJsonValue::Null));
        reversements.append(deposit);
    }
    backend.setCollection(QLatin1String(FakePayout::kReversements), reversements);

    // The other owners' withdrawals waiting to be executed, from their online orders.
    const QJsonArray pending{QJsonObject{{"id", 41},
                                         {"montant", 230000},
                                         {"number", "0505050505"},
                                         {"method", "ORANGE_MONEY"},
                                         {"createdAt", demoPayoutDaysAgo(1)},
                                         {"mode", "REEL"},
                                         {"ownerNom", "Salle Les Palmiers"}},
                             QJsonObject{{"id", 42},
                                         {"montant", 50000},
                                         {"number", ""},
                                         {"method", "WAVE"},
                                         {"createdAt", demoPayoutDaysAgo(0)},
                                         {"mode", "SIMULATION"}}};
    backend.setCollection(QLatin1String(FakePayout::kPayouts), pending);

    // The platform's books, from the same records: every deposit collected, with its commission, is
    // paid to its owner or still owed. The other owners' online orders add 600 000 collected, of
    // which 290 000 paid out and the two withdrawals above still owed.
    double waiting = 0;
    for (const QJsonValue& withdrawal : pending)
        waiting += numberOf(withdrawal.toObject(), "montant");
    double gross = 600000, commission = 30000, paidOut = 290000, owed = waiting;
    for (const QJsonArray& list : {deposits, reversements})
        for (const QJsonValue& value : list) {
            const QJsonObject d = value.toObject();
            if (!collected(d))
                continue;
            gross += numberOf(d, "amount");
            commission += numberOf(d, "commission");
            (d.value(QLatin1String("paidOut")).toBool() ? paidOut : owed) += ownersPart(d);
        }
    payout.overview() = QJsonObject{{"revenuCommissionTavik", commission},
                                    {"totalBrutCollecte", gross},
                                    {"soldeDuAuxProprietaires", owed},
                                    {"totalReverse", paidOut},
                                    {"retraitsEnAttente", waiting}};
}
