#include "core/api/token_storage.h"
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/cashin/paiement_mixte_sheet.h"
#include "features/pos/cashin/remise_sheet.h"
#include "features/pos/cashin/whatsapp_recu_dialog.h"
#include "features/pos/pin_pad.h"
#include "features/pos/pos_driver.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/pos_waits.h"
#include "features/pos/selling/pos_screen.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"
#include "ui/theme/theme_mode_notifier.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString kProduits = u"/event/pos/produits"_s;
const QString kLedger = u"/event/finance/transactions"_s;
const QString kHostile = u"<img src=/etc/x.png><b>X</b>"_s;

Caisse caisse() {
    return {u"c1"_s, u"Bar"_s, u"2025-01-01T08:00:00.000"_s};
}

QJsonObject produit(const QString& id, const QString& nom, const QString& categorie, double prix,
                    std::optional<int> stock = std::nullopt) {
    QJsonObject o{{u"id"_s, id},
                  {u"nom"_s, nom},
                  {u"categorie"_s, categorie},
                  {u"prix"_s, prix},
                  {u"caisseId"_s, u"c1"_s}};
    if (stock)
        o.insert(u"stock"_s, *stock);
    return o;
}

// A ticket and a drink tracked in stock, a service that is not.
QJsonArray catalogue() {
    return {produit(u"p1"_s, u"Ticket VIP"_s, u"ticket"_s, 5000, 100),
            produit(u"p2"_s, u"Bière"_s, u"boisson"_s, 1000, 2),
            produit(u"p3"_s, u"Vestiaire"_s, u"service"_s, 300)};
}

using pos_fixtures::serveur;

void click(QAbstractButton* b) {
    QVERIFY(b);
    QVERIFY(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
}

template <class W> W* child(QWidget* in, const QString& name) {
    return in ? in->findChild<W*>(name) : nullptr;
}

QJsonObject bodyOf(const FakeRequest& r) {
    return QJsonDocument::fromJson(r.body).object();
}

// Stores every write but those of one key, which fail as a full disk would.
class RefusingStore : public MemoryPreferenceStore {
public:
    QString refused;
    std::optional<QString> update(const QString& key, const TextUpdate& change) override {
        if (key == refused)
            throw StorageException("disque plein");
        return MemoryPreferenceStore::update(key, change);
    }
};

} // namespace

class TstCashinFlow : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    PosScreen* openScreen(std::optional<Serveur> serveur = {}) {
        return pos_driver::open(f, caisse(), std::move(serveur));
    }
    void tap(PosScreen* s, const QString& id, int times = 1) { pos_driver::tap(s, id, times); }
    _EncaisserSheet* openEncaisser(PosScreen* s) {
        QTest::mouseClick(child<QPushButton>(s, u"encaisser"_s), Qt::LeftButton);
        return testenv::overlayOf<_EncaisserSheet>(f.nav());
    }
    // The cash-in sheet over one ticket of 5 000, the single mode Wave chosen.
    _EncaisserSheet* openWaveCashIn() {
        PosScreen* s = openScreen();
        tap(s, u"p1"_s);
        _EncaisserSheet* sheet = openEncaisser(s);
        if (sheet)
            click(child<QPushButton>(sheet, u"mode_wave"_s));
        return sheet;
    }
    _PaiementMixteSheet* openMixte(_EncaisserSheet* sheet) {
        click(child<QPushButton>(sheet, u"paiementMixte"_s));
        return testenv::overlayOf<_PaiementMixteSheet>(f.nav());
    }
    _RemiseSheet* openRemise(PosScreen* s) {
        QTest::mouseClick(child<QPushButton>(child<QWidget>(s, u"_PanierPanel"_s), u"remise"_s),
                          Qt::LeftButton);
        return testenv::overlayOf<_RemiseSheet>(f.nav());
    }
    static QPushButton* key(PinPad* pad, QChar digit) {
        for (QPushButton* k : pad->findChildren<QPushButton*>(u"_PinKey"_s))
            if (k->text() == QString(digit))
                return k;
        return nullptr;
    }
    static void typePin(PinPad* pad, const QString& pin) {
        for (QChar d : pin)
            click(key(pad, d));
    }
    static QList<Vente> ventes() { return pos_models::loadVentesCaisse(u"c1"_s); }
    // A sale of one p3 confirmed on `s` and refused, `said`: the cart stays, nothing is stored or sent.
    void saleRefused(PosScreen* s, const QString& said, const QString& grab) {
        tap(s, u"p3"_s);
        auto* sheet = openEncaisser(s);
        QVERIFY(sheet);
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(testenv::shownSnack(), said);
        testenv::grabBothThemes(s, grab);
        QCOMPARE(s->_t().panier.size(), 1);
        QVERIFY(!f.env.preferences->contains(u"pos_ventes_c1"_s));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
    }
    // The window as shown, saved under TAVIK_GRAB_DIR when it is set (to look at by eye).
    void grab(const QString& name) {
        const QString dir = qEnvironmentVariable("TAVIK_GRAB_DIR");
        QCoreApplication::processEvents();
        if (!dir.isEmpty())
            QVERIFY(f.nav()->grab().save(dir + u"/"_s + name + u".png"_s));
    }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        f.backend().setCollection(kProduits, catalogue());
        f.backend().setCollection(kLedger, {});
        pos_models::saveCaisses({caisse()});
        cashin::install();
        PinPad::reset();
        PinPad::firstWaitMs() = 300;
    }
    void cleanup() { f.stop(); }

    // One sale in each mode: the recorded sale, the stock of tracked products
    // lowered on the backend (the untracked one untouched), the order emptied
    // with its customer kept, the customer remembered and the sale sent online.
    void cashesInEachMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("ledgerMode");
        QTest::newRow("espèces") << u"especes"_s << u"especes"_s;
        QTest::newRow("orange") << u"orangeMoney"_s << u"mobile_money"_s;
        QTest::newRow("wave") << u"wave"_s << u"mobile_money"_s;
        QTest::newRow("mtn") << u"mtnMoney"_s << u"mobile_money"_s;
        QTest::newRow("carte") << u"carte"_s << u"carte"_s;
    }
    void cashesInEachMode() {
        QFETCH(QString, mode);
        QFETCH(QString, ledgerMode);
        PosScreen* s = openScreen(serveur(u"s1"_s, u"Awa"_s, u"1234"_s));
        tap(s, u"p2"_s, 5); // stock 2 sold 5 times: 0
        tap(s, u"p3"_s);
        s->refresh([s] {
            s->_t().clientNom = kHostile;
            s->_t().clientTel = u"0700000000"_s;
        });
        auto* sheet = openEncaisser(s);
        QVERIFY(sheet);
        QCOMPARE(child<QLabel>(sheet, u"titreEncaisser"_s)->text(),
                 u"Encaisser "_s + moneyFormatter(u"FCFA"_s).format(5300));
        QVERIFY(!child<QLabel>(sheet, u"totalBrutBarre"_s));
        QCOMPARE(child<QLabel>(sheet, u"serveurEncaisser"_s)->text(), u"Serveur : "_s + isolated(u"Awa"_s));
        click(child<QPushButton>(sheet, u"mode_"_s + mode));
        QCOMPARE(pos_models::enumName(sheet->mode()), mode);
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));

        QTRY_COMPARE(ventes().size(), 1);
        const Vente v = ventes().first();
        // The installation's id, then its stored sales counter.
        QVERIFY(QRegularExpression(u"^[0-9a-f-]{36}-\\d+$"_s).match(v.id).hasMatch());
        QVERIFY(v.id.startsWith(pos_models::installationId() + u'-'));
        QCOMPARE(v.caisseId, std::optional(u"c1"_s));
        QCOMPARE(v.serveurNom, std::optional(u"Awa"_s));
        QCOMPARE(v.clientNom, std::optional(kHostile));
        QCOMPARE(v.lignes.size(), 2);
        QCOMPARE(v.lignes[0].nomProduit, u"Bière"_s);
        QCOMPARE(v.lignes[0].quantite, 5);
        QVERIFY(!v.lignes[0].qrCode);
        QCOMPARE(v.total, 5300.0);
        QCOMPARE(v.totalBrut, 5300.0);
        QCOMPARE(pos_models::enumName(v.modePaiement), mode);
        QVERIFY(!v.paiementsMixtes);
        QVERIFY(!v.recuWaSent && !v.annule && !v.syncReversed);

        QTRY_COMPARE(f.backend().count(kProduits + u"/"_s, "PATCH"), 1);
        const FakeRequest patch = f.backend().requestsTo(kProduits + u"/"_s, "PATCH").first();
        QCOMPARE(patch.apiPath, kProduits + u"/p2"_s);
        QCOMPARE(bodyOf(patch), (QJsonObject{{u"stock"_s, 0}}));
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        QCOMPARE(bodyOf(f.backend().requestsTo(kLedger, "POST").first()).value(u"modePaiement"_s),
                 ledgerMode);
        // A sale recorded now lists its products' names isolated in its notes.
        QVERIFY(bodyOf(f.backend().requestsTo(kLedger, "POST").first())
                    .value(u"notes"_s)
                    .toString()
                    .startsWith(u"6 article(s) — 5× "_s + isolated(u"Bière"_s) + u", 1× "_s +
                                kFirstStrongIsolate));
        QTRY_VERIFY(ventes().first().synced);

        QVERIFY(s->_t().panier.isEmpty());
        QCOMPARE(s->_t().clientNom, std::optional(kHostile));
        QCOMPARE(pos_models::loadClients().first(), (PosClient{kHostile, u"0700000000"_s}));
    }

    // The three sheets in both themes, narrower than 900 pixels, with a hostile
    // product name and a long cart: names stay plain text, the lines scroll.
    void looksInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("sombre") << true;
        QTest::newRow("clair") << false;
    }
    void looksInBothThemes() {
        QFETCH(bool, dark);
        providers().read(themeModeProvider.notifier())->setDark(dark);
        QJsonArray many = catalogue();
        many.append(produit(u"h"_s, kHostile, u"boisson"_s, 700, 40));
        for (int i = 0; i < 300; ++i)
            many.append(
                produit(u"x"_s + QString::number(i), u"Produit "_s + QString::number(i), u"autre"_s, 100));
        f.backend().setCollection(kProduits, many);
        pos_models::saveServeurs({serveur(u"s1"_s, u"Awa"_s, u"1111"_s)});
        f.nav()->resize(820, 760);
        PosScreen* s = openScreen();
        QVERIFY(!s->wide());
        for (const Produit& p : s->produits())
            s->_addProduit(p);
        s->refresh([s] { s->_t().remise = Remise{true, 10, MotifRemise::promotion, std::nullopt}; });
        const QString theme = dark ? u"sombre"_s : u"clair"_s;
        cashin::_showRemiseDialog(*s);
        auto* remise = testenv::overlayOf<_RemiseSheet>(f.nav());
        QVERIFY(remise);
        typePin(remise->pinPad(), u"12"_s);
        grab(u"remise_"_s + theme);
        remise->close();
        cashin::_showEncaisser(*s);
        auto* sheet = testenv::overlayOf<_EncaisserSheet>(f.nav());
        QVERIFY(sheet);
        auto* lignes = child<ListView>(sheet, u"lignesEncaisser"_s);
        QCOMPARE(lignes->count(), s->produits().size());
        QVERIFY(lignes->height() < 400);
        const RowCanvas::Recording hostile = lignes->paintedRow(3);
        QCOMPARE(hostile.value(u"nom"_s).text, kHostile);
        grab(u"encaisser_"_s + theme);
        _PaiementMixteSheet* mixte = openMixte(sheet);
        QVERIFY(mixte);
        QTest::keyClicks(child<QLineEdit>(mixte, u"montant_wave"_s), u"3000"_s);
        grab(u"mixte_"_s + theme);
        mixte->close();
    }

    // "Encaisser" with an empty cart opens nothing.
    void emptyCartOpensNothing() {
        PosScreen* s = openScreen();
        // The flow decides at once, without waiting on anything: no sheet after the call is none at all.
        cashin::_showEncaisser(*s);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!qobject_cast<_EncaisserSheet*>(f.nav()->currentOverlay()));
    }

    // A ticket line gets one code of nine-valued digits; two ticket lines get
    // two codes; a discount is shown and recorded.
    void ticketCodesAndDiscount() {
        PosScreen* s = openScreen();
        tap(s, u"p1"_s, 3);
        s->refresh([s] { s->_t().remise = Remise{true, 10, MotifRemise::fidelite, std::nullopt}; });
        auto* sheet = openEncaisser(s);
        QVERIFY(sheet);
        QCOMPARE(child<QLabel>(sheet, u"totalBrutBarre"_s)->text(), moneyFormatter(u"FCFA"_s).format(15000));
        QCOMPARE(child<QLabel>(sheet, u"chipRemiseTexte"_s)->text(),
                 u"-10% — Fidélité — Économie : "_s + moneyFormatter(u"FCFA"_s).format(1500));
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(ventes().size(), 1);
        const Vente v = ventes().first();
        QCOMPARE(v.lignes.size(), 1);
        QVERIFY(QRegularExpression(u"^TKT_\\d{13}_[0-8]{4}$"_s).match(v.lignes[0].qrCode.value()).hasMatch());
        QCOMPARE(v.total, 13500.0);
        QCOMPARE(v.totalBrut, 15000.0);
        QCOMPARE(v.remise, std::optional(Remise{true, 10, MotifRemise::fidelite, std::nullopt}));
        QVERIFY(!s->_t().remise);

        EncaisserInputs in;
        for (int i = 0; i < 50; ++i)
            in.panier.append(
                {Produit{u"t"_s + QString::number(i), u"T"_s, CategorieProduit::ticket, 1, {}, {}}, 1});
        QSet<QString> codes;
        for (const LigneVente& l : _EncaisserSheet::construireVente(in, ModePaiement::especes, {}).lignes)
            codes.insert(l.qrCode.value());
        QCOMPARE(codes.size(), 50);
    }

    // The split's checks, as the cashier types: the sum, what is left, the
    // surplus, the half-franc tolerance; the split's lines in mode order.
    void mixedPaymentChecks_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("entries"); // mode=amount
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("reste");
        QTest::addColumn<QString>("tone");
        const MoneyFormatter fcfa = moneyFormatter(u"FCFA"_s);
        QTest::newRow("juste") << 5000.0 << QStringList{u"especes=2000"_s, u"wave=3000"_s} << true
                               << fcfa.format(0) << u"success"_s;
        QTest::newRow("manque") << 5000.0 << QStringList{u"wave=3000"_s, u"especes=1000"_s} << false
                                << fcfa.format(1000) << u"errorBold"_s;
        QTest::newRow("surplus") << 5000.0 << QStringList{u"especes=6000"_s} << false
                                 << u"⚠️ Surplus de "_s + fcfa.format(1000) << u"warning"_s;
        // Typed in whole francs, a total with centimes is settled by either franc around it.
        QTest::newRow("demi-franc") << 4999.6 << QStringList{u"especes=5000"_s} << true << fcfa.format(0)
                                    << u"success"_s;
        QTest::newRow("centimes, franc below")
            << 1500.5 << QStringList{u"especes=1500"_s} << true << fcfa.format(0) << u"success"_s;
        QTest::newRow("centimes, short of a franc")
            << 1500.5 << QStringList{u"especes=1499"_s} << false << fcfa.format(1.5) << u"errorBold"_s;
        QTest::newRow("zéro") << 5000.0 << QStringList{u"carte=0"_s, u"wave=5000"_s} << true << fcfa.format(0)
                              << u"success"_s;
        // A letter is refused, never dropped for the digits around it to join.
        QTest::newRow("lettres") << 5000.0 << QStringList{u"wave=5a000"_s} << false << fcfa.format(5000)
                                 << u"errorBold"_s;
    }
    void mixedPaymentChecks() {
        QFETCH(double, total);
        QFETCH(QStringList, entries);
        QFETCH(bool, valid);
        QFETCH(QString, reste);
        QFETCH(QString, tone);
        _PaiementMixteSheet sheet(total);
        for (const QString& e : entries) {
            const QStringList kv = e.split(u'=');
            QTest::keyClicks(child<QLineEdit>(&sheet, u"montant_"_s + kv[0]), kv[1]);
        }
        QCOMPARE(child<QPushButton>(&sheet, u"validerMixte"_s)->isEnabled(), valid);
        QCOMPARE(child<QLabel>(&sheet, u"resteAPayer"_s)->text(), reste);
        QCOMPARE(child<QLabel>(&sheet, u"resteAPayer"_s)->property("tone").toString(), tone);
        QCOMPARE(child<QLabel>(&sheet, u"saisi"_s)->property("tone").toString(),
                 valid ? u"success"_s : u"text"_s);
        if (valid)
            for (const PaiementLigne& l : sheet.lignes())
                QVERIFY(l.montant > 0);
    }

    // Through the cash-in sheet: Carte 2000 then Espèces 3000 records Espèces
    // first and as the mode; "Modifier" goes back to the single mode.
    void mixedPaymentRecorded() {
        _EncaisserSheet* sheet = openWaveCashIn();
        QVERIFY(sheet);
        _PaiementMixteSheet* mixte = openMixte(sheet);
        QVERIFY(mixte);
        QTest::keyClicks(child<QLineEdit>(mixte, u"montant_carte"_s), u"2000"_s);
        QTest::keyClicks(child<QLineEdit>(mixte, u"montant_especes"_s), u"3000"_s);
        click(child<QPushButton>(mixte, u"validerMixte"_s));
        QTRY_VERIFY(sheet->mixtes().has_value());
        QVERIFY(child<QWidget>(sheet, u"mixteResume"_s)->isVisible());
        click(child<QPushButton>(sheet, u"modifierMixte"_s));
        QVERIFY(!sheet->mixtes());
        QCOMPARE(sheet->mode(), ModePaiement::wave);
        mixte = openMixte(sheet);
        QVERIFY(mixte);
        QVERIFY(child<QLineEdit>(mixte, u"montant_carte"_s)->text().isEmpty()); // opens empty
        QTest::keyClicks(child<QLineEdit>(mixte, u"montant_carte"_s), u"2000"_s);
        QTest::keyClicks(child<QLineEdit>(mixte, u"montant_especes"_s), u"3000"_s);
        click(child<QPushButton>(mixte, u"validerMixte"_s));
        QTRY_VERIFY(sheet->mixtes().has_value());
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(ventes().size(), 1);
        const Vente v = ventes().first();
        QCOMPARE(v.modePaiement, ModePaiement::especes);
        QCOMPARE(v.paiementsMixtes, std::optional(QList<PaiementLigne>{{ModePaiement::especes, 3000},
                                                                       {ModePaiement::carte, 2000}}));
        // The receipt sent by WhatsApp says the payment was split, and how.
        auto* dialog = testenv::overlayOf<_WhatsAppRecuDialog>(f.nav());
        QVERIFY(dialog);
        click(child<QPushButton>(dialog, u"envoyer"_s));
        QTRY_COMPARE(f.env.urls->opened.size(), 1);
        const QString texte =
            QUrlQuery(f.env.urls->opened.first()).queryItemValue(u"text"_s, QUrl::FullyDecoded);
        const MoneyFormatter m = moneyFormatter(u"FCFA"_s);
        QVERIFY2(texte.contains(u"\nPaiement : Mixte\n  Espèces : "_s + m.format(3000) +
                                u"\n  Carte bancaire : "_s + m.format(2000) + u"\n"_s),
                 qPrintable(texte));
        QCOMPARE(ventes().first().modePaiement, ModePaiement::especes);
    }

    // A split over nothing (a sale of 0) keeps the single mode chosen.
    void emptySplitKeepsTheMode() {
        EncaisserInputs in;
        in.panier = {{Produit{u"x"_s, u"Offert"_s, CategorieProduit::autre, 0, {}, {}}, 1}};
        const Vente v = _EncaisserSheet::construireVente(in, ModePaiement::carte, QList<PaiementLigne>{});
        QCOMPARE(v.modePaiement, ModePaiement::carte);
    }

    // Locked by PIN when the device has servers and none is signed in: any
    // server's PIN unlocks; a wrong one clears the dots and says so until the
    // next digit. A percentage and a fixed amount are then applied.
    void discountLockedAndUnlocked_data() {
        QTest::addColumn<bool>("fixed");
        QTest::newRow("pourcentage") << false;
        QTest::newRow("montant fixe") << true;
    }
    void discountLockedAndUnlocked() {
        QFETCH(bool, fixed);
        pos_models::saveServeurs(
            {serveur(u"s1"_s, u"Awa"_s, u"1111"_s), serveur(u"s2"_s, u"Koffi"_s, u"2222"_s)});
        PosScreen* s = openScreen();
        tap(s, u"p1"_s, 2);
        auto* sheet = openRemise(s);
        QVERIFY(sheet);
        QVERIFY(!sheet->unlocked());
        QVERIFY(!child<QPushButton>(sheet, u"appliquerRemise"_s)->isVisible());
        QVERIFY(!child<QPushButton>(sheet, u"supprimerRemise"_s));
        typePin(sheet->pinPad(), u"1234"_s);
        QVERIFY(!sheet->unlocked());
        QVERIFY(sheet->pinPad()->digits().isEmpty());
        QVERIFY(child<QLabel>(sheet, u"pinErreur"_s)->isVisible());
        typePin(sheet->pinPad(), u"2"_s);
        QVERIFY(!child<QLabel>(sheet, u"pinErreur"_s)->isVisible());
        typePin(sheet->pinPad(), u"222"_s);
        QVERIFY(sheet->unlocked());
        QVERIFY(child<QPushButton>(sheet, u"appliquerRemise"_s)->isVisible());
        if (fixed) {
            QTest::mouseClick(child<QLineEdit>(sheet, u"montantFixe"_s), Qt::LeftButton);
            QVERIFY(!sheet->pourcentage());
            QTest::keyClicks(child<QLineEdit>(sheet, u"montantFixe"_s), u"12000"_s);
        } else {
            click(child<QPushButton>(sheet, u"pct_20"_s));
            QCOMPARE(child<QLabel>(sheet, u"economie"_s)->text(),
                     u"Économie : "_s + moneyFormatter(u"FCFA"_s).format(2000));
        }
        click(child<QPushButton>(sheet, u"motif_offert"_s));
        click(child<QPushButton>(sheet, u"appliquerRemise"_s));
        QTRY_VERIFY(s->_t().remise.has_value());
        QCOMPARE(*s->_t().remise,
                 (Remise{!fixed, fixed ? 12000.0 : 20.0, MotifRemise::offert, std::nullopt}));
        // The discount is a rule: it follows the cart (a fixed amount never above the gross).
        QCOMPARE(s->_montantRemise(), fixed ? 10000.0 : 2000.0);
        tap(s, u"p1"_s);
        QCOMPARE(s->_montantRemise(), fixed ? 12000.0 : 3000.0);

        // Opened again it asks again, and offers to remove the discount.
        sheet = openRemise(s);
        QVERIFY(sheet);
        QVERIFY(!sheet->unlocked());
        QCOMPARE(sheet->pourcentage(), !fixed);
        click(child<QPushButton>(sheet, u"supprimerRemise"_s));
        QTRY_VERIFY(!s->_t().remise.has_value());
    }

    // The preview shows what applying takes off the order: a fixed amount above
    // the gross total saves the total and leaves 0, never a negative rest.
    void discountPreview_data() {
        QTest::addColumn<QString>("choice"); // a quick percentage's chip, else the fixed amount typed
        QTest::addColumn<double>("economie");
        QTest::addColumn<double>("reste");
        QTest::newRow("montant au-dessus du total") << u"5000"_s << 1300.0 << 0.0;
        QTest::newRow("montant égal au total") << u"1300"_s << 1300.0 << 0.0;
        QTest::newRow("montant sous le total") << u"400"_s << 400.0 << 900.0;
        QTest::newRow("pourcentage") << u"pct_50"_s << 650.0 << 650.0;
    }
    void discountPreview() {
        QFETCH(QString, choice);
        QFETCH(double, economie);
        QFETCH(double, reste);
        PosScreen* s = openScreen();
        tap(s, u"p2"_s);
        tap(s, u"p3"_s);
        auto* sheet = openRemise(s);
        QVERIFY(sheet);
        if (choice.startsWith(u"pct_"_s)) {
            click(child<QPushButton>(sheet, choice));
        } else {
            QTest::mouseClick(child<QLineEdit>(sheet, u"montantFixe"_s), Qt::LeftButton);
            QTest::keyClicks(child<QLineEdit>(sheet, u"montantFixe"_s), choice);
        }
        const MoneyFormatter m = moneyFormatter(u"FCFA"_s);
        QVERIFY(child<QWidget>(sheet, u"apercuRemise"_s)->isVisible());
        QCOMPARE(child<QLabel>(sheet, u"economie"_s)->text(), u"Économie : "_s + m.format(economie));
        QCOMPARE(child<QLabel>(sheet, u"resteApresRemise"_s)->text(), u"→ "_s + m.format(reste));
        click(child<QPushButton>(sheet, u"appliquerRemise"_s));
        QTRY_VERIFY(s->_t().remise.has_value());
        QCOMPARE(s->_montantRemise(), economie);
    }

    // No server on the device, or a signed-in server: no PIN; "Appliquer" at
    // once gives 10 % for loyalty. Fixed mode with nothing readable does nothing.
    void discountUnlockedWithoutPin_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("aucun serveur") << false;
        QTest::newRow("serveur connecté") << true;
    }
    void discountUnlockedWithoutPin() {
        QFETCH(bool, signedIn);
        std::optional<Serveur> awa;
        if (signedIn) {
            awa = serveur(u"s1"_s, u"Awa"_s, u"1111"_s);
            pos_models::saveServeurs({*awa});
        }
        PosScreen* s = openScreen(awa);
        tap(s, u"p2"_s);
        auto* sheet = openRemise(s);
        QVERIFY(sheet);
        QVERIFY(sheet->unlocked());
        QVERIFY(!child<QWidget>(sheet, u"verrouPin"_s)->isVisible());
        QTest::mouseClick(child<QLineEdit>(sheet, u"montantFixe"_s), Qt::LeftButton);
        for (const QString& text : {u""_s, u"0"_s, u"12,5"_s}) {
            child<QLineEdit>(sheet, u"montantFixe"_s)->setText(text);
            sheet->_apply();
            QCOMPARE(testenv::overlayOf<_RemiseSheet>(f.nav()), sheet);
        }
        click(child<QPushButton>(sheet, u"pct_10"_s));
        click(child<QPushButton>(sheet, u"appliquerRemise"_s));
        QTRY_COMPARE(s->_t().remise, std::optional(Remise{true, 10, MotifRemise::fidelite, std::nullopt}));
    }

    // The fixed amount is read by the amount rule: "2.500" takes 2 500 F off,
    // never 2.5; what the rule refuses, 0 and nothing are said under the
    // field and apply nothing; letters are turned away with a word.
    void discountAmountReadByTheRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("valeur"); // 0: refused
        QTest::addColumn<QString>("refusal");
        QTest::newRow("thousands dot") << u"2.500"_s << 2500.0 << QString();
        QTest::newRow("grouped") << u"2 500"_s << 2500.0 << QString();
        QTest::newRow("zero cents") << u"2 500,00"_s << 2500.0 << QString();
        QTest::newRow("millions") << u"1.500.000"_s << 1500000.0 << QString();
        QTest::newRow("cents") << u"2,5"_s << 0.0
                               << u"Pas de décimales : les montants sont en FCFA entiers"_s;
        QTest::newRow("english thousands") << u"2,500"_s << 0.0 << u"Montant ambigu : écrivez 2\u202F500"_s;
        QTest::newRow("negative") << u"-500"_s << 0.0 << u"Un montant ne peut pas être négatif"_s;
        QTest::newRow("zero") << u"0"_s << 0.0 << u"Le montant doit être supérieur à 0"_s;
        QTest::newRow("letters") << u"abc"_s << 0.0
                                 << u"Montant illisible : des chiffres, groupés par des espaces"_s;
        QTest::newRow("trailing comma")
            << u"500,"_s << 0.0 << u"Montant illisible : des chiffres, groupés par des espaces"_s;
    }
    void discountAmountReadByTheRule() {
        QFETCH(QString, typed);
        QFETCH(double, valeur);
        QFETCH(QString, refusal);
        PosScreen* s = openScreen();
        tap(s, u"p1"_s, 2);
        auto* sheet = openRemise(s);
        QVERIFY(sheet);
        auto* montant = child<QLineEdit>(sheet, u"montantFixe"_s);
        auto* line = child<QLabel>(sheet, u"montantFixeErreur"_s);
        QTest::mouseClick(montant, Qt::LeftButton);
        QTest::keyClicks(montant, typed);
        QCOMPARE(montant->text(), typed);
        click(child<QPushButton>(sheet, u"appliquerRemise"_s));
        if (valeur > 0) {
            QTRY_VERIFY(s->_t().remise.has_value());
            QCOMPARE(s->_t().remise->valeur, valeur);
            QCOMPARE(s->_montantRemise(), std::min(valeur, 10000.0));
            return;
        }
        QCOMPARE(testenv::overlayOf<_RemiseSheet>(f.nav()), sheet);
        QVERIFY(!s->_t().remise.has_value());
        QVERIFY(line->isVisibleTo(sheet));
        QCOMPARE(line->text(), refusal);
    }

    // A part of a mixed payment is read by the amount rule, typed or pasted:
    // "25 000,00" is 25 000, never 2 500 000; a refused part is said under its
    // field and the split cannot be validated.
    void mixedPaymentPartsReadByTheRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("refusal"); // empty: 25 000 read
        QTest::newRow("zero cents") << u"25 000,00"_s << false << QString();
        QTest::newRow("pasted grouped") << u"25 000"_s << true << QString();
        QTest::newRow("thousands dot") << u"25.000"_s << false << QString();
        QTest::newRow("cents") << u"1500.5"_s << false
                               << u"Pas de décimales : les montants sont en FCFA entiers"_s;
        QTest::newRow("negative") << u"-500"_s << false << u"Un montant ne peut pas être négatif"_s;
        QTest::newRow("english thousands")
            << u"25,000"_s << true << u"Montant ambigu : écrivez 25\u202F000"_s;
    }
    void mixedPaymentPartsReadByTheRule() {
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, refusal);
        _PaiementMixteSheet sheet(25000);
        auto* field = child<QLineEdit>(&sheet, u"montant_especes"_s);
        if (pasted) {
            QGuiApplication::clipboard()->setText(typed);
            field->paste();
        } else {
            QTest::keyClicks(field, typed);
        }
        QCOMPARE(field->text(), typed);
        auto* line = child<QLabel>(&sheet, u"montant_especesErreur"_s);
        QCOMPARE(line->isVisibleTo(&sheet), !refusal.isEmpty());
        QCOMPARE(line->text(), refusal);
        QCOMPARE(child<QPushButton>(&sheet, u"validerMixte"_s)->isEnabled(), refusal.isEmpty());
        if (refusal.isEmpty())
            QCOMPARE(sheet.lignes(), (QList<PaiementLigne>{{ModePaiement::especes, 25000}}));
    }

    // Through the till: a split holding a refused part, or only a part of 0,
    // cannot be validated, and the sale then confirmed carries nothing of it;
    // "2 500,00" is a part of 2 500.
    void mixedPaymentPartsReachTheSale_data() {
        QTest::addColumn<QString>("especes");
        QTest::addColumn<QString>("carte");
        QTest::addColumn<bool>("validated");
        QTest::newRow("part of 0") << u"0"_s << QString() << false;
        QTest::newRow("negative") << u"-500"_s << u"5500"_s << false;
        QTest::newRow("cents") << u"1500.5"_s << u"3500"_s << false;
        // Beside parts that make the total on their own, a refused part still blocks.
        QTest::newRow("negative beside the total") << u"-500"_s << u"5000"_s << false;
        QTest::newRow("cents beside the total") << u"1500.5"_s << u"5000"_s << false;
        QTest::newRow("zero cents") << u"2 500,00"_s << u"2500"_s << true;
    }
    void mixedPaymentPartsReachTheSale() {
        QFETCH(QString, especes);
        QFETCH(QString, carte);
        QFETCH(bool, validated);
        _EncaisserSheet* sheet = openWaveCashIn();
        QVERIFY(sheet);
        _PaiementMixteSheet* mixte = openMixte(sheet);
        QVERIFY(mixte);
        QTest::keyClicks(child<QLineEdit>(mixte, u"montant_especes"_s), especes);
        QTest::keyClicks(child<QLineEdit>(mixte, u"montant_carte"_s), carte);
        auto* valider = child<QPushButton>(mixte, u"validerMixte"_s);
        QCOMPARE(valider->isEnabled(), validated);
        click(valider);
        if (validated) {
            QTRY_VERIFY(sheet->mixtes().has_value());
        } else {
            QCOMPARE(f.nav()->currentOverlay(), mixte); // the tap did nothing
            mixte->close();
            QTRY_COMPARE(f.nav()->currentOverlay(), sheet);
            QVERIFY(!sheet->mixtes());
        }
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(ventes().size(), 1);
        const Vente v = ventes().first();
        QCOMPARE(v.total, 5000.0);
        if (validated) {
            QCOMPARE(v.paiementsMixtes, std::optional(QList<PaiementLigne>{{ModePaiement::especes, 2500},
                                                                           {ModePaiement::carte, 2500}}));
            QCOMPARE(v.modePaiement, ModePaiement::especes);
            QTRY_VERIFY(ventes().first().synced);
            double enLivre = 0;
            for (const FakeRequest& r : f.backend().requestsTo(kLedger, "POST")) {
                QVERIFY(bodyOf(r).value(u"modePaiement"_s) != u"mobile_money"_s);
                enLivre += bodyOf(r).value(u"montant"_s).toDouble();
            }
            QCOMPARE(enLivre, 5000.0);
        } else {
            QVERIFY(!v.paiementsMixtes);
            QCOMPARE(v.modePaiement, ModePaiement::wave);
            QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
            QCOMPARE(bodyOf(f.backend().requestsTo(kLedger, "POST").first()).value(u"modePaiement"_s),
                     u"mobile_money"_s);
        }
    }

    // After five wrong PINs the keys wait; the wait ends by itself.
    void wrongPinsWait() {
        auto clock = std::make_unique<ManualClock>();
        ManualClock* manual = clock.get();
        app_clock::setClock(std::move(clock));
        const auto systemClock = qScopeGuard([] { app_clock::setClock(nullptr); });
        PinPad::firstWaitMs() = 5000;
        pos_models::saveServeurs({serveur(u"s1"_s, u"Awa"_s, u"1111"_s)});
        PosScreen* s = openScreen();
        tap(s, u"p2"_s);
        auto* sheet = openRemise(s);
        QVERIFY(sheet);
        for (int i = 0; i < PinPad::kFreeTries; ++i)
            typePin(sheet->pinPad(), u"9999"_s);
        QVERIFY(sheet->pinPad()->throttled());
        QVERIFY(child<QLabel>(sheet, u"pinAttente"_s)->isVisible());
        sheet->pinPad()->appendDigit(u"1"_s);
        QVERIFY(sheet->pinPad()->digits().isEmpty());
        manual->advance(std::chrono::milliseconds(4999));
        QVERIFY(sheet->pinPad()->throttled());
        QVERIFY(!key(sheet->pinPad(), u'1')->isEnabled());
        manual->advance(std::chrono::milliseconds(1));
        QVERIFY(!sheet->pinPad()->throttled());
        QVERIFY(key(sheet->pinPad(), u'1')->isEnabled());
        typePin(sheet->pinPad(), u"1111"_s);
        QVERIFY(sheet->unlocked());
    }

    // The discount's PIN is typed on the keyboard as well; a typed amount stays the field's.
    void pinFromTheKeyboard() {
        pos_models::saveServeurs({serveur(u"s1"_s, u"Awa"_s, u"1111"_s)});
        PosScreen* s = openScreen();
        tap(s, u"p2"_s);
        auto* sheet = openRemise(s);
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_1);
        QTest::keyClick(sheet, Qt::Key_9, Qt::KeypadModifier);
        QTest::keyClick(sheet, Qt::Key_Backspace);
        QCOMPARE(sheet->pinPad()->digits(), u"1"_s);
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(sheet->pinPad()->wrongPin());
        QVERIFY(!sheet->unlocked());
        QTest::keyClicks(sheet, u"1111"_s);
        QVERIFY(sheet->unlocked());
        auto* montant = child<QLineEdit>(sheet, u"montantFixe"_s);
        QTest::mouseClick(montant, Qt::LeftButton);
        QTest::keyClicks(montant, u"250"_s);
        QCOMPARE(montant->text(), u"250"_s);
    }

    // A sale that cannot be stored: the red "Erreur : …" says so, the cart
    // stays, and nothing is sent.
    void recordingFailureKeepsTheCart() {
        auto store = std::make_unique<RefusingStore>();
        store->refused = u"pos_ventes_c1"_s;
        f.env.preferences = store.get();
        platform::setPreferences(std::move(store));
        pos_models::saveCaisses({caisse()});
        PosScreen* s = openScreen();
        tap(s, u"p2"_s, 2);
        auto* sheet = openEncaisser(s);
        QVERIFY(sheet);
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(testenv::shownSnack(), u"Erreur : disque plein"_s);
        QCOMPARE(s->_t().panier.size(), 1);
        QCOMPARE(s->_t().panier.lignes().first().quantite, 2);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(f.issuedCount(kProduits + u"/"_s, "PATCH"), 0);
        QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
    }

    // A sign-out that left the till's screen up (its page change failed): a
    // sale made there is refused, said so, and the cart stays; nothing is
    // stored under no account, nothing is sent.
    void saleRefusedWhileSignedOut() {
        PosScreen* s = openScreen();
        f.env.preferences->setString(u"session_account"_s, u"awa"_s);
        testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        saleRefused(s, u"Erreur : aucun compte connecté : rien n'est enregistré, reconnectez-vous"_s,
                    u"vente-sans-compte"_s);
    }

    // "Voir comme" reads what the viewed user sees: a sale confirmed on a
    // till left open under it is refused and said so, the cart stays, nothing
    // is stored (the device's sales are the administrator's, and would be sent
    // under the administrator's session once the view stops). Back in the
    // administrator's own session, the same sale is recorded and sent once,
    // under that session's token.
    void saleRefusedWhileViewing() {
        PosScreen* s = openScreen();
        const QString admin = testenv::await(TokenStorage::getAccess()).value_or(QString());
        const FakeBackend::Tokens viewed = f.backend().issueTokens();
        testenv::await(ImpersonationNotifier::instance().start(viewed.access, u"Awa"_s));
        saleRefused(s, u"Erreur : lecture seule pendant « Voir comme » : rien n'est enregistré"_s,
                    u"vente-voir-comme"_s);

        testenv::await(ImpersonationNotifier::instance().stop());
        testenv::await(providers().read(ventesNonSyncProvider.notifier())->synchroniser());
        QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
        auto* sheet = openEncaisser(s);
        QVERIFY(sheet);
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(f.issuedCount(kLedger, "POST"), 1);
        for (const IssuedRequest& r : f.issued().to(kLedger))
            QCOMPARE(r.bearer(), admin);
        QCOMPARE(ventes().size(), 1);
    }

    // The cashier switches to another order while the stock requests wait:
    // the order cashed in is emptied, the other keeps its lines, and the stock
    // follows the lines sold.
    void switchingOrdersDuringCashIn() {
        PosScreen* s = openScreen();
        tap(s, u"p2"_s);
        f.backend().delayNext(600, kProduits + u"/"_s);
        auto* sheet = openEncaisser(s);
        QVERIFY(sheet);
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(ventes().size(), 1);
        s->_addTicket();
        tap(s, u"p1"_s, 2);
        QTRY_COMPARE(f.backend().count(kProduits + u"/"_s, "PATCH"), 1);
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        QCOMPARE(s->_ticketIdx(), 1);
        QVERIFY(s->session().tickets[0].panier.isEmpty());
        QCOMPARE(s->session().tickets[1].panier.size(), 1);
        QCOMPARE(s->session().tickets[1].panier.lignes().first().quantite, 2);
        const QList<FakeRequest> patches = f.backend().requestsTo(kProduits + u"/"_s, "PATCH");
        QCOMPARE(patches.size(), 1);
        QCOMPARE(bodyOf(patches.first()), (QJsonObject{{u"stock"_s, 1}}));
    }

    // The stock lowered is the product as read when the sale is sent, not the
    // copy the cart line took when the product was added.
    void stockFromTheFreshestValue() {
        PosScreen* s = openScreen();
        tap(s, u"p1"_s, 3); // the cart line holds stock 100
        QJsonArray fresh = catalogue();
        QJsonObject p1 = fresh[0].toObject();
        p1[u"stock"_s] = 8;
        fresh[0] = p1;
        f.backend().setCollection(kProduits, fresh);
        providers().invalidate(produitsCaisseProvider(u"c1"_s));
        QTRY_COMPARE(s->produits().first().stock, std::optional(8));
        auto* sheet = openEncaisser(s);
        QVERIFY(sheet);
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(f.backend().count(kProduits + u"/"_s, "PATCH"), 1);
        QCOMPARE(bodyOf(f.backend().requestsTo(kProduits + u"/"_s, "PATCH").first()),
                 (QJsonObject{{u"stock"_s, 5}}));
    }

    // Offline: recorded and counted as waiting, nothing sent; the stock request
    // fails quietly and the cart is emptied all the same.
    void offlineSale() {
        PosScreen* s = openScreen();
        tap(s, u"p3"_s);
        f.env.connectivity->setOffline(true);
        QTRY_VERIFY(s->offline());
        auto* sheet = openEncaisser(s);
        QVERIFY(sheet);
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(ventes().size(), 1);
        QTRY_VERIFY(s->_t().panier.isEmpty());
        QTRY_COMPARE(providers().read(ventesNonSyncProvider).value(), 1);
        // The flow's last step, the receipt's question, is up: a sync it started has gone out before ours.
        QVERIFY(testenv::overlayOf<_WhatsAppRecuDialog>(f.nav()));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
    }

    // A sale whose entry's answer is lost reaches the ledger once, under its
    // key, whatever is lost, restarted or renewed before the next run.
    void oneSaleWhateverIsLost_data() { write_faults::rows(); }
    void oneSaleWhateverIsLost() {
        QFETCH(QString, fault);
        write_faults::begin(f.backend(), fault);
        pos_models::saveCaisses({caisse()});
        PosScreen* s = openScreen();
        tap(s, u"p3"_s);
        auto* sheet = openEncaisser(s);
        QVERIFY(sheet);
        write_faults::arm(f.backend(), fault, kLedger);
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(ventes().size(), 1);
        QTRY_COMPARE(f.backend().collection(kLedger).size(), 1);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QVERIFY(testenv::shownSnack() != write_faults::kUncertain);
        write_faults::between(f, fault, [this] { openScreen(); });
        (void)testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
        QTRY_VERIFY(ventes().first().synced);
        QCOMPARE(ventes().size(), 1);
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QVERIFY(write_faults::oneKey(f.backend(), kLedger));
    }

    // On a device whose older sales were never marked, the first sale recorded
    // is still sent: the one-time marking runs before it is stored.
    void firstSaleOnAnOldDeviceIsSent() {
        Vente old;
        old.id = u"1"_s;
        old.total = old.totalBrut = 500;
        old.createdAt = u"2024-01-01T10:00:00.000"_s;
        pos_models::saveVentesCaisse(u"c1"_s, {old});
        f.env.connectivity->setOffline(true);
        PosScreen* s = openScreen();
        QVERIFY(s->offline());
        tap(s, u"p3"_s);
        auto* sheet = openEncaisser(s);
        QVERIFY(sheet);
        click(child<QPushButton>(sheet, u"confirmerEncaissement"_s));
        QTRY_COMPARE(ventes().size(), 2);
        f.env.connectivity->setOffline(false);
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        QCOMPARE(bodyOf(f.backend().requestsTo(kLedger, "POST").first()).value(u"reference"_s).toString(),
                 ventes().last().id);
    }
};

QTEST_MAIN(TstCashinFlow)
#include "tst_cashin_flow.moc"
