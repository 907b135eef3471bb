/*
 * Copies a space's menu into a till's catalogue and sums up the till's sales from the ledger. The
 * constructor installs two routes, both working on collections held by the backend, so what a test
 * or another route put there counts at the next request. The import compares the menu with the
 * till's catalogue and adds the products it lacks. The summary parses its bounds, then runs sums()
 * twice over one reading of the ledger, for the span asked and for the one before it. sums()
 * filters the entries, and addTo() groups them by server and by payment mode.
 */
#include "support/fake_pos.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

const QString kMenuProduits = QStringLiteral("/event/menu/produits");
const QString kPosProduits = QStringLiteral("/event/pos/produits");
const QString kLedger = QStringLiteral("/event/finance/transactions");
// What follows this prefix in a label is the server's name, so "Vente POS · Bar 2" gives "Bar 2".
// The match is exact, separator and spaces included.
const QString kServeurPrefix = QStringLiteral("Vente POS · ");

const QString kSource = QStringLiteral("menuProduitId"); // the menu product a till's copy came from

// The till's category of a menu category: dishes are food, drinks drinks.
QString tillCategory(const QString& menuCategory) {
    static const QStringList food{QStringLiteral("entree"), QStringLiteral("plat"),
                                  QStringLiteral("grillade"), QStringLiteral("accompagnement"),
                                  QStringLiteral("dessert")};
    if (food.contains(menuCategory))
        return QStringLiteral("nourriture");
    if (menuCategory == QLatin1String("boisson"))
        return QStringLiteral("boisson");
    // Also the answer for an item with no category or one written in another case, such as "Plat":
    // the comparisons are case-sensitive.
    return QStringLiteral("autre");
}

// A mode not listed passes through unchanged, so "cheque" gets a row named "cheque"; an empty or
// missing one falls under "Autre".
QString modeLabel(const QString& ledgerMode) {
    if (ledgerMode == QLatin1String("especes"))
        return QStringLiteral("Espèces");
    if (ledgerMode == QLatin1String("carte"))
        return QStringLiteral("Carte");
    if (ledgerMode == QLatin1String("mobile_money"))
        return QStringLiteral("Mobile Money");
    return ledgerMode.isEmpty() ? QStringLiteral("Autre") : ledgerMode;
}

// The result for one span. Rows stand in the order their server or mode is first met in the
// ledger: {"nom", "total", "nb"} in parServeur, {"label", "montant"} in parMode, which has no
// count since one sale may spread over several modes.
struct Sums {
    double total = 0;
    int nb = 0;
    QJsonArray parServeur;
    QJsonArray parMode;
};

// Adds `amount` to the row of `list` whose `keyName` holds `key`, or appends a new row. With
// `count` set, the row's "nb" rises by one too; a missing "nb" reads as 0.
void addTo(QJsonArray& list, const QString& keyName, const QString& key, const QString& amountName,
           double amount, bool count) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject o = list[i].toObject();
        if (o.value(keyName).toString() != key)
            continue;
        o.insert(amountName, o.value(amountName).toDouble() + amount);
        if (count)
            o.insert(QStringLiteral("nb"), o.value(QStringLiteral("nb")).toInt() + 1);
        // toObject() gave a copy, so the new sum is lost unless the row is put back.
        list[i] = o;
        return;
    }
    QJsonObject o{{keyName, key}, {amountName, amount}};
    if (count)
        o.insert(QStringLiteral("nb"), 1);
    list.append(o);
}

// Takes two passes, because a reversal may stand anywhere in the ledger, after its sale or dated
// outside the span, and the sale must still drop out.
Sums sums(const QJsonArray& ledger, const QDateTime& from, const QDateTime& to) {
    QSet<QString> reversed;
    for (const QJsonValue& v : ledger) {
        const QString ref = v.toObject().value(QStringLiteral("reference")).toString();
        // The suffix has 11 characters: "V12-annulation" leaves "V12", the reference of the sale
        // it reverses.
        if (ref.endsWith(QLatin1String("-annulation")))
            reversed.insert(ref.chopped(11));
    }
    Sums out;
    QSet<QString> counted; // the parts of a mixed payment are entries of one sale
    for (const QJsonValue& v : ledger) {
        const QJsonObject t = v.toObject();
        if (t.value(QStringLiteral("categorie")).toString() != QLatin1String("vente_pos") ||
            t.value(QStringLiteral("type")).toString() != QLatin1String("ENTREE") ||
            reversed.contains(t.value(QStringLiteral("reference")).toString()))
            continue;
        const QDateTime at =
            QDateTime::fromString(t.value(QStringLiteral("datePaiement")).toString(), Qt::ISODateWithMs);
        // An entry without a readable date belongs to no span. As the end is excluded, a sale at
        // the instant where two spans meet is counted in only one of them.
        if (!at.isValid() || at < from || at >= to)
            continue;
        const double montant = t.value(QStringLiteral("montant")).toDouble();
        const QString reference = t.value(QStringLiteral("reference")).toString();
        // Must be read before the insert below. A sale paid 3000 in cash and 2000 by card under
        // one reference adds 5000 to the total but 1 to "nb", and gives two mode rows, 3000 and
        // 2000.
        const bool newSale = !counted.contains(reference);
        counted.insert(reference);
        out.total += montant;
        out.nb += newSale ? 1 : 0;
        const QString libelle = t.value(QStringLiteral("libelle")).toString();
        const QString serveur = libelle.startsWith(kServeurPrefix) ? libelle.mid(kServeurPrefix.size())
                                                                   : QStringLiteral("Comptoir");
        addTo(out.parServeur, QStringLiteral("nom"), serveur, QStringLiteral("total"), montant, newSale);
        addTo(out.parMode, QStringLiteral("label"),
              modeLabel(t.value(QStringLiteral("modePaiement")).toString()), QStringLiteral("montant"),
              montant, false);
    }
    return out;
}

} // namespace

// The handlers capture the backend by reference and nothing of this object, so the backend must
// live as long as its routes can be called.
FakePos::FakePos(FakeBackend& backend) {
    backend.route("POST", kImportMenu, [&backend](const FakeRequest& r) {
        const QJsonObject body = r.jsonObject();
        const QJsonValue espaceId = body.value(QStringLiteral("espaceId"));
        const QJsonValue caisseId = body.value(QStringLiteral("caisseId"));
        // Missing and non-text values must stop here: two missing values compare equal, so menu
        // items without an "espaceId" would match a request without one.
        if (!espaceId.isString() || !caisseId.isString())
            return FakeResponse::error(400, QStringLiteral("espaceId et caisseId sont requis"));
        QSet<QString> already; // the menu products this till holds a copy of
        for (const QJsonValue& v : backend.collection(kPosProduits))
            if (v.toObject().value(QStringLiteral("caisseId")) == caisseId)
                already.insert(v.toObject().value(kSource).toString());
        int imported = 0;
        for (const QJsonValue& v : backend.collection(kMenuProduits)) {
            const QJsonObject item = v.toObject();
            // Ids are compared as text, so a numeric menu id 7 matches the "7" an earlier import
            // stored under kSource.
            const QString source = item.value(QStringLiteral("id")).toVariant().toString();
            // An item without "disponible" counts as available. Importing an unchanged menu a
            // second time adds nothing and answers 0.
            if (item.value(QStringLiteral("espaceId")) != espaceId || already.contains(source) ||
                !item.value(QStringLiteral("disponible")).toBool(true))
                continue;
            backend.add(kPosProduits,
                        {{QStringLiteral("caisseId"), caisseId},
                         {QStringLiteral("nom"), item.value(QStringLiteral("nom"))},
                         {QStringLiteral("categorie"),
                          tillCategory(item.value(QStringLiteral("categorie")).toString())},
                         {QStringLiteral("prix"), item.value(QStringLiteral("prix")).toDouble()},
                         {kSource, source}});
            ++imported;
        }
        return FakeResponse::json(QJsonObject{{QStringLiteral("imported"), imported}});
    });
    backend.route("GET", kBilanPos, [&backend](const FakeRequest& r) {
        const QDateTime from =
            QDateTime::fromString(r.query.value(QStringLiteral("from")), Qt::ISODateWithMs);
        const QDateTime to = QDateTime::fromString(r.query.value(QStringLiteral("to")), Qt::ISODateWithMs);
        if (!from.isValid() || !to.isValid())
            return FakeResponse::error(400, QStringLiteral("from et to sont requis"));
        const QJsonArray ledger = backend.collection(kLedger);
        const Sums now = sums(ledger, from, to);
        // The span before ends where this one starts: for 10 to 12 March it runs from 8 to 10
        // March. When `to` is not after `from`, no entry fits either span and both totals are 0.
        const Sums before = sums(ledger, from.addMSecs(-from.msecsTo(to)), from);
        return FakeResponse::json(QJsonObject{{QStringLiteral("total"), now.total},
                                              {QStringLiteral("nbVentes"), now.nb},
                                              {QStringLiteral("totalPrecedent"), before.total},
                                              {QStringLiteral("parServeur"), now.parServeur},
                                              {QStringLiteral("parMode"), now.parMode}});
    });
}
