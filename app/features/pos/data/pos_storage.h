#pragma once

#include "features/pos/data/pos_models.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The till's lists on the device (one JSON array per key, read and written whole)
// and each till's product catalogue on the backend. Reads throw FormatError for a
// damaged list and StorageException when the store fails; nothing is repaired.
namespace pos_models {

inline const QString kCaisseDefautId = QStringLiteral("default");

// Missing: the default till is created and stored.
QList<Caisse> loadCaisses();
void saveCaisses(const QList<Caisse>& caisses);

// Missing: empty. Records that held a clear PIN are stored again, hashed, before they are given.
QList<Serveur> loadServeurs();
void saveServeurs(const QList<Serveur>& serveurs);

QList<PosClient> loadClients();
void saveClients(const QList<PosClient>& clients);
// Puts the customer at the front, replacing any with the same phone (or, without phone, the same name).
void upsertClient(const QString& nom, const std::optional<QString>& tel = std::nullopt);

// Missing: tables 1 to 12, not stored.
QList<TableResto> loadTables();
void saveTables(const QList<TableResto>& tables);

// The sales of one till, in recording order (till "default" takes over the legacy list once).
QList<Vente> loadVentesCaisse(const QString& caisseId);
// Replaces the whole list; a caller that kept a list across a wait uses modifierVentesCaisse instead.
void saveVentesCaisse(const QString& caisseId, const QList<Vente>& ventes);
// Changes one till's sales against the list as stored now, in one transaction, so
// concurrent flows (recording, cancelling, the receipt mark, the sync) never lose
// each other's changes. `change` returns false to leave the list untouched.
void modifierVentesCaisse(const QString& caisseId, const std::function<bool(QList<Vente>&)>& change);
void ajouterVente(const QString& caisseId, const Vente& vente);

// The device copy of till "default"'s products; never calls the backend.
void saveProduitsCaisse(const QList<Produit>& produits);
// From the backend when it answers (the device copy is then replaced), else the device copy.
// Until the backend holds them, the device products are first sent in a bulk import.
QCoro::Task<QList<Produit>> loadProduitsCaisse(QString caisseId);
QCoro::Task<Produit> createProduitBackend(QString caisseId, Produit produit);
QCoro::Task<Produit> updateProduitBackend(QString produitId, QJsonObject champs);
QCoro::Task<void> deleteProduitBackend(QString produitId);

} // namespace pos_models
