#include "demo_payout.h"

#include "support/fake_backend.h"
#include "support/fake_payout.h"

#include <QDateTime>

#include <tuple>

namespace {

QString demoPayoutDaysAgo(int days) {
    return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODateWithMs);
}

QJsonObject demoDeposit(int amount, const char* status, bool paidOut, const char* client,
                        const char* reference, int daysAgo) {
    return QJsonObject{{"amount", amount},       {"status", status},
                       {"paidOut", paidOut},     {"clientNom", client},
                       {"reference", reference}, {"createdAt", demoPayoutDaysAgo(daysAgo)}};
}

} // namespace

void seedPayout(FakeBackend& backend, FakePayout& payout) {
    // The demo organisation's owner, as the administrators' lists name her.
    payout.ownerNom() = QStringLiteral("Awa Koné");
    payout.account() =
        QJsonObject{{"payoutMethod", "WAVE"}, {"payoutNumber", "0707070707"}, {"payoutName", "Awa Koné"}};

    // Her customers' deposits; the administrators' list shows them under her name.
    QJsonArray deposits{demoDeposit(150000, "RELEASED", false, "Aminata Traoré", "RES-2041", 3),
                        demoDeposit(80000, "RELEASED", false, "Koffi Yao", "RES-2038", 6),
                        demoDeposit(200000, "HELD", false, "Mariam Bamba", "RES-2050", 1),
                        demoDeposit(60000, "HELD", true, "Serge Kouassi", "RES-2032", 12),
                        demoDeposit(120000, "RELEASED", true, "Fatou Diallo", "RES-2011", 30),
                        demoDeposit(45000, "REFUNDED", false, "Ibrahim Cissé", "RES-2020", 20)};
    for (qsizetype i = 0; i < deposits.size(); ++i) {
        QJsonObject deposit = deposits[i].toObject();
        deposit.insert(QStringLiteral("id"), QStringLiteral("dep-%1").arg(i + 1));
        deposits[i] = deposit;
    }
    backend.setCollection(QLatin1String(FakePayout::kDeposits), deposits);

    // Other organisations' deposits.
    const QList<std::tuple<const char*, const char*, const char*, QJsonObject>> others{
        {"Salle Les Palmiers", "ORANGE_MONEY", "0505050505",
         demoDeposit(95000, "RELEASED", false, "Koné Ibrahim", "RES-3102", 2)},
        {"Traiteur Bamba", "CASH", "",
         demoDeposit(40000, "RELEASED", false, "Adjoua N'Guessan", "RES-3110", 4)},
        {"Espace Lagune", "MTN_MOMO", "0101010101",
         demoDeposit(175000, "HELD", false, "Marc Aké", "RES-3121", 1)},
        {"Espace Lagune", "MTN_MOMO", "0101010101",
         demoDeposit(65000, "RELEASED", true, "Nadia Coulibaly", "RES-3097", 15)}};
    QJsonArray reversements;
    int n = 0;
    for (const auto& other : others) {
        QJsonObject deposit = std::get<3>(other);
        const char* number = std::get<2>(other);
        deposit.insert(QStringLiteral("id"), QStringLiteral("rev-%1").arg(++n));
        deposit.insert(QStringLiteral("ownerNom"), QString::fromUtf8(std::get<0>(other)));
        deposit.insert(QStringLiteral("payoutMethod"), QString::fromUtf8(std::get<1>(other)));
        deposit.insert(QStringLiteral("payoutNumber"),
                       *number ? QJsonValue(QString::fromUtf8(number)) : QJsonValue(QJsonValue::Null));
        reversements.append(deposit);
    }
    backend.setCollection(QLatin1String(FakePayout::kReversements), reversements);

    // The wallet's books: each released deposit credits its amount less the commission and names it
    // ("depositId"); the available balance is the sum of the settled movements (218 500: RES-2041 and
    // RES-2038, RES-2011 having gone with the withdrawal of 15 days ago), the frozen amount that of the
    // deposit still held (Mariam Bamba's).
    payout.wallet() = QJsonObject{
        {"soldeDisponible", 218500},
        {"soldeEnAttente", 190000},
        {"peutRetirer", true},
        {"compteReception", QJsonObject{{"method", "WAVE"}, {"number", "0707070707"}}},
        {"entries",
         QJsonArray{QJsonObject{{"net", 190000},
                                {"statut", "EN_ATTENTE"},
                                {"createdAt", demoPayoutDaysAgo(1)},
                                {"libelle", "Acompte RES-2050 — Mariam Bamba (commission déduite)"},
                                {"depositId", "dep-3"}},
                    QJsonObject{{"net", 142500},
                                {"statut", "DISPONIBLE"},
                                {"createdAt", demoPayoutDaysAgo(3)},
                                {"libelle", "Acompte RES-2041 — Aminata Traoré (commission déduite)"},
                                {"depositId", "dep-1"}},
                    QJsonObject{{"net", 76000},
                                {"statut", "DISPONIBLE"},
                                {"createdAt", demoPayoutDaysAgo(6)},
                                {"libelle", "Acompte RES-2038 — Koffi Yao (commission déduite)"},
                                {"depositId", "dep-2"}},
                    QJsonObject{{"net", -114000},
                                {"statut", "PAYE"},
                                {"createdAt", demoPayoutDaysAgo(15)},
                                {"libelle", "Retrait vers Wave 0707070707"},
                                {"retraitId", "900"}},
                    QJsonObject{{"net", 114000},
                                {"statut", "DISPONIBLE"},
                                {"createdAt", demoPayoutDaysAgo(30)},
                                {"libelle", "Acompte RES-2011 — Fatou Diallo (commission déduite)"},
                                {"depositId", "dep-5"},
                                {"retraitId", "900"}}}}};

    // The platform's books: 5 % of 1 420 000 collected kept as commission, the
    // rest paid out (514 000) or still owed (835 000: the demo organisation's
    // 408 500, the two withdrawals pending and the other owners' balances).
    payout.overview() = QJsonObject{{"revenuCommissionTavik", 71000},
                                    {"totalBrutCollecte", 1420000},
                                    {"soldeDuAuxProprietaires", 835000},
                                    {"totalReverse", 514000},
                                    {"retraitsEnAttente", 280000}};
    backend.setCollection(QLatin1String(FakePayout::kPayouts),
                          QJsonArray{QJsonObject{{"id", 41},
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
                                                 {"mode", "SIMULATION"}}});
}
