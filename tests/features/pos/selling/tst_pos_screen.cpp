#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/format/stored_amount.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/pos_routes.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/pos_waits.h"
#include "features/pos/screens/pos_home_screen.h"
#include "features/pos/selling/client_selector_sheet.h"
#include "features/pos/selling/emoji_pictures.h"
#include "features/pos/selling/panier_lignes.h"
#include "features/pos/selling/panier_view.h"
#include "features/pos/selling/pos_screen.h"
#include "features/pos/selling/produit_grid.h"
#include "features/pos/selling/selling_style.h"
#include "features/pos/selling/selling_warm_up.h"
#include "features/pos/selling/ticket_bar.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/app_fixture.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/row_canvas.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPixmapCache>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kHostile = u"<img src=/etc/x.png><b>X</b>"_s;
const QString kProduits = u"/event/pos/produits"_s;
const QString kLedger = u"/event/finance/transactions"_s;

Caisse caisse(const QString& id, const QString& nom) {
    return {id, nom, u"2025-01-01T08:00:00.000"_s};
}

QJsonObject produit(const QString& id, const QString& nom, const QString& categorie, double prix,
                    std::optional<int> stock = std::nullopt, const QString& caisseId = u"c1"_s) {
    QJsonObject o{{u"id"_s, id},
                  {u"nom"_s, nom},
                  {u"categorie"_s, categorie},
                  {u"prix"_s, prix},
                  {u"caisseId"_s, caisseId}};
    if (stock)
        o.insert(u"stock"_s, *stock);
    return o;
}

// Eight products of every category: two low on stock, one out of stock.
QJsonArray catalogue() {
    return {produit(u"p1"_s, u"Ticket VIP"_s, u"ticket"_s, 5000, 100),
            produit(u"p2"_s, u"Bière"_s, u"boisson"_s, 1000, 5),
            produit(u"p3"_s, u"Eau minérale"_s, u"boisson"_s, 500),
            produit(u"p4"_s, u"Brochettes"_s, u"nourriture"_s, 2500, 0),
            produit(u"p5"_s, u"Vestiaire"_s, u"service"_s, 300, 9),
            produit(u"p6"_s, u"Casquette"_s, u"autre"_s, 4000, 10),
            produit(u"p7"_s, kHostile, u"autre"_s, 100),
            produit(u"p8"_s, u"Jus de bissap"_s, u"boisson"_s, 700, -3)};
}

QStringList noms(const QList<Produit>& produits) {
    QStringList out;
    for (const Produit& p : produits)
        out << p.nom;
    return out;
}

void click(QAbstractButton* b) {
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

void clickRow(ListView* list, int row, QPoint at = {}) {
    const QRect r = list->rowRect(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.isNull() ? r.center() : at);
}

int indexOf(PosScreen* s, const QString& id) {
    const QList<Produit> shown = s->shownProduits();
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i].id == id)
            return i;
    return -1;
}

// One sale of till c1 waiting for the ledger (recorded after the one-time marking).
void storeWaitingSale() {
    pos_models::saveCaisses({caisse(u"c1"_s, u"Bar"_s)});
    providers().read(posSyncServiceProvider)->migrerHistoriqueSiNecessaire();
    Vente v;
    v.id = u"v1"_s;
    v.caisseId = u"c1"_s;
    v.total = v.totalBrut = 1000;
    v.lignes = {{u"Bière"_s, CategorieProduit::boisson, 1000, 1, std::nullopt}};
    v.createdAt = u"2025-03-01T10:00:00.000"_s;
    pos_models::ajouterVente(u"c1"_s, v);
}

template <class W> W* child(QWidget* in, const QString& name) {
    return in->findChild<W*>(name);
}

// Another device writes `field` of product `id` on the backend (an undefined value: the product
// is deleted).
void changedElsewhere(FakeBackend& backend, const QString& id, const QString& field,
                      const QJsonValue& value) {
    QJsonArray items;
    for (const QJsonValue& item : backend.collection(kProduits)) {
        QJsonObject p = item.toObject();
        if (p.value(u"id"_s).toString() == id) {
            if (value.isUndefined())
                continue;
            p.insert(field, value);
        }
        items.append(p);
    }
    backend.setCollection(kProduits, items);
}

// "Bière 1 000 → 1 200 FCFA", the product's name isolated.
QString prixChange(const QString& nom, double avant, double apres) {
    return isolated(nom) + u' ' + moneyFormatter(QString()).format(avant).trimmed() + u" → "_s + fcfa(apres);
}

} // namespace

class TstPosScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    PosScreen* openScreen(const Caisse& c = caisse(u"c1"_s, u"Bar"_s), std::optional<Serveur> serveur = {}) {
        auto* s = f.open(new PosScreen(c, serveur));
        if (!testenv::waitFor([s] { return s->grid()->count() > 0 || !s->shownProduits().isEmpty(); }))
            qWarning("no product shown");
        return s;
    }
    void tap(PosScreen* s, const QString& id) {
        const int row = indexOf(s, id);
        QVERIFY(row >= 0);
        clickRow(s->grid(), row);
    }
    static QLabel* panelLabel(PosScreen* s, const QString& name) {
        return child<QLabel>(child<_PanierPanel>(s, u"_PanierPanel"_s), name);
    }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        f.backend().setCollection(kProduits, catalogue());
        f.backend().setCollection(kLedger, {});
    }
    void cleanup() { f.stop(); }

    // The till home's sample of this screen is drawn a part a turn of the event
    // loop (first in this program: once drawn, it is never drawn again).
    void warmUpLeavesTheEventLoopBetweenParts() {
        QVERIFY(!pos_selling::warmedUp());
        int turns = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&turns] { ++turns; });
        ticker.start(0);
        pos_selling::warmUp(f.nav());
        QVERIFY(!pos_selling::warmedUp());
        QTRY_VERIFY(pos_selling::warmedUp());
        QVERIFY2(turns >= 3, qPrintable(QString::number(turns)));
        // A selling screen opened afterwards shows its products as ever.
        QCOMPARE(openScreen()->grid()->count(), 8);
    }

    void categoryPicturesAsDrawn_data() {
        QTest::addColumn<int>("categorie");
        QTest::addColumn<int>("ratio");
        for (CategorieProduit c : pos_models::enumValues<CategorieProduit>())
            for (int ratio : {1, 2})
                QTest::addRow("%s x%d", qPrintable(pos_models::enumName(c)), ratio) << int(c) << ratio;
    }
    // The category emoji drawn at build time are those the application would draw
    // in its font: same size, density and pixels.
    void categoryPicturesAsDrawn() {
        QFETCH(int, categorie);
        QFETCH(int, ratio);
        const QString text = pos_selling::categorieEmoji(CategorieProduit(categorie));
        bool made = false;
        for (const emoji_pictures::Picture* p = emoji_pictures::kPictures; p->text; ++p)
            made = made || (p->ratio == ratio && QStringView(p->text) == text);
        QVERIFY(made);
        const QFont font = RowCanvas::font(AppFonts::textFont(13), emoji_pictures::kPixelSize, QFont::Normal);
        const QColor color = AppColors::textPrimary();
        const QPixmap picture =
            pos_selling::categoriePicture(CategorieProduit(categorie), font, color, ratio);
        QPixmapCache::clear();
        const QPixmap drawn = RowCanvas::pictureOf(text, font, color, ratio);
        QCOMPARE(picture.devicePixelRatio(), drawn.devicePixelRatio());
        QCOMPARE(picture.size(), drawn.size());
        QVERIFY(picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                drawn.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // Tiles add units (no bound against stock), out-of-stock ones refuse taps; the
    // panel's buttons change and remove lines; the trash empties the cart.
    void addsChangesAndRemovesLines() {
        PosScreen* s = openScreen();
        QCOMPARE(s->grid()->count(), 8);
        for (int i = 0; i < 5; ++i)
            tap(s, u"p2"_s); // stock 5: five taps, five units
        tap(s, u"p3"_s);
        tap(s, u"p4"_s); // out of stock
        tap(s, u"p8"_s); // stock −3
        const Panier& panier = s->_t().panier;
        QCOMPARE(panier.size(), 2);
        QCOMPARE(panier.lignes()[0].produit.id, u"p2"_s);
        QCOMPARE(panier.lignes()[0].quantite, 5);
        QCOMPARE(s->_nbArticles(), 6);
        QCOMPARE(s->_totalBrut(), 5500.0);
        QCOMPARE(panelLabel(s, u"articles"_s)->text(), u"6 article(s)"_s);
        // The tile shows the quantity in the order.
        QCOMPARE(s->grid()->paintedRow(indexOf(s, u"p2"_s)).value(u"quantite"_s).text, u"5"_s);
        QCOMPARE(s->grid()->paintedRow(indexOf(s, u"p4"_s)).value(u"rupture"_s).text, u"Rupture"_s);
        QCOMPARE(s->grid()->paintedRow(indexOf(s, u"p5"_s)).value(u"stock"_s).text, u"9"_s);
        QVERIFY(!s->grid()->paintedRow(indexOf(s, u"p6"_s)).contains(u"stock"_s));

        // The panel's minus and plus.
        auto* lignes = child<PanierLignes>(child<_PanierPanel>(s, u"_PanierPanel"_s), u"panierLignes"_s);
        QTRY_COMPARE(lignes->count(), 2);
        QTRY_VERIFY(lignes->rowRect(1).isValid());
        const QRect water = lignes->rowRect(1);
        clickRow(lignes, 1, PanierLignes::boutonPlus(water, PanierLignes::Style::Panel).center());
        QCOMPARE(panier.find(u"p3"_s)->quantite, 2);
        clickRow(lignes, 1, PanierLignes::boutonMoins(water, PanierLignes::Style::Panel).center());
        clickRow(lignes, 1, PanierLignes::boutonMoins(water, PanierLignes::Style::Panel).center());
        QVERIFY(!panier.find(u"p3"_s));
        s->_updateQte(u"p3"_s, +1); // no line: nothing
        QVERIFY(!panier.find(u"p3"_s));
        QCOMPARE(panelLabel(s, u"totalNet"_s)->text(), moneyFormatter(u"FCFA"_s).format(5000));

        // A discount is dropped with the lines; the customer stays.
        s->_t().remise = Remise{true, 10, MotifRemise::autre, std::nullopt};
        s->_t().clientNom = kHostile;
        s->refresh();
        QCOMPARE(panelLabel(s, u"totalNet"_s)->text(), moneyFormatter(u"FCFA"_s).format(4500));
        QVERIFY(panelLabel(s, u"totalBrut"_s)->isVisibleTo(s));
        auto* clientText = child<QPushButton>(child<_PanierPanel>(s, u"_PanierPanel"_s), u"client"_s)
                               ->findChild<QLabel*>(u"text"_s);
        QCOMPARE(clientText->text(), kHostile);
        QCOMPARE(clientText->textFormat(), Qt::PlainText);
        click(child<_PanierPanel>(s, u"_PanierPanel"_s)->findChild<QToolButton*>(u"vider"_s));
        QVERIFY(s->_t().panier.isEmpty());
        QVERIFY(!s->_t().remise);
        QCOMPARE(s->_t().clientNom, std::optional(kHostile));
        QVERIFY(child<QWidget>(s, u"panierVide"_s)->isVisibleTo(s));
    }

    void filters_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("categorie");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("everything") << QString() << QString() << noms(QList<Produit>{});
        QTest::newRow("case-blind") << u"  BIÈ "_s << QString() << QStringList{u"Bière"_s};
        QTest::newRow("category") << QString() << u"boisson"_s
                                  << QStringList{u"Bière"_s, u"Eau minérale"_s, u"Jus de bissap"_s};
        QTest::newRow("both") << u"eau"_s << u"boisson"_s << QStringList{u"Eau minérale"_s};
        QTest::newRow("markup is text") << u"<b>"_s << QString() << QStringList{kHostile};
        QTest::newRow("no match") << u"zzz"_s << QString() << QStringList{};
    }
    // Search and category filter the grid; the low-stock strip names the low products
    // whatever the filters; "Effacer les filtres" empties the field too.
    void filters() {
        QFETCH(QString, query);
        QFETCH(QString, categorie);
        QFETCH(QStringList, shown);
        PosScreen* s = openScreen();
        if (!query.isEmpty())
            QTest::keyClicks(child<QLineEdit>(s, u"recherche"_s), query);
        if (!categorie.isEmpty())
            click(child<QPushButton>(s, u"categorie_"_s + categorie));
        if (query.isEmpty() && categorie.isEmpty())
            shown = {u"Ticket VIP"_s, u"Bière"_s,     u"Eau minérale"_s, u"Brochettes"_s,
                     u"Vestiaire"_s,  u"Casquette"_s, kHostile,          u"Jus de bissap"_s};
        QCOMPARE(noms(s->shownProduits()), shown);
        auto* body = s->findChild<QStackedWidget*>();
        auto* strip = child<OneLineLabel>(s, u"stockFaibleTexte"_s);
        if (shown.isEmpty()) {
            QCOMPARE(body->currentWidget()->objectName(), u"aucunResultat"_s);
            click(child<QPushButton>(s, u"effacerFiltres"_s));
            QCOMPARE(s->shownProduits().size(), 8);
            QCOMPARE(child<QLineEdit>(s, u"recherche"_s)->text(), QString());
            QVERIFY(!s->categorie());
        }
        QCOMPARE(strip->fullText(),
                 u"Stock faible : "_s + isolatedEach({u"Bière"_s, u"Vestiaire"_s}, u", "_s));
        QVERIFY(child<QWidget>(s, u"stockFaible"_s)->isVisibleTo(s));
        // The chosen chip again chooses none.
        if (!categorie.isEmpty()) {
            click(child<QPushButton>(s, u"categorie_"_s + categorie));
            QVERIFY(!s->categorie());
        }
    }

    // An empty catalogue, and a catalogue that cannot be read.
    void emptyAndFailedCatalogue() {
        f.backend().setCollection(kProduits, {});
        auto* s = f.open(new PosScreen(caisse(u"c1"_s, u"Bar"_s)));
        auto* body = s->findChild<QStackedWidget*>();
        QTRY_COMPARE(body->currentWidget()->objectName(), u"aucunProduit"_s);
        // Hidden until the catalogue page exists.
        QVERIFY(!child<QPushButton>(s, u"ajouterProduits"_s)->isVisibleTo(s));
        QVERIFY(!child<QToolButton>(s, u"catalogue"_s)->isVisibleTo(s));
        QVERIFY(!child<QToolButton>(s, u"historique"_s)->isVisibleTo(s));
        // A damaged device copy and no backend: the failure's text, orders still work.
        f.env.preferences->setString(u"pos_produits_c2"_s, u"{oops"_s);
        auto* broken = f.open(new PosScreen(caisse(u"c2"_s, u"Terrasse"_s)));
        auto* error = child<QLabel>(broken, u"produitsErreur"_s);
        QTRY_VERIFY(error->isVisible());
        QVERIFY(error->text().startsWith(u"Erreur : "_s));
        broken->_addTicket();
        QCOMPARE(broken->session().tickets.size(), 2);
    }

    // Orders added, renamed, switched and closed through the tabs.
    void orders() {
        PosScreen* s = openScreen();
        auto* bar = child<_TicketBar>(s, u"_TicketBar"_s);
        tap(s, u"p1"_s);
        tap(s, u"p1"_s);
        QTest::keyClicks(child<QLineEdit>(s, u"recherche"_s), u"eau"_s);
        click(bar->findChild<QToolButton*>(u"ajouterTicket"_s));
        QCOMPARE(s->session().tickets.size(), 2);
        QCOMPARE(s->_ticketIdx(), 1);
        QCOMPARE(s->_t().label, u"Commande 2"_s);
        QCOMPARE(child<QLineEdit>(s, u"recherche"_s)->text(), QString()); // filters reset
        QCOMPARE(s->shownProduits().size(), 8);
        QCOMPARE(bar->tabs()[0]->findChild<QLabel*>(u"badge"_s)->text(), u"2"_s);
        QVERIFY(!bar->tabs()[1]->findChild<QLabel*>(u"badge"_s)->isVisibleTo(bar));
        tap(s, u"p3"_s);
        click(bar->tabs()[0]);
        QCOMPARE(s->_ticketIdx(), 0);
        QCOMPARE(s->_nbArticles(), 2);

        // The current tab's menu: rename.
        click(bar->tabs()[0]);
        auto* menu = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(menu);
        QVERIFY(menu->findChild<QPushButton*>(u"fermer"_s));
        click(menu->findChild<QPushButton*>(u"renommer"_s));
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QTRY_COMPARE(dialog->objectName(), u"renommerDialog"_s);
        auto* field = dialog->findChild<QLineEdit*>(u"renommerChamp"_s);
        QCOMPARE(field->text(), u"Commande 1"_s);
        field->setText(u"  Table 5  "_s);
        click(dialog->findChild<QPushButton*>(u"renommerOk"_s));
        QTRY_COMPARE(s->_t().label, u"Table 5"_s);
        // Spaces only leave the label.
        s->_promptRenameTicket(0);
        dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QTRY_COMPARE(dialog->objectName(), u"renommerDialog"_s);
        dialog->findChild<QLineEdit*>(u"renommerChamp"_s)->setText(u"   "_s);
        click(dialog->findChild<QPushButton*>(u"renommerOk"_s));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QCOMPARE(s->_t().label, u"Table 5"_s);

        // Close the first: the next one moves into its place and is current.
        s->_addTicket();
        QCOMPARE(s->_t().label, u"Commande 3"_s);
        s->_switchTicket(0);
        s->_closeTicket(0);
        QCOMPARE(s->_ticketIdx(), 0);
        QCOMPARE(s->_t().label, u"Commande 2"_s);
        s->_addTicket(); // labels are not kept unique
        QCOMPARE(s->_t().label, u"Commande 3"_s);
        s->_closeTicket(2); // the last and current: the previous becomes current
        QCOMPARE(s->_ticketIdx(), 1);
        s->_closeTicket(1);
        // Closing the only order leaves an empty "Commande 1"; its menu offers only "Renommer".
        s->_closeTicket(0);
        QCOMPARE(s->session().tickets.size(), 1);
        QCOMPARE(s->_t().label, u"Commande 1"_s);
        QVERIFY(s->_t().panier.isEmpty());
        click(bar->tabs()[0]);
        menu = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(menu && menu->findChild<QPushButton*>(u"renommer"_s));
        QVERIFY(!menu->findChild<QPushButton*>(u"fermer"_s));
    }

    void layout_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("900") << 900 << true;
        QTest::newRow("899") << 899 << false;
    }
    // The panel stands at 900 pixels also with an empty cart; below, the bar
    // shows only while the cart has lines, collapsed each time it comes back.
    void layout() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        f.nav()->resize(width, 700);
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        QTRY_COMPARE(s->width(), width);
        // The order's tab shows its whole name where the bar has room.
        QLabel* tabName = child<_TicketBar>(s, u"_TicketBar"_s)->tabs()[0]->findChild<QLabel*>(u"label"_s);
        QTRY_VERIFY(tabName->isVisible());
        QCOMPARE(tabName->text(), u"Commande 1"_s);
        QVERIFY2(tabName->width() >= tabName->sizeHint().width(),
                 qPrintable(QString::number(tabName->width())));
        auto* panel = child<_PanierPanel>(s, u"_PanierPanel"_s);
        auto* bar = child<_PanierBar>(s, u"_PanierBar"_s);
        QCOMPARE(s->wide(), wide);
        QCOMPARE(panel->isVisible(), wide);
        QVERIFY(!bar->isVisible());
        tap(s, u"p1"_s);
        tap(s, u"p1"_s);
        tap(s, u"p1"_s);
        QCOMPARE(bar->isVisible(), !wide);
        if (wide)
            return;
        QCOMPARE(child<QLabel>(bar, u"articles"_s)->text(), u"3 article(s)"_s);
        QVERIFY(!bar->expanded());
        QTest::mouseClick(child<QLabel>(bar, u"articles"_s)->parentWidget(), Qt::LeftButton, {},
                          child<QLabel>(bar, u"totalNet"_s)->geometry().center());
        QVERIFY(bar->expanded());
        auto* lignes = child<PanierLignes>(bar, u"panierLignes"_s);
        QTRY_VERIFY(lignes->isVisible() && lignes->rowRect(0).isValid());
        clickRow(lignes, 0, PanierLignes::boutonMoins(lignes->rowRect(0), PanierLignes::Style::Bar).center());
        QCOMPARE(s->_nbArticles(), 2);
        s->_updateQte(u"p1"_s, -2);
        QVERIFY(!bar->isVisible());
        tap(s, u"p1"_s);
        QVERIFY(bar->isVisible());
        QVERIFY(!bar->expanded());
        QCOMPARE(child<QPushButton>(bar, u"encaisser"_s)->text(),
                 u"Encaisser "_s + moneyFormatter(u"FCFA"_s).format(5000));
    }

    // Orders of two tills outlive their screens and a restart (a new store on the same
    // SQLite file); the tills whose orders have items stay for the bubble, the others go.
    void ordersSurviveClosingAndRestart() {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"prefs.sqlite"_s);
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        PosScreen* bar = openScreen();
        tap(bar, u"p1"_s);
        bar->_addTicket();
        tap(bar, u"p3"_s);
        f.nav()->close(bar);
        f.backend().setCollection(kProduits,
                                  {produit(u"t1"_s, u"Pizza"_s, u"nourriture"_s, 6000, {}, u"c2"_s)});
        PosScreen* terrasse = openScreen(caisse(u"c2"_s, u"Terrasse"_s));
        tap(terrasse, u"t1"_s);
        QCOMPARE(PosSessions::instance().bulle().size(), 1); // c1 only: c2's screen is open
        f.nav()->close(terrasse);
        auto* vide = f.open(new PosScreen(caisse(u"c3"_s, u"Vide"_s)));
        f.nav()->close(vide);
        QTRY_VERIFY(!PosSessions::instance()[u"c3"_s]);
        QCOMPARE(PosSessions::instance().bulle().size(), 2);

        // Reopened in the same process: both orders and the same current order.
        f.backend().setCollection(kProduits, catalogue());
        PosScreen* again = openScreen();
        QCOMPARE(again->session().tickets.size(), 2);
        QCOMPARE(again->_ticketIdx(), 1);
        f.nav()->close(again);
        // Saved by now as the restart will read it: both tills, c1 on its second order.
        const auto savedForRestart = [] {
            const QJsonArray stored = QJsonDocument::fromJson(platform::preferences()
                                                                  .getString(u"pos_sessions_en_cours"_s)
                                                                  .value_or(QString())
                                                                  .toUtf8())
                                          .array();
            QSet<QString> ids;
            int idxC1 = -1;
            for (const QJsonValue& v : stored) {
                const QString id = v[u"caisse"_s][u"id"_s].toString();
                ids.insert(id);
                if (id == u"c1"_s)
                    idxC1 = v[u"idx"_s].toInt();
            }
            return ids == QSet<QString>{u"c1"_s, u"c2"_s} && idxC1 == 1;
        };
        QTRY_VERIFY(savedForRestart());

        // A new process: a new store on the same file.
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        PosSessions restarted;
        restarted.load();
        QTRY_VERIFY(restarted.charge());
        QVERIFY(restarted[u"c1"_s] && restarted[u"c2"_s]);
        QVERIFY(!restarted[u"c3"_s]);
        const PosSession& c1 = *restarted[u"c1"_s];
        QCOMPARE(c1.tickets.size(), 2);
        QCOMPARE(c1.idx, 1);
        QCOMPARE(c1.tickets[0].panier.lignes()[0].produit.id, u"p1"_s);
        QCOMPARE(c1.tickets[1].panier.lignes()[0].produit.id, u"p3"_s);
        restarted.marquerConnecte();
        QCOMPARE(restarted.bulle().size(), 2);
    }

    // Offline shows the red strip and sends nothing; back online, one sync; a
    // repeated report starts none.
    void offlineThenOnline() {
        storeWaitingSale();
        f.env.connectivity->setOffline(true);
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        QVERIFY(s->offline());
        auto* strip = child<QWidget>(s, u"offlineStrip"_s);
        QTRY_COMPARE(strip->height(), 34);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
        tap(s, u"p2"_s); // selling works offline
        QCOMPARE(s->_nbArticles(), 1);
        f.env.connectivity->setOffline(false);
        QVERIFY(!s->offline());
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        QTRY_COMPARE(strip->height(), 0);
        f.env.connectivity->setOffline(false);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(f.backend().count(kLedger, "POST"), 1);
    }

    // Online from the start: one sync after the first frame.
    void onlineSyncsOnceAtStart() {
        storeWaitingSale();
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        QVERIFY(!s->offline());
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        QCOMPARE(child<QWidget>(s, u"offlineStrip"_s)->height(), 0);
    }

    // Another device changes the catalogue while the screen is open: the screen reads it again when a
    // sync run ends and when it is shown again. The open orders' lines take the product as it is now
    // (not sold yet, they sell at the price of the moment) and a price changed is said above the
    // products. Order 1 holds Bière (1 000) x2 and Eau (500); order 2 holds Bière x1.
    void cartTakesThePricesOfTheCatalogueReadAgain_data() {
        QTest::addColumn<QString>("when"); // "sync": a sync run ends; "back": shown again
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value"); // undefined: deleted
        QTest::addColumn<double>("total");     // order 1's
        QTest::addColumn<QString>("note");
        QTest::newRow("price, a sync run ends") << u"sync"_s << u"p2"_s << u"prix"_s << QJsonValue(1200)
                                                << 2900.0 << prixChange(u"Bière"_s, 1000, 1200);
        QTest::newRow("price, shown again") << u"back"_s << u"p2"_s << u"prix"_s << QJsonValue(600) << 1700.0
                                            << prixChange(u"Bière"_s, 1000, 600);
        QTest::newRow("price of a product in no order")
            << u"sync"_s << u"p5"_s << u"prix"_s << QJsonValue(350) << 2500.0 << QString();
        // Shown as the catalogue holds it ("350,5 F"), not as the whole amount it is not.
        QTest::newRow("price with decimals of a product in no order")
            << u"sync"_s << u"p5"_s << u"prix"_s << QJsonValue(350.5) << 2500.0 << QString();
        QTest::newRow("stock only") << u"sync"_s << u"p2"_s << u"stock"_s << QJsonValue(3) << 2500.0
                                    << QString();
        QTest::newRow("name only") << u"back"_s << u"p2"_s << u"nom"_s << QJsonValue(u"Bière blonde"_s)
                                   << 2500.0 << QString();
        QTest::newRow("deleted elsewhere")
            << u"sync"_s << u"p3"_s << QString() << QJsonValue(QJsonValue::Undefined) << 2500.0 << QString();
    }
    void cartTakesThePricesOfTheCatalogueReadAgain() {
        QFETCH(QString, when);
        QFETCH(QString, id);
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(double, total);
        QFETCH(QString, note);
        pos_waits::FirstSyncRun firstRun;
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        tap(s, u"p2"_s);
        tap(s, u"p2"_s);
        tap(s, u"p3"_s);
        s->_addTicket();
        tap(s, u"p2"_s);
        s->_switchTicket(0);
        QCOMPARE(s->_totalBrut(), 2500.0);
        QVERIFY(firstRun.over(u"c1"_s));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        const int reads = f.backend().count(kProduits, "GET");
        changedElsewhere(f.backend(), id, field, value);
        if (when == u"sync"_s) {
            PosScreen::_synchroniserVentes();
        } else {
            auto* other = new QWidget;
            f.nav()->push(other);
            QTRY_VERIFY(!s->isVisible());
            f.nav()->close(other);
        }
        QTRY_VERIFY(f.backend().count(kProduits, "GET") > reads);
        QList<Produit> held;
        for (const QJsonValue& p : f.backend().collection(kProduits))
            held << Produit::fromJson(p.toObject());
        QTRY_VERIFY(s->produits() == held);
        if (id == u"p5"_s || field == u"prix"_s)
            QTRY_COMPARE(s->grid()->paintedRow(indexOf(s, id)).value(u"prix"_s).text,
                         moneyAsStored(value.toDouble(), QString()).trimmed() + u" F"_s);
        QTRY_COMPARE(s->_totalBrut(), total);
        QCOMPARE(panelLabel(s, u"totalNet"_s)->text(), moneyFormatter(u"FCFA"_s).format(total));
        QCOMPARE(s->prixMisAJourShown(), note.isEmpty() ? QString() : u"Prix mis à jour : "_s + note);
        // Each order's lines as the catalogue holds the product now, the deleted one as it was.
        for (const PosTicket& t : s->session().tickets)
            for (const LignePanier& l : t.panier.lignes()) {
                const QJsonObject held = f.backend().item(kProduits, l.produit.id);
                QCOMPARE(l.produit.prix, held.isEmpty() ? 500.0 : held.value(u"prix"_s).toDouble());
                QCOMPARE(l.produit.nom, held.isEmpty() ? u"Eau minérale"_s : held.value(u"nom"_s).toString());
                QCOMPARE(l.produit.stock, held.contains(u"stock"_s)
                                              ? std::optional(held.value(u"stock"_s).toInt())
                                              : std::nullopt);
            }
        QCOMPARE(s->session().tickets[1].panier.find(u"p2"_s)->produit.prix,
                 f.backend().item(kProduits, u"p2"_s).value(u"prix"_s).toDouble());
        if (note.isEmpty())
            return;
        // A unit added now sells at the new price; the note goes once no order has lines left.
        tap(s, u"p2"_s);
        QCOMPARE(s->_totalBrut(), total + value.toDouble());
        s->_clearPanier();
        QVERIFY(!s->prixMisAJourShown().isEmpty());
        s->_switchTicket(1);
        s->_clearPanier();
        QCOMPARE(s->prixMisAJourShown(), QString());
    }

    // The note names every price changed in the orders, each once, and closes with its button.
    void priceNoteNamesEachChangeOnce() {
        pos_waits::FirstSyncRun firstRun;
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        tap(s, u"p2"_s);
        tap(s, u"p7"_s);
        s->_addTicket();
        tap(s, u"p2"_s);
        QVERIFY(firstRun.over(u"c1"_s));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        changedElsewhere(f.backend(), u"p2"_s, u"prix"_s, 1100);
        changedElsewhere(f.backend(), u"p7"_s, u"prix"_s, 150);
        PosScreen::_synchroniserVentes();
        const QString note = u"Prix mis à jour : "_s + prixChange(u"Bière"_s, 1000, 1100) + u", "_s +
                             prixChange(kHostile, 100, 150);
        QTRY_COMPARE(s->prixMisAJourShown(), note);
        QCOMPARE(child<QLabel>(s, u"prixMisAJour"_s)->textFormat(), Qt::PlainText);
        click(child<QToolButton>(s, u"prixVu"_s));
        QCOMPARE(s->prixMisAJourShown(), QString());
        // Read again with nothing changed: nothing said again.
        const int reads = f.backend().count(kProduits, "GET");
        PosScreen::_synchroniserVentes();
        QTRY_VERIFY(f.backend().count(kProduits, "GET") > reads);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(s->prixMisAJourShown(), QString());
    }

    // Bière changes price at one sync run, Eau at the next, the note never closed: the cashier,
    // looking only after the second, still reads both. Closed, the note starts afresh.
    void priceNoteKeepsTheChangesNotSeen() {
        pos_waits::FirstSyncRun firstRun;
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        tap(s, u"p2"_s);
        tap(s, u"p3"_s);
        QVERIFY(firstRun.over(u"c1"_s));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        changedElsewhere(f.backend(), u"p2"_s, u"prix"_s, 1200);
        PosScreen::_synchroniserVentes();
        QTRY_COMPARE(s->prixMisAJourShown(), u"Prix mis à jour : "_s + prixChange(u"Bière"_s, 1000, 1200));
        changedElsewhere(f.backend(), u"p3"_s, u"prix"_s, 600);
        PosScreen::_synchroniserVentes();
        QTRY_COMPARE(s->prixMisAJourShown(), u"Prix mis à jour : "_s + prixChange(u"Bière"_s, 1000, 1200) +
                                                 u", "_s + prixChange(u"Eau minérale"_s, 500, 600));
        click(child<QToolButton>(s, u"prixVu"_s));
        changedElsewhere(f.backend(), u"p3"_s, u"prix"_s, 700);
        PosScreen::_synchroniserVentes();
        QTRY_COMPARE(s->prixMisAJourShown(),
                     u"Prix mis à jour : "_s + prixChange(u"Eau minérale"_s, 600, 700));
    }

    // The price changes while the payment sheet is open on 1 000: the sheet's copy of the cart keeps
    // what it showed, and the sale recorded is whole (its line adds up to its total).
    void priceChangesWhileThePaymentSheetIsOpen() {
        pos_models::saveCaisses({caisse(u"c1"_s, u"Bar"_s)});
        f.env.preferences->setBool(u"pos_migrated_bar"_s, true);
        cashin::install();
        pos_waits::FirstSyncRun firstRun;
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        tap(s, u"p2"_s);
        QVERIFY(firstRun.over(u"c1"_s));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        click(child<QPushButton>(s, u"encaisser"_s));
        auto* sheet = testenv::overlayOf<_EncaisserSheet>(f.nav());
        QVERIFY(sheet);
        const int reads = f.backend().count(kProduits, "GET");
        changedElsewhere(f.backend(), u"p2"_s, u"prix"_s, 1200);
        PosScreen::_synchroniserVentes();
        QTRY_VERIFY(f.backend().count(kProduits, "GET") > reads);
        QTRY_COMPARE(s->_totalBrut(), 1200.0);
        QCOMPARE(child<QLabel>(sheet, u"titreEncaisser"_s)->text(), u"Encaisser "_s + fcfa(1000));
        click(child<QPushButton>(sheet, u"mode_especes"_s));
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(pos_models::loadVentesCaisse(u"c1"_s).size(), 1);
        const Vente v = pos_models::loadVentesCaisse(u"c1"_s).first();
        QCOMPARE(v.totalBrut, 1000.0);
        QCOMPARE(v.lignes.size(), 1);
        QCOMPARE(v.lignes.first().prixUnitaire, 1000.0);
    }

    // The till home's tile and the PIN sign-in push the selling screen with the server.
    void homeOpensTheSellingScreen() {
        pos_routes::install();
        Serveur awa;
        awa.id = u"s1"_s;
        awa.nom = kHostile;
        awa.definirPin(u"1234"_s);
        pos_models::saveServeurs({awa});
        auto* home = f.open(new PosHomeScreen);
        const auto caisses = home->caisses();
        QVERIFY(!caisses.isEmpty());
        home->_openCaisse(caisses.first(), {awa});
        auto* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(sheet);
        click(sheet->findChildren<QPushButton*>(u"serveurChip"_s).first());
        for (QChar d : u"1234"_s)
            for (QPushButton* key : sheet->findChildren<QPushButton*>(u"_PinKey"_s))
                if (key->text() == QString(d)) {
                    click(key);
                    break;
                }
        PosScreen* s = nullptr;
        QTRY_VERIFY((s = qobject_cast<PosScreen*>(f.nav()->currentPage())));
        QCOMPARE(s->caisse(), caisses.first());
        auto* serveur = child<QLabel>(s, u"titreServeur"_s);
        QCOMPARE(serveur->text(), u"👤 "_s + isolated(kHostile));
        QCOMPARE(serveur->textFormat(), Qt::PlainText);
        QCOMPARE(PosSessions::instance()[caisses.first().id]->serveur->id, u"s1"_s);
    }

    // A product's photo fills its tile's top once read; without one, or when it
    // cannot be read, the category's emoji stays.
    void photosFillTheirTiles() {
        const QByteArray png = testenv::imageBytes(Qt::red);
        f.backend().routeAbsolute("GET", u"/pics/red.png"_s, [png](const FakeRequest&) {
            return FakeResponse::raw(200, png, "image/png");
        });
        const QString origin = f.backend().origin().toString();
        QJsonObject withPhoto = produit(u"p1"_s, u"Ticket VIP"_s, u"ticket"_s, 5000);
        withPhoto.insert(u"imageUrl"_s, origin + u"/pics/red.png"_s);
        QJsonObject missing = produit(u"p2"_s, u"Bière"_s, u"boisson"_s, 1000);
        missing.insert(u"imageUrl"_s, origin + u"/pics/none.png"_s);
        f.backend().setCollection(kProduits,
                                  {withPhoto, missing, produit(u"p3"_s, u"Eau"_s, u"boisson"_s, 500)});
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        ListView* grid = s->grid();
        // The middle of a tile's top, where the photo or the emoji's background is.
        const auto topOf = [grid](int row) {
            const QRect cell = grid->rowRect(row);
            return grid->viewport()->grab().toImage().pixelColor(cell.left() + 12, cell.top() + 12);
        };
        QTRY_COMPARE(topOf(indexOf(s, u"p1"_s)), QColor(Qt::red));
        QVERIFY(topOf(indexOf(s, u"p2"_s)) != QColor(Qt::red));
        QVERIFY(topOf(indexOf(s, u"p3"_s)) != QColor(Qt::red));
    }

    // 5,000 products: one model, no widget per tile; a keystroke filters them all.
    void longCatalogue() {
        QJsonArray many;
        for (int i = 0; i < 5000; ++i)
            many.append(produit(u"x"_s + QString::number(i), u"Produit "_s + QString::number(i),
                                i % 2 ? u"boisson"_s : u"nourriture"_s, 100 + i, i % 50));
        f.backend().setCollection(kProduits, many);
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        QTRY_COMPARE(s->grid()->count(), 5000);
        QVERIFY(s->findChildren<QWidget*>().size() < 300);
        QTest::keyClicks(child<QLineEdit>(s, u"recherche"_s), u"produit 499"_s);
        QCOMPARE(s->grid()->count(), 11); // 499 and 4990 to 4999
        click(child<QPushButton>(s, u"categorie_boisson"_s));
        QCOMPARE(s->grid()->count(), 6);
    }

    void oneLineLabelElides_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("fits") << u"Stock faible : Bière"_s << 300;
        QTest::newRow("long list") << (u"Stock faible : "_s +
                                       QStringList(400, u"Eau minérale"_s).join(u", "_s))
                                   << 300;
        QTest::newRow("narrow letters") << QString(2000, u'i') << 300;
        QTest::newRow("wide letters") << QString(2000, u'W') << 120;
        QTest::newRow("no room") << QString(500, u'a') << 0;
    }
    // A long text shows as the same elided line as Qt makes of the whole text.
    void oneLineLabelElides() {
        QFETCH(QString, text);
        QFETCH(int, width);
        OneLineLabel label;
        label.setFixedWidth(width);
        label.setFullText(text);
        const int room = std::max(0, label.contentsRect().width());
        QCOMPARE(label.text(), QFontMetrics(label.font()).elidedText(text, Qt::ElideRight, room));
        QCOMPARE(label.fullText(), text);
    }

    // PNGs of the screen, wide and narrow, dark and light, for a look (TAVIK_GRAB_DIR).
    void grabs() {
        if (testenv::grabDir().isEmpty())
            QSKIP("TAVIK_GRAB_DIR not set");
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            for (int width : {1200, 700}) {
                f.nav()->resize(width, 760);
                PosScreen* s = openScreen();
                QVERIFY(f.show());
                tap(s, u"p2"_s);
                tap(s, u"p2"_s);
                tap(s, u"p7"_s);
                s->_t().clientNom = kHostile;
                s->_t().reservationId = u"r1"_s;
                s->_t().reservationLabel = u"RES-001 — "_s + kHostile;
                s->_addTicket();
                s->_switchTicket(0);
                if (width < 900)
                    child<_PanierBar>(s, u"_PanierBar"_s)->setExpanded(true);
                // Another device changed two prices, one of a long right-to-left name (each time
                // another price: the till's list may still hold the last one).
                QVERIFY(pos_waits::roundTrip(f.backend()));
                const auto now = [this](const QString& id) {
                    return f.backend().item(kProduits, id).value(u"prix"_s).toDouble();
                };
                changedElsewhere(f.backend(), u"p2"_s, u"prix"_s, now(u"p2"_s) + 200);
                changedElsewhere(f.backend(), u"p7"_s, u"nom"_s,
                                 u"\u200Fبيرة "_s + QString(300, QChar(0x0628)) + u" \u202B"_s);
                changedElsewhere(f.backend(), u"p7"_s, u"prix"_s, now(u"p7"_s) + 50);
                PosScreen::_synchroniserVentes();
                QTRY_VERIFY_WITH_TIMEOUT(!s->prixMisAJourShown().isEmpty(), 30000);
                f.env.connectivity->setOffline(true);
                QTRY_COMPARE(child<QWidget>(s, u"offlineStrip"_s)->height(), 34);
                pos_waits::picture(f.nav(), u"pos_%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s).arg(width));
                f.env.connectivity->setOffline(false);
                f.nav()->close(s);
                PosSessions::instance().abandonner({u"c1"_s});
            }
        }
    }
};

QTEST_MAIN(TstPosScreen)
#include "tst_pos_screen.moc"
