#include "demo_payout.h"

#include "support/fake_backend.h"
#include "support/fake_payout.h"

#include <QDateTime>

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
    payout.account() =
        QJsonObject{{"payoutMethod", "WAVE"}, {"payoutNumber", "0707070707"}, {"payoutName", "Awa Koné"}};

    const QJsonArray deposits{demoDeposit(150000, "RELEASED", false, "Aminata Traoré", "RES-2041", 3),
                              demoDeposit(80000, "RELEASED", false, "Koffi Yao", "RES-2038", 6),
                              demoDeposit(200000, "HELD", false, "Mariam Bamba", "RES-2050", 1),
                              demoDeposit(60000, "HELD", true, "Serge Kouassi", "RES-2032", 12),
                              demoDeposit(120000, "RELEASED", true, "Fatou Diallo", "RES-2011", 30),
                              demoDeposit(45000, "REFUNDED", false, "Ibrahim Cissé", "RES-2020", 20)};
    backend.setCollection(QLatin1String(FakePayout::kDeposits), deposits);

    QJsonArray reversements;
    const QList<std::tuple<const char*, const char*, const char*>> owners{
        {"Awa Koné", "WAVE", "0707070707"},
        {"Salle Les Palmiers", "ORANGE_MONEY", "0505050505"},
        {"Traiteur Bamba", "CASH", ""},
        {"Espace Lagune", "MTN_MOMO", "0101010101"}};
    int n = 0;
    for (const QJsonValue& value : deposits) {
        const auto& [owner, method, number] = owners[n % owners.size()];
        QJsonObject deposit = value.toObject();
        deposit.insert(QStringLiteral("id"), QStringLiteral("dep-%1").arg(++n));
        deposit.insert(QStringLiteral("ownerNom"), QLatin1String(owner));
        deposit.insert(QStringLiteral("payoutMethod"), QLatin1String(method));
        deposit.insert(QStringLiteral("payoutNumber"),
                       *number ? QJsonValue(QLatin1String(number)) : QJsonValue(QJsonValue::Null));
        reversements.append(deposit);
    }
    backend.setCollection(QLatin1String(FakePayout::kReversements), reversements);

    payout.wallet() = QJsonObject{
        {"soldeDisponible", 230000},
        {"soldeEnAttente", 200000},
        {"peutRetirer", true},
        {"compteReception", QJsonObject{{"method", "WAVE"}, {"number", "0707070707"}}},
        {"entries",
         QJsonArray{QJsonObject{{"net", 142500},
                                {"statut", "DISPONIBLE"},
                                {"createdAt", demoPayoutDaysAgo(3)},
                                {"libelle", "Acompte RES-2041 — Aminata Traoré (commission déduite)"}},
                    QJsonObject{{"net", 190000},
                                {"statut", "EN_ATTENTE"},
                                {"createdAt", demoPayoutDaysAgo(1)},
                                {"libelle", "Acompte RES-2050 — Mariam Bamba"}},
                    QJsonObject{{"net", -100000},
                                {"statut", "PAYE"},
                                {"createdAt", demoPayoutDaysAgo(15)},
                                {"libelle", "Retrait vers Wave 0707070707"}},
                    QJsonObject{{"net", 76000},
                                {"statut", "DISPONIBLE"},
                                {"createdAt", demoPayoutDaysAgo(6)},
                                {"libelle", "Acompte RES-2038 — Koffi Yao"}}}}};

    payout.overview() = QJsonObject{{"revenuCommissionTavik", 48500},
                                    {"totalBrutCollecte", 970000},
                                    {"soldeDuAuxProprietaires", 421500},
                                    {"totalReverse", 500000},
                                    {"retraitsEnAttente", 2}};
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
