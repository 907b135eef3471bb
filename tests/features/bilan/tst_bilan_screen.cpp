/*
 * Drives the sales summary screen through its widgets and checks what it paints, requests and
 * shares. Tests start from one fixed moment, three sales stored on the device and a canned backend
 * answer; the two sources hold different figures, so the total on the card tells which one the
 * screen is reading. A test opens the screen, taps by object name, then reads the recorded
 * painting, the labels or the fake backend's request log. Replies and overlays arrive through the
 * event loop, so checks on them wait or drain posted events first.
 */
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "features/bilan/bilan_provider.h"
#include "features/bilan/screens/bilan_screen.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/screens/painted_box.h"
#include "platform/clipboard.h"
#include "platform/connectivity.h"
#include "platform/preference_store.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "support/fake_pos.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"
#include "ui/theme/theme_mode_notifier.h"

#include <QDateEdit>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Must stay above kNow. Objects of one source file are initialised in the order they are written,
// so the zone is in force before the first local QDateTime is built.
static const bool g_paris = testenv::useTimeZone("Europe/Paris");

namespace {

// Wednesday 2 April 2025, 15:00 in Paris: the clocks went forward on 30 March.
const QDateTime kNow(QDate(2025, 4, 2), QTime(15, 0));

QDateTime at(const QString& local) {
    return QDateTime::fromString(local, Qt::ISODateWithMs);
}

// A fixture sale with its amount, seller and payment mode set. An empty `serveur` is a real case:
// the screen lists such a sale under "Comptoir".
Vente vente(const QString& id, const QDateTime& when, double total, const QString& serveur,
            ModePaiement mode = ModePaiement::especes) {
    Vente v = pos_fixtures::venteAt(id, when, total);
    v.serveurNom = serveur;
    v.modePaiement = mode;
    return v;
}

// Figures chosen for easy derived values: 30000 over 3 sales is a basket of 10000, and 30000
// against 20000 is +50%. The sellers add up to the same total and count. There is no top-product
// list, so that section must stay hidden for this source.
const QJsonObject kBackendAnswer{
    {u"total"_s, 30000},
    {u"nbVentes"_s, 3},
    {u"totalPrecedent"_s, 20000},
    {u"parServeur"_s, QJsonArray{QJsonObject{{u"nom"_s, u"Awa"_s}, {u"total"_s, 20000}, {u"nb"_s, 2}},
                                 QJsonObject{{u"nom"_s, u"koffi"_s}, {u"total"_s, 10000}, {u"nb"_s, 1}}}},
    {u"parMode"_s, QJsonArray{QJsonObject{{u"label"_s, u"Wave"_s}, {u"montant"_s, 30000}}}}};

// One string per painted row, its parts joined in a fixed order. A part the row did not paint is
// skipped, so one helper reads sellers, products and payment modes. A null or hidden list gives an
// empty result, which fails a comparison with expected rows instead of passing on text nobody can
// see.
QStringList rows(ListView* list) {
    QStringList out;
    if (!list || !list->isVisible())
        return out;
    for (int row = 0; row < list->count(); ++row) {
        const RowCanvas::Recording d = list->paintedRow(row);
        QStringList parts;
        for (const char* name : {"initiale", "quantite", "nom", "nb", "montant"})
            if (d.contains(QLatin1String(name)))
                parts << d.value(QLatin1String(name)).text;
        out << parts.join(u" | "_s);
    }
    return out;
}

} // namespace

class TstBilanScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<FakePos> pos;
    // Not owned: init hands the clock to app_clock and keeps this pointer to move the time. It
    // must not be used after cleanup.
    ManualClock* clock = nullptr;

    // Waits until the screen holds figures. A timeout is not reported here; it surfaces in the
    // test's own checks.
    BilanScreen* open() {
        auto* screen = f.open(new BilanScreen);
        f.show();
        (void)testenv::waitFor([screen] { return screen->shown().has_value(); });
        return screen;
    }

    static RowCanvas::Recording totalCard(BilanScreen* screen) {
        return screen->findChild<PaintedBox*>(u"totalCard"_s)->drawn();
    }

    // FullyDecoded turns %2B back into "+", so the text can be compared with what textePartage
    // builds.
    static QString sharedText(const QUrl& url) {
        return QUrlQuery(url).queryItemValue(u"text"_s, QUrl::FullyDecoded);
    }

    // A real mouse click, so a disabled button ignores it; noSaleAndFailure counts on that.
    void click(BilanScreen* screen, const QString& name) {
        QTest::mouseClick(screen->findChild<QPushButton*>(name), Qt::LeftButton);
    }

private slots:
    // The clock and the stored sales are in place before a screen opens, since its period and
    // figures come from them. The sales at 14:00 for 1500 and at 13:00 for 500 make today's 2000;
    // yesterday's 1000 counts in the comparison, giving +100%.
    void init() {
        QVERIFY(g_paris);
        f.start();
        auto manual = std::make_unique<ManualClock>(kNow);
        clock = manual.get();
        app_clock::setClock(std::move(manual));
        pos = std::make_unique<FakePos>(f.backend());
        f.backend().route("GET", FakePos::kBilanPos,
                          [](const FakeRequest&) { return FakeResponse::json(kBackendAnswer); });
        pos_models::saveVentesCaisse(u"default"_s,
                                     {vente(u"a"_s, kNow.addSecs(-3600), 1500, u"Awa"_s),
                                      vente(u"b"_s, kNow.addSecs(-7200), 500, QString(), ModePaiement::wave),
                                      vente(u"y"_s, kNow.addDays(-1), 1000, u"Awa"_s)});
    }
    // The app stops first, while the clock and the fake till it may still use exist.
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
        pos.reset();
    }

    // The backend online, the device when chosen or offline; coming back online needs no tap.
    void sources() {
        auto* screen = open();
        QVERIFY(screen->sourceServeur());
        QCOMPARE(screen->label(), u"Aujourd'hui"_s);
        const FakeRequest request = f.backend().requestsTo(FakePos::kBilanPos).last();
        QCOMPARE(request.query.value(u"from"_s), u"2025-04-02T00:00:00.000"_s);
        QCOMPARE(request.query.value(u"to"_s), u"2025-04-02T15:00:00.000"_s);
        RowCanvas::Recording card = totalCard(screen);
        QCOMPARE(card.value(u"titre"_s).text, u"Total encaissé — Aujourd'hui"_s);
        QCOMPARE(card.value(u"total"_s).text, fcfa(30000));
        QCOMPARE(card.value(u"variation"_s).text, u"+50% vs période précédente"_s);
        QVERIFY(card.contains(u"hausse"_s));
        QCOMPARE(screen->findChild<QLabel*>(u"ventesValeur"_s)->text(), u"3"_s);
        QCOMPARE(screen->findChild<QLabel*>(u"panierMoyenValeur"_s)->text(), fcfa(10000));
        QCOMPARE(rows(screen->findChild<ListView*>(u"parServeur"_s)),
                 (QStringList{u"A | Awa | 2 ventes | "_s + fcfa(20000),
                              u"K | koffi | 1 vente | "_s + fcfa(10000)}));
        QVERIFY(!screen->findChild<QWidget*>(u"topProduitsSection"_s)->isVisible());
        QCOMPARE(rows(screen->findChild<ListView*>(u"parMode"_s)), (QStringList{u"Wave | "_s + fcfa(30000)}));
        QVERIFY(!screen->findChild<QLabel*>(u"horsLigne"_s)->isVisible());

        click(screen, u"cetAppareil"_s);
        QVERIFY(!screen->sourceServeur());
        QTRY_COMPARE(totalCard(screen).value(u"total"_s).text, fcfa(2000));
        QCOMPARE(totalCard(screen).value(u"variation"_s).text, u"+100% vs période précédente"_s);
        QCOMPARE(rows(screen->findChild<ListView*>(u"parServeur"_s)),
                 (QStringList{u"A | Awa | 1 vente | "_s + fcfa(1500),
                              u"C | Comptoir | 1 vente | "_s + fcfa(500)}));
        QVERIFY(screen->findChild<QWidget*>(u"topProduitsSection"_s)->isVisible());
        // A fixture sale holds two of the same product, so two sales make 4 and their amounts add
        // up to 2000.
        QCOMPARE(rows(screen->findChild<ListView*>(u"topProduits"_s)),
                 (QStringList{u"4× | Eau minérale | "_s + fcfa(2000)}));

        // Back to every till, then offline: the device's figures, the notice, the control disabled.
        click(screen, u"toutesMesCaisses"_s);
        QTRY_COMPARE(totalCard(screen).value(u"total"_s).text, fcfa(30000));
        // Counted before the connection drops: the same number afterwards shows that the offline
        // figures came without a backend request.
        const int asked = f.issuedCount(FakePos::kBilanPos);
        f.env.connectivity->setOffline(true);
        QTRY_COMPARE(totalCard(screen).value(u"total"_s).text, fcfa(2000));
        // The choice stays on every till although the device's segment is lit: what the user chose
        // and what is displayed are separate states.
        QVERIFY(screen->toutesCaisses());
        QVERIFY(screen->findChild<QLabel*>(u"horsLigne"_s)->isVisible());
        QVERIFY(!screen->findChild<QPushButton*>(u"toutesMesCaisses"_s)->isEnabled());
        QCOMPARE(screen->findChild<QPushButton*>(u"cetAppareil"_s)->property("segment").toString(), u"on"_s);
        QCOMPARE(f.issuedCount(FakePos::kBilanPos), asked);
        f.env.connectivity->setOffline(false);
        QTRY_COMPARE(totalCard(screen).value(u"total"_s).text, fcfa(30000));
        QVERIFY(!screen->findChild<QLabel*>(u"horsLigne"_s)->isVisible());
    }

    // Steps of 24 hours from today's midnight, half-open, across the change of clocks.
    void periods_data() {
        // Paris went from UTC+1 to UTC+2 on 30 March, so counting back in hours crosses a missing
        // hour. "7 jours" starts 6 × 24 h before 2 April 00:00, which the wall clock calls 26
        // March 23:00 and not 27 March 00:00. "30 jours" goes back 29 × 24 h, hence 3 March 23:00.
        // "Ce mois" begins after the change and keeps midnight.
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::newRow("today") << u"periode_0"_s << u"Aujourd'hui"_s << at(u"2025-04-02T00:00:00.000"_s)
                               << kNow;
        QTest::newRow("7 days") << u"periode_1"_s << u"7 jours"_s << at(u"2025-03-26T23:00:00.000"_s) << kNow;
        QTest::newRow("30 days") << u"periode_2"_s << u"30 jours"_s << at(u"2025-03-03T23:00:00.000"_s)
                                 << kNow;
        QTest::newRow("month") << u"periode_3"_s << u"Ce mois"_s << at(u"2025-04-01T00:00:00.000"_s) << kNow;
    }
    void periods() {
        QFETCH(QString, chip);
        QFETCH(QString, label);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        auto* screen = open();
        // The period's end is the clock's time at the tap, so the clock is set just before it.
        clock->setNow(kNow);
        click(screen, chip);
        QCOMPARE(screen->label(), label);
        QCOMPARE(screen->periode().start, start);
        QCOMPARE(screen->periode().end, end);
        QCOMPARE(screen->findChild<QPushButton*>(chip)->property("toggleChip").toString(), u"accent"_s);
        QTRY_COMPARE(f.backend().requestsTo(FakePos::kBilanPos).last().query.value(u"from"_s),
                     start.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s));
    }

    // A range of one day covers it whole and reads "5 févr. – 5 févr.".
    void customRange() {
        auto* screen = open();
        click(screen, u"periode_4"_s);
        auto* sheet = testenv::overlayOf<DateRangeSheet>(f.nav());
        QVERIFY(sheet);
        QCOMPARE(sheet->debut()->minimumDate(), QDate(2023, 1, 1));
        QCOMPARE(sheet->fin()->maximumDate(), kNow.date());
        sheet->debut()->setDate(QDate(2025, 2, 5));
        sheet->fin()->setDate(QDate(2025, 2, 5));
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"valider"_s), Qt::LeftButton);
        QTRY_COMPARE(screen->label(), u"5 févr. – 5 févr."_s);
        QCOMPARE(screen->periode().start, at(u"2025-02-05T00:00:00.000"_s));
        // The end is exclusive: a range ending on 5 February stops at the next midnight, so the
        // whole day counts.
        QCOMPARE(screen->periode().end, at(u"2025-02-06T00:00:00.000"_s));
        QCOMPARE(screen->findChild<QPushButton*>(u"periode_4"_s)->property("toggleChip").toString(),
                 u"accent"_s);
        QCOMPARE(screen->findChild<QPushButton*>(u"periode_0"_s)->property("toggleChip").toString(),
                 u"off"_s);
        // Closing the picker without a range changes nothing.
        click(screen, u"periode_4"_s);
        sheet = testenv::overlayOf<DateRangeSheet>(f.nav());
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"annuler"_s), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted(); // the picker's answer is handled
        QCOMPARE(screen->label(), u"5 févr. – 5 févr."_s);
    }

    void change_data() {
        // The percentage is (total − previous) / previous, with halves rounded away from zero:
        // 100.5 gives +1 and 99.5 gives -1. The sign comes from the unrounded difference, so 99.6
        // against 100 reads "-0" while equal totals read "+0". A previous total of 0 has no
        // percentage, so the line is left out.
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("precedent");
        QTest::addColumn<QString>("shown"); // empty: no line
        QTest::newRow("no previous") << 100.0 << 0.0 << QString();
        QTest::newRow("equal") << 100.0 << 100.0 << u"+0"_s;
        QTest::newRow("small fall") << 99.6 << 100.0 << u"-0"_s;
        QTest::newRow("half up") << 100.5 << 100.0 << u"+1"_s;
        QTest::newRow("half down") << 99.5 << 100.0 << u"-1"_s;
        QTest::newRow("fall") << 50.0 << 100.0 << u"-50"_s;
    }
    void change() {
        QFETCH(double, total);
        QFETCH(double, precedent);
        QFETCH(QString, shown);
        BilanData d;
        d.total = total;
        d.totalPrecedent = precedent;
        d.nbVentes = 1;
        QCOMPARE(bilan_screen::variation(d).value_or(QString()), shown);
        const QString text = bilan_screen::textePartage(d, u"X"_s);
        QCOMPARE(text.contains(u"📈 "_s + shown + u"% vs période précédente\n"_s), !shown.isEmpty());
        // Checked apart from the full line: when no line is expected, a malformed one would slip
        // past the check above.
        QCOMPARE(text.contains(u"📈"_s), !shown.isEmpty());
        // On screen: the downward icon and the error colour for a fall, also one that rounds to 0.
        f.backend().route("GET", FakePos::kBilanPos, [total, precedent](const FakeRequest&) {
            return FakeResponse::json(
                QJsonObject{{u"total"_s, total}, {u"nbVentes"_s, 1}, {u"totalPrecedent"_s, precedent}});
        });
        auto* screen = open();
        const RowCanvas::Recording card = totalCard(screen);
        QCOMPARE(card.contains(u"variation"_s), !shown.isEmpty());
        if (!shown.isEmpty()) {
            // The sign alone decides icon and colour, so "+0" counts as a rise and "-0" as a fall.
            const bool up = shown.startsWith(u'+');
            QCOMPARE(card.contains(u"hausse"_s), up);
            QCOMPARE(card.value(u"variation"_s).color,
                     up ? AppColors::of(screen).success : AppColors::of(screen).error);
        }
    }

    // The shared text, its link with every reserved character encoded ("+" included).
    void share() {
        // 3000 over 2 sales gives the basket of 1500. The previous total is 0, so no 📈 line is
        // expected.
        BilanData d{3000, 2, 0, {{u"A+B & Co"_s, 2000, 1}, {u"Comptoir"_s, 1000, 1}}, {{u"Bière"_s, 3, 3000}},
                    {}};
        QCOMPARE(bilan_screen::textePartage(d, u"7 jours"_s),
                 u"🌙 *Bilan — 7 jours*\n💰 Total encaissé : "_s + fcfa(3000) +
                     u"\n🧾 2 ventes · panier moyen "_s + fcfa(1500) + u"\n\n👤 *Par serveur :*\n• "_s +
                     isolated(u"A+B & Co"_s) + u" : "_s + fcfa(2000) + u" (1)\n• "_s +
                     isolated(u"Comptoir"_s) + u" : "_s + fcfa(1000) + u" (1)\n\n🏆 Top produit : "_s +
                     isolated(u"Bière"_s) + u" (3)\n\n— via Tavik Event\n"_s);
        pos_models::saveVentesCaisse(u"default"_s,
                                     {vente(u"a"_s, kNow.addSecs(-60), 1500, u"A+B & Co?#="_s)});
        auto* screen = open();
        click(screen, u"cetAppareil"_s);
        // The sale saved above replaces the three of init. Waiting for 1 also makes sure that the
        // device's figures are on screen before sharing, where the backend would give 3.
        QTRY_COMPARE(screen->shown()->nbVentes, 1);
        click(screen, u"partagerWhatsApp"_s);
        QCOMPARE(f.env.urls->opened.size(), 1);
        const QUrl url = f.env.urls->opened.first();
        QCOMPARE(url.toString(QUrl::RemoveQuery), u"https://wa.me/"_s);
        const QByteArray encoded = url.toEncoded();
        // In a query a bare "+" may be read as a space, "&" would end the parameter and "#" would
        // start the fragment, cutting the text short. Encoded, "+" is %2B, "&" is %26, "?" is %3F,
        // "#" is %23 and "=" is %3D.
        QVERIFY(!encoded.contains("A+B"));
        QVERIFY(encoded.contains("A%2BB%20%26%20Co%3F%23%3D"));
        const QString text = sharedText(url);
        QVERIFY(text.startsWith(u"🌙 *Bilan — Aujourd'hui*\n"_s));
        QVERIFY(text.contains(u"🧾 1 vente · panier moyen "_s));
        QVERIFY(text.contains(u"• "_s + isolated(u"A+B & Co?#="_s) + u" : "_s));
        QVERIFY(text.contains(u"🏆 Top produit : "_s + isolated(u"Eau minérale"_s) + u" (2)\n"_s));
        // The backend source has no top product line.
        click(screen, u"toutesMesCaisses"_s);
        QTRY_COMPARE(screen->shown()->nbVentes, 3);
        click(screen, u"partagerWhatsApp"_s);
        QVERIFY(!sharedText(f.env.urls->opened.last()).contains(u"Top produit"_s));
    }

    // WhatsApp cannot open: the text goes to the clipboard and the snack says so.
    void shareWithoutWhatsApp() {
        pos_models::saveVentesCaisse(u"default"_s, {vente(u"a"_s, kNow.addSecs(-60), 1500, u"Awa"_s)});
        f.env.urls->unavailable = true;
        auto* screen = open();
        click(screen, u"cetAppareil"_s);
        QTRY_COMPARE(screen->shown()->nbVentes, 1);
        click(screen, u"partagerWhatsApp"_s);
        QCOMPARE(testenv::shownSnack(),
                 u"WhatsApp non disponible sur cet appareil : le bilan est copié dans le presse-papiers"_s);
        QCOMPARE(f.env.clipboard->text(), bilan_screen::textePartage(*screen->shown(), u"Aujourd'hui"_s));
    }

    void noSaleAndFailure() {
        // An empty answer counts as no sale, not as an error: sharing is disabled and the seller
        // section hidden.
        f.backend().route("GET", FakePos::kBilanPos,
                          [](const FakeRequest&) { return FakeResponse::json(QJsonObject{}); });
        auto* screen = open();
        QVERIFY(!screen->findChild<QPushButton*>(u"partagerWhatsApp"_s)->isEnabled());
        QVERIFY(screen->findChild<QLabel*>(u"aucuneVente"_s)->isVisible());
        QVERIFY(!screen->findChild<QWidget*>(u"parServeurSection"_s)->isVisible());
        click(screen, u"partagerWhatsApp"_s);
        QVERIFY(f.env.urls->opened.isEmpty());
        f.backend().failNext(500, FakePos::kBilanPos);
        screen->findChild<QToolButton*>(u"actualiser"_s)->click();
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Error);
        QCOMPARE(screen->states()->errorText(), u"Erreur : ApiException(500): Erreur simulée"_s);
        // The controls stay usable: the device's figures.
        click(screen, u"cetAppareil"_s);
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Content);
    }

    // A sale recorded while the screen is open counts after the chip is tapped again, not after a refresh.
    void periodEndIsFixed() {
        auto* screen = open();
        click(screen, u"cetAppareil"_s);
        QTRY_COMPARE(screen->shown()->nbVentes, 2);
        clock->advance(std::chrono::minutes(5));
        // The clock says 15:05 and the sale is at 15:04:59, past the shown period's end of 15:00.
        // The second taken off matters for the later tap: the new period ends at 15:05, exclusive.
        pos_models::ajouterVente(u"default"_s, vente(u"n"_s, clock->now().addSecs(-1), 100, u"Awa"_s));
        screen->refresh();
        // The period's figures are read again and shown.
        QTRY_VERIFY(!providers().read(bilanProvider(screen->periode())).isLoading());
        // Without this the screen could still hold the old figures, and the check would pass
        // without testing the new ones.
        testenv::runPosted();
        QCOMPARE(screen->shown()->nbVentes, 2);
        click(screen, u"periode_0"_s);
        QTRY_COMPARE(screen->shown()->nbVentes, 3);
    }

    void grabs() {
        const QString hostile = u"<img src=/etc/x.png><b>X</b>"_s;
        QList<Vente> ventes;
        // One sale every 30 s back from 15:00. The period runs from midnight up to 15:00, 54000 s,
        // so i = 0 at 15:00 is out and i = 1800 at midnight is in: 1800 of the 2000 count. Two in
        // three carry a name made of markup; the others spread over 40 sellers, which makes a long
        // list.
        for (int i = 0; i < 2000; ++i)
            ventes << vente(QString::number(i), kNow.addSecs(-i * 30), 1000 + i,
                            i % 3 ? hostile : u"Serveur "_s + QString::number(i % 40));
        pos_models::saveVentesCaisse(u"default"_s, ventes);
        f.nav()->resize(820, 1000);
        auto* screen = open();
        click(screen, u"cetAppareil"_s);
        QTRY_COMPARE(screen->shown()->nbVentes, 1800);
        for (const bool dark : {true, false}) {
            providers().read(themeModeProvider.notifier())->setDark(dark);
            testenv::saveGrab(f.nav(), u"bilan_%1.png"_s.arg(dark ? u"dark"_s : u"light"_s));
        }
        f.env.connectivity->setOffline(true);
        testenv::saveGrab(f.nav(), u"bilan_offline.png"_s);
    }
};

QTEST_MAIN(TstBilanScreen)
#include "tst_bilan_screen.moc"
