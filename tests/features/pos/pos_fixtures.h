#pragma once

#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/pos_models.h"
#include "features/pos/pos_storage.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace pos_fixtures {

// A recorded sale of two waters, not pushed.
inline Vente vente(const QString& id) {
    Vente v;
    v.id = id;
    v.lignes = {{QStringLiteral("Eau minérale"), CategorieProduit::boisson, 500, 2, std::nullopt}};
    v.total = v.totalBrut = 1000;
    v.createdAt = QStringLiteral("2025-03-01T10:00:00.000");
    return v;
}

// The same sale created at `when` (local time, as the till stores it) for `total`.
inline Vente venteAt(const QString& id, const QDateTime& when, double total, bool annule = false) {
    Vente v = vente(id);
    v.createdAt = when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    v.total = total;
    v.annule = annule;
    return v;
}

// A sale of `panier` cashed in on till `caisseId` as the cash-in records it
// (in cash, or split over `mixtes`).
inline Vente venteDe(const QList<LignePanier>& panier, const QString& caisseId,
                     const std::optional<QList<PaiementLigne>>& mixtes = std::nullopt) {
    double total = 0;
    for (const LignePanier& l : panier)
        total += l.produit.prix * l.quantite;
    return _EncaisserSheet::construireVente({.panier = panier,
                                             .totalBrut = total,
                                             .totalNet = total,
                                             .remise = {},
                                             .serveurNom = {},
                                             .caisseId = caisseId,
                                             .reservationId = {},
                                             .clientNom = {},
                                             .clientTel = {}},
                                            ModePaiement::especes, mixtes);
}

// A server of the device with its PIN hashed.
inline Serveur serveur(const QString& id, const QString& nom, const QString& pin) {
    Serveur s;
    s.id = id;
    s.nom = nom;
    s.definirPin(pin);
    return s;
}

// A drink of the till "c1" at 1 000 F as the backend lists it, its stock
// counted when `stock` is given.
inline QJsonObject produit(const QString& id, const QString& nom, std::optional<int> stock) {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("nom"), nom},
                  {QStringLiteral("categorie"), QStringLiteral("boisson")},
                  {QStringLiteral("prix"), 1000},
                  {QStringLiteral("caisseId"), QStringLiteral("c1")}};
    if (stock)
        o.insert(QStringLiteral("stock"), *stock);
    return o;
}

// A manager's device with its till "Bar" ("c1"), the sales' history already
// moved and the cash-in installed; the backend holds `produits` and an empty ledger.
inline void startBar(testenv::AppFixture& f, const QJsonArray& produits) {
    f.start({.role = QStringLiteral("gerant")});
    f.env.preferences->setBool(QStringLiteral("pos_sync_historique_migre"), true);
    f.backend().setCollection(QStringLiteral("/event/pos/produits"), produits);
    f.backend().setCollection(QStringLiteral("/event/finance/transactions"), {});
    pos_models::saveCaisses(
        {Caisse{QStringLiteral("c1"), QStringLiteral("Bar"), QStringLiteral("2025-01-01T08:00:00.000")}});
    cashin::install();
}

// The ledger's balance: entries in, reversals out.
inline double solde(const FakeBackend& backend) {
    double total = 0;
    for (const QJsonValue& t : backend.collection(QStringLiteral("/event/finance/transactions"))) {
        const double montant = t[QStringLiteral("montant")].toDouble();
        total += t[QStringLiteral("type")].toString() == QStringLiteral("ENTREE") ? montant : -montant;
    }
    return total;
}

// A fake backend the app talks to, holding one empty collection.
inline std::unique_ptr<FakeBackend> backendWith(const QString& collection) {
    auto backend = std::make_unique<FakeBackend>();
    if (!backend->isListening())
        qFatal("the fake backend does not listen");
    backend->configureApp();
    backend->setCollection(collection, {});
    return backend;
}

} // namespace pos_fixtures
