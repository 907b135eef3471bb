/*
 * Stocks the demo's tills with products, writes a few of today's sales into the finance ledger,
 * and answers the product requests itself. The GET and bulk-import routes work on the same stored
 * collection, and both first check whether the till already has products. Whichever request comes
 * first for a new till therefore decides what it sells: a GET can hand it the "bar" catalogue,
 * after which an import changes nothing, while an import first leaves that catalogue for another
 * till.
 */
#include "demo_pos.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace {

// Serves both as the collection's key and as the route's path, so seeding and handlers must keep
// sharing it.
const QString kProduits = QStringLiteral("/event/pos/produits");

// A negative stock leaves the key out, which differs from a stock of 0: Coca-Cola is listed with 0
// left, Brochettes with no stock at all.
QJsonObject produit(const char* caisseId, const char* nom, const char* categorie, int prix, int stock = -1) {
    QJsonObject p{{QStringLiteral("caisseId"), QString::fromUtf8(caisseId)},
                  {QStringLiteral("nom"), QString::fromUtf8(nom)},
                  {QStringLiteral("categorie"), QString::fromUtf8(categorie)},
                  {QStringLiteral("prix"), prix}};
    if (stock >= 0)
        p.insert(QStringLiteral("stock"), stock);
    return p;
}

} // namespace

void seedPos(FakeBackend& backend) {
    for (const QJsonObject& p :
         {produit("default", "Ticket VIP", "ticket", 5000, 80),
          produit("default", "Ticket Standard", "ticket", 2000, 150),
          produit("default", "Bière", "boisson", 1000, 6),
          produit("default", "Eau minérale", "boisson", 500, 40),
          produit("default", "Coca-Cola", "boisson", 700, 0),
          produit("default", "Brochettes", "nourriture", 2500),
          produit("default", "Attiéké poisson", "nourriture", 3500),
          produit("default", "Vestiaire", "service", 500),
          produit("bar", "Cocktail maison", "boisson", 3000, 8),
          produit("bar", "Jus de bissap", "boisson", 800, 25),
          produit("bar", "Champagne", "boisson", 45000, 3), produit("bar", "Alloco", "nourriture", 1500)})
        backend.add(kProduits, p);
    // Today's till sales already in the ledger, for the summary of every till.
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    // The time is kept as minutes after local midnight, so 11 * 60 + 30 is 11:30; it is multiplied
    // by 60 below because addSecs counts seconds. A null serveur gives a label without a name.
    struct Sale {
        const char* serveur;
        const char* mode;
        int montant;
        int minutes;
    };
    int n = 0;
    for (const Sale& s :
         {Sale{"Awa", "especes", 12000, 9 * 60}, Sale{"Koffi", "mobile_money", 7500, 10 * 60},
          Sale{"Awa", "carte", 25000, 11 * 60}, Sale{nullptr, "especes", 3000, 11 * 60 + 30}}) {
        const QString libelle = s.serveur ? QStringLiteral("Vente POS · ") + QString::fromUtf8(s.serveur)
                                          : QStringLiteral("Vente POS");
        // The counter makes the references demo-pos-1 to demo-pos-4, in the order of the list.
        backend.add(
            QStringLiteral("/event/finance/transactions"),
            {{QStringLiteral("libelle"), libelle},
             {QStringLiteral("type"), QStringLiteral("ENTREE")},
             {QStringLiteral("categorie"), QStringLiteral("vente_pos")},
             {QStringLiteral("montant"), s.montant},
             {QStringLiteral("modePaiement"), QString::fromLatin1(s.mode)},
             {QStringLiteral("reference"), QStringLiteral("demo-pos-") + QString::number(++n)},
             {QStringLiteral("datePaiement"), midnight.addSecs(s.minutes * 60).toString(Qt::ISODateWithMs)}});
    }
    // Tills live on the device under ids of their own: the second catalogue goes to the
    // first till other than "default" that asks for its products.
    backend.route("GET", kProduits, [&backend](const FakeRequest& r) {
        const QJsonValue caisseId = r.query.value(QStringLiteral("caisseId"));
        QJsonArray all = backend.collection(kProduits);
        // Looks at the array by reference, so it must be called before the loop below changes the
        // tills.
        const auto holds = [&all](const QJsonValue& till) {
            return std::any_of(all.begin(), all.end(), [&till](const QJsonValue& v) {
                return v.toObject().value(QStringLiteral("caisseId")) == till;
            });
        };
        // Reading can change the data here. The first unknown till, say "t-1", takes over the four
        // "bar" products; a second one, "t-2", then finds none left under "bar" and gets an empty
        // list. A request for "bar" itself, before that, just lists them.
        if (!caisseId.toString().isEmpty() && caisseId.toString() != QLatin1String("default") &&
            !holds(caisseId)) {
            for (qsizetype i = 0; i < all.size(); ++i) {
                QJsonObject p = all[i].toObject();
                if (p.value(QStringLiteral("caisseId")).toString() != QLatin1String("bar"))
                    continue;
                // p is a copy, so the change counts only once it is put back into the array, and
                // the array into the backend.
                p.insert(QStringLiteral("caisseId"), caisseId);
                all[i] = p;
            }
            backend.setCollection(kProduits, all);
        }
        QJsonArray listed;
        for (const QJsonValue& v : std::as_const(all))
            if (v.toObject().value(QStringLiteral("caisseId")) == caisseId)
                listed.append(v);
        return FakeResponse::json(listed);
    });
    // A till's first load sends the device's products; a till the demo already stocks keeps its own.
    backend.route("POST", kProduits + QStringLiteral("/bulk-import"), [&backend](const FakeRequest& r) {
        const QJsonObject body = r.jsonObject();
        const QJsonValue caisseId = body.value(QStringLiteral("caisseId"));
        // This check has to finish before anything is added: inside the loop below, the first
        // imported product would block the rest. The answer is the same whether products were
        // stored or ignored.
        for (const QJsonValue& existing : backend.collection(kProduits))
            if (existing.toObject().value(QStringLiteral("caisseId")) == caisseId)
                return FakeResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
        for (const QJsonValue& v : body.value(QStringLiteral("produits")).toArray()) {
            QJsonObject item = v.toObject();
            // The device's own id is dropped, and the till of the request replaces the one in the
            // item, so that the GET route's filter finds the product.
            item.remove(QStringLiteral("id"));
            item.insert(QStringLiteral("caisseId"), caisseId);
            backend.add(kProduits, item);
        }
        return FakeResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
}
