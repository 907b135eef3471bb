/*
 * Drives the point-of-sale dashboard from stored tills, sales and products to the figures it
 * paints and the WhatsApp report it sends. seed() writes one named scenario into the preferences
 * and the fake backend, openDashboard() shows the screen and waits for its figures, and the tests
 * read back the painted rows and the opened links. The clock is fixed, so today's sales and the
 * dates in the texts do not depend on the day of the run. Further tests cover refreshing, a failed
 * read, a missing WhatsApp, both themes and 120 tills.
 */
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_waits.h"
#include "features/pos/screens/painted_box.h"
#include "features/pos/screens/pos_dashboard_pos_screen.h"
#include "platform/clipboard.h"
#include "platform/preference_store.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "ui/kit/async_state_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/theme_mode_notifier.h"
#include "ui/widgets/snack_bar.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSize>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString kHostile = u"<img src=/etc/x.png><b>X</b>"_s;
const QString kProduits = u"/event/pos/produits"_s;
// Friday 14 March 2025, 15:00 local time.
const QDateTime kNow(QDate(2025, 3, 14), QTime(15, 0));

// Expected amounts go through the formatter, so the tables below do not depend on its separators
// or on where it puts the currency.
QString m(double v) {
    return moneyFormatter(u"FCFA"_s).format(v);
}

Caisse caisse(const QString& id, const QString& nom) {
    return {id, nom, u"2025-01-01T08:00:00.000"_s};
}

// The unit price is fixed at 1000. A sale's total is passed to vente() separately and is not
// worked out from its lines, so the two need not agree.
LigneVente ligne(const QString& nom, CategorieProduit c, int quantite) {
    return {nom, c, 1000, quantite, std::nullopt};
}

// By default the sale is dated one hour before kNow, 14:00 on the same day, and so counts among
// today's sales.
Vente vente(const QString& id, double total, QList<LigneVente> lignes,
            ModePaiement mode = ModePaiement::especes, const QDateTime& at = kNow.addSecs(-3600)) {
    Vente v = pos_fixtures::vente(id);
    v.createdAt = pos_models::horodatage(at);
    v.total = v.totalBrut = total;
    v.lignes = std::move(lignes);
    v.modePaiement = mode;
    return v;
}

// The till's id is part of the product's id, so two tills can hold a product of the same name.
// Without a stock value the key is left out altogether, which is not the same as a stock of 0.
QJsonObject produit(const QString& caisseId, const QString& nom, std::optional<int> stock) {
    QJsonObject p{
        {u"caisseId"_s, caisseId}, {u"nom"_s, nom}, {u"categorie"_s, u"boisson"_s}, {u"prix"_s, 1000}};
    p.insert(u"id"_s, caisseId + u"-"_s + nom);
    if (stock)
        p.insert(u"stock"_s, *stock);
    return p;
}

// Turns each row into one comparable line from what the list paints, not from its model. A row
// with a detail gives "Bière / Caisse principale = Stock: 9", one without gives "Bière = ×3".
QStringList rows(ListView* list) {
    QStringList out;
    for (int row = 0; row < list->count(); ++row) {
        const RowCanvas::Recording drawn = list->paintedRow(row);
        QString line = drawn.value(u"titre"_s).text;
        if (drawn.contains(u"detail"_s))
            line += u" / "_s + drawn.value(u"detail"_s).text;
        out << line + u" = "_s + drawn.value(u"valeur"_s).text;
    }
    return out;
}

} // namespace

class TstPosDashboardPosScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Stores the scenario's tills, sales and products (on the fake backend).
    void seed(const QString& scenario) {
        QJsonArray produits;
        if (scenario == u"one till"_s) {
            pos_models::saveCaisses({caisse(u"default"_s, u"Caisse principale"_s)});
            // This 5000 must stay out of the total, the payment modes and the top sales; it shows
            // up only in the count of cancelled sales.
            Vente annulee = vente(u"c"_s, 5000, {ligne(u"Ticket VIP"_s, CategorieProduit::ticket, 1)});
            annulee.annule = true;
            pos_models::saveVentesCaisse(
                u"default"_s,
                {vente(u"a"_s, 3000, {ligne(u"Bière"_s, CategorieProduit::boisson, 3)}), annulee,
                 // Yesterday's, cancelled today: not a sale of today.
                 vente(u"y"_s, 2000, {ligne(u"Eau"_s, CategorieProduit::boisson, 2)}, ModePaiement::wave,
                       kNow.addDays(-1))});
            // The four stocks surround the critical limit: 9 is listed, 10 is not, a product
            // without stock tracking is not, and 0 is listed as Rupture.
            produits = {produit(u"default"_s, u"Bière"_s, 9), produit(u"default"_s, u"Eau"_s, 10),
                        produit(u"default"_s, u"Plat"_s, std::nullopt),
                        produit(u"default"_s, u"Ticket VIP"_s, 0)};
        } else if (scenario == u"same name, mixed payment, tickets"_s) {
            // Two tills share a name but not an id, so figures grouped by name would merge them
            // into one row of 3500 instead of 1000 and 2500.
            pos_models::saveCaisses({caisse(u"bar1"_s, u"Bar"_s), caisse(u"bar2"_s, u"Bar"_s)});
            pos_models::saveVentesCaisse(
                u"bar1"_s,
                {vente(u"a"_s, 1000, {ligne(u"Eau"_s, CategorieProduit::boisson, 2)}, ModePaiement::wave)});
            Vente mixte = vente(u"b"_s, 2500,
                                {ligne(u"Ticket Standard"_s, CategorieProduit::ticket, 3),
                                 ligne(u"Bière"_s, CategorieProduit::boisson, 2)},
                                ModePaiement::orangeMoney);
            // The split replaces the sale's own mode: 1500 goes to Espèces and 1000 to Wave, which
            // reaches 2000 with the other till's sale. No Orange Money row may appear.
            mixte.paiementsMixtes =
                QList<PaiementLigne>{{ModePaiement::especes, 1500}, {ModePaiement::wave, 1000}};
            pos_models::saveVentesCaisse(u"bar2"_s, {mixte});
            // The default till's sale is not counted: it is not listed.
            pos_models::saveVentesCaisse(u"default"_s, {vente(u"d"_s, 9000, {})});
        } else if (scenario == u"six products"_s) {
            pos_models::saveCaisses({caisse(u"default"_s, u"Caisse principale"_s)});
            QList<LigneVente> lignes;
            // Quantities run from 1 to 6, so P1 sells least and is the one cut from a top list of
            // five. They add up to 21, which at 1000 each makes the 21000 total.
            for (int i = 1; i <= 6; ++i)
                lignes << ligne(u"P"_s + QString::number(i), CategorieProduit::nourriture, i);
            pos_models::saveVentesCaisse(u"default"_s, {vente(u"a"_s, 21000, lignes, ModePaiement::carte)});
        } else { // no sale
            pos_models::saveCaisses({caisse(u"default"_s, u"Caisse principale"_s)});
        }
        // Runs after the scenario has saved its tills, since it reads them back. With the flag
        // set, loading sends no import, so the backend keeps exactly the products given below.
        for (const Caisse& c : pos_models::loadCaisses())
            f.env.preferences->setBool(u"pos_migrated_"_s + c.id, true);
        f.backend().setCollection(kProduits, produits);
    }

    PosDashboardPosScreen* openDashboard() {
        auto* screen = f.open(new PosDashboardPosScreen);
        f.show();
        // The callers check that the figures came.
        (void)testenv::waitFor([screen] { return screen->shown().has_value(); });
        return screen;
    }

    // Decodes the percent-encoding fully, so the text can be compared with the report as written.
    static QString reportOf(const QUrl& url) {
        return QUrlQuery(url).queryItemValue(u"text"_s, QUrl::FullyDecoded);
    }

private slots:
    void init() {
        f.start();
        // With the clock held at kNow, the sales dated relative to it and the dates on screen and
        // in the report agree on any day.
        app_clock::setClock(std::make_unique<ManualClock>(kNow));
    }
    void cleanup() { f.stop(); }

    // Each row's name is also the scenario that seed() receives, so the two must match letter for
    // letter: an unknown name falls into seed()'s last branch and stores no sale.
    void figuresAndReport_data() {
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<QStringList>("caisses");
        QTest::addColumn<QStringList>("top");
        QTest::addColumn<QStringList>("stock"); // empty: "Tous les stocks sont OK"
        QTest::addColumn<QStringList>("headline");
        QTest::addColumn<QString>("report");
        const QString head = u"*📊 Rapport POS — vendredi 14 mars 2025*\n\n"_s;
        // Only sale "a" counts, hence 3000 and one transaction. With a single till the report has
        // no section per till, though the screen still lists it.
        QTest::newRow("one till") << QStringList{u"Espèces = "_s + m(3000)}
                                  << QStringList{u"Caisse principale = "_s + m(3000)}
                                  << QStringList{u"Bière = ×3"_s}
                                  << QStringList{u"Bière / Caisse principale = Stock: 9"_s,
                                                 u"Ticket VIP / Caisse principale = Rupture"_s}
                                  << QStringList{m(3000), u"1 transaction(s) valides"_s, u"1 annulée(s)"_s}
                                  << head + u"*CA Total : "_s + m(3000) +
                                         u"*\nTransactions : 1 (+1 annulée(s))\n\n"
                                         u"*Par mode de paiement :*\n  • Espèces : "_s +
                                         m(3000) + u"\n\n*Top ventes :*\n  1. "_s + isolated(u"Bière"_s) +
                                         u" ×3\n\n⚠️ *Stock critique :*\n  • "_s +
                                         isolated(u"Bière"_s) + u" — Stock: 9\n  • "_s +
                                         isolated(u"Ticket VIP"_s) + u" — RUPTURE\n\n_Tavik Event_"_s;
        // The total is 1000 + 2500 = 3500; the unlisted till's 9000 is left out. Modes are sorted
        // by amount, while tills keep their stored order, 1000 before 2500. Eau and Bière both
        // sold 2, and Eau, from the first till, comes first.
        QTest::newRow("same name, mixed payment, tickets")
            << QStringList{u"Wave = "_s + m(2000), u"Espèces = "_s + m(1500)}
            << QStringList{u"Bar = "_s + m(1000), u"Bar = "_s + m(2500)}
            << QStringList{u"Ticket Standard = ×3"_s, u"Eau = ×2"_s, u"Bière = ×2"_s} << QStringList{}
            << QStringList{m(3500), u"🎫 3 ticket(s) vendus"_s, u"2 transaction(s) valides"_s}
            << head + u"*CA Total : "_s + m(3500) +
                   u"*\nTransactions : 2\n🎫 Tickets vendus : 3\n\n"
                   u"*Par caisse :*\n  • "_s +
                   isolated(u"Bar"_s) + u" : "_s + m(1000) + u"\n  • "_s + isolated(u"Bar"_s) + u" : "_s +
                   m(2500) + u"\n\n*Par mode de paiement :*\n  • Wave : "_s + m(2000) +
                   u"\n  • Espèces : "_s + m(1500) + u"\n\n*Top ventes :*\n  1. "_s +
                   isolated(u"Ticket Standard"_s) + u" ×3\n  2. "_s + isolated(u"Eau"_s) + u" ×2\n  3. "_s +
                   isolated(u"Bière"_s) + u" ×2\n\n_Tavik Event_"_s;
        QTest::newRow("six products")
            << QStringList{u"Carte bancaire = "_s + m(21000)}
            << QStringList{u"Caisse principale = "_s + m(21000)}
            << QStringList{u"P6 = ×6"_s, u"P5 = ×5"_s, u"P4 = ×4"_s, u"P3 = ×3"_s, u"P2 = ×2"_s}
            << QStringList{} << QStringList{m(21000), u"1 transaction(s) valides"_s}
            << head + u"*CA Total : "_s + m(21000) +
                   u"*\nTransactions : 1\n\n*Par mode de paiement :*\n"
                   u"  • Carte bancaire : "_s +
                   m(21000) + u"\n\n*Top ventes :*\n  1. "_s + isolated(u"P6"_s) + u" ×6\n  2. "_s +
                   isolated(u"P5"_s) + u" ×5\n  3. "_s + isolated(u"P4"_s) + u" ×4\n  4. "_s +
                   isolated(u"P3"_s) + u" ×3\n  5. "_s + isolated(u"P2"_s) + u" ×2\n\n_Tavik Event_"_s;
        // Sections with nothing to tell disappear from both the screen and the report, but the
        // till keeps its row at zero and the report still gives its total and transaction count.
        QTest::newRow("no sale") << QStringList{} << QStringList{u"Caisse principale = "_s + m(0)}
                                 << QStringList{} << QStringList{} << QStringList{m(0)}
                                 << head + u"*CA Total : "_s + m(0) +
                                        u"*\nTransactions : 0\n\n_Tavik Event_"_s;
    }
    void figuresAndReport() {
        QFETCH(QStringList, modes);
        QFETCH(QStringList, caisses);
        QFETCH(QStringList, top);
        QFETCH(QStringList, stock);
        QFETCH(QStringList, headline);
        QFETCH(QString, report);
        seed(QString::fromUtf8(QTest::currentDataTag()));
        auto* screen = openDashboard();
        QVERIFY(screen->shown());
        // Gives null for a list that is missing or hidden, so the comparisons below treat both as
        // an empty section.
        const auto list = [screen](const QString& name) -> ListView* {
            auto* l = screen->findChild<ListView*>(name);
            return l && l->isVisibleTo(screen) ? l : nullptr;
        };
        QCOMPARE(list(u"parMode"_s) ? rows(list(u"parMode"_s)) : QStringList(), modes);
        QCOMPARE(rows(list(u"caParCaisse"_s)), caisses);
        QCOMPARE(list(u"topProduits"_s) ? rows(list(u"topProduits"_s)) : QStringList(), top);
        QCOMPARE(list(u"stockCritique"_s) ? rows(list(u"stockCritique"_s)) : QStringList(), stock);
        // The "all fine" message and the critical list exclude each other: one shows exactly when
        // the other is empty.
        QCOMPARE(screen->findChild<QWidget*>(u"stocksOk"_s)->isVisibleTo(screen), stock.isEmpty());
        QStringList drawn;
        const RowCanvas::Recording card = screen->headline()->drawn();
        // The order of these names must match the headline column of the data table. Parts that
        // were not painted are skipped, so a day without sales yields the total alone.
        for (const char* name : {"total", "tickets", "valides", "annulees"})
            if (card.contains(QLatin1String(name)))
                drawn << card.value(QLatin1String(name)).text;
        QCOMPARE(drawn, headline);
        QCOMPARE(screen->findChild<QLabel*>(u"date"_s)->text(), u"vendredi 14 mars"_s);

        // The chip sends the report through WhatsApp's link, "+" encoded too.
        const QRect chip = card.value(u"rapport"_s).rect;
        // The chip is painted inside the headline and is not a widget of its own, so the click is
        // aimed at the middle of its recorded rectangle.
        QTest::mouseClick(screen->headline(), Qt::LeftButton, {}, chip.center());
        QCOMPARE(f.env.urls->opened.size(), 1);
        const QUrl url = f.env.urls->opened.first();
        QCOMPARE(url.toString(QUrl::RemoveQuery), u"https://wa.me/"_s);
        QCOMPARE(reportOf(url), report);
        // A raw + in a query may be read as a space, which would damage texts such as "(+1
        // annulée(s))".
        QVERIFY(!url.toEncoded().contains('+'));
        // The app bar's action sends the same.
        screen->findChild<QToolButton*>(u"rapportWhatsApp"_s)->click();
        // value(1) gives an empty link when no second one was opened, so the comparison fails
        // instead of reading out of range.
        QCOMPARE(reportOf(f.env.urls->opened.value(1)), report);
    }

    void refreshKeepsFiguresThenShowsNewOnes() {
        seed(u"no sale"_s);
        auto* screen = openDashboard();
        QVERIFY(screen->shown());
        QCOMPARE(screen->shown()->nbValides, 0);
        // Stored after the first figures are on screen, so the count can only go from 0 to 1
        // through the refresh.
        pos_models::ajouterVente(u"default"_s,
                                 vente(u"n"_s, 4000, {ligne(u"Eau"_s, CategorieProduit::boisson, 1)}));
        // What the screen shows at the moment the refresh's read reaches the backend (its answer cannot
        // have come yet).
        std::optional<int> shownMeanwhile;
        bool reportMeanwhile = false;
        const QMetaObject::Connection seen =
            connect(&f.backend(), &FakeBackend::requestReceived, this, [&](const FakeRequest& request) {
                // Samples the first product request only; later ones must not overwrite what was
                // seen while the refresh was pending.
                if (shownMeanwhile || !request.path.contains(kProduits))
                    return;
                // If the screen had dropped its figures this would stay empty, and the wait below
                // would fail.
                shownMeanwhile = screen->shown() ? std::optional(screen->shown()->nbValides) : std::nullopt;
                reportMeanwhile = screen->findChild<QToolButton*>(u"rapportWhatsApp"_s)->isVisible();
            });
        screen->findChild<QToolButton*>(u"actualiser"_s)->click();
        QTRY_VERIFY(shownMeanwhile);
        // The lambda holds references to local variables, so it must not outlive this test's use
        // of them.
        disconnect(seen);
        QCOMPARE(*shownMeanwhile, 0); // still the figures shown before
        QVERIFY(reportMeanwhile);
        QTRY_COMPARE(screen->shown()->nbValides, 1);
        QCOMPARE(screen->shown()->caTotal, 4000.0);
    }

    void failures() {
        seed(u"no sale"_s);
        // Products the backend cannot give: the device copy (none for this till), no failure.
        f.backend().failNext(500, kProduits, 5);
        // Unlike the failed product request, sales that cannot be parsed have no fallback, and the
        // whole screen goes to its error state.
        f.env.preferences->setString(u"pos_ventes_default"_s, u"{pas une liste"_s);
        // openDashboard() is not used because it waits for figures, which cannot come here.
        auto* screen = f.open(new PosDashboardPosScreen);
        f.show();
        auto* states = screen->findChild<AsyncStateView*>();
        QTRY_COMPARE(states->state(), AsyncStateView::State::Error);
        QVERIFY(states->errorText().startsWith(u"Erreur : "_s));
        QVERIFY(!screen->findChild<QToolButton*>(u"rapportWhatsApp"_s)->isVisible());
        // Mended, then tried again.
        f.env.preferences->remove(u"pos_ventes_default"_s);
        // Changing the preference does not recompute the figures by itself here; invalidating the
        // provider makes it read the sales again.
        providers().invalidate(posDashProvider);
        QTRY_COMPARE(states->state(), AsyncStateView::State::Content);
        // WhatsApp missing: the report goes to the clipboard, and the snack says so.
        f.env.urls->unavailable = true;
        screen->findChild<QToolButton*>(u"rapportWhatsApp"_s)->click();
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(),
                 u"WhatsApp non disponible sur cet appareil : le rapport est copié dans le presse-papiers"_s);
        // The clock does not move between the click and this call, so the report built here
        // carries the same date as the copied one.
        QCOMPARE(f.env.clipboard->text(),
                 pos_dashboard_pos_screen::_rapport(*screen->shown(), app_clock::now()));
    }

    void grabs() {
        seed(u"one till"_s);
        // Replaces the list seed() saved, adding a till whose name holds markup. seed() did not
        // know this till, so its migration flag is set separately.
        pos_models::saveCaisses({caisse(u"default"_s, u"Caisse principale"_s), caisse(u"bar"_s, kHostile)});
        f.env.preferences->setBool(u"pos_migrated_bar"_s, true);
        for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
            f.nav()->resize(size);
            auto* screen = openDashboard();
            QVERIFY(screen->shown());
            // The name must be painted as plain characters, tags included. The till was saved last
            // and has no sales, hence the last row at zero.
            QCOMPARE(rows(screen->findChild<ListView*>(u"caParCaisse"_s)).last(), kHostile + u" = "_s + m(0));
            // Makes the click show the snack bar, so that it is part of the pictures too.
            f.env.urls->unavailable = true;
            screen->findChild<QToolButton*>(u"rapportWhatsApp"_s)->click();
            QVERIFY(SnackBar::current());
            pos_waits::bothThemes(f.nav(), u"pos_dashboard_%1x%2"_s.arg(size.width()).arg(size.height()));
            // Closed so that the next size starts from a newly opened screen, not one stacked on
            // this one.
            f.nav()->close(screen);
        }
    }

    // A hundred and twenty tills (a product request each): a row each, painted only where seen.
    void manyTills() {
        QList<Caisse> caisses;
        for (int i = 0; i < 120; ++i) {
            caisses.append(caisse(QString::number(i), u"Caisse "_s + QString::number(i)));
            // seed() is not used here, so the flags are set by hand to keep imports out of the
            // measured time.
            f.env.preferences->setBool(u"pos_migrated_"_s + QString::number(i), true);
        }
        pos_models::saveCaisses(caisses);
        f.backend().setCollection(kProduits, {});
        QElapsedTimer timer;
        timer.start();
        auto* screen = openDashboard();
        // A product request per till.
        QTRY_VERIFY(screen->shown());
        // The time is only logged: a slow machine does not fail the test.
        qInfo() << "120 tills computed in" << timer.elapsed() << "ms";
        auto* list = screen->findChild<ListView*>(u"caParCaisse"_s);
        QCOMPARE(list->count(), 120);
        // Rows count from zero, so 119 is the last one; it is asked for directly, without
        // scrolling to it.
        QCOMPARE(list->paintedRow(119).value(u"titre"_s).text, u"Caisse 119"_s);
    }
};

// The screen is made of widgets, so this needs the full application object, not the guiless one.
QTEST_MAIN(TstPosDashboardPosScreen)
#include "tst_pos_dashboard_pos_screen.moc"
