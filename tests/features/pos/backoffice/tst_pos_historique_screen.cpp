/*
 * Drives a till's sales history screen from stored sales to painted rows, and from the cancel
 * button to the stock and ledger requests on a simulated backend. A test typically saves its sales
 * under the till's id, opens the screen, and compares the texts and rectangles its rows and day
 * card recorded while painting. Cancelling goes through the sheet opened from a row: a PIN if
 * servers are stored, a motif, then the confirm button. Local storage changes at once, while the
 * reload, the requests and the snack come later, so those are polled. The clock, the sheet's
 * writer and the pad's wait are shared static state, set up around every test.
 */
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "features/pos/backoffice/pos_historique_screen.h"
#include "features/pos/pin_pad.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/pos_waits.h"
#include "features/pos/screens/painted_box.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/theme/theme_mode_notifier.h"

#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Runs during static initialisation, and must stay above kNow: objects of one source file are
// initialised in order, so the zone is set before the first local time is built. init() checks the
// result, since a wrong zone would shift the hours and days expected here.
static const bool g_paris = testenv::useTimeZone("Europe/Paris");

namespace {

// A name made of markup. The expected texts hold it character for character, so a label that
// rendered it as rich text, or altered it, would fail the comparison.
const QString kHostile = u"<img src=/etc/x.png><b>X</b>"_s;
const QString kLedger = u"/event/finance/transactions"_s;
const QString kProduits = u"/event/pos/produits"_s;
// Sunday 30 March 2025 (the clocks go forward that night), 15:00 local time.
const QDateTime kNow(QDate(2025, 3, 30), QTime(15, 0));
// Its id is the key the sales are stored under and also the default caisseId in produit(), so by
// default test products belong to this till.
const Caisse kBar{u"bar"_s, u"Bar"_s, u"2025-01-01T08:00:00.000"_s};

// Builds a sale with one line per category, each 2 units at 500, so a line is worth 1000. The
// total is passed in apart and need not match the lines. With no category the sale has no lines,
// and several tests then assign their own.
Vente vente(const QString& id, const QDateTime& at, double total, QList<CategorieProduit> categories = {}) {
    Vente v = pos_fixtures::venteAt(id, at, total);
    v.lignes.clear();
    for (CategorieProduit c : categories)
        v.lignes.append({u"Article "_s + pos_models::enumName(c), c, 500, 2, std::nullopt});
    // Gross equals net by default, which keeps the gross amount out of the painted row. A test of
    // a discounted sale raises it above the total itself.
    v.totalBrut = total;
    return v;
}

// A product as the backend holds it. A null stock leaves the key out, meaning that stock is not
// tracked; this differs from a stock of 0, which is tracked and can be given back to.
QJsonObject produit(const QString& id, const QString& nom, const QString& categorie, std::optional<int> stock,
                    const QString& caisseId = u"bar"_s) {
    QJsonObject p{{u"id"_s, id},
                  {u"nom"_s, nom},
                  {u"categorie"_s, categorie},
                  {u"prix"_s, 1000},
                  {u"caisseId"_s, caisseId}};
    if (stock)
        p.insert(u"stock"_s, *stock);
    return p;
}

// Each sale's first row, as painted: "time mode [remise] total".
QStringList entetes(RecordList<HistoriqueRow>* list) {
    QStringList out;
    for (int row = 0; row < list->count(); ++row) {
        // One sale spans several rows: a header, then its motif or payment parts if any, then its
        // lines. Keeping the headers alone gives one entry per sale.
        if (list->record(row).kind != HistoriqueRow::Kind::Entete)
            continue;
        const RowCanvas::Recording d = list->paintedRow(row);
        QStringList parts{d.value(u"heure"_s).text, d.value(u"mode"_s).text};
        // Optional parts are tested with contains() so that an absent one leaves no gap in the
        // text. A sale of 900 reduced from 1000 gives time, mode, "-100 F", the gross marked with
        // "~", then 900.
        if (d.contains(u"remise"_s))
            parts << d.value(u"remise"_s).text;
        if (d.contains(u"totalBrut"_s))
            parts << u"~"_s + d.value(u"totalBrut"_s).text;
        parts << d.value(u"total"_s).text;
        out << parts.join(u' ');
    }
    return out;
}

// Every row's main text, in order.
QStringList textes(RecordList<HistoriqueRow>* list) {
    // A header contributes its time, a motif row its reason and a line row its article. A row
    // painted with none of these three names, such as one holding payment parts alone, adds
    // nothing to the list.
    QStringList out;
    for (int row = 0; row < list->count(); ++row) {
        const RowCanvas::Recording d = list->paintedRow(row);
        for (const char* name : {"heure", "motif", "ligne"})
            if (d.contains(QLatin1String(name)))
                out << d.value(QLatin1String(name)).text;
    }
    return out;
}

} // namespace

// Qt Test runs the private slots and nothing else, so the helpers stay outside that section. A
// slot ending in _data supplies the rows of the slot it is named after, and init() and cleanup()
// run around each of those rows, not once per function.
class TstPosHistoriqueScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Shows the screen and waits for its first load to finish. The wait's result is dropped
    // because QVERIFY cannot be used in a function that returns a value; a load that never ends
    // shows up in the caller's next check.
    PosHistoriqueScreen* open(const Caisse& caisse = kBar) {
        auto* screen = f.open(new PosHistoriqueScreen(caisse));
        f.show();
        (void)testenv::waitFor(
            [screen] { return screen->states()->state() != AsyncStateView::State::Loading; });
        return screen;
    }

    // Returns a copy of what the day card last drew. A recording kept in a variable does not
    // follow later changes, so tests call this again after each action.
    RowCanvas::Recording carte(PosHistoriqueScreen* screen) {
        return screen->findChild<PaintedBox*>(u"carteDuJour"_s)->drawn();
    }

    // Clicks the painted cancel button of the sale whose first row is at `row`.
    void clickAnnuler(RecordList<HistoriqueRow>* list, int row) {
        // The click is sent to the viewport at painted coordinates, so the row has to be scrolled
        // into view before its rectangle is read.
        list->scrollTo(list->model().index(row));
        const QRect button = list->paintedRow(row).value(u"annuler"_s).rect;
        // A cancelled sale paints no such button and gives an empty rectangle. A failure here
        // leaves this helper only, not the test, which is why callers also check that a sheet
        // opened.
        QVERIFY(!button.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    }

    // Presses the pad's buttons by their label, one digit after the other. A digit with no
    // matching key is passed over, so the pad's state has to be checked afterwards.
    void typePin(_AnnulationSheet* sheet, const QString& digits) {
        for (const QChar d : digits)
            for (auto* key : sheet->findChildren<QPushButton*>(u"_PinKey"_s))
                if (key->text() == QString(d))
                    QTest::mouseClick(key, Qt::LeftButton);
    }

    // `row` must be a header, the row that carries the cancel button. The result is tested before
    // use, as it is null when no sheet came up.
    _AnnulationSheet* sheetFor(RecordList<HistoriqueRow>* list, int row) {
        clickAnnuler(list, row);
        return testenv::overlayOf<_AnnulationSheet>(f.nav());
    }

    // Stores `ventes`, opens the history and confirms the cancellation of the
    // sale listed first; false when its sheet did not open.
    bool cancelFirst(const QList<Vente>& ventes) {
        // The sales are stored before the screen opens, so its first load finds them. No server
        // may be stored: the confirm button would then stay hidden behind the PIN pad.
        pos_models::saveVentesCaisse(kBar.id, ventes);
        auto* screen = open();
        // Row 0 is the header of the most recent sale of the day, whatever the order of `ventes`.
        _AnnulationSheet* sheet = sheetFor(screen->ventesList()->list(), 0);
        if (!sheet)
            return false;
        // Returns right after the click. The requests and the snack that follow are still to come,
        // so callers poll for them.
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"confirmerAnnulation"_s), Qt::LeftButton);
        return true;
    }

private slots:
    // The fixture starts first because the preferences and the backend used below belong to it.
    // Both collections start out empty: a test that sets no product therefore has each sold line
    // reported as not restocked.
    void init() {
        QVERIFY(g_paris);
        f.start();
        // Time stands at kNow until a test advances it, so "today" remains 30 March however long
        // the run takes.
        app_clock::setClock(std::make_unique<ManualClock>(kNow));
        f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
        f.backend().setCollection(kLedger, {});
        f.backend().setCollection(kProduits, {});
        // The pad's first wait and the sheet's writer are static and outlive a test, so they are
        // put back to a known state here.
        PinPad::reset();
        _AnnulationSheet::writer() = &historique::annulerVente;
    }
    // Qt Test calls this even when a check stopped the test halfway. That is how the real writer
    // returns after cancellationFailure(), which replaces it with one that throws.
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
        _AnnulationSheet::writer() = &historique::annulerVente;
    }

    // Today's sales only, newest first; the card counts valid and cancelled ones and ignores the filter.
    void dayCardAndChips() {
        const QDate today = kNow.date();
        Vente annulee = vente(u"c"_s, QDateTime(today, QTime(11, 0)), 700, {CategorieProduit::ticket});
        annulee.annule = true;
        annulee.motifAnnulation = MotifAnnulation::doublon;
        // The cancelled sale carries a discount on purpose: its expected header shows "ANNULÉ" and
        // the total, with no discount.
        annulee.remise = Remise{true, 10, MotifRemise::fidelite, std::nullopt};
        Vente remisee = vente(u"r"_s, QDateTime(today, QTime(12, 30)), 900, {CategorieProduit::nourriture});
        remisee.remise = Remise{false, 100, MotifRemise::promotion, std::nullopt};
        // A fixed discount of 100: 1000 gross less 100 leaves the 900 of the total. The first
        // field of Remise tells a percentage (true) from an amount (false).
        remisee.totalBrut = 1000;
        remisee.modePaiement = ModePaiement::wave;
        remisee.serveurNom = kHostile;
        // Stored out of time order, so the order on screen cannot come from storage. The 00:05 and
        // 23:59 sales sit on either side of midnight. In UTC, 00:05 in Paris is still 23:05 on 29
        // March, so a day computed in UTC would lose that sale.
        pos_models::saveVentesCaisse(kBar.id,
                                     {vente(u"early"_s, QDateTime(today, QTime(0, 5)), 2000,
                                            {CategorieProduit::boisson, CategorieProduit::nourriture}),
                                      vente(u"yesterday"_s, QDateTime(today.addDays(-1), QTime(23, 59)), 5000,
                                            {CategorieProduit::boisson}),
                                      annulee, remisee});
        auto* screen = open();
        QCOMPARE(screen->windowTitle(), u"Historique — "_s + isolated(u"Bar"_s));
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Content);
        auto* list = screen->ventesList()->list();
        QCOMPARE(entetes(list),
                 (QStringList{u"12:30 Wave -100 F ~"_s + fcfa(1000) + u" "_s + fcfa(900),
                              u"11:00 ANNULÉ "_s + fcfa(700), u"00:05 Espèces "_s + fcfa(2000)}));
        QCOMPARE(textes(list), (QStringList{u"12:30"_s, u"2× Article nourriture"_s, u"11:00"_s,
                                            u"Motif : Doublon"_s, u"2× Article ticket"_s, u"00:05"_s,
                                            u"2× Article boisson"_s, u"2× Article nourriture"_s}));
        const RowCanvas::Recording first = list->paintedRow(0);
        QCOMPARE(first.value(u"serveur"_s).text, u"👤 "_s + isolated(kHostile));
        QVERIFY(!list->paintedRow(2).contains(u"annuler"_s)); // a cancelled sale offers no cancel button
        // The amount of a line is its price times its quantity: 500 × 2 = 1000.
        QCOMPARE(list->paintedRow(1).value(u"ligneMontant"_s).text, moneyFormatter(u"F"_s).format(1000));
        RowCanvas::Recording card = carte(screen);
        // 900 + 2000 = 2900. Yesterday's 5000 and the cancelled 700 are left out, and the
        // cancelled sale is counted apart on its own line.
        QCOMPARE(card.value(u"totalDuJour"_s).text, fcfa(2900));
        QCOMPARE(card.value(u"annulees"_s).text, u"1 vente(s) annulée(s)"_s);
        QCOMPARE(card.value(u"nbValides"_s).text, u"2"_s);

        // A drink chip lists the sale holding a drink and a meal, with both its lines.
        QTest::mouseClick(screen->findChild<QPushButton*>(u"chip_boisson"_s), Qt::LeftButton);
        QCOMPARE(screen->ventesList()->categorie(), CategorieProduit::boisson);
        QCOMPARE(textes(list),
                 (QStringList{u"00:05"_s, u"2× Article boisson"_s, u"2× Article nourriture"_s}));
        // The total is still 2900 although the only sale listed is worth 2000: the card describes
        // the whole day, not the chosen category.
        QCOMPARE(carte(screen).value(u"totalDuJour"_s).text, fcfa(2900));
        // No sale of the day holds a service line, so the message takes the place of the list
        // until the chip for all categories brings the three sales back.
        QTest::mouseClick(screen->findChild<QPushButton*>(u"chip_service"_s), Qt::LeftButton);
        auto* vide = screen->findChild<QLabel*>(u"aucuneVentePourCeFiltre"_s);
        QVERIFY(vide->isVisibleTo(screen));
        QVERIFY(!list->isVisibleTo(screen));
        QTest::mouseClick(screen->findChild<QPushButton*>(u"chipTous"_s), Qt::LeftButton);
        QCOMPARE(entetes(list).size(), 3);
        QVERIFY(!vide->isVisibleTo(screen));
    }

    // Separates three outcomes that could look alike: sales exist but none today (Content with a
    // zero card), no sale stored at all (Empty), and a stored list that cannot be read (Error).
    void emptyStates() {
        // Sales of earlier days only: a zero card and the filter's empty text.
        pos_models::saveVentesCaisse(kBar.id, {vente(u"old"_s, kNow.addDays(-2), 100)});
        auto* screen = open();
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(carte(screen).value(u"totalDuJour"_s).text, fcfa(0));
        QCOMPARE(carte(screen).value(u"nbValides"_s).text, u"0"_s);
        QVERIFY(!carte(screen).contains(u"annulees"_s));
        QVERIFY(screen->findChild<QLabel*>(u"aucuneVentePourCeFiltre"_s)->isVisibleTo(screen));
        // No stored sale at all.
        auto* other = open({u"vide"_s, u"Vide"_s, {}});
        QCOMPARE(other->states()->state(), AsyncStateView::State::Empty);
        // A damaged list: the failure, then the refresh reads again.
        f.env.preferences->setString(u"pos_ventes_casse"_s, u"{"_s);
        // The sales are stored under "pos_ventes_" followed by the till's id, so this till reads
        // the truncated JSON written just above.
        auto* broken = open({u"casse"_s, u"Cassée"_s, {}});
        QCOMPARE(broken->states()->state(), AsyncStateView::State::Error);
        QVERIFY(broken->states()->errorText().startsWith(u"Erreur : "_s));
        // "[]" is a valid list without sales, so a successful refresh ends in Empty rather than
        // Content.
        f.env.preferences->setString(u"pos_ventes_casse"_s, u"[]"_s);
        broken->findChild<QToolButton*>(u"actualiser"_s)->click();
        QTRY_COMPARE(broken->states()->state(), AsyncStateView::State::Empty);
    }

    // Unlocked by any stored server's PIN; the motif is stored; the sync sends a reversal for a
    // sale already sent, and nothing for a sale never sent.
    void cancellation_data() {
        QTest::addColumn<bool>("servers");
        QTest::addColumn<bool>("synced");
        QTest::newRow("servers, sale already sent") << true << true;
        QTest::newRow("servers, sale never sent") << true << false;
        QTest::newRow("no server, sale already sent") << false << true;
    }
    void cancellation() {
        QFETCH(bool, servers);
        QFETCH(bool, synced);
        if (servers)
            pos_models::saveServeurs({pos_fixtures::serveur(u"1"_s, u"Awa"_s, u"1234"_s),
                                      pos_fixtures::serveur(u"2"_s, u"Koffi"_s, u"9876"_s)});
        // One line of 2 units. The sheet's summary then reads "1 article(s)", because it counts
        // lines and not quantities.
        Vente v = vente(u"v1"_s, kNow.addSecs(-600), 3000, {CategorieProduit::boisson});
        v.synced = synced;
        pos_models::saveVentesCaisse(kBar.id, {v});
        pos_models::saveCaisses({kBar});
        auto* screen = open();
        auto* list = screen->ventesList()->list();
        _AnnulationSheet* sheet = sheetFor(list, 0);
        QVERIFY(sheet);
        QCOMPARE(sheet->title()->text(), u"Annuler la vente"_s);
        QCOMPARE(sheet->findChild<QLabel*>(u"resumeTexte"_s)->text(), u"1 article(s) — "_s + fcfa(3000));
        QCOMPARE(sheet->motif(), MotifAnnulation::erreurCaisse);
        auto* confirm = sheet->findChild<BusyButton*>(u"confirmerAnnulation"_s);
        // Without any stored server there is no PIN to ask for and the sheet can be confirmed at
        // once; with servers the button is hidden until the pad accepts a code.
        QCOMPARE(confirm->isVisibleTo(sheet), !servers);
        if (servers) {
            // Another code: "PIN incorrect" and the dots cleared; then the second server's PIN.
            typePin(sheet, u"1111"_s);
            // No validation key is pressed: the fourth digit is enough to have the code checked.
            // The pad empties itself after a refusal, so the next PIN starts from its first digit.
            QVERIFY(sheet->pad()->wrongPin());
            QCOMPARE(sheet->pad()->digits(), QString());
            QVERIFY(!sheet->unlocked());
            // This is the second server's PIN, which shows that the whole list of servers is
            // searched and not just its first entry.
            typePin(sheet, u"9876"_s);
            QVERIFY(sheet->unlocked());
            QVERIFY(confirm->isVisibleTo(sheet));
            QVERIFY(!sheet->pad()->isVisibleTo(sheet));
        }
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"motif_doublon"_s), Qt::LeftButton);
        QCOMPARE(sheet->motif(), MotifAnnulation::doublon);
        QTest::mouseClick(confirm, Qt::LeftButton);
        // The sheet closes by itself after a successful write, so its disappearance marks the
        // point from which the store can be read.
        QTRY_VERIFY(!qobject_cast<_AnnulationSheet*>(f.nav()->currentOverlay()));

        const Vente stored = pos_models::loadVentesCaisse(kBar.id).first();
        QVERIFY(stored.annule);
        QCOMPARE(stored.motifAnnulation, MotifAnnulation::doublon);
        // Cancelling leaves the sent flag as it was. Whether the reversal has gone out is kept
        // apart, in syncReversed.
        QCOMPARE(stored.synced, synced);
        // The list and the card are rebuilt.
        QTRY_COMPARE(textes(list),
                     (QStringList{v.createdAt.mid(11, 5), u"Motif : Doublon"_s, u"2× Article boisson"_s}));
        QCOMPARE(carte(screen).value(u"annulees"_s).text, u"1 vente(s) annulée(s)"_s);
        QCOMPARE(carte(screen).value(u"totalDuJour"_s).text, fcfa(0));
        if (synced) {
            // The reversal is a new ledger entry of the outgoing type, not a change to the first
            // one. Its reference is the sale's id with "-annulation" added, here "v1-annulation".
            QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
            const QJsonObject body = f.backend().requestsTo(kLedger, "POST").first().jsonObject();
            QCOMPARE(body.value(u"type"_s).toString(), u"SORTIE"_s);
            QCOMPARE(body.value(u"reference"_s).toString(), u"v1-annulation"_s);
            // Polled because the mark is stored once the request has been answered, later than the
            // moment the backend counts it.
            QTRY_VERIFY(pos_models::loadVentesCaisse(kBar.id).first().syncReversed);
        } else {
            // The sync the cancellation started is over once a run of ours has run: runs wait for each
            // other. Ours finds nothing to send either.
            QCOMPARE(testenv::await(providers().read(posSyncServiceProvider)->synchroniser()), 0);
            QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
        }
    }

    // The badge says how the sale was paid: a split payment reads "Mixte", its
    // parts on a line under it, not the stored mode of its first part alone.
    void paymentBadge_data() {
        // This local formatter hides the fixture of the same name for the length of the function.
        const MoneyFormatter f = moneyFormatter(u"F"_s);
        QTest::addColumn<std::optional<QList<PaiementLigne>>>("mixtes");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("parts"); // empty: no line of parts
        // No split at all and a split without parts have to read the same: the sale's own mode,
        // with no line of parts.
        QTest::newRow("un mode") << std::optional<QList<PaiementLigne>>() << u"Wave"_s << QString();
        QTest::newRow("partage vide") << std::optional(QList<PaiementLigne>{}) << u"Wave"_s << QString();
        QTest::newRow("mixte") << std::optional(QList<PaiementLigne>{{ModePaiement::especes, 1000},
                                                                     {ModePaiement::orangeMoney, 2000}})
                               << u"Mixte"_s
                               << u"Espèces "_s + f.format(1000) + u" + Orange Money "_s + f.format(2000);
    }
    void paymentBadge() {
        QFETCH(std::optional<QList<PaiementLigne>>, mixtes);
        QFETCH(QString, badge);
        QFETCH(QString, parts);
        Vente v = vente(u"v1"_s, kNow.addSecs(-60), 3000, {CategorieProduit::boisson});
        // Mirrors how a split sale is stored, with the mode of its first part. In the "mixte" row
        // that mode is cash, so a badge taken from this field would read "Espèces" instead of
        // "Mixte".
        v.modePaiement = mixtes && !mixtes->isEmpty() ? mixtes->first().mode : ModePaiement::wave;
        v.paiementsMixtes = mixtes;
        v.remise = Remise{true, 10, MotifRemise::fidelite, std::nullopt};
        v.totalBrut = 3300;
        // Copied once the payment and the discount are set, so the two sales differ in id, time
        // and cancellation alone. Parts missing from this one can then be put down to its being
        // cancelled.
        Vente annulee = v;
        annulee.id = u"v0"_s;
        // createdAt is a text, so the fixture is used to write the earlier time in the same
        // format.
        annulee.createdAt = pos_fixtures::venteAt(u"v0"_s, kNow.addSecs(-120), 0).createdAt;
        annulee.annule = true;
        pos_models::saveVentesCaisse(kBar.id, {annulee, v});
        f.nav()->resize(480, 700); // narrow: the parts still read whole
        auto* screen = open();
        auto* list = screen->ventesList()->list();
        QCOMPARE(list->paintedRow(0).value(u"mode"_s).text, badge);
        QCOMPARE(list->paintedRow(0).value(u"remise"_s).text, u"-10%"_s);
        // For a split sale row 1 holds the parts. Otherwise it is an ordinary line with no
        // "paiement" entry, whose text reads as empty and matches the empty `parts`.
        QCOMPARE(list->paintedRow(1).value(u"paiement"_s).text, parts);
        // A cancelled sale shows "ANNULÉ" and no parts.
        int lignesDeParts = 0;
        for (int row = 0; row < list->count(); ++row)
            lignesDeParts += list->paintedRow(row).contains(u"paiement"_s) ? 1 : 0;
        // Both stored sales carry the same split, so a count of 1 proves that the cancelled one
        // paints no parts.
        QCOMPARE(lignesDeParts, parts.isEmpty() ? 0 : 1);
    }

    // A card's last line is drawn whole inside its card with room under it,
    // whatever the card holds.
    void cardLastLine_data() {
        QTest::addColumn<int>("lignes");
        QTest::addColumn<bool>("annulee");
        QTest::newRow("une ligne") << 1 << false;
        QTest::newRow("trois lignes") << 3 << false;
        QTest::newRow("annulée avec motif") << 2 << true;
    }
    // Looks for the final row of the newer sale, then compares the rectangles of the card and of
    // the text painted in that row. The second, older sale is there to give a next card to measure
    // the gap to.
    void cardLastLine() {
        QFETCH(int, lignes);
        QFETCH(bool, annulee);
        // Builds `lignes` copies of one category, and vente() turns each into a line. Only the
        // last line is renamed, so the text checked below identifies it.
        QList<CategorieProduit> categories(lignes, CategorieProduit::nourriture);
        Vente v = vente(u"v1"_s, kNow.addSecs(-60), 3000, categories);
        v.lignes.last().nomProduit = u"Soupe gombo épicée"_s; // descenders and an accent
        if (annulee) {
            v.annule = true;
            v.motifAnnulation = MotifAnnulation::autre;
        }
        pos_models::saveVentesCaisse(kBar.id,
                                     {v, vente(u"v2"_s, kNow.addSecs(-120), 100, {CategorieProduit::autre})});
        auto* screen = open();
        auto* list = screen->ventesList()->list();
        int last = -1;
        for (int row = 0; row < list->count(); ++row)
            if (list->record(row).vente->id == u"v1"_s)
                last = row;
        // Row 0 is the header, so a last row above 0 means that lines were found; it also rules
        // out the -1 of an unsuccessful search.
        QVERIFY(last > 0 && list->record(last).last);
        const RowCanvas::Recording drawn = list->paintedRow(last);
        const QRect carte = drawn.value(u"carte"_s).rect;
        const QRect ligne = drawn.value(u"ligne"_s).rect;
        QCOMPARE(drawn.value(u"ligne"_s).text, QString::number(2) + u"× Soupe gombo épicée"_s);
        QVERIFY2(carte.contains(ligne), qPrintable(u"%1 %2"_s.arg(carte.bottom()).arg(ligne.bottom())));
        // QRect::bottom() is the last pixel inside the rectangle, so the difference of two bottoms
        // is exactly the free height. Between two cards the next top minus this bottom counts one
        // pixel too many, hence the extra 1 taken off in the gap check.
        QVERIFY2(carte.bottom() - ligne.bottom() >= 8,
                 qPrintable(QString::number(carte.bottom() - ligne.bottom())));
        // The next card starts after the gap.
        QCOMPARE(list->paintedRow(last + 1).value(u"carte"_s).rect.top() - carte.bottom() - 1, 8);
    }

    // Cancelling gives each line's quantity back to the stock of the till's
    // product sold (same name and category) when it tracks stock, through the
    // product update a sale uses; untracked and deleted products are left.
    void cancellationRestocks() {
        // Each product stands for one case: matched and tracked, same name in another category,
        // untracked, matched with a stock of 0, and held by another till.
        f.backend().setCollection(kProduits,
                                  {produit(u"b1"_s, u"Bière"_s, u"boisson"_s, 4),
                                   produit(u"b2"_s, u"Bière"_s, u"nourriture"_s, 9),
                                   produit(u"s1"_s, u"Vestiaire"_s, u"service"_s, std::nullopt),
                                   produit(u"t1"_s, kHostile, u"ticket"_s, 0),
                                   produit(u"x1"_s, u"Autre caisse"_s, u"autre"_s, 1, u"default"_s)});
        Vente v = vente(u"v1"_s, kNow.addSecs(-60), 6000);
        // "Supprimé" matches no product at all and "Autre caisse" only one of another till, so
        // both are named in the message. "Vestiaire" is found but has no stock to update, so it is
        // not named.
        v.lignes = {{u"Bière"_s, CategorieProduit::boisson, 1000, 3, std::nullopt},
                    {u"Vestiaire"_s, CategorieProduit::service, 300, 1, std::nullopt},
                    {kHostile, CategorieProduit::ticket, 1000, 2, std::nullopt},
                    {u"Autre caisse"_s, CategorieProduit::autre, 100, 1, std::nullopt},
                    {u"Supprimé"_s, CategorieProduit::autre, 100, 1, std::nullopt}};
        QVERIFY(cancelFirst({v}));
        // The lines sold as no product of this till are named once the rest is given back.
        QTRY_COMPARE(testenv::shownSnack(), u"Vente annulée ; stock non remis pour : "_s +
                                                isolatedEach({u"Autre caisse"_s, u"Supprimé"_s}, u", "_s));
        // Two updates, one for each tracked product that was matched: b1 goes from 4 to 4 + 3 = 7
        // and t1 from 0 to 0 + 2 = 2.
        QCOMPARE(f.backend().count(kProduits + u"/"_s, "PATCH"), 2);
        QCOMPARE(f.backend().item(kProduits, u"b1"_s).value(u"stock"_s).toInt(), 7);
        QCOMPARE(f.backend().item(kProduits, u"t1"_s).value(u"stock"_s).toInt(), 2);
        // Same name as the beer sold but another category, so its 9 must not move.
        QCOMPARE(f.backend().item(kProduits, u"b2"_s).value(u"stock"_s).toInt(), 9);
        QCOMPARE(f.backend().item(kProduits, u"x1"_s).value(u"stock"_s).toInt(), 1);
        QVERIFY(pos_models::loadVentesCaisse(kBar.id).first().annule);
    }

    // A line names its product by name and category only: where that names
    // several products of the till, or none (renamed since the sale), no stock
    // is guessed and the line is named; the other lines get theirs.
    void restockNeedsOneProduct_data() {
        QTest::addColumn<QJsonArray>("produits"); // besides "Eau", always matched
        QTest::addColumn<QString>("nonRemis");    // the lines named, besides "Supprimé"
        QTest::addColumn<QHash<QString, int>>("stocks");
        // Present in every row and sold twice, so it always ends at 10 + 2 = 12, whatever happens
        // to the beer.
        const QJsonObject eau = produit(u"e1"_s, u"Eau"_s, u"boisson"_s, 10);
        QTest::newRow("un seul produit") << QJsonArray{produit(u"b1"_s, u"Bière"_s, u"boisson"_s, 4), eau}
                                         << QString() << QHash<QString, int>{{u"b1"_s, 7}, {u"e1"_s, 12}};
        // With two beers in the same category nothing tells which one was sold, so both keep their
        // stock, 4 and 9, instead of one of them receiving the 3 units.
        QTest::newRow("deux produits du même nom")
            << QJsonArray{produit(u"b1"_s, u"Bière"_s, u"boisson"_s, 4), eau,
                          produit(u"b2"_s, u"Bière"_s, u"boisson"_s, 9)}
            << u"Bière, "_s << QHash<QString, int>{{u"b1"_s, 4}, {u"b2"_s, 9}, {u"e1"_s, 12}};
        QTest::newRow("renommé depuis la vente")
            << QJsonArray{produit(u"b1"_s, u"Bière pression"_s, u"boisson"_s, 4), eau} << u"Bière, "_s
            << QHash<QString, int>{{u"b1"_s, 4}, {u"e1"_s, 12}};
    }
    void restockNeedsOneProduct() {
        QFETCH(QJsonArray, produits);
        QFETCH(QString, nonRemis);
        using Stocks = QHash<QString, int>;
        // The type goes through an alias because its comma would be read as an argument separator
        // by the QFETCH macro.
        QFETCH(Stocks, stocks);
        f.backend().setCollection(kProduits, produits);
        Vente v = vente(u"v1"_s, kNow.addSecs(-60), 5000);
        // The line without a product sits between the two others, so the water is restocked only
        // if the work goes on past a line that cannot be matched.
        v.lignes = {{u"Bière"_s, CategorieProduit::boisson, 1000, 3, std::nullopt},
                    {u"Supprimé"_s, CategorieProduit::autre, 100, 1, std::nullopt},
                    {u"Eau"_s, CategorieProduit::boisson, 500, 2, std::nullopt}};
        QVERIFY(cancelFirst({v}));
        // nonRemis ends with its separator when it is not empty: "Bière, " gives the list "Bière",
        // "Supprimé", and an empty text gives "Supprimé" alone. The names appear in the order of
        // the sale's lines.
        QTRY_COMPARE(testenv::shownSnack(),
                     u"Vente annulée ; stock non remis pour : "_s +
                         isolatedEach((nonRemis + u"Supprimé"_s).split(u", "_s), u", "_s));
        for (auto it = stocks.cbegin(); it != stocks.cend(); ++it)
            QCOMPARE(f.backend().item(kProduits, it.key()).value(u"stock"_s).toInt(), it.value());
        QVERIFY(pos_models::loadVentesCaisse(kBar.id).first().annule);
    }

    // A long name in the snack is cut on a character's edge, never inside an
    // emoji or a letter and its accent.
    void namesCutWhole_data() {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("montre");
        // The expected cuts fit a bound of 40 UTF-16 units, ellipsis included. A mug takes 2
        // units, so 19 of them and the ellipsis make 39, where a twentieth would make 41.
        QTest::newRow("emoji") << QString(u"🍺"_s).repeated(30) << QString(u"🍺"_s).repeated(19) + u"…"_s;
        QTest::newRow("accents combinés")
            << QString(u"e\u0301"_s).repeated(30) << QString(u"e\u0301"_s).repeated(19) + u"…"_s;
        QTest::newRow("court") << u"Bière"_s << u"Bière"_s;
        // A flag is two code points of 2 units each and the party popper takes 2, so six repeats
        // make 36 units. The next flag would bring the text to 41 with the ellipsis; half a flag
        // would fit but must not be shown.
        QTest::newRow("drapeaux") << QString(u"🇨🇮🎉"_s).repeated(15) << QString(u"🇨🇮🎉"_s).repeated(6) + u"…"_s;
    }
    void namesCutWhole() {
        QFETCH(QString, nom);
        QFETCH(QString, montre);
        Vente v = vente(u"v1"_s, kNow.addSecs(-60), 1000);
        // The backend holds no product in this test, so the line is always named in the message,
        // which is what puts the long name there.
        v.lignes = {{nom, CategorieProduit::boisson, 1000, 1, std::nullopt}};
        QVERIFY(cancelFirst({v}));
        QTRY_COMPARE(testenv::shownSnack(), u"Vente annulée ; stock non remis pour : "_s + isolated(montre));
        // Catches an emoji split between its two UTF-16 halves. A letter parted from its accent
        // would still be valid text, and is caught by the comparison above.
        QVERIFY(testenv::shownSnack().isValidUtf16());
        testenv::grabAtScreenSizes(f.nav(),
                                   u"annulation-%1"_s.arg(QString::fromUtf8(QTest::currentDataTag())));
    }

    // Stock goes back once per cancelled sale: not for one gone from the store
    // meanwhile, and once for one another page cancelled first (whose motif and
    // moment stay; the stale page says so and changes nothing). A second sale
    // cancelled afterwards shows when the first completion's requests would have gone.
    void restockOnlyWhenTurned_data() {
        QTest::addColumn<QString>("entreTemps"); // "": nothing; "disparue"; "annulee": from another page
        QTest::addColumn<int>("stockBiere");
        // The beer starts at 4 and 3 were sold: 7 means they were given back once, 4 not at all,
        // and 10 would mean twice.
        QTest::newRow("vente valide") << QString() << 7;
        QTest::newRow("vente disparue") << u"disparue"_s << 4;
        QTest::newRow("déjà annulée ailleurs") << u"annulee"_s << 7;
    }
    void restockOnlyWhenTurned() {
        QFETCH(QString, entreTemps);
        QFETCH(int, stockBiere);
        f.backend().setCollection(kProduits, {produit(u"b1"_s, u"Bière"_s, u"boisson"_s, 4),
                                              produit(u"e1"_s, u"Eau"_s, u"boisson"_s, 10)});
        // The more recent of the two sales, so it is listed first and the sheet opened on row 0 is
        // about this one.
        Vente v1 = vente(u"v1"_s, kNow.addSecs(-60), 3000);
        v1.lignes = {{u"Bière"_s, CategorieProduit::boisson, 1000, 3, std::nullopt}};
        Vente v2 = vente(u"v2"_s, kNow.addSecs(-120), 500);
        v2.lignes = {{u"Eau"_s, CategorieProduit::boisson, 500, 1, std::nullopt}};
        pos_models::saveVentesCaisse(kBar.id, {v1, v2});
        auto* screen = open();
        auto* list = screen->ventesList()->list();
        _AnnulationSheet* sheet = sheetFor(list, 0);
        QVERIFY(sheet);
        std::optional<QString> annuleeLe;
        // The sheet is already open when the store changes, so it confirms a sale whose stored
        // state is no longer the one it was opened on.
        if (entreTemps == u"disparue"_s) {
            pos_models::saveVentesCaisse(kBar.id, {v2});
        } else if (entreTemps == u"annulee"_s) {
            QCOMPARE(historique::annulerVente(kBar.id, u"v1"_s, MotifAnnulation::doublon),
                     historique::Annulation::Faite);
            // Kept to check at the end that the late confirmation did not overwrite the moment of
            // the first cancellation.
            annuleeLe = pos_models::loadVentesCaisse(kBar.id).first().annuleLe;
        }
        // Created before the click so that it records the messages from the first one on; the
        // check below reads that first message, not the one currently shown.
        const testenv::SnackLog snacks;
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"confirmerAnnulation"_s), Qt::LeftButton);
        QTRY_VERIFY(!testenv::shownOverlay<_AnnulationSheet>(f.nav()));
        if (entreTemps == u"annulee"_s)
            QTRY_COMPARE(snacks.first(), u"Cette vente est déjà annulée"_s);
        // The list read again after the confirmation: the first sale no longer offered to cancel.
        QTRY_VERIFY([&] {
            // Passes when the sale is absent as well as when it is cancelled, which covers the
            // three rows with one condition.
            for (int row = 0; row < list->count(); ++row)
                if (list->record(row).vente->id == u"v1"_s && !list->record(row).vente->annule)
                    return false;
            return true;
        }());

        // The second sale's row depends on what became of the first: it is row 0 if that one
        // vanished, and further down if it is still listed as cancelled. It is searched again at
        // each attempt, since the list may be reloading.
        int second = -1;
        QTRY_VERIFY((second = [&] {
                        for (int row = 0; row < list->count(); ++row)
                            if (list->record(row).vente->id == u"v2"_s)
                                return row;
                        return -1;
                    }()) >= 0);
        sheet = sheetFor(list, second);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"confirmerAnnulation"_s), Qt::LeftButton);
        QTRY_VERIFY(!testenv::shownOverlay<_AnnulationSheet>(f.nav()));
        // 10 + 1 = 11. Waiting for the second sale's stock first leaves time for any request of
        // the first confirmation to show up in the counts below.
        QTRY_COMPARE(f.backend().item(kProduits, u"e1"_s).value(u"stock"_s).toInt(), 11);
        QTRY_COMPARE(f.backend().item(kProduits, u"b1"_s).value(u"stock"_s).toInt(), stockBiere);
        // The row ends once the runs have nothing left to send: a request still under way
        // would otherwise land on the next row's backend and mark that row's sales.
        QTRY_VERIFY([] {
            // All three kinds of pending work must be at zero: sales to send, reversals to send,
            // and stock to give back.
            const PosSyncService::EnAttente reste =
                providers().read(posSyncServiceProvider)->enAttenteParSorte();
            return reste.ventes == 0 && reste.annulations == 0 && reste.stocks == 0;
        }());
        const bool disparue = entreTemps == u"disparue"_s;
        // One update for the water, plus one for the beer unless its sale vanished. The products
        // are read as many times as there are sales to restock.
        QTRY_COMPARE(f.backend().count(kProduits + u"/"_s, "PATCH"), disparue ? 1 : 2);
        QCOMPARE(f.backend().count(kProduits, "GET"), disparue ? 1 : 2);

        const QList<Vente> stored = pos_models::loadVentesCaisse(kBar.id);
        // The vanished sale must not come back: confirming on a stale sheet may not write its own
        // copy of it into the store.
        QCOMPARE(stored.size(), entreTemps == u"disparue"_s ? 1 : 2);
        if (entreTemps == u"annulee"_s) {
            // The stale sheet was confirmed with its preselected motif, erreurCaisse, so finding
            // doublon shows that the first cancellation was kept.
            QCOMPARE(stored.first().motifAnnulation, MotifAnnulation::doublon);
            QCOMPARE(stored.first().annuleLe, annuleeLe);
        }
    }

    // A stock that cannot be given back is told; the sale stays cancelled and
    // the other products get theirs.
    void restockFailure_data() {
        // "refus": the update of b1 refused; "echec": it failed (500); "horsLigne": no backend
        QTest::addColumn<QString>("panne");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("t1");
        // The failure concerns b1 alone, so the ticket still goes from 0 to 2. In the offline row
        // nothing gets through and it stays at 0.
        QTest::newRow("mise à jour refusée") << u"refus"_s
                                             << u"Vente annulée, mais le stock n'a pas été remis ("_s +
                                                    isolated(u"Bière"_s) + u") : Erreur simulée"_s
                                             << 2;
        // A 500 may come after the stock was given back: sent again under its key.
        QTest::newRow("échec du serveur") << u"echec"_s
                                          << u"Vente annulée, remise du stock incertaine ("_s +
                                                 isolated(u"Bière"_s) + u") : vérifiez le stock"_s
                                          << 2;
        QTest::newRow("hors ligne")
            << u"horsLigne"_s
            << u"Vente annulée, mais le stock n'a pas été remis : connexion impossible, vérifiez "
               "votre réseau"_s
            << 0;
    }
    void restockFailure() {
        QFETCH(QString, panne);
        QFETCH(QString, message);
        QFETCH(int, t1);
        f.backend().setCollection(kProduits, {produit(u"b1"_s, u"Bière"_s, u"boisson"_s, 4),
                                              produit(u"t1"_s, u"Ticket"_s, u"ticket"_s, 0)});
        Vente v = vente(u"v1"_s, kNow.addSecs(-60), 5000);
        // The beer, whose update is made to fail, comes before the ticket: the ticket's stock
        // shows that one failure does not stop the lines after it.
        v.lignes = {{u"Bière"_s, CategorieProduit::boisson, 1000, 3, std::nullopt},
                    {u"Ticket"_s, CategorieProduit::ticket, 1000, 2, std::nullopt}};
        pos_models::saveVentesCaisse(kBar.id, {v});
        auto* screen = open();
        _AnnulationSheet* sheet = sheetFor(screen->ventesList()->list(), 0);
        QVERIFY(sheet);
        // The two codes lead to different messages: after the 503 the stock is said not to have
        // been given back, after the 500 the outcome is said to be uncertain.
        if (panne == u"refus"_s)
            f.backend().failNext(503, kProduits + u"/b1"_s);
        else if (panne == u"echec"_s)
            f.backend().failNext(500, kProduits + u"/b1"_s);
        else
            f.backend().dropNext(kProduits, -1);
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"confirmerAnnulation"_s), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), message);
        // The cancellation is a local write made ahead of the stock requests, so no backend
        // failure undoes it.
        QVERIFY(pos_models::loadVentesCaisse(kBar.id).first().annule);
        QTRY_COMPARE(carte(screen).value(u"annulees"_s).text, u"1 vente(s) annulée(s)"_s);
        f.backend().clearFaults();
        // 4 and not 4 + 3 = 7: in the three rows the beer's stock has not been given back at this
        // point.
        QCOMPARE(f.backend().item(kProduits, u"b1"_s).value(u"stock"_s).toInt(), 4);
        QCOMPARE(f.backend().item(kProduits, u"t1"_s).value(u"stock"_s).toInt(), t1);
    }

    // Five wrong PINs in a row make the pad wait, as at the till's sign-in.
    void pinWait() {
        // The cast holds because init() installed a ManualClock. Advancing it replaces real
        // waiting.
        auto& clock = static_cast<ManualClock&>(app_clock::clock());
        PinPad::firstWaitMs() = 5000;
        pos_models::saveServeurs({pos_fixtures::serveur(u"1"_s, u"Awa"_s, u"1234"_s)});
        pos_models::saveVentesCaisse(kBar.id, {vente(u"v1"_s, kNow.addSecs(-60), 100)});
        auto* screen = open();
        _AnnulationSheet* sheet = sheetFor(screen->ventesList()->list(), 0);
        QVERIFY(sheet);
        // Each pass types a complete four-digit code, so this makes five refused attempts, not
        // five digits.
        for (int i = 0; i < 5; ++i)
            typePin(sheet, u"0000"_s);
        QVERIFY(sheet->pad()->throttled());
        // The right PIN typed during the wait has no effect, and has to be typed again once the
        // wait is over.
        typePin(sheet, u"1234"_s);
        QVERIFY(!sheet->unlocked());
        // Tests the exact limit of the 5000 ms set above: still waiting at 4999, free one
        // millisecond later.
        clock.advance(std::chrono::milliseconds(4999));
        QVERIFY(sheet->pad()->throttled());
        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!sheet->pad()->throttled());
        typePin(sheet, u"1234"_s);
        QVERIFY(sheet->unlocked());
    }

    // The cancellation's PIN is typed on the keyboard as well.
    void pinFromTheKeyboard() {
        pos_models::saveServeurs({pos_fixtures::serveur(u"1"_s, u"Awa"_s, u"1234"_s)});
        pos_models::saveVentesCaisse(kBar.id, {vente(u"v1"_s, kNow.addSecs(-60), 100)});
        auto* screen = open();
        _AnnulationSheet* sheet = sheetFor(screen->ventesList()->list(), 0);
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_1);
        // Checks the numeric keypad along with the main digits. Backspace then removes this 7 and
        // leaves the 1.
        QTest::keyClick(sheet, Qt::Key_7, Qt::KeypadModifier);
        QTest::keyClick(sheet, Qt::Key_Backspace);
        QCOMPARE(sheet->pad()->digits(), u"1"_s);
        // Enter submits a code that is still too short, and it counts as a wrong PIN. The pad is
        // emptied by this: a leftover 1 would turn the next code into 1123 and the sheet would
        // stay locked.
        QTest::keyClick(sheet, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(sheet->pad()->wrongPin());
        QVERIFY(!sheet->unlocked());
        QTest::keyClicks(sheet, u"1234"_s);
        QVERIFY(sheet->unlocked());
        // Unlocked, the pad is gone: the keys no longer type on it.
        QTest::keyClick(sheet, Qt::Key_5);
        QCOMPARE(sheet->pad()->digits(), QString());
    }

    // A failed write frees the button and says why; the stored sale is unchanged.
    void cancellationFailure() {
        pos_models::saveVentesCaisse(kBar.id, {vente(u"v1"_s, kNow.addSecs(-60), 100)});
        // The return type is written out because the body only throws; left to deduction it would
        // be void and would not fit the writer's signature.
        _AnnulationSheet::writer() = [](const QString&, const QString&,
                                        MotifAnnulation) -> historique::Annulation {
            throw StorageException("disque plein");
        };
        auto* screen = open();
        _AnnulationSheet* sheet = sheetFor(screen->ventesList()->list(), 0);
        QVERIFY(sheet);
        auto* confirm = sheet->findChild<BusyButton*>(u"confirmerAnnulation"_s);
        QTest::mouseClick(confirm, Qt::LeftButton);
        // Checked without polling: the write runs inside the click, so the button is already
        // usable again when the click returns.
        QVERIFY(!sheet->busy());
        QVERIFY(confirm->isEnabled());
        QCOMPARE(confirm->text(), u"Confirmer l'annulation"_s);
        auto* error = sheet->findChild<InlineError*>(u"annulationErreur"_s);
        QVERIFY(error->isVisibleTo(sheet));
        QVERIFY(!error->text().isEmpty());
        QVERIFY(qobject_cast<_AnnulationSheet*>(f.nav()->currentOverlay()));
        QVERIFY(!pos_models::loadVentesCaisse(kBar.id).first().annule);
        // Mended: the next try goes through.
        _AnnulationSheet::writer() = &historique::annulerVente;
        // The same sheet and the same button are used again, so a failure must leave the chosen
        // sale and motif in place.
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(!qobject_cast<_AnnulationSheet*>(f.nav()->currentOverlay()));
        QVERIFY(pos_models::loadVentesCaisse(kBar.id).first().annule);
    }

    // A sale recorded by the till while the sheet is open stays stored.
    void saleRecordedMeanwhile() {
        pos_models::saveVentesCaisse(kBar.id, {vente(u"v1"_s, kNow.addSecs(-60), 100)});
        auto* screen = open();
        _AnnulationSheet* sheet = sheetFor(screen->ventesList()->list(), 0);
        QVERIFY(sheet);
        // Added to the store behind the open page. Confirming has to work on the list as stored at
        // that moment; writing back the list the page had loaded would erase this sale.
        pos_models::ajouterVente(kBar.id, vente(u"v2"_s, kNow.addSecs(-30), 200));
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"confirmerAnnulation"_s), Qt::LeftButton);
        const QList<Vente> stored = pos_models::loadVentesCaisse(kBar.id);
        QCOMPARE(stored.size(), 2);
        // The new sale is stored after the first one, so index 0 is the sale cancelled and index 1
        // the one that must stay valid.
        QVERIFY(stored[0].annule);
        QVERIFY(!stored[1].annule);
        QTRY_COMPARE(entetes(screen->ventesList()->list()).size(), 2);
    }

    // Renders a full day with every variant mixed, in both themes, then the sheet with a
    // half-typed PIN at two window sizes. It also shows that 3000 sales load.
    void grabs() {
        pos_models::saveServeurs({pos_fixtures::serveur(u"1"_s, u"Awa"_s, u"1234"_s)});
        QList<Vente> ventes;
        // Sales are 10 seconds apart, so the last is 29990 s before 15:00, at 06:40:10. All of
        // them fall on the same day, as the size of journee() requires.
        for (int i = 0; i < 3000; ++i) {
            Vente v = vente(u"v"_s + QString::number(i), kNow.addSecs(-i * 10), 1500 + i,
                            {CategorieProduit::boisson, CategorieProduit::ticket});
            v.serveurNom = i % 3 ? kHostile : u"Awa"_s;
            v.recuWaSent = i % 2;
            // The remainder is 1 and not 0 so that sale 0, the most recent, stays valid: its
            // cancel button is clicked further down.
            if (i % 7 == 1) {
                v.annule = true;
                v.motifAnnulation = MotifAnnulation::insatisfaction;
            }
            // The parts add up to the total. The smallest total is 1500, so the second part is at
            // least 500.
            if (i % 4 == 0)
                v.paiementsMixtes = QList<PaiementLigne>{{ModePaiement::especes, 1000},
                                                         {ModePaiement::orangeMoney, v.total - 1000}};
            if (i % 5 == 0) {
                v.remise = Remise{true, 10, MotifRemise::fidelite, std::nullopt};
                v.totalBrut = v.total + 150;
            }
            ventes.append(v);
        }
        pos_models::saveVentesCaisse(kBar.id, ventes);
        f.nav()->resize(820, 900);
        // Same id as kBar, so the sales stored above are found, but a name made of markup for the
        // title.
        auto* screen = open({kBar.id, kHostile, {}});
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(screen->journee().size(), 3000);
        pos_waits::bothThemes(f.nav(), u"historique"_s);
        _AnnulationSheet* sheet = sheetFor(screen->ventesList()->list(), 0);
        QVERIFY(sheet);
        // Two digits out of four: the pad is painted partly filled, without any check of the code.
        QTest::keyClicks(sheet, u"12"_s);
        QCOMPARE(sheet->pad()->digits(), u"12"_s);
        for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
            f.nav()->resize(size);
            pos_waits::bothThemes(f.nav(), u"historique_sheet_%1x%2"_s.arg(size.width()).arg(size.height()));
        }
    }
};

// Supplies main() with the application object the widgets need. The .moc file is included after it
// because a Q_OBJECT class defined in a source file needs its generated code in that same file.
QTEST_MAIN(TstPosHistoriqueScreen)
#include "tst_pos_historique_screen.moc"
