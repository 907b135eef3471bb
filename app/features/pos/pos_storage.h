#pragma once

#include "core/cancellation.h"
#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPromise>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The till's lists on the device (one JSON array per key, read and written whole)
// and each till's product catalogue on the backend. Reads throw FormatError for a
// damaged list and StorageException when the store fails; nothing is repaired.
// While no account is signed in (session::noAccount()), what the user records
// (a sale, a till, a server, a customer, the tables) is refused with
// session::NoAccountError: it would be lost at the next sign-in; while another
// user is viewed ("Voir comme"), with session::ViewingError: it would be sent
// under the administrator's session once the view stops.
namespace pos_models {

inline const QString kCaisseDefautId = QStringLiteral("default");

// This installation's identifier, made on first use and kept on the device
// whoever signs in, so that the sales of two devices never share a ledger key.
QString installationId();
// The id of a sale recorded now: this installation's whole id and the next value
// of a counter kept in the store, so that no two sales of any devices share an
// id, hence a ledger key or a reference, whatever the clocks do. Ids of the
// older form (eight characters and a time) never take this form.
QString nouvelIdVente();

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
// Applies `change` to the tables as stored now (the twelve default ones when
// none are) and stores the result in one transaction, so changes made one
// after the other are all kept. Returns what is stored.
QList<TableResto> modifierTables(const std::function<void(QList<TableResto>&)>& change);

// The sales of one till, in recording order (till "default" takes over the legacy list once).
QList<Vente> loadVentesCaisse(const QString& caisseId);
// The till's stored sales as the JSON array they are stored as, not read into
// records (the legacy list for till "default" without its own); for readers of
// a few fields over many sales. FormatError when the text is no array.
QJsonArray ventesCaisseStockees(const QString& caisseId);
// The same text as the store keeps it, in UTF-8, unread; none when nothing is stored.
std::optional<QByteArray> ventesCaisseUtf8(const QString& caisseId);
// The same read, to be run on one other thread (with a store connection of its
// own); none when the store can only be read on its own thread: read with
// ventesCaisseUtf8 then. It throws StorageException where the store fails.
std::function<std::optional<QByteArray>()> ventesCaisseUtf8Apart(const QString& caisseId);
// The tills whose sales are stored on the device, listed or not (a deleted
// till's sales stay until they are sent), in key order.
QStringList caissesAvecVentes();
// Replaces the whole list; flows that change a list another may change meanwhile use
// ajouterVente and marquerVentes, which work on the list as stored at that moment.
void saveVentesCaisse(const QString& caisseId, const QList<Vente>& ventes);
// Appends a sale without rewriting the others.
void ajouterVente(const QString& caisseId, const Vente& vente);
// Applies each change to the sale of that id (cancellation, receipt mark, pushed marks),
// on the list as stored now; the other sales are left as they are stored. With
// `applicable`, only the stored sales it accepts take their change. Returns the
// ids of the sales changed. Written with full synchronisation unless `durable`
// is false (marks whose loss to a power cut only sends a request again).
QSet<QString> marquerVentes(const QString& caisseId, const QHash<QString, Vente::Changes>& changes,
                            const std::function<bool(const Vente&)>& applicable = {}, bool durable = true);

// The device copy of till "default"'s products; never calls the backend.
void saveProduitsCaisse(const QList<Produit>& produits);
// A product the backend answered a write with, put into the till's device copy as
// it stands now (in place of the one of its id, else added); the rest is kept.
void ecrireDansCopie(const QString& caisseId, const Produit& produit);
// From the backend when it answers (the device copy is then replaced, unless it
// holds a write answered after the read left), else the device copy.
// Until the backend holds them, the device products are first sent in a bulk import.
QCoro::Task<QList<Produit>> loadProduitsCaisse(QString caisseId);
// The same from the backend only (the device copy replaced as above); throws when it does not answer.
QCoro::Task<QList<Produit>> loadProduitsBackend(QString caisseId);

// A till's first import of its device products that the backend refused for good
// (stock_sync::refusDefinitif): sent again as it was it would be refused again, so no
// read sends it. The products it carried are kept with it (the device copy then
// follows the backend, as after an import taken) until the user sends them again
// or drops them from the till's catalogue; the till says the backend's reason once.
struct ImportRefuse {
    QString raison;          // the backend's own words
    QList<Produit> produits; // what the import carried
    bool signale = false;    // the till has said it

    static ImportRefuse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
std::optional<ImportRefuse> importRefuse(const QString& caisseId);
// The till has said the refusal: it is not said again.
void importRefusSignale(const QString& caisseId);
// How the till says it.
QString texteImportRefuse(const ImportRefuse& refus);
// Sends what the refused import carried again, at the user's request, under the signed-in account
// alone (session::ViewingError while another user is viewed): taken, the refusal goes and the till
// is never imported again; refused again, it is kept with the backend's new reason and that refusal
// is thrown. A failure that may have landed throws UncertainWrite with the resend's key kept, so
// that the next request is carried out once. Nothing is sent when no refusal is kept. Returns
// whether the products are on the backend as far as the till knows (false: dropped meanwhile).
QCoro::Task<bool> reprendreImportRefuse(QString caisseId);
// The user drops what the refused import carried: nothing of it is ever sent again. After a
// resend whose answer is unknown, the refusal goes from the till's catalogue but its products
// stay known as none of the backend's (a change naming one waits, said among the stock not
// written), unless that resend's own answer still comes: taken, they are imported; refused, the
// drop is carried out.
void abandonnerImportRefuse(const QString& caisseId);
// Whether a resend of the till's refused import went without an answer: the backend may hold
// its products already.
bool repriseSansReponse(const QString& caisseId);

// A device product that a till's first import carried, and the backend's product it
// is known as there: the import files it under an id of the backend's, so a sale or a
// cart made from the device's products before names an id no backend product holds.
// Kept once the backend took the import, for good; an import refused (kept or dropped)
// is known as no backend product.
struct ProduitImporte {
    QString id; // the device's
    QString nom;
    CategorieProduit categorie = CategorieProduit::autre;
    // The backend's one product of its name and category, as the first read that
    // found exactly one listed it; none until then.
    std::optional<QString> produitId;

    static ProduitImporte fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
// The device product of that id the till's import carried (while it is refused, or dropped
// with its outcome unknown, known as none of the backend's); none for any other id.
std::optional<ProduitImporte> produitImporte(const QString& caisseId, const QString& id);

QCoro::Task<Produit> createProduitBackend(QString caisseId, Produit produit);
// The read of a till's products ("/event/pos/produits?caisseId=<id>") as the
// client names it: it shows a product created or imported there whose answer was lost.
QString produitsCaisseRead(const QString& caisseId);
// A `cancel` token, when given, gives the write up once it is cancelled; a `cle`
// is its "Idempotency-Key" (else the client makes one). `caisseId`, when given,
// names the till whose products' read (produitsCaisseRead) holds the product:
// it shows where a change whose answer was lost stands, as the product's own read does.
QCoro::Task<Produit> updateProduitBackend(QString produitId, QJsonObject champs, Cancellation cancel = {},
                                          QString cle = {}, QString caisseId = {});
// Sets a product's stock through updateProduitBackend, kept between 0 and 999999.
// The most a product's stock holds; a write past it is clamped.
inline constexpr int kStockMax = 999'999;
QCoro::Task<Produit> updateStockBackend(QString produitId, qint64 stock, Cancellation cancel = {},
                                        QString cle = {}, QString caisseId = {});
// One holder at a time per key on this device, in `registre`: attendre() waits
// for the key's holder, if any, then holds the key until destruction.
class Tour {
public:
    using Registre = QHash<QString, QFuture<void>>;
    Tour(Registre& registre, QString cle) : m_registre(registre), m_cle(std::move(cle)) {}
    Tour(const Tour&) = delete;
    Tour& operator=(const Tour&) = delete;
    ~Tour();
    QCoro::Task<> attendre();
    bool tenu() const { return m_tour.has_value(); }
    const QString& cle() const { return m_cle; }

private:
    Registre& m_registre;
    QString m_cle;
    std::optional<QPromise<void>> m_tour;
};

// A product's stock writes on this device (a restock, the sync of a sale's
// change) take turns: the backend takes a stock only as a full value, which
// each computes from a read. Under its turn, a writer whose read began before
// another's write ended (ecritDepuis) reads again before it writes.
class TourStock {
public:
    // Taken before the read a write is computed from.
    static quint64 avantLecture();
    explicit TourStock(const QString& produitId);
    ~TourStock();
    QCoro::Task<> attendre() { return m_tour.attendre(); }
    const QString& produitId() const { return m_tour.cle(); }
    // Whether a write of the product ended since `marque` (avantLecture).
    bool ecritDepuis(quint64 marque) const;

private:
    Tour m_tour;
};

// The till's products read under `session` alone: given up (SessionMovedException), never
// sent under another, once it is set aside.
QCoro::Task<QList<Produit>> loadProduitsSous(Cancellation session, QString caisseId);
// The till's products read for a stock write computed from them, under the stock turn
// of the product `vise` finds in them (taken into `tour`, held by the caller through
// its write; none when `vise` finds none): a read begun before another writer's write
// ended is made again under the turn. A failed read is thrown; once `session` is set
// aside, SessionMovedException.
QCoro::Task<QList<Produit>>
loadProduitsSousTour(std::optional<TourStock>& tour, Cancellation session, QString caisseId,
                     std::function<std::optional<QString>(const QList<Produit>&)> vise);

// `caisseId` as for updateProduitBackend.
QCoro::Task<void> deleteProduitBackend(QString produitId, QString caisseId = {});

} // namespace pos_models
