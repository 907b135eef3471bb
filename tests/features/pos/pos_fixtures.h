#pragma once

#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/pos_models.h"
#include "support/fake_backend.h"

#include <QDateTime>

#include <memory>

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
