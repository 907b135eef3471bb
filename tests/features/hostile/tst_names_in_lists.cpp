#include "features/espaces/screens/annonce_tavik_form_screen.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/pos_storage.h"
#include "features/pos/selling/pos_screen.h"
#include "features/pos/selling/selling_style.h"
#include "features/promotions/screens/promotion_form.h"
#include "support/app_fixture.h"
#include "support/foreign_names.h"
#include "support/test_wait.h"
#include "support/till_products.h"
#include "ui/kit/async_state_view.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

// Outside names listed one after another on one line, after the program's own
// words: a name's direction controls left open end with it, and neither turn
// the names after it around nor swallow them.

namespace {

const QString kProduits = u"/event/pos/produits"_s;

QJsonObject produit(const QString& id, const QString& nom, int stock) {
    return {{u"id"_s, id},    {u"nom"_s, nom},     {u"categorie"_s, u"boisson"_s},
            {u"prix"_s, 500}, {u"stock"_s, stock}, {u"caisseId"_s, u"c1"_s}};
}

// A right-to-left name with one direction control, left open or stray.
void addRows() {
    foreign_names::addDirectionControlRows(u"عصير زنجبيل"_s);
}

// What of `line` is wrong where `next`, the name after the outside one,
// starts: a control of the name still open there.
QString openBefore(const QString& line, const QString& next) {
    // The next name may stand isolated itself: the separator, then its isolate.
    qsizetype at = line.indexOf(next);
    if (at < 0)
        at = line.indexOf(next.left(2) + QChar(0x2068) + next.mid(2));
    if (at < 0)
        return u"no "_s + next + u" in: "_s + line;
    const int open = foreign_names::openAt(line, at);
    return open == 0 ? QString()
                     : u"%1 control(s) still open before \""_s.arg(open) + next + u"\" in: "_s + line;
}

} // namespace

class TstNamesInLists : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { f.start({.role = u"gerant"_s}); }
    void cleanup() { f.stop(); }

    // The till's strip "Stock faible : …" names every product low on stock,
    // one after the other (its tooltip too).
    void lowStockStrip_data() { addRows(); }
    void lowStockStrip() {
        QFETCH(QString, marked);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, marked, 5), produit(u"p2"_s, u"Coca"_s, 3)});
        f.backend().setCollection(u"/event/finance/transactions"_s, {});
        pos_models::saveCaisses({{u"c1"_s, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}});
        auto* screen = f.open(new PosScreen({u"c1"_s, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}));
        auto* strip = screen->findChild<OneLineLabel*>(u"stockFaibleTexte"_s);
        QVERIFY(strip);
        QTRY_VERIFY(strip->fullText().contains(u"Coca"_s));
        const QString fault = openBefore(strip->fullText(), u", Coca"_s);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The last step of the listing wizard sums the place up as
    // "<type> · <quartier>, <commune>".
    void listingRecapPlace_data() { addRows(); }
    void listingRecapPlace() {
        QFETCH(QString, marked);
        auto* wizard = f.open(new AnnonceTavikFormScreen);
        wizard->findChild<QLineEdit*>(u"quartier"_s)->setText(marked);
        wizard->findChild<QLineEdit*>(u"commune"_s)->setText(u"Abidjan"_s);
        wizard->_goTo(4);
        const QString fault = openBefore(wizard->recap(u"lieu"_s), u", Abidjan"_s);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The till's catalogue, when the backend refused the device's products,
    // lists the first three of them: "N produit(s) de l'appareil en attente : …".
    void refusedImportNames_data() { addRows(); }
    void refusedImportNames() {
        QFETCH(QString, marked);
        f.backend().setCollection(till_products::kProduits, {});
        pos_models::saveProduitsCaisse(
            {{u"x"_s, marked, CategorieProduit::autre, 2500, 40, std::nullopt},
             {u"y"_s, u"Coca"_s, CategorieProduit::boisson, 500, 10, std::nullopt}});
        f.backend().answerNext(FakeResponse::error(422, u"Produit refusé"_s), till_products::kBulk);
        (void)testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        QVERIFY(pos_models::importRefuse(pos_models::kCaisseDefautId));
        auto* screen =
            f.open(new PosCatalogueScreen({pos_models::kCaisseDefautId, u"Caisse principale"_s, {}}));
        f.show();
        QString said;
        QTRY_VERIFY([&] {
            for (QLabel* label : screen->findChildren<QLabel*>())
                if (label->text().contains(u"en attente : "_s))
                    said = label->text();
            return !said.isEmpty();
        }());
        const QString line = said.mid(said.indexOf(u"en attente : "_s));
        const QString fault = openBefore(line, u", Coca"_s);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The listing promotion's preview, "🏷️ −20 % · <offer> (<conditions>)":
    // the conditions typed (pasted from a chat) end before the closing bracket.
    void promotionPreviewConditions_data() { addRows(); }
    void promotionPreviewConditions() {
        QFETCH(QString, marked);
        auto* form = f.open(new _PromotionForm({}, {u"Offre spéciale"_s}));
        form->findChild<QLineEdit*>(u"reduction"_s)->setText(u"20"_s);
        form->findChild<QLineEdit*>(u"conditions"_s)->setText(marked);
        const QString preview = form->previewText();
        QVERIFY2(preview.endsWith(u')'), qPrintable(preview));
        const int open = foreign_names::openAt(preview, preview.size() - 1);
        QVERIFY2(
            open == 0,
            qPrintable(u"%1 control(s) still open before the closing bracket in: "_s.arg(open) + preview));
    }
};

QTEST_MAIN(TstNamesInLists)
#include "tst_names_in_lists.moc"
