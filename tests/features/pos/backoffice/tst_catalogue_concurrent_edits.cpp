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
    void init() { pos = catalogue_driver::start(f); }
    void cleanup() {
        f.stop();
        pos.reset();
    }

    // The form is open on "Bière", 1500, stock 10; another device changes one field; the user changes
    // another. What the user did not touch must not undo the other device's change, as for the stock,
    // and only the user's change is sent.
    void editKeepsFieldsChangedElsewhere_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("elsewhere");
        QTest::addColumn<QString>("edited"); // the form's field the user changes
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonValue>("sent");
        QTest::newRow("price elsewhere, name here")
            << u"prix"_s << QJsonValue(2000) << u"nom"_s << u"Blonde"_s << QJsonValue(u"Blonde"_s);
        QTest::newRow("price elsewhere, stock here")
            << u"prix"_s << QJsonValue(2000) << u"stock"_s << u"24"_s << QJsonValue(24);
        QTest::newRow("name elsewhere, price here")
            << u"nom"_s << QJsonValue(u"Bière pression"_s) << u"prix"_s << u"1800"_s << QJsonValue(1800);
        QTest::newRow("name elsewhere, stock here")
            << u"nom"_s << QJsonValue(u"Bière pression"_s) << u"stock"_s << u"24"_s << QJsonValue(24);
        QTest::newRow("category elsewhere, price here")
            << u"categorie"_s << QJsonValue(u"nourriture"_s) << u"prix"_s << u"1800"_s << QJsonValue(1800);
        QTest::newRow("photo elsewhere, name here")
            << u"imageUrl"_s << QJsonValue(u"https://img.test/b.jpg"_s) << u"nom"_s << u"Blonde"_s
            << QJsonValue(u"Blonde"_s);
    }
    void editKeepsFieldsChangedElsewhere() {
        QFETCH(QString, field);
        QFETCH(QJsonValue, elsewhere);
        QFETCH(QString, edited);
        QFETCH(QString, typed);
        QFETCH(QJsonValue, sent);
        _ProduitForm* sheet = editBiere();
        QVERIFY(sheet);
        changedElsewhere(f.backend(), u"p1"_s, field, elsewhere);
        auto* input = sheet->findChild<QLineEdit*>(edited);
        QVERIFY(input);
        input->clear();
        QTest::keyClicks(input, typed);
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(kP1, "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo(kP1, "PATCH").last().jsonObject(), (QJsonObject{{edited, sent}}));
        QCOMPARE(onBackend(edited).toVariant(), sent.toVariant());
        QCOMPARE(onBackend(field).toVariant(), elsewhere.toVariant());
    }

    // A restock of 3 on stock 10 whose write failed in a way that may have landed is read back:
    // holding the value written (13), it is said as recorded; anything else is said as uncertain,
    // never as impossible. What the backend holds is what the tile shows and the next restock
    // dialog starts from, so that trying again does not add the quantity twice unseen.
    void restockWhoseAnswerIsLost_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("after"); // the backend's stock
        const QString incertaine = u"Réappro incertaine : vérifiez le stock avant de recommencer"_s;
        QTest::newRow("carried out, answer lost") << u"lose"_s << u"Réappro enregistrée : stock 13"_s << 13;
        QTest::newRow("carried out, answer lost, sold elsewhere before the read back")
            << u"lose, sold"_s << incertaine << 11;
        QTest::newRow("carried out, answer lost, read back fails") << u"lose, read 503"_s << incertaine << 13;
        QTest::newRow("cut off before it was carried out") << u"drop"_s << incertaine << 10;
        QTest::newRow("gateway 502") << u"502"_s << incertaine << 10;
        QTest::newRow("gateway 504") << u"504"_s << incertaine << 10;
        QTest::newRow("refused 503") << u"503"_s << u"Réappro impossible (connexion ?)"_s << 10;
    }
    void restockWhoseAnswerIsLost() {
        QFETCH(QString, fault);
        QFETCH(QString, snack);
        QFETCH(int, after);
        const ReapproOuvert ouvert = reapproEnEchec(f, fault);
        PosCatalogueScreen* screen = ouvert.screen;
        SheetScaffold* dialog = ouvert.dialog;
        QVERIFY(dialog);
        // Once the write is in: another device sells 2, or the next read fails.
        const QObject hook;
        onFirstWrite(f.backend(), hook, [&] {
            if (fault.endsWith(u"sold"_s))
                changedElsewhere(f.backend(), u"p1"_s, u"stock"_s, 11);
            else if (fault.endsWith(u"read 503"_s))
                f.backend().failNext(503, kProduits);
        });
        ajouter(dialog, u"3"_s);
        QTRY_COMPARE(testenv::shownSnack(), snack);
        QCOMPARE(f.backend().count(kP1, "PATCH"), 1);
        QCOMPARE(onBackend(u"stock"_s), QJsonValue(after));
        if (fault == u"lose, sold"_s)
            testenv::grabAtScreenSizes(f.nav(), u"reappro_incertaine"_s);
        // What the user sees before trying again: the tile, then the dialog, as the backend holds it.
        const QString shown = QString::number(after);
        QTRY_COMPARE(screen->list()->paintedRow(0).value("stock").text, u"Stock: "_s + shown);
        dialog = openReappro(f, screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(u"stockActuel"_s)->text(), u"Stock actuel : "_s + shown);
        if (fault == u"lose"_s)
            testenv::grabAtScreenSizes(f.nav(), u"reappro_dialogue"_s);
        ajouter(dialog, u"3"_s);
        QTRY_COMPARE(f.backend().count(kP1, "PATCH"), 2);
        QTRY_COMPARE(onBackend(u"stock"_s), QJsonValue(after + 3));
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

    // A second restock of the product started while the first is on its way (its read slow): +3 then
    // +5 on stock 10. The second waits for the first, so both count; when the second's answer is
    // lost, its read-back confirms the stock it wrote, not one another restock wrote over.
    void restocksOverlapping_data() {
        QTest::addColumn<bool>("secondLost");
        QTest::addColumn<QString>("snack");
        QTest::newRow("both answered") << false << QString();
        QTest::newRow("second's answer lost") << true << u"Réappro enregistrée : stock 18"_s;
    }
    void restocksOverlapping() {
        QFETCH(bool, secondLost);
        QFETCH(QString, snack);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 10)});
        auto* screen = open(f);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        FakeBackend::Fault slow;
        slow.kind = FakeBackend::Fault::Kind::Delay;
        slow.delayMs = 1500;
        slow.pathContains = kProduits;
        slow.method = "GET";
        f.backend().inject(slow);
        // The second's answer is lost from the moment the first write is in:
        // the second may follow it at once.
        if (secondLost)
            connect(&f.backend(), &FakeBackend::requestReceived, this, [this](const FakeRequest& request) {
                if (request.method == "PATCH" && request.path.contains(kP1) &&
                    f.backend().count(kP1, "PATCH") == 1)
                    f.backend().loseAnswerNext(kP1);
            });
        ajouter(dialog, u"3"_s);
        QTRY_VERIFY(testenv::shownOverlay<SheetScaffold>(f.nav()) == nullptr);
        dialog = openReappro(f, screen);
        QVERIFY(dialog);
        ajouter(dialog, u"5"_s);
        QTRY_COMPARE(f.backend().count(kP1, "PATCH"), 2);
        disconnect(&f.backend(), &FakeBackend::requestReceived, this, nullptr);
        QCOMPARE(f.backend().requestsTo(kP1, "PATCH").first().jsonObject(), (QJsonObject{{u"stock"_s, 13}}));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(onBackend(u"stock"_s), QJsonValue(18));
        if (!snack.isEmpty())
            QTRY_COMPARE(testenv::shownSnack(), snack);
    }

    // Another device deletes the product between the restock's read and its write: the write
    // answers 404, and the user is told the product is gone, not to check the connection.
    void restockOnAProductDeletedElsewhere() {
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 10)});
        auto* screen = open(f);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        bool deleted = false;
        connect(&f.backend(), &FakeBackend::requestReceived, this, [&](const FakeRequest& request) {
            if (!deleted && request.method == "GET" && request.apiPath == kProduits) {
                deleted = true;
                f.backend().setCollection(kProduits, {});
            }
        });
        ajouter(dialog, u"3"_s);
        QTRY_COMPARE(testenv::shownSnack(), u"Ce produit n'existe plus."_s);
        QVERIFY(deleted);
        QCOMPARE(f.backend().count(kP1, "PATCH"), 1);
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
