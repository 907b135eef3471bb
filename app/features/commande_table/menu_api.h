#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ApiClient;

// The one client of the backend's digital-menu interface, every path under
// "/event/menu/". Each call sends one request and checks the answer's shape:
// an object answer must be a JSON object, a list answer a JSON array (its
// non-object items are dropped); another shape is a FormatError, which the
// provider container does not retry. Menu reads are never served from the
// device copy and writes never queued: every call needs the network.
// Ids and tokens go into the path as one encoded segment (pathSegment()).
class MenuApi {
public:
    explicit MenuApi(ApiClient& client) : m_client(&client) {}

    // --- Products ---
    struct ProduitCreation {
        QString espaceId = {};
        QString nom = {};
        double prix = 0; // always sent as a floating-point number
        std::optional<QString> description = {};
        QString categorie = {};
        QStringList images = {};
        bool disponible = true;
        std::optional<QJsonArray> options = {};
        QString typeArticle = QStringLiteral("VENTE");
        qint64 caution = 0;
        std::optional<qint64> stock = {}; // sent as null when none
    };
    QCoro::Task<QList<QJsonObject>> produits(QString espaceId);
    QCoro::Task<QJsonObject> createProduit(ProduitCreation produit);
    // The caller's map is sent unchanged.
    QCoro::Task<QJsonObject> updateProduit(QString id, QJsonObject produit);
    QCoro::Task<QJsonValue> deleteProduit(QString id);

    // --- Orders ---
    struct CommandesFilter {
        std::optional<QString> espaceId = {};
        std::optional<QString> statut = {};
    };
    QCoro::Task<QList<QJsonObject>> commandes(CommandesFilter filter);
    QCoro::Task<QJsonValue> setCommandeStatut(QString id, QString statut);
    // A PATCH with no body at all.
    QCoro::Task<QJsonValue> payerCommande(QString id);
    // The optional part of a delivery change; each key is sent only when given.
    struct Livraison {
        std::optional<QString> livreurNom = {};
        std::optional<QString> livreurTel = {};
        std::optional<QString> livreurPhoto = {};
        std::optional<QString> livreurPlaque = {};
        std::optional<QString> livreurMoto = {};
        std::optional<int> tempsPreparationMin = {};
    };
    QCoro::Task<QJsonObject> setLivraison(QString id, QString statut, Livraison details);
    QCoro::Task<QJsonObject> setLocation(QString id, QString statut);
    QCoro::Task<QJsonObject> statsJournee(QString espaceId);

    // --- Link, tables, scan ---
    QCoro::Task<QJsonObject> menuLien(QString espaceId);
    QCoro::Task<QList<QJsonObject>> tables(QString espaceId);
    QCoro::Task<QJsonValue> createTables(int count, QString espaceId);
    QCoro::Task<QJsonValue> deleteTable(QString id);
    // A PATCH with no body at all.
    QCoro::Task<QJsonObject> cloturerTable(QString id);
    // The table of `token` and its orders; its answer shows the outcome of an
    // earlier closing of that table (see ActionKey's `seenIn`).
    QCoro::Task<QJsonObject> scan(QString token);

    // --- Promo codes (the organisation's, no space) ---
    struct PromoCreation {
        QString code = {};
        QString type = {};
        qint64 valeur = 0;
        qint64 minCommande = 0;
        std::optional<qint64> usageMax = {};
    };
    QCoro::Task<QList<QJsonObject>> promos();
    QCoro::Task<QJsonObject> createPromo(PromoCreation promo);
    QCoro::Task<QJsonValue> togglePromo(QString id, bool actif);
    QCoro::Task<QJsonValue> deletePromo(QString id);

    // --- Reviews, analytics, settings ---
    QCoro::Task<QJsonObject> avis(QString espaceId);
    QCoro::Task<QJsonObject> analytics(QString espaceId, int days);
    struct FideliteConfig {
        QString espaceId = {};
        bool active = false;
        // As typed, or as stored when left unchanged (a text, decimals).
        QJsonValue seuil = 0;
        QJsonValue recompensePct = 0;
        bool parrainageActive = false;
        QJsonValue parrainageBonusPct = 0;
    };
    QCoro::Task<QJsonObject> fideliteConfig(QString espaceId);
    QCoro::Task<QJsonObject> setFideliteConfig(FideliteConfig config);
    struct RetraitConfig {
        QString espaceId = {};
        bool surPlaceActive = false;
        bool emporterActive = false;
        bool livraisonActive = false;
        QJsonValue fraisLivraison = 0; // as typed, or as stored when left unchanged
        QJsonArray zones = {};
        QJsonArray whatsapps = {};
    };
    QCoro::Task<QJsonObject> retraitConfig(QString espaceId);
    QCoro::Task<QJsonObject> setRetraitConfig(RetraitConfig config);
    QCoro::Task<QJsonObject> vitrineConfig(QString espaceId);
    QCoro::Task<QJsonValue> setVitrineConfig(QString espaceId, QString videoUrl);

private:
    ApiClient* m_client;
};
