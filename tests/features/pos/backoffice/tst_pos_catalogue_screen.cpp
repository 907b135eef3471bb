#include "core/api/api_config.h"
#include "core/api/token_storage.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/pos/backoffice/catalogue_driver.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_waits.h"
#include "features/pos/selling/pos_screen.h"
#include "platform/image_picker.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_pos.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/theme/theme_mode_notifier.h"
#include "ui/widgets/snack_bar.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace catalogue_driver;

namespace {

const QString kHostile = u"<img src=/etc/x.png><b>X</b>"_s;
const QString kEspaces = u"/event/espaces"_s;
const QString kMenu = u"/event/menu/produits"_s;

// A product of a space's menu.
QJsonObject menuItem(const QString& id, const QString& espaceId, const QString& nom,
                     const QString& categorie = {}) {
    QJsonObject item{{u"id"_s, id}, {u"espaceId"_s, espaceId}, {u"nom"_s, nom}, {u"prix"_s, 1500}};
    if (!categorie.isEmpty())
        item.insert(u"categorie"_s, categorie);
    return item;
}

QByteArray pngBytes() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TstPosCatalogueScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<FakeImagePicker::Shared> picks;
    std::unique_ptr<FakePos> pos;

    // The tiles as painted: "nom | categorie | stock | prix".
    static QStringList tiles(PosCatalogueScreen* screen) {
        QStringList out;
        ListView* list = screen->list();
        for (int row = 0; row < list->count(); ++row) {
            const RowCanvas::Recording d = list->paintedRow(row);
            out << QStringList{d.value(u"nom"_s).text, d.value(u"categorie"_s).text, d.value(u"stock"_s).text,
                               d.value(u"prix"_s).text}
                       .join(u" | "_s);
        }
        return out;
    }

    _ProduitForm* form() { return testenv::overlayOf<_ProduitForm>(f.nav()); }

    // Another device sells `quantite` of the product: the backend's stock goes down.
    void venduAilleurs(const QString& id, int quantite) {
        changedElsewhere(f.backend(), id, u"stock"_s, stockOnBackend(id).toInt() - quantite);
    }

    QJsonValue stockOnBackend(const QString& id) const {
        return f.backend().item(kProduits, id).value(u"stock"_s);
    }

    // The session ends (a sign-out), or "Voir comme" starts and sets it aside.
    void crossBoundary(bool signOut) {
        if (signOut) {
            f.env.preferences->setString(u"session_account"_s, u"awa"_s);
            testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        } else {
            const FakeBackend::Tokens viewed = f.backend().issueTokens();
            testenv::await(ImpersonationNotifier::instance().start(viewed.access, u"Awa"_s));
        }
    }

private slots:
    void init() {
        pos = catalogue_driver::start(f);
        picks = std::make_shared<FakeImagePicker::Shared>();
        platform::setImagePickerFactory([this] { return std::make_unique<FakeImagePicker>(picks); });
    }
    void cleanup() {
        platform::setImagePickerFactory({});
        f.stop();
        pos.reset();
    }

    void tilesShowStock() {
        f.backend().setCollection(kProduits, {produit(u"1"_s, u"Libre"_s), produit(u"2"_s, u"Vide"_s, 0),
                                              produit(u"3"_s, u"Bas"_s, 9), produit(u"4"_s, u"Plein"_s, 10)});
        auto* screen = open(f);
        QCOMPARE(screen->windowTitle(), u"Catalogue — "_s + isolated(u"Bar"_s));
        const QString prix = moneyFormatter(u"FCFA"_s).format(1500);
        QCOMPARE(tiles(screen),
                 (QStringList{u"Libre | Boisson |  | "_s + prix, u"Vide | Boisson | Rupture | "_s + prix,
                              u"Bas | Boisson | Stock: 9 | "_s + prix,
                              u"Plein | Boisson | Stock: 10 | "_s + prix}));
        const AppColorsData c = AppColors::of(screen);
        QCOMPARE(screen->list()->paintedRow(1).value(u"stock"_s).color, c.error);
        QCOMPARE(screen->list()->paintedRow(2).value(u"stock"_s).color, c.warning);
        QCOMPARE(screen->list()->paintedRow(3).value(u"stock"_s).color, c.textMuted);
    }

    // A price held with decimals is shown with them, never as a whole amount it is not.
    void tilesShowThePriceAsHeld() {
        QJsonObject decimal = produit(u"1"_s, u"Libre"_s);
        decimal.insert(u"prix"_s, 2500.75);
        f.backend().setCollection(kProduits, {decimal, produit(u"2"_s, u"Plein"_s, 10)});
        auto* screen = open(f);
        QCOMPARE(tiles(screen), (QStringList{u"Libre | Boisson |  | 2\u202F500,75\u00A0FCFA"_s,
                                             u"Plein | Boisson | Stock: 10 | 1\u202F500\u00A0FCFA"_s}));
    }

    // A product's photo fills its thumbnail once read; without one, or when it
    // cannot be read, the category's emoji stays.
    void photosFillTheirThumbnails() {
        const QByteArray png = pngBytes();
        f.backend().routeAbsolute("GET", u"/pics/red.png"_s, [png](const FakeRequest&) {
            return FakeResponse::raw(200, png, "image/png");
        });
        const QString origin = f.backend().origin().toString();
        QJsonObject withPhoto = produit(u"1"_s, u"Photo"_s);
        withPhoto.insert(u"imageUrl"_s, origin + u"/pics/red.png"_s);
        QJsonObject missing = produit(u"2"_s, u"Absente"_s);
        missing.insert(u"imageUrl"_s, origin + u"/pics/none.png"_s);
        f.backend().setCollection(kProduits, {withPhoto, missing, produit(u"3"_s, u"Sans"_s)});
        ListView* list = open(f)->list();
        // The thumbnail's place in a tile, from a tile that draws its emoji there.
        const QRect emoji = list->paintedRow(2).value(u"emoji"_s).rect;
        const QPoint inTile = emoji.center() - list->rowRect(2).topLeft();
        const auto thumbOf = [list, inTile](int row) {
            return list->viewport()->grab().toImage().pixelColor(list->rowRect(row).topLeft() + inTile);
        };
        QTRY_COMPARE(thumbOf(0), QColor(Qt::red));
        QVERIFY(thumbOf(1) != QColor(Qt::red));
        QVERIFY(thumbOf(2) != QColor(Qt::red));
    }

    void emptyAndError() {
        auto* screen = open(f);
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Empty);
        QVERIFY(screen->findChild<QLabel*>(u"aucunProduit"_s)->isVisible());
        // Neither the backend nor a device copy: the failure.
        f.env.preferences->setString(u"pos_produits_bar"_s, u"{"_s);
        f.backend().failNext(500, kProduits);
        providers().invalidate(produitsCaisseProvider(kBar.id));
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Error);
        QVERIFY(screen->states()->errorText().startsWith(u"Erreur : "_s));
    }

    // A new product with a photo; the backend's first refusal keeps the typed form open.
    void create() {
        auto* screen = open(f);
        QTest::mouseClick(screen->findChild<QPushButton*>(u"ajouter"_s), Qt::LeftButton);
        _ProduitForm* sheet = form();
        QVERIFY(sheet);
        QCOMPARE(sheet->title()->text(), u"Nouveau produit"_s);
        auto* valider = sheet->findChild<BusyButton*>(u"valider"_s);
        QCOMPARE(valider->text(), u"Ajouter"_s);
        QCOMPARE(sheet->_cat, CategorieProduit::autre);
        QVERIFY(!valider->isEnabled());
        QTest::keyClicks(sheet->_nomCtrl, u"   "_s);
        QTest::keyClicks(sheet->_prixCtrl, u"2500"_s);
        QVERIFY(!valider->isEnabled()); // blanks only
        sheet->_nomCtrl->clear();
        QTest::keyClicks(sheet->_nomCtrl, u"  Jus de gingembre "_s);
        QVERIFY(valider->isEnabled());
        QTest::keyClicks(sheet->_prixCtrl, u"abc"_s); // refused, never joined
        QCOMPARE(sheet->_prixCtrl->text(), u"2500abc"_s);
        QVERIFY(!valider->isEnabled());
        sheet->_prixCtrl->setText(u"2500"_s);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"cat_boisson"_s), Qt::LeftButton);
        QTest::keyClicks(sheet->_stockCtrl, u"12"_s);
        // The photo goes to the image host; the form keeps its address.
        picks->queued.append(PickedImage{u"/home/awa/jus.png"_s, pngBytes()});
        QTest::mouseClick(sheet->findChild<QToolButton*>(u"photo"_s), Qt::LeftButton);
        QTRY_VERIFY(!sheet->uploading());
        QVERIFY(sheet->photo());
        QVERIFY(sheet->photo()->startsWith(f.backend().origin().toString() + u"/images/"_s));
        QVERIFY(sheet->findChild<QPushButton*>(u"retirerPhoto"_s)->isVisibleTo(sheet));
        const QString photo = *sheet->photo();

        // A 500 may come after the product was made: uncertain, and the retry
        // goes under the same key, so the product is made once.
        f.backend().failNext(500, kProduits);
        QTest::mouseClick(valider, Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), kUncertainWrite);
        QCOMPARE(form(), sheet);
        QCOMPARE(sheet->_nomCtrl->text(), u"  Jus de gingembre "_s);
        QVERIFY(valider->isEnabled());

        QTest::mouseClick(valider, Qt::LeftButton);
        QTRY_VERIFY(!qobject_cast<_ProduitForm*>(f.nav()->currentOverlay()));
        const QList<FakeRequest> posts = f.backend().requestsTo(kProduits, "POST");
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[1].header("Idempotency-Key"), posts[0].header("Idempotency-Key"));
        const QJsonObject body = f.backend().requestsTo(kProduits, "POST").last().jsonObject();
        QCOMPARE(body, (QJsonObject{{u"caisseId"_s, u"bar"_s},
                                    {u"nom"_s, u"Jus de gingembre"_s},
                                    {u"categorie"_s, u"boisson"_s},
                                    {u"prix"_s, 2500},
                                    {u"stock"_s, 12},
                                    {u"imageUrl"_s, photo}}));
        QTRY_COMPARE(screen->list()->count(), 1);
        QCOMPARE(screen->list()->paintedRow(0).value(u"nom"_s).text, u"Jus de gingembre"_s);
    }

    // The price goes through the amount rule: "2 500,00" is 2 500, never
    // 250 000; a refused price says why under the field and sends nothing.
    void priceReadByTheAmountRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<qint64>("sent"); // -1: refused
        QTest::addColumn<QString>("refusal");
        const QString decimals = u"Pas de décimales : les montants sont en FCFA entiers"_s;
        QTest::newRow("zero cents typed") << u"2 500,00"_s << false << qint64(2500) << QString();
        QTest::newRow("zero cents pasted") << u"2 500,00"_s << true << qint64(2500) << QString();
        QTest::newRow("thousands dot") << u"2.500"_s << false << qint64(2500) << QString();
        QTest::newRow("cents") << u"1500.5"_s << false << qint64(-1) << decimals;
        QTest::newRow("negative") << u"-500"_s << false << qint64(-1)
                                  << u"Un montant ne peut pas être négatif"_s;
        QTest::newRow("english thousands")
            << u"2,500"_s << true << qint64(-1) << u"Montant ambigu : écrivez 2\u202F500"_s;
    }
    void priceReadByTheAmountRule() {
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(qint64, sent);
        QFETCH(QString, refusal);
        auto* screen = open(f);
        QTest::mouseClick(screen->findChild<QPushButton*>(u"ajouter"_s), Qt::LeftButton);
        _ProduitForm* sheet = form();
        QVERIFY(sheet);
        QTest::keyClicks(sheet->_nomCtrl, u"Jus"_s);
        if (pasted) {
            QGuiApplication::clipboard()->setText(typed);
            sheet->_prixCtrl->paste();
        } else {
            QTest::keyClicks(sheet->_prixCtrl, typed);
        }
        QCOMPARE(sheet->_prixCtrl->text(), typed);
        auto* valider = sheet->findChild<BusyButton*>(u"valider"_s);
        auto* line = sheet->findChild<QLabel*>(u"prixErreur"_s);
        QVERIFY(line);
        QCOMPARE(line->isVisibleTo(sheet), sent < 0);
        if (sent < 0) {
            QCOMPARE(line->text(), refusal);
            QVERIFY(!valider->isEnabled());
            sheet->_save(); // not even by a call
            QCOMPARE(form(), sheet);
            QCOMPARE(f.issuedCount(kProduits, "POST"), 0);
            return;
        }
        QTest::mouseClick(valider, Qt::LeftButton);
        QTRY_VERIFY(!qobject_cast<_ProduitForm*>(f.nav()->currentOverlay()));
        const QJsonObject body = f.backend().requestsTo(kProduits, "POST").last().jsonObject();
        QCOMPARE(body.value(u"prix"_s).toDouble(), double(sent));
    }

    // Editing shows the stored values; a cleared stock and a removed photo are sent as null.
    void edit() {
        QJsonObject p = produit(u"p1"_s, u"Bière"_s, 7, 1500.0);
        p.insert(u"imageUrl"_s, f.backend().origin().toString() + u"/images/none.jpg"_s);
        f.backend().setCollection(kProduits, {p});
        auto* screen = open(f);
        QMenu* menu = menuOf(screen, 0);
        QVERIFY(menu);
        trigger(menu, u"Modifier"_s);
        _ProduitForm* sheet = form();
        QVERIFY(sheet);
        QCOMPARE(sheet->title()->text(), u"Modifier"_s);
        QCOMPARE(sheet->_nomCtrl->text(), u"Bière"_s);
        QCOMPARE(sheet->_prixCtrl->text(), u"1500"_s);
        QCOMPARE(sheet->_stockCtrl->text(), u"7"_s);
        QCOMPARE(sheet->_cat, CategorieProduit::boisson);
        auto* valider = sheet->findChild<BusyButton*>(u"valider"_s);
        QCOMPARE(valider->text(), u"Enregistrer"_s);
        sheet->_stockCtrl->clear();
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"retirerPhoto"_s), Qt::LeftButton);
        QVERIFY(!sheet->photo());
        QTest::mouseClick(valider, Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(u"/event/pos/produits/p1"_s, "PATCH"), 1);
        // Only what was changed goes.
        QCOMPARE(f.backend().requestsTo(u"/event/pos/produits/p1"_s, "PATCH").last().jsonObject(),
                 (QJsonObject{{u"stock"_s, QJsonValue::Null}, {u"imageUrl"_s, QJsonValue::Null}}));
        QTRY_COMPARE(screen->list()->paintedRow(0).value(u"stock"_s).text, QString());
    }

    // A price stored with centimes shows them; saved unchanged it is not
    // sent, and the whole price typed over it is.
    void editKeepsAPriceWithCentimes_data() {
        QTest::addColumn<QString>("typed");   // "=": the field left as it opened
        QTest::addColumn<QJsonValue>("sent"); // undefined: nothing sent
        QTest::newRow("unchanged") << u"="_s << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("its whole part typed") << u"2500"_s << QJsonValue(2500);
        QTest::newRow("the next one typed") << u"2501"_s << QJsonValue(2501);
    }
    void editKeepsAPriceWithCentimes() {
        QFETCH(QString, typed);
        QFETCH(QJsonValue, sent);
        const QString path = u"/event/pos/produits/p1"_s;
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 7, 2500.75)});
        trigger(menuOf(open(f), 0), u"Modifier"_s);
        _ProduitForm* sheet = form();
        QVERIFY(sheet);
        QCOMPARE(sheet->_prixCtrl->text(), u"2500,75"_s);
        if (typed != u"="_s) {
            sheet->_prixCtrl->clear();
            QTest::keyClicks(sheet->_prixCtrl, typed);
        }
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
        QTRY_VERIFY(!qobject_cast<_ProduitForm*>(f.nav()->currentOverlay()));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(f.issuedCount(path, "PATCH"), sent.isUndefined() ? 0 : 1);
        if (!sent.isUndefined())
            QCOMPARE(f.backend().requestsTo(path, "PATCH").last().jsonObject(),
                     (QJsonObject{{u"prix"_s, sent}}));
        QCOMPARE(f.backend().item(kProduits, u"p1"_s).value(u"prix"_s),
                 sent.isUndefined() ? QJsonValue(2500.75) : sent);
    }

    // A name the field cannot hold as it is (past a line edit's length, a line break, a tab):
    // the user changes only the price, and only the price is sent, never the name cut.
    void editOnlyThePriceOfAnOddName_data() {
        QTest::addColumn<QString>("nom");
        QTest::newRow("40000 letters") << QString(40000, u'b');
        QTest::newRow("line break") << u"Bière\nblonde"_s;
        QTest::newRow("tab") << u"Bière\tblonde"_s;
        QTest::newRow("direction marks") << u"\u200Fبيرة \u202B"_s;
    }
    void editOnlyThePriceOfAnOddName() {
        QFETCH(QString, nom);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, nom, 10)});
        trigger(menuOf(open(f), 0), u"Modifier"_s);
        _ProduitForm* sheet = form();
        QVERIFY(sheet);
        sheet->_prixCtrl->clear();
        QTest::keyClicks(sheet->_prixCtrl, u"1800"_s);
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(u"/event/pos/produits/p1"_s, "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo(u"/event/pos/produits/p1"_s, "PATCH").last().jsonObject(),
                 (QJsonObject{{u"prix"_s, 1800}}));
        QCOMPARE(f.backend().item(kProduits, u"p1"_s).value(u"nom"_s).toString(), nom);
    }

    // Another device sold some since the till read its products: the
    // catalogue reads the list again when it opens, and the form is filled
    // from the product as the backend holds it when "Modifier" is chosen.
    void editReadsAfresh() {
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 7)});
        auto* till = f.open(new PosScreen(kBar, {}));
        QTRY_VERIFY(!till->produits().isEmpty());
        QCOMPARE(till->produits().first().stock, std::optional(7));
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 5)});
        auto* screen = open(f);
        QTRY_COMPARE(screen->list()->paintedRow(0).value(u"stock"_s).text, u"Stock: 5"_s);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 3)});
        trigger(menuOf(screen, 0), u"Modifier"_s);
        _ProduitForm* sheet = form();
        QVERIFY(sheet);
        QCOMPARE(sheet->_stockCtrl->text(), u"3"_s);
        sheet->close();
        // A product deleted meanwhile opens no form and says so.
        f.backend().setCollection(kProduits, {});
        trigger(menuOf(screen, 0), u"Modifier"_s);
        QTRY_COMPARE(testenv::shownSnack(), u"Ce produit n'existe plus."_s);
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Empty);
    }

    // Another device sells 2 while the form is open on stock 29 (the backend
    // then holds 27). The stock goes out only when typed in the form; else
    // the backend keeps its own, with the other device's sale.
    void editWhileAnotherDeviceSells_data() {
        QTest::addColumn<QString>("stockTyped"); // "=": the field left as it opened
        QTest::addColumn<QString>("prix");
        QTest::addColumn<QJsonValue>("sent"); // undefined: no "stock" in the body
        QTest::addColumn<QJsonValue>("after");
        QTest::newRow("price only") << u"="_s << u"1800"_s << QJsonValue(QJsonValue::Undefined)
                                    << QJsonValue(27);
        QTest::newRow("stock typed") << u"40"_s << u"1500"_s << QJsonValue(40) << QJsonValue(40);
        QTest::newRow("stock typed again as it was, price too")
            << u"29"_s << u"1500"_s << QJsonValue(QJsonValue::Undefined) << QJsonValue(27);
        QTest::newRow("stock cleared")
            << QString() << u"1500"_s << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
    }
    void editWhileAnotherDeviceSells() {
        QFETCH(QString, stockTyped);
        QFETCH(QString, prix);
        QFETCH(QJsonValue, sent);
        QFETCH(QJsonValue, after);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 29)});
        auto* screen = open(f);
        trigger(menuOf(screen, 0), u"Modifier"_s);
        _ProduitForm* sheet = form();
        QVERIFY(sheet);
        QCOMPARE(sheet->_stockCtrl->text(), u"29"_s);
        venduAilleurs(u"p1"_s, 2);
        if (stockTyped != u"="_s) {
            sheet->_stockCtrl->clear();
            QTest::keyClicks(sheet->_stockCtrl, stockTyped);
        }
        sheet->_prixCtrl->clear();
        QTest::keyClicks(sheet->_prixCtrl, prix);
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
        // Only the fields changed go; with none, nothing is sent and the form closes.
        QJsonObject expected;
        if (prix != u"1500"_s)
            expected.insert(u"prix"_s, prix.toDouble());
        if (!sent.isUndefined())
            expected.insert(u"stock"_s, sent);
        QTRY_VERIFY(!qobject_cast<_ProduitForm*>(f.nav()->currentOverlay()));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(f.issuedCount(u"/event/pos/produits/p1"_s, "PATCH"), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QCOMPARE(f.backend().requestsTo(u"/event/pos/produits/p1"_s, "PATCH").last().jsonObject(),
                     expected);
        QCOMPARE(stockOnBackend(u"p1"_s), after);
        QCOMPARE(f.backend().item(kProduits, u"p1"_s).value(u"prix"_s).toDouble(), prix.toDouble());
        const QString shown = after.isNull() ? QString() : u"Stock: "_s + QString::number(after.toInt());
        QTRY_COMPARE(screen->list()->paintedRow(0).value(u"stock"_s).text, shown);
    }

    // Stock 10 listed; another device sells 2 while the dialog is open (8 on
    // the backend); adding 3 gives 11, not 13.
    void restockWhileAnotherDeviceSells() {
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 10)});
        auto* screen = open(f);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        auto* actuel = dialog->findChild<QLabel*>(u"stockActuel"_s);
        QVERIFY(actuel);
        QCOMPARE(actuel->text(), u"Stock actuel : 10"_s);
        venduAilleurs(u"p1"_s, 2);
        ajouter(dialog, u"3"_s);
        QTRY_COMPARE(f.backend().count(u"/event/pos/produits/p1"_s, "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo(u"/event/pos/produits/p1"_s, "PATCH").last().jsonObject(),
                 (QJsonObject{{u"stock"_s, 11}}));
        QCOMPARE(stockOnBackend(u"p1"_s), QJsonValue(11));
        QTRY_COMPARE(screen->list()->paintedRow(0).value(u"stock"_s).text, u"Stock: 11"_s);
    }

    // The restock's read and write each fail alone; a product deleted meanwhile gets nothing.
    void restockFailures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("snack");
        QTest::newRow("read refused") << u"read 500"_s << u"Réappro impossible (connexion ?)"_s;
        QTest::newRow("read dropped") << u"read drop"_s << u"Réappro impossible (connexion ?)"_s;
        // A 500 may hide a write carried out: read back, and said as what the read shows.
        QTest::newRow("write 500, not written")
            << u"write 500"_s << u"Réappro incertaine : vérifiez le stock avant de recommencer"_s;
        QTest::newRow("write 500 after writing")
            << u"write landed 500"_s << u"Réappro enregistrée : stock 13"_s;
        QTest::newRow("write refused") << u"write 409"_s << u"Réappro impossible (connexion ?)"_s;
        // Cut off before it was carried out, which the device cannot tell from a lost answer: read
        // back, the stock is not the one written.
        QTest::newRow("write dropped")
            << u"write drop"_s << u"Réappro incertaine : vérifiez le stock avant de recommencer"_s;
        QTest::newRow("deleted meanwhile") << u"deleted"_s << u"Ce produit n'existe plus."_s;
    }
    void restockFailures() {
        QFETCH(QString, fault);
        QFETCH(QString, snack);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 10)});
        auto* screen = open(f);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        FakeBackend::Fault injected;
        injected.pathContains = fault.startsWith(u"read"_s) ? kProduits : u"/event/pos/produits/p1"_s;
        injected.method = fault.startsWith(u"read"_s) ? "GET" : "PATCH";
        injected.kind =
            fault.endsWith(u"drop"_s) ? FakeBackend::Fault::Kind::Drop : FakeBackend::Fault::Kind::Respond;
        injected.response = FakeResponse::error(fault.endsWith(u"409"_s) ? 409 : 500, u"Erreur simulée"_s);
        if (fault == u"deleted"_s)
            f.backend().setCollection(kProduits, {});
        else if (fault == u"write landed 500"_s)
            f.backend().landThenFailNext(500, u"/event/pos/produits/p1"_s);
        else
            f.backend().inject(injected);
        ajouter(dialog, u"3"_s);
        QTRY_COMPARE(testenv::shownSnack(), snack);
        QCOMPARE(f.backend().count(u"/event/pos/produits/p1"_s, "PATCH"),
                 fault.startsWith(u"write"_s) ? 1 : 0);
        if (fault != u"deleted"_s)
            QCOMPARE(stockOnBackend(u"p1"_s), QJsonValue(fault == u"write landed 500"_s ? 13 : 10));
    }

    // The dialog opens with its quantity field focused (typing goes straight in); a quantity
    // missing or 0 is refused under the field and the dialog stays, nothing sent.
    // "Réapprovisionner" with an ordinary product, a hostile name, the backend
    // refusing connections, and a quantity refused under its field: its
    // buttons stay in reach at 600 px high and the name never widens the
    // window; pictures of each.
    void restockKeepsItsActions_data() { testenv::stateRows(); }
    void restockKeepsItsActions() {
        QFETCH(QString, state);
        f.backend().setCollection(
            kProduits, {produit(u"p1"_s, state == u"nom"_s ? testenv::overriddenName() : u"Bière"_s, 3)});
        f.nav()->window()->resize(860, 600);
        auto* screen = open(f);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        if (state == u"hors-ligne"_s) {
            ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1/api/v1"_s)); // nothing listens there
            ajouter(dialog, u"5"_s);
            QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        } else if (state == u"refus"_s) {
            ajouter(dialog, u"0"_s);
            QTRY_VERIFY(dialog->findChild<QLabel*>(u"quantiteErreur"_s)->isVisible());
        }
        testenv::runPosted();
        testenv::grabSheetSizes(f.nav()->window(), u"reappro-"_s + state);
        if (testenv::shownOverlay<SheetScaffold>(f.nav()) != dialog)
            return;
        const QString nom = dialog->findChild<QLabel*>(u"nomProduit"_s)->text();
        QVERIFY2(nom.count(u'\n') <= 1, qPrintable(nom));
        const QStringList wrong = testenv::outOfReachOnLowWindows(dialog);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
    }

    void restock_data() {
        QTest::addColumn<QJsonValue>("stock");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");      // confirmed by Enter in the field, else by "Ajouter"
        QTest::addColumn<QJsonValue>("sent"); // a text: the refusal under the field, nothing sent
        QTest::newRow("not tracked + 5")
            << QJsonValue(QJsonValue::Undefined) << u"5"_s << false << QJsonValue(5);
        QTest::newRow("3 + 4") << QJsonValue(3) << u"4"_s << false << QJsonValue(7);
        QTest::newRow("3 + 4, Enter") << QJsonValue(3) << u"4"_s << true << QJsonValue(7);
        QTest::newRow("empty") << QJsonValue(3) << QString() << false
                               << QJsonValue(u"Indiquez la quantité à ajouter"_s);
        QTest::newRow("empty, Enter")
            << QJsonValue(3) << QString() << true << QJsonValue(u"Indiquez la quantité à ajouter"_s);
        QTest::newRow("zero") << QJsonValue(3) << u"0"_s << false
                              << QJsonValue(u"La quantité doit être supérieure à 0"_s);
    }
    void restock() {
        QFETCH(QJsonValue, stock);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QJsonValue, sent);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, stock)});
        auto* screen = open(f);
        trigger(menuOf(screen, 0), u"Réapprovisionner"_s);
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QCOMPARE(dialog->title()->text(), u"Réapprovisionner"_s);
        QCOMPARE(dialog->findChild<QLabel*>(u"nomProduit"_s)->text(), u"Bière"_s);
        auto* quantite = dialog->findChild<QLineEdit*>(u"quantite"_s);
        QTRY_COMPARE(QApplication::focusWidget(), quantite);
        // Typed where the keyboard is: the field, without a click into it.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QCOMPARE(quantite->text(), typed);
        if (enter)
            QTest::keyClick(quantite, Qt::Key_Return);
        else
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"ajouterStock"_s), Qt::LeftButton);
        if (sent.isString()) {
            auto* erreur = dialog->findChild<QLabel*>(u"quantiteErreur"_s);
            QTRY_VERIFY(erreur->isVisible());
            QCOMPARE(erreur->text(), sent.toString());
            QCOMPARE(testenv::shownOverlay<SheetScaffold>(f.nav()), dialog);
            if (qstrcmp(QTest::currentDataTag(), "empty") == 0)
                testenv::grabAtScreenSizes(f.nav(), u"reappro_quantite_vide"_s);
            QVERIFY(pos_waits::roundTrip(f.backend()));
            QCOMPARE(f.issuedCount(u"/event/pos/produits/p1"_s, "PATCH"), 0);
            // Typed then, the refusal goes and the quantity is added.
            quantite->clear();
            QTest::keyClicks(quantite, u"2"_s);
            QTRY_VERIFY(erreur->isHidden());
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"ajouterStock"_s), Qt::LeftButton);
            sent = QJsonValue(stock.toInt() + 2);
        }
        QTRY_COMPARE(f.backend().count(u"/event/pos/produits/p1"_s, "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo(u"/event/pos/produits/p1"_s, "PATCH").last().jsonObject(),
                 (QJsonObject{{u"stock"_s, sent}}));
        QTRY_COMPARE(screen->list()->paintedRow(0).value(u"stock"_s).text,
                     u"Stock: "_s + QString::number(sent.toInt()));
    }

    // A deletion answered with a failure, then again: a 500 may come after the
    // product was deleted (uncertain, the retry under its key), a 503 or a 400
    // deleted nothing and says so. The retry deletes it.
    void deletionAnswered_data() { write_faults::answeredRows(u"Suppression impossible (connexion ?)"_s); }
    void deletionAnswered() {
        QFETCH(int, status);
        QFETCH(bool, landed);
        QFETCH(QString, said);
        const QString path = u"/event/pos/produits/p1"_s;
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 3)});
        auto* screen = open(f);
        write_faults::answerNext(f.backend(), status, landed, path, "DELETE");
        trigger(menuOf(screen, 0), u"Supprimer"_s);
        QTRY_COMPARE(testenv::shownSnack(), said);
        QCOMPARE(f.backend().collection(kProduits).size(), landed ? 0 : 1);
        QCOMPARE(screen->list()->count(), 1);

        trigger(menuOf(screen, 0), u"Supprimer"_s);
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Empty);
        QVERIFY(f.backend().collection(kProduits).isEmpty());
        QCOMPARE(write_faults::retryKey(f.backend(), path, "DELETE"), write_faults::retryKeyAfter(said));
    }

    // Each refused write says so and leaves the list as it was.
    void writeFailures() {
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 3)});
        auto* screen = open(f);
        f.backend().failNext(503, u"/event/pos/produits/p1"_s);
        trigger(menuOf(screen, 0), u"Supprimer"_s);
        QTRY_COMPARE(testenv::shownSnack(), u"Suppression impossible (connexion ?)"_s);
        // Refused (a 500 may have landed and is read back: restockFailures).
        f.backend().failNext(409, u"/event/pos/produits/p1"_s);
        trigger(menuOf(screen, 0), u"Réapprovisionner"_s);
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"quantite"_s), u"2"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"ajouterStock"_s), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), u"Réappro impossible (connexion ?)"_s);
        QCOMPARE(screen->list()->count(), 1);
        // A photo the picker cannot read leaves the photo as it was.
        trigger(menuOf(screen, 0), u"Modifier"_s);
        _ProduitForm* sheet = form();
        picks->failure = u"fichier illisible"_s;
        QTest::mouseClick(sheet->findChild<QToolButton*>(u"photo"_s), Qt::LeftButton);
        QTRY_VERIFY(testenv::shownSnack().startsWith(u"Photo : "_s));
        QVERIFY(!sheet->photo());
        QVERIFY(!sheet->uploading());
        // Deleted at once, without confirmation.
        sheet->close();
        trigger(menuOf(screen, 0), u"Supprimer"_s);
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Empty);
        QCOMPARE(f.backend().count(u"/event/pos/produits/p1"_s, "DELETE"), 2);
    }

    // A deletion under way when the session changes: never "impossible
    // (connexion ?)". After a "Voir comme" start the screen says the session
    // changed (whether the request had left decides the rest of the sentence:
    // the mapping's table shows both); after a sign-out it belongs to the ended
    // session and says nothing.
    void deletionGivenUpAtABoundary_data() {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<QString>("shown"); // how the snack bar's text starts; empty: none shown
        QTest::newRow("view start") << false << u"La session a changé "_s;
        QTest::newRow("sign-out") << true << QString();
    }
    void deletionGivenUpAtABoundary() {
        QFETCH(bool, signOut);
        QFETCH(QString, shown);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 3)});
        auto* screen = open(f);
        f.backend().delayNext(60'000, u"/event/pos/produits/p1"_s);
        trigger(menuOf(screen, 0), u"Supprimer"_s);
        QVERIFY(
            testenv::waitFor([&] { return f.backend().count(u"/event/pos/produits/p1"_s, "DELETE") == 1; }));
        crossBoundary(signOut);
        testenv::runPosted();
        if (shown.isEmpty())
            QCOMPARE(testenv::shownSnack(), QString());
        else
            QVERIFY2(testenv::shownSnack().startsWith(shown), qPrintable(testenv::shownSnack()));
        testenv::grabBothThemes(screen, u"catalogue-session-changee-"_s + QString::number(signOut));
        QCOMPARE(f.issuedCount(u"/event/pos/produits/p1"_s, "DELETE"), 1);
    }

    // "Modifier" reads the product before its form opens. That read, cut as the
    // session changes, recorded nothing: never "Lecture du produit impossible
    // (connexion ?)", but the session's own words, and nothing once the session
    // has ended. No form opens on it.
    void editsReadGivenUpAtABoundary_data() {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<QString>("shown"); // the snack bar's text; empty: none shown
        QTest::newRow("view start") << false
                                    << u"La session a changé : demande abandonnée, rien n'a été enregistré"_s;
        QTest::newRow("sign-out") << true << QString();
    }
    void editsReadGivenUpAtABoundary() {
        QFETCH(bool, signOut);
        QFETCH(QString, shown);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 3)});
        auto* screen = open(f);
        const int reads = f.issuedCount(kProduits, "GET");
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Delay,
                            .delayMs = 60'000,
                            .pathContains = kProduits,
                            .method = "GET"});
        trigger(menuOf(screen, 0), u"Modifier"_s);
        QVERIFY(testenv::waitFor([&] { return f.issuedCount(kProduits, "GET") > reads; }));
        crossBoundary(signOut);
        testenv::runPosted();
        if (shown.isEmpty()) {
            QVERIFY(pos_waits::roundTrip(f.backend()));
            QCOMPARE(testenv::shownSnack(), QString());
        } else {
            QTRY_COMPARE(testenv::shownSnack(), shown);
        }
        QVERIFY(!testenv::shownOverlay<_ProduitForm>(f.nav()));
    }

    // A restock under way as the session changes belongs to the session that
    // sent it: set aside, nothing more of it is read under another session
    // (whose products would not hold it: "Ce produit n'existe plus." for a
    // restock that landed), the catalogue is not read again under that one, and
    // the restock is said uncertain; once its session has ended, nothing is said.
    // The backend here shows the bar's products to the session that confirmed
    // the restock alone, as another organisation's user would see none of them.
    //
    // | the restock                    | then                | said                 | products read after |
    // |--------------------------------|---------------------|----------------------|---------------------|
    // | write landed, answer held      | "Voir comme" starts | Réappro incertaine   | none                |
    // | write landed, answer held      | "Voir comme" stops  | Réappro incertaine   | none                |
    // | write landed, answer held      | sign-out            | nothing              | none                |
    // | answer lost, read-back held    | "Voir comme" starts | Réappro incertaine   | none                |
    // | answer lost, read-back held    | sign-out            | nothing              | none                |
    // | its first read held (no write) | "Voir comme" starts | session changed,     | none, no write      |
    // |                                |                     | nothing recorded     |                     |
    void restockBelongsToItsSession_data() {
        QTest::addColumn<QString>("held");     // "write", "read-back" or "read"
        QTest::addColumn<QString>("boundary"); // "view start", "view stop" or "sign-out"
        QTest::addColumn<QString>("said");     // how the snack bar's text starts; empty: nothing
        const QString incertaine = u"Réappro incertaine : vérifiez le stock avant de recommencer"_s;
        QTest::newRow("write held / view start") << u"write"_s << u"view start"_s << incertaine;
        QTest::newRow("write held / view stop") << u"write"_s << u"view stop"_s << incertaine;
        QTest::newRow("write held / sign-out") << u"write"_s << u"sign-out"_s << QString();
        QTest::newRow("read-back held / view start") << u"read-back"_s << u"view start"_s << incertaine;
        QTest::newRow("read-back held / sign-out") << u"read-back"_s << u"sign-out"_s << QString();
        QTest::newRow("read held / view start")
            << u"read"_s << u"view start"_s
            << u"La session a changé : demande abandonnée, rien n'a été enregistré"_s;
    }
    void restockBelongsToItsSession() {
        QFETCH(QString, held);
        QFETCH(QString, boundary);
        QFETCH(QString, said);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 10)});
        const FakeBackend::Tokens viewed = f.backend().issueTokens();
        if (boundary == u"view stop"_s)
            testenv::await(ImpersonationNotifier::instance().start(viewed.access, u"Awa"_s));
        const QString owner = testenv::await(TokenStorage::getAccess()).value_or(QString());
        f.backend().route("GET", kProduits, [this, owner](const FakeRequest& r) {
            return FakeResponse::json(r.bearer() == owner ? f.backend().collection(kProduits) : QJsonArray());
        });
        auto* screen = open(f);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        const QString p1 = u"/event/pos/produits/p1"_s;
        if (held == u"write"_s)
            f.backend().delayNext(60'000, p1); // carried out, its answer held
        if (held == u"read"_s)
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Delay,
                                .delayMs = 60'000,
                                .pathContains = kProduits,
                                .method = "GET"});
        QObject guard;
        if (held == u"read-back"_s) {
            f.backend().loseAnswerNext(p1);
            // The read-back is held from the moment the write is carried out, before it can be sent.
            connect(&f.backend(), &FakeBackend::requestReceived, &guard, [this](const FakeRequest& r) {
                if (r.method == "PATCH")
                    f.backend().inject({.kind = FakeBackend::Fault::Kind::Delay,
                                        .delayMs = 60'000,
                                        .pathContains = kProduits,
                                        .method = "GET"});
            });
        }
        const int readsBefore = f.issuedCount(kProduits, "GET");
        ajouter(dialog, u"3"_s);
        // What is held has left: the write, its read-back (the read before it, then the one after).
        const int sent = held == u"read"_s ? 1 : held == u"write"_s ? 1 : 2;
        QVERIFY(testenv::waitFor([&] { return f.issuedCount(kProduits, "GET") >= readsBefore + sent; }));
        if (held != u"read"_s)
            QVERIFY(testenv::waitFor([&] { return f.backend().count(p1, "PATCH") == 1; }));
        // Whatever the restock issued before the boundary has gone out by then.
        QVERIFY(pos_waits::roundTrip(f.backend()));
        const int reads = f.issuedCount(kProduits, "GET");
        if (boundary == u"view start"_s) {
            testenv::await(ImpersonationNotifier::instance().start(viewed.access, u"Awa"_s));
        } else if (boundary == u"view stop"_s) {
            testenv::await(ImpersonationNotifier::instance().stop());
        } else {
            f.env.preferences->setString(u"session_account"_s, u"awa"_s);
            testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        }
        testenv::runPosted();
        if (said.isEmpty()) {
            QVERIFY(pos_waits::roundTrip(f.backend()));
            QCOMPARE(testenv::shownSnack(), QString());
        } else {
            QTRY_VERIFY2(testenv::shownSnack().startsWith(said), qPrintable(testenv::shownSnack()));
        }
        // Nothing of the restock was read, or written, under another session.
        QCOMPARE(f.issuedCount(kProduits, "GET"), reads);
        for (const IssuedRequest& r : f.issued().to(kProduits))
            QVERIFY2(r.bearer() == owner, qPrintable(QString::fromLatin1(r.method) + u' ' + r.path));
        QCOMPARE(f.issuedCount(p1, "PATCH"), held == u"read"_s ? 0 : 1);
        QCOMPARE(stockOnBackend(u"p1"_s), QJsonValue(held == u"read"_s ? 10 : 13));
    }

    // A product created, edited or deleted belongs to the session it was confirmed in: whatever
    // comes before its answer, nothing of it is sent or read under another session, the catalogue
    // shows none of another account's products, the user is told what became of it, and the
    // backend carries it out once at most. The backend shows each account its own products alone.
    //
    // | then, before the answer          | said                           | on the backend   |
    // |----------------------------------|--------------------------------|------------------|
    // | nothing                          | nothing, the list shows it     | done             |
    // | sign-out                         | nothing                        | done             |
    // | another account signs in         | perhaps recorded               | done             |
    // | "Voir comme" starts, or stops    | perhaps recorded               | done             |
    // | renewal in flight                | nothing, the list shows it     | done             |
    // | renewal in flight, view starts   | given up, nothing recorded     | not done         |
    // | answer lost, then tried again    | uncertain, the list shows it   | done once        |
    // | answered, the list's reading     | nothing; the list is not read  | done             |
    // | held: another account signs in,  | again under the other session  |                  |
    // | or "Voir comme" starts           |                                |                  |
    //
    // The other account holds products of the bar too, on the backend and on this device.
    void catalogueWritesBelongToTheirSession_data() {
        QTest::addColumn<QString>("action"); // "create", "edit" or "delete"
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("said"); // how the snack bar's text starts; empty: nothing
        QTest::addColumn<bool>("done");    // the backend holds the action carried out
        const QString peutEtre = u"La session a changé avant la réponse : l'envoi a peut-être été "_s;
        const QString abandon = u"La session a changé : demande abandonnée, rien n'a été enregistré"_s;
        struct Row {
            QString then;
            QString said;
            bool done;
        };
        const QList<Row> rows{{u"nothing"_s, {}, true},
                              {u"sign-out"_s, {}, true},
                              {u"sign-in"_s, peutEtre, true},
                              {u"view start"_s, peutEtre, true},
                              {u"view stop"_s, peutEtre, true},
                              {u"renewal"_s, {}, true},
                              {u"renewal, view start"_s, abandon, false},
                              {u"answer lost, retry"_s, kUncertainWrite, true},
                              {u"re-read held, sign-in"_s, {}, true},
                              {u"re-read held, view start"_s, {}, true}};
        for (const QString& action : {u"create"_s, u"edit"_s, u"delete"_s})
            for (const Row& row : rows)
                QTest::newRow(qPrintable(action + u" / "_s + row.then))
                    << action << row.then << row.said << row.done;
    }
    void catalogueWritesBelongToTheirSession() {
        QFETCH(QString, action);
        QFETCH(QString, then);
        QFETCH(QString, said);
        QFETCH(bool, done);
        const FakeBackend::Tokens carol = f.backend().issueTokens(u"carol"_s);
        if (then.endsWith(u"sign-in"_s)) {
            // The other account has its own copy of the bar's products on this device, set aside.
            testenv::await(session::openSession(u"carol@tavik.ci"_s, carol.access, carol.refresh));
            const Produit garba{u"g1"_s, u"Garba de Carol"_s, CategorieProduit::nourriture, 1000, 5, {}};
            f.env.preferences->setString(
                u"pos_produits_bar"_s, QString::fromUtf8(QJsonDocument(QJsonArray{garba.toJson()}).toJson()));
            testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        }
        const FakeBackend::Tokens awa = f.backend().issueTokens(u"awa"_s);
        testenv::await(session::openSession(u"awa@tavik.ci"_s, awa.access, awa.refresh));
        QString owner = u"awa"_s; // the account whose session confirms the action
        const FakeBackend::Tokens moussa = f.backend().issueTokens(u"moussa"_s);
        if (then == u"view stop"_s) {
            testenv::await(ImpersonationNotifier::instance().start(moussa.access, u"Moussa"_s));
            owner = u"moussa"_s;
        }
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 10)});
        const QJsonArray autres{produit(u"c1"_s, u"Vin de Carol"_s)};
        f.backend().route("GET", kProduits, [this, owner, autres](const FakeRequest& r) {
            const bool siens = f.backend().subjectOf(r.bearer()) == owner;
            return FakeResponse::json(siens ? f.backend().collection(kProduits) : autres);
        });
        auto* screen = open(f);
        QCOMPARE(screen->list()->count(), 1);

        const QString p1 = kProduits + u"/p1"_s;
        const QString path = action == u"create"_s ? kProduits : p1;
        const QByteArray method = action == u"create"_s ? "POST" : action == u"edit"_s ? "PATCH" : "DELETE";
        _ProduitForm* sheet = nullptr;
        if (action == u"create"_s) {
            QTest::mouseClick(screen->findChild<QPushButton*>(u"ajouter"_s), Qt::LeftButton);
            sheet = form();
            QVERIFY(sheet);
            QTest::keyClicks(sheet->_nomCtrl, u"Jus"_s);
            QTest::keyClicks(sheet->_prixCtrl, u"500"_s);
        } else if (action == u"edit"_s) {
            trigger(menuOf(screen, 0), u"Modifier"_s);
            QTRY_VERIFY((sheet = form()));
            sheet->_nomCtrl->setText(u"Bière blonde"_s);
        }
        const auto confirm = [&] {
            if (sheet)
                QTest::mouseClick(sheet->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
            else
                trigger(menuOf(screen, 0), u"Supprimer"_s);
        };
        const QString refresh = u"/auth/refresh"_s;
        const bool renewal = then.startsWith(u"renewal"_s);
        if (renewal) {
            f.backend().expireAccessTokens();
            f.backend().holdNext(refresh, "POST");
        } else if (then == u"answer lost, retry"_s) {
            f.backend().inject(
                {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = path, .method = method});
        } else if (then.startsWith(u"re-read held"_s)) {
            // The write answered, the list's reading after it is held past the boundary.
            connect(&f.backend(), &FakeBackend::requestReceived, screen,
                    [this, method](const FakeRequest& r) {
                        if (r.method == method)
                            f.backend().inject({.kind = FakeBackend::Fault::Kind::Delay,
                                                .delayMs = 60'000,
                                                .pathContains = kProduits,
                                                .method = "GET"});
                    });
        } else if (then != u"nothing"_s) {
            // Carried out, its answer held past the boundary.
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Delay,
                                .delayMs = 60'000,
                                .pathContains = path,
                                .method = method});
        }
        const int readsAtConfirm = f.backend().count(kProduits, "GET");
        confirm();
        if (renewal)
            QVERIFY(testenv::waitFor([&] { return f.backend().heldCount() == 1; }));
        else if (then.startsWith(u"re-read held"_s))
            QVERIFY(testenv::waitFor([&] { return f.backend().count(kProduits, "GET") > readsAtConfirm; }));
        else if (then != u"nothing"_s)
            QVERIFY(testenv::waitFor([&] { return f.backend().count(path, method) == 1; }));
        const int reads = f.issuedCount(kProduits, "GET");
        bool boundary = true;
        if (then == u"sign-out"_s) {
            testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        } else if (then.endsWith(u"sign-in"_s)) {
            testenv::await(session::openSession(u"carol@tavik.ci"_s, carol.access, carol.refresh));
        } else if (then.endsWith(u"view start"_s)) {
            testenv::await(ImpersonationNotifier::instance().start(moussa.access, u"Moussa"_s));
        } else if (then == u"view stop"_s) {
            testenv::await(ImpersonationNotifier::instance().stop());
        } else {
            boundary = false;
        }
        testenv::runPosted();
        if (renewal)
            f.backend().releaseHeld();
        if (said.isEmpty()) {
            QVERIFY(pos_waits::roundTrip(f.backend()));
            QCOMPARE(testenv::shownSnack(), QString());
        } else {
            QTRY_VERIFY2(testenv::shownSnack().startsWith(said), qPrintable(testenv::shownSnack()));
        }
        if (boundary) {
            // Nothing of this session's catalogue is read again under another.
            QVERIFY(pos_waits::roundTrip(f.backend()));
            QCOMPARE(f.issuedCount(kProduits, "GET"), reads);
        }
        if (then == u"answer lost, retry"_s)
            confirm(); // the same action again, under its key
        if (!boundary) {
            // The action's outcome is shown: the list read again after it.
            if (sheet)
                QTRY_VERIFY(!testenv::shownOverlay<_ProduitForm>(f.nav()));
            if (action == u"create"_s)
                QTRY_COMPARE(screen->list()->count(), 2);
            else if (action == u"edit"_s)
                QTRY_COMPARE(screen->list()->paintedRow(0).value(u"nom"_s).text, u"Bière blonde"_s);
            else
                QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Empty);
        }
        QVERIFY(pos_waits::roundTrip(f.backend()));
        // Nothing was sent or read under another session, nor shown from another account.
        for (const IssuedRequest& r : f.issued().to(kProduits))
            QVERIFY2(f.backend().subjectOf(r.bearer()) == owner,
                     qPrintable(QString::fromLatin1(r.method) + u' ' + r.path));
        for (int row = 0; row < screen->list()->count(); ++row)
            QVERIFY(!screen->list()->record(row).nom.endsWith(u"de Carol"_s));
        // Carried out once at most.
        int jus = 0;
        for (const QJsonValue& p : f.backend().collection(kProduits))
            jus += p[u"nom"_s].toString() == u"Jus"_s ? 1 : 0;
        const QString nom = f.backend().item(kProduits, u"p1"_s).value(u"nom"_s).toString();
        if (action == u"create"_s)
            QCOMPARE(jus, done ? 1 : 0);
        else if (action == u"edit"_s)
            QCOMPARE(nom, done ? u"Bière blonde"_s : u"Bière"_s);
        else
            QCOMPARE(nom, done ? QString() : u"Bière"_s);
    }

    void importFromMenu_data() {
        QTest::addColumn<QJsonArray>("espaces");
        QTest::addColumn<int>("choice"); // the row chosen in the sheet, -1: no sheet
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QStringList>("imported");
        const QJsonObject terrasse{{u"id"_s, u"esp-1"_s}, {u"nom"_s, u"Terrasse"_s}};
        const QJsonObject salle{{u"id"_s, u"esp-2"_s}};
        QTest::newRow("no space") << QJsonArray{} << -1 << u"Aucun espace avec un menu à importer."_s
                                  << QStringList{};
        QTest::newRow("one space") << QJsonArray{terrasse} << -1
                                   << u"2 produit(s) importé(s) depuis le menu."_s
                                   << QStringList{u"Garba"_s, u"Alloco"_s};
        QTest::newRow("two spaces") << QJsonArray{terrasse, salle} << 1
                                    << u"1 produit(s) importé(s) depuis le menu."_s
                                    << QStringList{u"Bissap"_s};
    }
    void importFromMenu() {
        QFETCH(QJsonArray, espaces);
        QFETCH(int, choice);
        QFETCH(QString, snack);
        QFETCH(QStringList, imported);
        f.backend().setCollection(kEspaces, espaces);
        f.backend().setCollection(kMenu, {menuItem(u"m1"_s, u"esp-1"_s, u"Garba"_s),
                                          menuItem(u"m2"_s, u"esp-1"_s, u"Alloco"_s),
                                          menuItem(u"m3"_s, u"esp-2"_s, u"Bissap"_s)});
        auto* screen = open(f);
        screen->findChild<QToolButton*>(u"importer"_s)->click();
        if (choice >= 0) {
            auto* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
            QVERIFY(sheet);
            QCOMPARE(sheet->title()->text(), u"Importer depuis quel menu ?"_s);
            QCOMPARE(sheet->findChild<QPushButton*>(u"espace_1"_s)->text(), u"Espace"_s);
            QTest::mouseClick(sheet->findChild<QPushButton*>(u"espace_"_s + QString::number(choice)),
                              Qt::LeftButton);
        }
        QTRY_COMPARE(testenv::shownSnack(), snack);
        QCOMPARE(f.backend().count(FakePos::kImportMenu, "POST"), imported.isEmpty() ? 0 : 1);
        QTRY_COMPARE(screen->list()->count(), imported.size());
        QStringList noms;
        for (int row = 0; row < screen->list()->count(); ++row)
            noms << screen->list()->paintedRow(row).value(u"nom"_s).text;
        QCOMPARE(noms, imported);
    }

    // The import copies what the till does not hold yet, in the till's categories,
    // and leaves the dishes the menu does not offer out.
    void importTakesEachAvailableDishOnce() {
        f.backend().setCollection(kEspaces, {QJsonObject{{u"id"_s, u"esp-1"_s}}});
        QJsonObject unavailable = menuItem(u"m4"_s, u"esp-1"_s, u"Dégué"_s, u"dessert"_s);
        unavailable.insert(u"disponible"_s, false);
        f.backend().setCollection(kMenu,
                                  {menuItem(u"m1"_s, u"esp-1"_s, u"Garba"_s, u"plat"_s),
                                   menuItem(u"m2"_s, u"esp-1"_s, u"Bissap"_s, u"boisson"_s), unavailable,
                                   menuItem(u"m5"_s, u"esp-1"_s, u"Chaises"_s, u"autre"_s),
                                   menuItem(u"m6"_s, u"esp-2"_s, u"Ailleurs"_s, u"plat"_s)});
        // Another till's copy of a dish does not count for this one.
        f.backend().add(kProduits, {{u"caisseId"_s, u"default"_s},
                                    {u"nom"_s, u"Garba"_s},
                                    {u"categorie"_s, u"nourriture"_s},
                                    {u"prix"_s, 1500},
                                    {u"menuProduitId"_s, u"m1"_s}});
        auto* screen = open(f);
        QToolButton* import = screen->findChild<QToolButton*>(u"importer"_s);
        import->click();
        QTRY_COMPARE(testenv::shownSnack(), u"3 produit(s) importé(s) depuis le menu."_s);
        QTRY_COMPARE(screen->list()->count(), 3);
        const QString prix = moneyFormatter(u"FCFA"_s).format(1500);
        QCOMPARE(tiles(screen),
                 (QStringList{u"Garba | Nourriture |  | "_s + prix, u"Bissap | Boisson |  | "_s + prix,
                              u"Chaises | Autre |  | "_s + prix}));

        import->click();
        QTRY_COMPARE(testenv::shownSnack(), u"0 produit(s) importé(s) depuis le menu."_s);
        QCOMPARE(f.backend().count(FakePos::kImportMenu, "POST"), 2);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(screen->list()->count(), 3);
        QCOMPARE(f.backend().collection(kProduits).size(), 4);
    }

    void importFailures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("snack");
        QTest::newRow("spaces refused") << u"spaces"_s << u"Impossible de charger vos espaces."_s;
        QTest::newRow("spaces not a list") << u"spaces shape"_s << u"Impossible de charger vos espaces."_s;
        QTest::newRow("import refused")
            << u"import"_s << u"Import impossible : ApiException(503): Erreur simulée"_s;
        QTest::newRow("no count") << u"no count"_s << u"0 produit(s) importé(s) depuis le menu."_s;
    }
    void importFailures() {
        QFETCH(QString, fault);
        QFETCH(QString, snack);
        f.backend().setCollection(kEspaces, {QJsonObject{{u"id"_s, u"esp-1"_s}}});
        if (fault == u"spaces"_s)
            f.backend().failNext(500, kEspaces);
        if (fault == u"spaces shape"_s)
            f.backend().answerNext(FakeResponse::json(QJsonObject{}), kEspaces);
        if (fault == u"import"_s)
            f.backend().failNext(503, FakePos::kImportMenu);
        if (fault == u"no count"_s)
            f.backend().answerNext(FakeResponse::json(QJsonObject{{u"ok"_s, true}}), FakePos::kImportMenu);
        auto* screen = open(f);
        screen->findChild<QToolButton*>(u"importer"_s)->click();
        QTRY_COMPARE(testenv::shownSnack(), snack);
        if (fault.startsWith(u"spaces"_s))
            QCOMPARE(f.issuedCount(FakePos::kImportMenu), 0);
    }

    void grabs() {
        QJsonArray produits;
        for (int i = 0; i < 2000; ++i) {
            QJsonObject p = produit(QString::number(i), i % 2 ? kHostile : u"Produit "_s + QString::number(i),
                                    i % 4 ? QJsonValue(i % 15) : QJsonValue(QJsonValue::Undefined),
                                    500 + i + (i % 2 ? 0.75 : 0));
            p.insert(u"categorie"_s, pos_models::enumName(pos_models::enumValues<CategorieProduit>()[i % 5]));
            produits.append(p);
        }
        f.backend().setCollection(kProduits, produits);
        f.nav()->resize(820, 800);
        auto* screen = open(f);
        QCOMPARE(screen->list()->count(), 2000);
        pos_waits::bothThemes(f.nav(), u"catalogue"_s);
        auto* fab = screen->findChild<QPushButton*>(u"ajouter"_s);
        QCOMPARE(fab->size(), fab->sizeHint());
        pos_waits::picture(fab, u"catalogue_fab"_s);
        trigger(menuOf(screen, 1), u"Modifier"_s);
        QVERIFY(form());
        pos_waits::picture(f.nav(), u"catalogue_form"_s);
        testenv::grabAtScreenSizes(f.nav(), u"catalogue_modifier"_s);
        form()->close();
        QTRY_VERIFY(!testenv::shownOverlay<_ProduitForm>(f.nav()));
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        testenv::grabAtScreenSizes(f.nav(), u"catalogue_reappro"_s);
        dialog->close();
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
        // A hostile name, and "Ajouter" with nothing typed.
        trigger(menuOf(screen, 1), u"Réapprovisionner"_s);
        dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"ajouterStock"_s), Qt::LeftButton);
        QVERIFY(dialog->findChild<QLabel*>(u"quantiteErreur"_s)->isVisibleTo(dialog));
        testenv::grabAtScreenSizes(f.nav(), u"catalogue_reappro_hostile"_s);
    }
};

QTEST_MAIN(TstPosCatalogueScreen)
#include "tst_pos_catalogue_screen.moc"
