#include "core/providers/provider_container.h"
#include "features/pos/backoffice/catalogue_driver.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_waits.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_pos.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace catalogue_driver;

namespace {
const QString kP1 = u"/event/pos/produits/p1"_s;
} // namespace

// The catalogue's edit and restock while other devices change the same product,
// a write whose answer is lost, and quantities past what a number holds.
class TstCatalogueConcurrentEdits : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<FakePos> pos;

    // The edit form on "Bière", stock 10 (the catalogue stays open beneath).
    _ProduitForm* editBiere() {
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 10)});
        trigger(menuOf(open(f), 0), u"Modifier"_s);
        return testenv::overlayOf<_ProduitForm>(f.nav());
    }
    static QString tooBig() {
        return u"Nombre trop grand : au plus "_s + QLocale(u"fr_FR"_s).toString(999999);
    }
    QJsonValue onBackend(const QString& field) const {
        return f.backend().item(kProduits, u"p1"_s).value(field);
    }

private slots:
    void init() {
        f.start();
        f.env.preferences->setBool(u"pos_migrated_bar"_s, true);
        f.backend().setCollection(kProduits, {});
        pos = std::make_unique<FakePos>(f.backend());
    }
    void cleanup() {
        f.stop();
        pos.reset();
    }

    // The form is open on price 1500; another device sets 2000 (or renames the product); the user
    // changes only the stock. What the user did not touch must not undo the other device's change,
    // as for the stock.
    void editKeepsFieldsChangedElsewhere_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("elsewhere");
        QTest::newRow("price") << u"prix"_s << QJsonValue(2000);
        QTest::newRow("name") << u"nom"_s << QJsonValue(u"Bière pression"_s);
    }
    void editKeepsFieldsChangedElsewhere() {
        QFETCH(QString, field);
        QFETCH(QJsonValue, elsewhere);
        _ProduitForm* sheet = editBiere();
        QVERIFY(sheet);
        changedElsewhere(f.backend(), u"p1"_s, field, elsewhere);
        sheet->_stockCtrl->clear();
        QTest::keyClicks(sheet->_stockCtrl, u"24"_s);
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(kP1, "PATCH"), 1);
        QCOMPARE(onBackend(u"stock"_s), QJsonValue(24));
        // Stays failing: the product update sends every field the form edits, as the form opened.
        QEXPECT_FAIL("",
                     "the edit sends every field but the stock as the form opened: the other device's change "
                     "is undone",
                     Continue);
        QCOMPARE(onBackend(field).toVariant(), elsewhere.toVariant());
    }

    // The restock's write is carried out but its answer lost: the user is told it failed, and the
    // tile and the next restock dialog show the stock the write left, so trying again does not
    // add the quantity twice unseen.
    void restockWhoseAnswerIsLost() {
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 10)});
        auto* screen = open(f);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        f.backend().loseAnswerNext(kP1);
        ajouter(dialog, u"3"_s);
        QTRY_COMPARE(testenv::shownSnack(), u"Réappro impossible (connexion ?)"_s);
        QCOMPARE(onBackend(u"stock"_s), QJsonValue(13));
        // What the user sees before trying again: the tile, then the dialog, as the backend holds it.
        QTRY_COMPARE(screen->list()->paintedRow(0).value("stock").text, u"Stock: 13"_s);
        dialog = openReappro(f, screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(u"stockActuel"_s)->text(), u"Stock actuel : 13"_s);
        ajouter(dialog, u"3"_s);
        QTRY_COMPARE(f.backend().count(kP1, "PATCH"), 2);
        QTRY_COMPARE(onBackend(u"stock"_s), QJsonValue(16)); // 3 delivered, 6 counted
    }

    // Another device sells 2 between the restock's read and its write (the read's answer already
    // on its way). The write sets the stock the read gave plus the quantity: the sale is written over.
    // The window is one round trip now, no longer the time the dialog stays open.
    void saleBetweenTheRestocksReadAndWrite() {
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 10)});
        auto* screen = open(f);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        bool sold = false;
        connect(&f.backend(), &FakeBackend::requestReceived, this, [&](const FakeRequest& request) {
            if (!sold && request.method == "GET" && request.apiPath == kProduits) {
                sold = true;
                changedElsewhere(f.backend(), u"p1"_s, u"stock"_s, 8);
            }
        });
        ajouter(dialog, u"3"_s);
        QTRY_COMPARE(f.backend().count(kP1, "PATCH"), 1);
        QVERIFY(sold);
        // Stays failing: only an increment carried out by the backend closes this window.
        QEXPECT_FAIL("", "read, then an absolute write: a sale landing in between is written over", Continue);
        QCOMPARE(onBackend(u"stock"_s), QJsonValue(11));
        disconnect(&f.backend(), &FakeBackend::requestReceived, this, nullptr);
    }

    // A stock past what a product holds is refused under the field and nothing is sent: never
    // turned into 0 ("Rupture"), never clamped without a word.
    void editWithAHugeStock_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("just past the bound") << u"1000000"_s;
        QTest::newRow("past int") << u"2147483648"_s;
        QTest::newRow("eleven digits") << u"99999999999"_s;
    }
    void editWithAHugeStock() {
        QFETCH(QString, typed);
        _ProduitForm* sheet = editBiere();
        QVERIFY(sheet);
        sheet->_stockCtrl->clear();
        QTest::keyClicks(sheet->_stockCtrl, typed);
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(f.backend().count(kP1, "PATCH"), 0);
        QCOMPARE(sheet->findChild<QLabel*>(u"stockErreur"_s)->text(), tooBig());
        testenv::grabAtScreenSizes(f.nav(), u"catalogue_stock_refuse"_s);
        QCOMPARE(onBackend(u"stock"_s), QJsonValue(10));
        // The bound itself is a stock.
        sheet->_stockCtrl->clear();
        QTest::keyClicks(sheet->_stockCtrl, u"999999"_s);
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
        QTRY_COMPARE(onBackend(u"stock"_s), QJsonValue(999999));
    }

    // A restock quantity past what a product holds stays in the dialog with its refusal under it;
    // a quantity that would carry the stock past it is refused with a word. Nothing is written.
    void restockWithAHugeQuantity() {
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 10)});
        auto* screen = open(f);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        ajouter(dialog, u"99999999999"_s);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(testenv::shownOverlay<SheetScaffold>(f.nav()), dialog);
        QCOMPARE(dialog->findChild<QLabel*>(u"quantiteErreur"_s)->text(), tooBig());
        testenv::grabAtScreenSizes(f.nav(), u"reappro_quantite_refusee"_s);
        auto* quantite = dialog->findChild<QLineEdit*>(u"quantite"_s);
        quantite->clear();
        ajouter(dialog, u"999999"_s);
        QTRY_COMPARE(testenv::shownSnack(),
                     u"Stock trop grand après réappro : au plus "_s + QLocale(u"fr_FR"_s).toString(999999));
        QCOMPARE(f.backend().count(kP1, "PATCH"), 0);
        QCOMPARE(onBackend(u"stock"_s), QJsonValue(10));
    }
};

QTEST_MAIN(TstCatalogueConcurrentEdits)
#include "tst_catalogue_concurrent_edits.moc"
