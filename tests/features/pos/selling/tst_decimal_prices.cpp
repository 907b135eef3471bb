#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/format/stored_amount.h"
#include "features/commande_table/stored_figure.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/cashin/whatsapp_recu_dialog.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/pos_waits.h"
#include "features/pos/selling/panier_lignes.h"
#include "features/pos/selling/panier_view.h"
#include "features/pos/selling/pos_screen.h"
#include "features/pos/selling/produit_grid.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/screen_probe.h"
#include "ui/list/row_canvas.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// Prices the backend holds with decimals (another device, an import), as the
// till shows, sums and records them.
namespace {

const QString kProduits = u"/event/pos/produits"_s;
const QString kLedger = u"/event/finance/transactions"_s;

QJsonObject produit(const QString& id, const QString& nom, double prix) {
    return {{u"id"_s, id},
            {u"nom"_s, nom},
            {u"categorie"_s, u"boisson"_s},
            {u"prix"_s, prix},
            {u"caisseId"_s, u"c1"_s}};
}

// The whole francs a shown amount ("7 502 FCFA", "2 501 F") says.
double shownFrancs(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
        else if (c == u',')
            break;
    return digits.toDouble();
}

template <class W> W* child(QWidget* in, const QString& name) {
    return in->findChild<W*>(name);
}

} // namespace

class TstDecimalPrices : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    PosScreen* openScreen() {
        auto* s =
            f.open(new PosScreen(Caisse{u"c1"_s, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}, std::nullopt));
        if (!testenv::waitFor([s] { return s->grid()->count() > 0; }))
            qWarning("no product shown");
        return s;
    }
    static int indexOf(PosScreen* s, const QString& id) {
        const QList<Produit> shown = s->shownProduits();
        for (int i = 0; i < shown.size(); ++i)
            if (shown[i].id == id)
                return i;
        return -1;
    }
    void tap(PosScreen* s, const QString& id) {
        const int row = indexOf(s, id);
        QVERIFY(row >= 0);
        QTest::mouseClick(s->grid()->viewport(), Qt::LeftButton, {}, s->grid()->rowRect(row).center());
    }
    static QLabel* panelLabel(PosScreen* s, const QString& name) {
        return child<QLabel>(child<_PanierPanel>(s, u"_PanierPanel"_s), name);
    }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        f.backend().setCollection(kProduits,
                                  {produit(u"p1"_s, u"Bière"_s, 1000), produit(u"a"_s, u"Jus A"_s, 2500.5),
                                   produit(u"b"_s, u"Jus B"_s, 2500.5), produit(u"c"_s, u"Jus C"_s, 2500.5)});
        f.backend().setCollection(kLedger, {});
    }
    void cleanup() { f.stop(); }

    // A stored price is shown with the decimals it holds, never with digits
    // the double's binary form adds past them: 1234567.89 is no
    // "1 234 567,8899999999 FCFA".
    void storedPriceShowsNoBinaryArtefact_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1234567.89") << 1234567.89 << u"1\u202F234\u202F567,89\u00A0FCFA"_s;
        QTest::newRow("5000000.55") << 5000000.55 << u"5\u202F000\u202F000,55\u00A0FCFA"_s;
        QTest::newRow("10000000.1") << 10000000.1 << u"10\u202F000\u202F000,1\u00A0FCFA"_s;
    }
    void storedPriceShowsNoBinaryArtefact() {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(fcfaAsStored(amount), expected);
        // The menu catalogue's card, the same price stored as a number or a text.
        QCOMPARE(stored::fcfaText(QJsonValue(amount)), expected);
        QCOMPARE(stored::fcfaText(QJsonValue(QString::number(amount, 'g', 17))), expected);
    }

    // Another device stores Bière at 1 000,4 while it is in an order: the
    // note says the new price as the grid shows it, not "1 000 → 1 000 FCFA",
    // a change between two equal figures.
    void priceNoteSaysADecimalChange() {
        pos_waits::FirstSyncRun firstRun;
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        tap(s, u"p1"_s);
        QVERIFY(firstRun.over(u"c1"_s));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        f.backend().setCollection(kProduits,
                                  {produit(u"p1"_s, u"Bière"_s, 1000.4), produit(u"a"_s, u"Jus A"_s, 2500.5),
                                   produit(u"b"_s, u"Jus B"_s, 2500.5), produit(u"c"_s, u"Jus C"_s, 2500.5)});
        PosScreen::_synchroniserVentes();
        QTRY_COMPARE(s->_t().panier.find(u"p1"_s)->produit.prix, 1000.4);
        // The line is a whole amount: 1 000,4 once is 1 000 francs.
        QCOMPARE(s->_totalBrut(), 1000.0);
        QTRY_VERIFY(!s->prixMisAJourShown().isEmpty());
        QCOMPARE(s->grid()->paintedRow(indexOf(s, u"p1"_s)).value(u"prix"_s).text, u"1\u202F000,4 F"_s);
        QCOMPARE(s->prixMisAJourShown(),
                 u"Prix mis à jour : "_s + isolated(u"Bière"_s) + u" 1\u202F000 → "_s + fcfaAsStored(1000.4));
    }

    // Three products the grid shows at "2 500,5 F", one of each in the order:
    // each line shows "2 501 F", the order's total "7 502 FCFA". What the
    // cashier reads does not add up.
    void cartLinesAddUpToTheTotalShown() {
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        QCOMPARE(s->grid()->paintedRow(indexOf(s, u"a"_s)).value(u"prix"_s).text, u"2\u202F500,5 F"_s);
        tap(s, u"a"_s);
        tap(s, u"b"_s);
        tap(s, u"c"_s);
        auto* lignes = child<PanierLignes>(child<_PanierPanel>(s, u"_PanierPanel"_s), u"panierLignes"_s);
        QVERIFY(lignes);
        QTRY_COMPARE(lignes->count(), 3);
        double lines = 0;
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            const QString text = lignes->paintedRow(i).value(u"total"_s).text;
            shown << text;
            lines += shownFrancs(text);
        }
        const QString total = panelLabel(s, u"totalNet"_s)->text();
        QVERIFY2(lines == shownFrancs(total), qPrintable(shown.join(u" + "_s) + u" shown, total "_s + total));
    }

    // The same order cashed in: the sheet says "Encaisser 7 502 FCFA", the
    // cashier takes 7 502, and the sale recorded and sent to the ledger holds
    // 7 501,5, an amount no one was shown. Each line is a whole amount, the
    // gross their sum, a percentage off it whole: the figure cashed is the one
    // recorded, sent and sent again on the receipt, whose lines add up to it.
    void saleRecordsTheAmountCashedIn_data() {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<double>("pourcent"); // 0: no discount
        QTest::addColumn<QList<double>>("lignes");
        QTest::addColumn<double>("net");
        QTest::newRow("three at 2 500,5")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << 0.0 << QList<double>{2501, 2501, 2501} << 7503.0;
        // 2 × 2 500,5 is one line of 5 001; 10 % of 8 502 is 850.
        QTest::newRow("mixed, 10 % off") << QStringList{u"a"_s, u"a"_s, u"b"_s, u"p1"_s} << 10.0
                                         << QList<double>{5001, 2501, 1000} << 7652.0;
        // 15 % of 8 503 is 1 275,45, taken off as 1 275.
        QTest::newRow("mixed, 15 % off") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"p1"_s} << 15.0
                                         << QList<double>{2501, 2501, 2501, 1000} << 7228.0;
    }
    void saleRecordsTheAmountCashedIn() {
        QFETCH(QStringList, taps);
        QFETCH(double, pourcent);
        QFETCH(QList<double>, lignes);
        QFETCH(double, net);
        pos_models::saveCaisses({Caisse{u"c1"_s, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}});
        f.env.preferences->setBool(u"pos_migrated_bar"_s, true);
        cashin::install();
        pos_waits::FirstSyncRun firstRun;
        PosScreen* s = openScreen();
        QVERIFY(f.show());
        if (pourcent > 0)
            s->_t().remise = Remise{true, pourcent, MotifRemise::promotion, std::nullopt};
        for (const QString& id : taps)
            tap(s, id);
        double brut = 0;
        for (double l : lignes)
            brut += l;
        QTRY_COMPARE(panelLabel(s, u"totalNet"_s)->text(), fcfa(net));
        if (pourcent > 0)
            QTRY_COMPARE(panelLabel(s, u"totalBrut"_s)->text(), fcfa(brut));
        QVERIFY(firstRun.over(u"c1"_s));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QTest::mouseClick(child<QPushButton>(s, u"encaisser"_s), Qt::LeftButton);
        auto* sheet = testenv::overlayOf<_EncaisserSheet>(f.nav());
        QVERIFY(sheet);
        const QString titre = child<QLabel>(sheet, u"titreEncaisser"_s)->text();
        QTest::mouseClick(child<QPushButton>(sheet, u"mode_especes"_s), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(sheet, u"confirmerEncaissement"_s), Qt::LeftButton);
        QTRY_COMPARE(pos_models::loadVentesCaisse(u"c1"_s).size(), 1);
        const Vente v = pos_models::loadVentesCaisse(u"c1"_s).first();
        QTRY_VERIFY(f.backend().count(kLedger, "POST") >= 1);
        const double sent = f.backend().collection(kLedger).first().toObject().value(u"montant"_s).toDouble();
        QVERIFY2(v.total == shownFrancs(titre) && sent == shownFrancs(titre),
                 qPrintable(titre + u" shown; recorded "_s + QString::number(v.total) + u", sent "_s +
                            QString::number(sent)));
        QCOMPARE(titre, u"Encaisser "_s + fcfa(net));
        QCOMPARE(v.totalBrut, brut);
        QCOMPARE(v.lignes.size(), lignes.size());
        const QString recu = _WhatsAppRecuDialog::texteRecu(v);
        for (qsizetype i = 0; i < lignes.size(); ++i) {
            QCOMPARE(v.lignes[i].montant(), lignes[i]);
            QVERIFY2(recu.contains(isolated(v.lignes[i].nomProduit) + u" — "_s + fcfa(lignes[i])),
                     qPrintable(recu));
        }
        QVERIFY2(recu.contains(u"*Total : "_s + fcfa(net) + u"*"_s), qPrintable(recu));
        if (pourcent > 0)
            QVERIFY2(recu.contains(u" : -"_s + fcfa(brut - net)), qPrintable(recu));
    }
};

QTEST_MAIN(TstDecimalPrices)
#include "tst_decimal_prices.moc"
