#pragma once

#include "features/pos/pos_models.h"
#include "platform/preference_store.h"
#include "support/fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The till's products as its tests look at them: on the fake backend, where a
// till's first read sends the device's own through the bulk import, and in the
// device's copy of the default till.
namespace till_products {

inline const QString kProduits = QStringLiteral("/event/pos/produits");
inline const QString kBulk = QStringLiteral("/event/pos/produits/bulk-import");

// The names in the device's copy of the default till's products, in its order.
inline QStringList deviceCopy(PreferenceStore& preferences) {
    const QString text =
        preferences.getString(QStringLiteral("pos_produits_default")).value_or(QStringLiteral("[]"));
    QStringList noms;
    for (const QJsonValue& p : QJsonDocument::fromJson(text.toUtf8()).array())
        noms << p[QStringLiteral("nom")].toString();
    return noms;
}

// How many of the backend's till products are named `nom`.
inline int onBackend(const FakeBackend& backend, const QString& nom) {
    int n = 0;
    for (const QJsonValue& p : backend.collection(kProduits))
        n += p[QStringLiteral("nom")].toString() == nom ? 1 : 0;
    return n;
}

// The stocks of the backend's till products named `nom`.
inline QList<int> stocksOf(const FakeBackend& backend, const QString& nom) {
    QList<int> stocks;
    for (const QJsonValue& p : backend.collection(kProduits))
        if (p[QStringLiteral("nom")].toString() == nom)
            stocks << p[QStringLiteral("stock")].toInt();
    return stocks;
}

// A drink of the default till added on the backend (by another device), 30 in
// stock at 500 FCFA unless said, as the till knows it.
inline Produit addDrink(FakeBackend& backend, const QString& nom, int stock = 30, int prix = 500) {
    const QString id =
        backend
            .add(kProduits, QJsonObject{{QStringLiteral("nom"), nom},
                                        {QStringLiteral("categorie"), QStringLiteral("boisson")},
                                        {QStringLiteral("prix"), prix},
                                        {QStringLiteral("stock"), stock},
                                        {QStringLiteral("caisseId"), pos_models::kCaisseDefautId}})
            .value(QStringLiteral("id"))
            .toString();
    return {id, nom, CategorieProduit::boisson, double(prix), stock, std::nullopt};
}

// What a test changes in the backend's bulk import.
struct Import {
    // A text: the import is refused with it (422) before anything is filed.
    std::function<std::optional<QString>()> refusal = {};
    // Files one product of the import (by default, added to kProduits).
    std::function<void(const FakeRequest&, QJsonObject)> file = {};
    // Runs once the import is carried out, before it is answered.
    std::function<void()> done = {};
};

// The backend's bulk import: each product of the body, its device id dropped,
// filed under the body's till, answered {"ok": true}. The fake keeps a key's
// first answer, so a resend under the same key changes nothing.
inline void routeBulkImport(FakeBackend& backend, Import import = {}) {
    backend.route("POST", kBulk, [&backend, import](const FakeRequest& r) {
        if (import.refusal)
            if (const std::optional<QString> refused = import.refusal())
                return FakeResponse::error(422, *refused);
        const QJsonObject body = r.jsonObject();
        for (const QJsonValue& p : body.value(QStringLiteral("produits")).toArray()) {
            QJsonObject item = p.toObject();
            item.remove(QStringLiteral("id"));
            item.insert(QStringLiteral("caisseId"), body.value(QStringLiteral("caisseId")));
            if (import.file)
                import.file(r, item);
            else
                backend.add(kProduits, item);
        }
        if (import.done)
            import.done();
        return FakeResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
}

// The backend's bulk import refused for good ("Produits invalides", 422) while
// `refused` holds (always when not given), filing with `file` otherwise.
inline void refuseImport(FakeBackend& backend, std::function<bool()> refused = {},
                         std::function<void(const FakeRequest&, QJsonObject)> file = {}) {
    routeBulkImport(backend, {.refusal =
                                  [when = std::move(refused)] {
                                      return !when || when()
                                                 ? std::optional(QStringLiteral("Produits invalides"))
                                                 : std::nullopt;
                                  },
                              .file = std::move(file)});
}

// The till's products kept per account, as the backend keeps them: the import files each product
// under the account that sent it ("compte"), then runs `done`.
inline void routeImportByAccount(FakeBackend& backend, std::function<void()> done = {}) {
    routeBulkImport(backend, {.file =
                                  [&backend](const FakeRequest& r, QJsonObject item) {
                                      item.insert(QStringLiteral("compte"), backend.subjectOf(r.bearer()));
                                      backend.add(kProduits, item);
                                  },
                              .done = std::move(done)});
}

// The read lists each account its own products alone.
inline void routeReadByAccount(FakeBackend& backend) {
    backend.route("GET", kProduits, [&backend](const FakeRequest& r) {
        QJsonArray siens;
        for (const QJsonValue& p : backend.collection(kProduits))
            if (p[QStringLiteral("compte")].toString() == backend.subjectOf(r.bearer()))
                siens.append(p);
        return FakeResponse::json(siens);
    });
}

// The default till's products already read once: "Soda" (s1) alone on the
// backend with `stock`, as another device may have left it.
inline void sodaOnBackend(FakeBackend& backend, PreferenceStore& preferences, int stock) {
    preferences.setBool(QStringLiteral("pos_migrated_default"), true);
    backend.setCollection(kProduits,
                          {QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")},
                                       {QStringLiteral("nom"), QStringLiteral("Soda")},
                                       {QStringLiteral("categorie"), QStringLiteral("boisson")},
                                       {QStringLiteral("prix"), 1000},
                                       {QStringLiteral("stock"), stock},
                                       {QStringLiteral("caisseId"), pos_models::kCaisseDefautId}}});
}

} // namespace till_products
