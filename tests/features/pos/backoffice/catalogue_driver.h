#pragma once

#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_pos.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>

// The till catalogue driven as its user drives it, and its products on the fake backend.
namespace catalogue_driver {

inline const QString kProduits = QStringLiteral("/event/pos/produits");
inline const Caisse kBar{QStringLiteral("bar"), QStringLiteral("Bar"),
                         QStringLiteral("2025-01-01T08:00:00.000")};

// A product of the bar as the backend lists it; `stock` undefined: not tracked.
inline QJsonObject produit(const QString& id, const QString& nom, QJsonValue stock = QJsonValue::Undefined,
                           double prix = 1500) {
    QJsonObject p{{QStringLiteral("id"), id},
                  {QStringLiteral("caisseId"), kBar.id},
                  {QStringLiteral("nom"), nom},
                  {QStringLiteral("categorie"), QStringLiteral("boisson")},
                  {QStringLiteral("prix"), prix}};
    if (!stock.isUndefined())
        p.insert(QStringLiteral("stock"), stock);
    return p;
}

// The catalogue's test as it starts: the bar's products already moved to the
// backend, which holds `produits` and carries out the catalogue's writes
// through what this returns.
inline std::unique_ptr<FakePos> start(testenv::AppFixture& f, const QJsonArray& produits = {}) {
    f.start();
    f.env.preferences->setBool(QStringLiteral("pos_migrated_bar"), true);
    f.backend().setCollection(kProduits, produits);
    return std::make_unique<FakePos>(f.backend());
}

// The till's catalogue (the bar's by default), once its list has loaded or failed.
inline PosCatalogueScreen* open(testenv::AppFixture& f, const Caisse& caisse = kBar) {
    auto* screen = f.open(new PosCatalogueScreen(caisse));
    f.show();
    (void)testenv::waitFor([screen] { return screen->states()->state() != AsyncStateView::State::Loading; });
    return screen;
}

// The tile's menu, opened by a click on its painted button.
inline QMenu* menuOf(PosCatalogueScreen* screen, int row) {
    ListView* list = screen->list();
    const QRect button = list->paintedRow(row).value(QStringLiteral("menu")).rect;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    return screen->findChild<QMenu*>(QStringLiteral("menuProduit"));
}

inline void trigger(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            menu->close();
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no entry ") + text));
}

// Another device writes `field` of the product `id` on the backend.
inline void changedElsewhere(FakeBackend& backend, const QString& id, const QString& field,
                             const QJsonValue& value) {
    QJsonArray items = backend.collection(kProduits);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject p = items[i].toObject();
        if (p.value(QStringLiteral("id")).toString() == id)
            p.insert(field, value);
        items[i] = p;
    }
    backend.setCollection(kProduits, items);
}

// The next write (PATCH) of `path` meets `fault`: "lose…" carried out, its answer
// lost; "drop" cut off before it is carried out; else answered that status
// without being carried out.
inline void faultOnNextWrite(FakeBackend& backend, const QString& path, const QString& fault) {
    FakeBackend::Fault injected;
    injected.pathContains = path;
    injected.method = "PATCH";
    if (fault.startsWith(QStringLiteral("lose")))
        injected.kind = FakeBackend::Fault::Kind::LoseAnswer;
    else if (fault == QStringLiteral("drop"))
        injected.kind = FakeBackend::Fault::Kind::Drop;
    else
        injected.response = FakeResponse::error(fault.toInt(), QStringLiteral("Erreur simulée"));
    backend.inject(injected);
}

// Runs `then` as the backend reads the first write (PATCH) from now, while `context` lives.
inline void onFirstWrite(FakeBackend& backend, const QObject& context, std::function<void()> then) {
    auto written = std::make_shared<bool>(false);
    QObject::connect(&backend, &FakeBackend::requestReceived, &context,
                     [written, then = std::move(then)](const FakeRequest& request) {
                         if (request.method != "PATCH" || std::exchange(*written, true))
                             return;
                         then();
                     });
}

// The restock dialog of the first tile.
inline SheetScaffold* openReappro(testenv::AppFixture& f, PosCatalogueScreen* screen) {
    trigger(menuOf(screen, 0), QStringLiteral("Réapprovisionner"));
    return testenv::overlayOf<SheetScaffold>(f.nav());
}

// The catalogue holding "Bière" (p1) alone, 10 in stock, with its restock dialog
// open (none when it did not open) and the next write of it failing as `fault` says.
struct ReapproOuvert {
    PosCatalogueScreen* screen = nullptr;
    SheetScaffold* dialog = nullptr;
};
inline ReapproOuvert reapproEnEchec(testenv::AppFixture& f, const QString& fault) {
    f.backend().setCollection(kProduits, {produit(QStringLiteral("p1"), QStringLiteral("Bière"), 10)});
    ReapproOuvert ouvert;
    ouvert.screen = open(f);
    ouvert.dialog = openReappro(f, ouvert.screen);
    faultOnNextWrite(f.backend(), kProduits + QStringLiteral("/p1"), fault);
    return ouvert;
}

// `typed` in the restock dialog's field, confirmed.
inline void ajouter(SheetScaffold* dialog, const QString& typed) {
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("quantite")), typed);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ajouterStock")), Qt::LeftButton);
}

// Two beers sold on the bar's till, 30 in stock as the till knew it.
inline Vente deuxBieres() {
    return _EncaisserSheet::construireVente(
        {.panier =
             {{Produit{
                   QStringLiteral("p1"), QStringLiteral("Bière"), CategorieProduit::boisson, 1500, 30, {}},
               2}},
         .totalBrut = 3000,
         .totalNet = 3000,
         .remise = {},
         .serveurNom = {},
         .caisseId = kBar.id,
         .reservationId = {},
         .clientNom = {},
         .clientTel = {}},
        ModePaiement::especes, std::nullopt);
}

} // namespace catalogue_driver
