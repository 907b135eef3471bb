/*
 * Drives the menu's analytics, reviews and promo code screens with simulated clicks and keys, then
 * checks what they show and what they sent. A test stores its answer or collection on the fake
 * backend, opens the screen through the fixture and waits for the state view to settle. Labels are
 * then read by object name, while list rows, which are painted, are read part by part. Where a
 * test has a `_data` function, that function fills a table and the test runs once for each of its
 * rows.
 */
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/commande_table/reglages/menu_analytics_screen.h"
#include "features/commande_table/reglages/menu_avis_screen.h"
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "features/commande_table/reglages/reglages_icons.h"
#include "features/commande_table/reglages/reglages_widgets.h"
#include "reglages_fixture.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/palette_style.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/empty_view.h"
#include "ui/widgets/floating_button.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

const QString kAnalytics = "/event/menu/analytics";
const QString kPromos = FakeMenuSettings::kPromos;

// The position in the list is the hour: hours({0, 4, 1}) means four orders at 1h and one at 2h.
QJsonArray hours(const QList<int>& counts) {
    QJsonArray list;
    for (const int n : counts)
        list.append(QJsonObject{{"nb", n}});
    return list;
}

// `nb` lands in the second key figure, so a test can tell by it which stored answer is on screen.
// The rows leave gaps the screen must bear: one mode has no count, another no revenue, and the
// second best-seller has markup for a name, a fractional quantity and no revenue.
QJsonObject figures(int nb) {
    return {{"caTotal", 100000},
            {"nbCommandes", nb},
            {"panierMoyen", 749.9},
            {"parMode", QJsonArray{QJsonObject{{"mode", "SUR_PLACE"}, {"nb", 3}, {"ca", 25000}},
                                   QJsonObject{{"mode", "LIVRAISON"}, {"ca", 100000}},
                                   QJsonObject{{"mode", "DRIVE"}, {"nb", 1}}}},
            {"heures", hours({0, 1, 2})},
            {"bestSellers", QJsonArray{QJsonObject{{"nom", "Garba"}, {"qte", 12}, {"ca", 18000}},
                                       QJsonObject{{"nom", "<img src=/etc/x.png><b>X</b>"}, {"qte", 2.5}}}}};
}

// A null root gives an empty list, so a QTRY_COMPARE can go on polling when the content is not
// there at that moment, instead of crashing.
QStringList labelTexts(QWidget* root, const QString& objectName) {
    QStringList shown;
    if (!root)
        return shown;
    for (QLabel* label : root->findChildren<QLabel*>(objectName))
        shown << label->text();
    return shown;
}

// The keys of `extra` are written last and win over the defaults; promo("1", {}) has just the id
// "1" and the code "C1".
QJsonObject promo(const QString& id, const QJsonObject& extra) {
    QJsonObject p{{"id", id}, {"code", "C" + id}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p[it.key()] = it.value();
    return p;
}

} // namespace

// The menu's analytics, reviews and promo codes through their widgets and
// painted rows, against the fake backend.
class TstMenuPilotage : public QObject {
    Q_OBJECT
    ReglagesFixture f;

    // Rows have no child labels to look up, so the text comes from the row's painted parts. A part
    // that was not painted gives an empty text too; a test that must tell the two apart asks
    // paintedRow() whether it contains the name.
    static QString painted(ListView* list, int row, const char* name) {
        return list->paintedRow(row).value(QString::fromLatin1(name)).text;
    }
    static void clickPart(ListView* list, int row, const char* name) {
        // A part that is not in the row gives an invalid rectangle, and the check then fails with
        // the part's name. That failure leaves this helper only: the calling test runs on to its
        // next check.
        const QRect box = list->paintedRow(row).value(QString::fromLatin1(name)).rect;
        QVERIFY2(box.isValid(), name);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }
    MenuAnalyticsScreen* openAnalytics() {
        auto* s = f.openShown(new MenuAnalyticsScreen("e1"));
        // On failure QTRY_COMPARE does a bare `return;`, which does not compile in a function that
        // returns a pointer, hence the lambda. The screen is returned even when the wait has
        // failed, with the test already marked as failed.
        [&] { QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Content); }();
        return s;
    }
    // The form is looked up among the navigator's overlays once the add button is clicked; callers
    // check the pointer before they use it.
    _PromoForm* openForm(MenuPromosScreen* s) {
        QTest::mouseClick(s->fab(), Qt::LeftButton);
        return testenv::overlayOf<_PromoForm>(f.nav());
    }
    // The creation sheet over the empty list, its code typed.
    _PromoForm* newCodeForm(const QString& code) {
        // The form is opened only once the list has settled as empty. A wait that runs out gives
        // null instead of a test failure here, so callers must QVERIFY the result. An empty `code`
        // types nothing and leaves the field blank.
        auto* s = f.openShown(new MenuPromosScreen);
        if (!testenv::waitFor([s] { return s->states()->state() == AsyncStateView::State::Empty; }))
            return nullptr;
        _PromoForm* form = openForm(s);
        if (form)
            QTest::keyClicks(form->codeField(), code);
        return form;
    }

private slots:
    // Qt Test runs init and cleanup around each row of a data-driven test as well, so each row
    // starts on a newly started fixture.
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // --- Analytics ---

    // The page opens on 30 days; each chip asks for its own period, and a
    // period left is read again when chosen again.
    void analyticsPeriods() {
        // Only two periods get an answer. The third chip's period has none stored, which the
        // screen must show as a period without orders.
        f.menu->setAnalytics("e1", 30, figures(30));
        f.menu->setAnalytics("e1", 7, figures(7));
        auto* s = openAnalytics();
        QCOMPARE(f.backend().requestsTo(kAnalytics)[0].query,
                 (QMap<QString, QString>{{"espaceId", "e1"}, {"days", "30"}}));
        QCOMPARE(s->periodes()->selected()->text(), "30 jours");
        QCOMPARE(labelTexts(s->content(), "kpiValeur")[1], "30");
        QTest::mouseClick(s->periodes()->chips()[0], Qt::LeftButton);
        // value(1) gives an empty string while the labels are being replaced, where [1] would be
        // out of range, so the polling can go on.
        QTRY_COMPARE(labelTexts(s->content(), "kpiValeur").value(1), "7");
        QCOMPARE(f.backend().requestsTo(kAnalytics).last().query.value("days"), "7");
        // With no orders the key figures go away altogether and one sentence takes their place,
        // rather than a row of zeros.
        QTest::mouseClick(s->periodes()->chips()[2], Qt::LeftButton);
        QTRY_COMPARE(labelTexts(s->content(), "aucuneCommande"),
                     QStringList{"Aucune commande sur la période"});
        QVERIFY(labelTexts(s->content(), "kpiValeur").isEmpty());
        QTest::mouseClick(s->periodes()->chips()[1], Qt::LeftButton);
        QTRY_COMPARE(labelTexts(s->content(), "kpiValeur").value(1), "30");
        // Four reads: 30 days on opening, then the first, the third and the second chip. Going
        // back to 30 days costs a read of its own, so the first answer is not reused.
        QCOMPARE(f.backend().count(kAnalytics, "GET"), 4);
    }

    void analyticsContent() {
        f.menu->setAnalytics("e1", 30, figures(12));
        auto* s = openAnalytics();
        QWidget* c = s->content();
        // The average basket of 749.9 is cut to 749, not rounded to 750.
        QCOMPARE(labelTexts(c, "kpiValeur"), (QStringList{fcfa(100000), "12", fcfa(749)}));
        QCOMPARE(labelTexts(c, "kpiLibelle"), (QStringList{"CA période", "Commandes", "Panier moyen"}));
        QCOMPARE(labelTexts(c, "titre"),
                 (QStringList{"CA PAR MODE DE RETRAIT", "HEURES DE POINTE", "BEST-SELLERS"}));
        // A mode without a wording of its own shows its raw code, as "DRIVE" does here.
        QCOMPARE(labelTexts(c, "modeNom"), (QStringList{"Sur place", "Livraison", "DRIVE"}));
        // A missing `nb` or `ca` counts as 0, and the row is still listed.
        QCOMPARE(labelTexts(c, "modeChiffres"),
                 (QStringList{"3 cmd · " + fcfa(25000), "0 cmd · " + fcfa(100000), "1 cmd · " + fcfa(0)}));
        // Each bar's share: 25000 of 100000 gives 0.25, 100000 gives 1.0, and the mode without
        // revenue 0.
        QList<double> shares;
        for (QWidget* bar : c->findChildren<QWidget*>("modePart"))
            shares << bar->property("fraction").toDouble();
        QCOMPARE(shares, (QList<double>{0.25, 1.0, 0.0}));
        QCOMPARE(labelTexts(c, "rang"), (QStringList{"1", "2"}));
        QCOMPARE(labelTexts(c, "nom"), (QStringList{"Garba", "<img src=/etc/x.png><b>X</b>"}));
        // Comparing the texts is not enough: text() returns the same string whatever the format,
        // and a QLabel left on its default AutoText would render the tags and try to load the
        // image.
        for (QLabel* nom : c->findChildren<QLabel*>("nom"))
            QCOMPARE(nom->textFormat(), Qt::PlainText);
        // Unlike amounts, a quantity keeps its fraction, and a whole one shows no decimals.
        QCOMPARE(labelTexts(c, "qte"), (QStringList{"× 12", "× 2.5"}));
        QCOMPARE(labelTexts(c, "ca"), (QStringList{fcfa(18000), fcfa(0)}));
        QVERIFY(s->chart()->isVisibleTo(s));
        f.grab("analytics");
    }

    void analyticsWithoutRevenue() {
        QJsonObject answer = figures(4);
        // The modes keep their 25000 and 100000 while the total is 0. Dividing by that total would
        // give infinite shares, so the bars must stay at 0.
        answer["caTotal"] = 0;
        f.menu->setAnalytics("e1", 30, answer);
        auto* s = openAnalytics();
        QList<double> shares;
        for (QWidget* bar : s->content()->findChildren<QWidget*>("modePart"))
            shares << bar->property("fraction").toDouble();
        QCOMPARE(shares, (QList<double>{0, 0, 0}));
    }

    void analyticsHoursChart_data() {
        QTest::addColumn<QJsonValue>("heures");
        QTest::addColumn<QList<qint64>>("counts"); // the first hours; the rest 0
        // The top of the scale is 1.2 times the busiest hour, counted as at least 1: a peak of 4
        // gives 4.8, and no orders at all give 1.2. The peaks are the hours that reach the highest
        // count, and there are none when all are 0.
        QTest::addColumn<double>("top");
        QTest::addColumn<QList<int>>("peaks");
        QTest::newRow("none") << QJsonValue() << QList<qint64>{} << 1.2 << QList<int>{};
        QTest::newRow("empty") << QJsonValue(QJsonArray{}) << QList<qint64>{} << 1.2 << QList<int>{};
        QTest::newRow("few hours") << QJsonValue(hours({0, 4, 1})) << QList<qint64>{0, 4, 1} << 4.8
                                   << QList<int>{1};
        // Hours that tie for the highest count are all peaks, here 0h and 12h with 5 orders each.
        QTest::newRow("two peaks") << QJsonValue(hours({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2}))
                                   << QList<qint64>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2} << 6.0
                                   << QList<int>{0, 12};
        // Thirty hours with one order each, then 50 at index 29. Were that entry counted, the top
        // would be 60; cut at 24 hours it stays 1.2, and since the remaining hours tie at 1, all
        // of them are peaks.
        QList<int> many(30, 1);
        many[29] = 50; // beyond 23: ignored
        QTest::newRow("beyond 23") << QJsonValue(hours(many)) << QList<qint64>(24, 1) << 1.2 << [] {
            QList<int> all;
            for (int h = 0; h < 24; ++h)
                all << h;
            return all;
        }();
        // 2.9 orders count as 2, hence a top of 2.4, and an entry without `nb` counts as 0.
        QTest::newRow("fraction cut") << QJsonValue(QJsonArray{QJsonObject{{"nb", 2.9}}, QJsonObject{}})
                                      << QList<qint64>{2, 0} << 2.4 << QList<int>{0};
    }
    void analyticsHoursChart() {
        QFETCH(QJsonValue, heures);
        QFETCH(QList<qint64>, counts);
        QFETCH(double, top);
        QFETCH(QList<int>, peaks);
        QJsonObject answer = figures(3);
        if (heures.isUndefined())
            answer.remove("heures");
        else
            answer["heures"] = heures;
        f.menu->setAnalytics("e1", 30, answer);
        auto* s = openAnalytics();
        HoursBarChart* chart = s->chart();
        QList<qint64> expected = counts;
        // The rows list only the first hours, but the chart holds 24 counts however short the
        // answer is, so the expected list is padded with zeros.
        expected.resize(24, 0);
        QCOMPARE(chart->counts(), expected);
        QCOMPARE(chart->top(), top);
        const AppColorsData c = AppColors::of(chart);
        for (int h = 0; h < 24; ++h) {
            QCOMPARE(chart->highlighted(h), peaks.contains(h));
            QCOMPARE(chart->barColor(h), peaks.contains(h) ? c.gold : withAlpha(c.info, 0.55));
        }
        QCOMPARE(HoursBarChart::axisLabels(), (QStringList{"0h", "6h", "12h", "18h"}));
        // Bars spread evenly, 7 pixels wide, as high as their share of the top.
        QCOMPARE(chart->barRect(0).width(), 7.0);
        QVERIFY(chart->barRect(23).right() <= chart->width());
        // Bars grow in the chart's height less 22 pixels. With a count of 5 and a top of 6.0, the
        // bar takes five sixths of that height, so a peak stays below the upper edge.
        const double plot = chart->height() - 22;
        QCOMPARE(chart->barRect(0).height(), plot * double(expected[0]) / top);
    }

    // A failed load offers "Réessayer", which reads the period again.
    void analyticsFailureOffersARetry() {
        // The answer is stored before the failure is queued: the first read fails, and the retry
        // then finds figures to show, recognised by their 2 orders.
        f.menu->setAnalytics("e1", 30, figures(2));
        f.backend().failNext(500, kAnalytics);
        auto* s = f.openShown(new MenuAnalyticsScreen("e1"));
        QVERIFY(f.showsError(s->states(), "Erreur : ApiException(500): Erreur simulée"));
        QVERIFY(f.retryShown(s->states()));
        // The period chips stay usable over the error, so another period can still be chosen.
        QVERIFY(s->periodes()->isEnabled());
        QTest::mouseClick(s->states()->errorView()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(labelTexts(s->content(), "kpiValeur").value(1), "2");
    }

    // --- Reviews ---

    void avisSummary_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("average");
        QTest::addColumn<int>("stars");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("titled");
        const QJsonArray one{QJsonObject{{"avisNote", 4}}};
        const QString none =
            "Aucun avis pour l'instant. Les clients notent depuis le lien de suivi après leur commande.";
        // Without a count the average is a dash, not 0, and no star is filled.
        QTest::newRow("none") << QJsonObject{} << "—" << 0 << none << false;
        // The summary follows `nombre` while the heading and the list follow `avis`: a count of 0
        // hides the average of 4, yet the listed review is still shown under its title.
        QTest::newRow("none but listed")
            << QJsonObject{{"moyenne", 4}, {"nombre", 0}, {"avis", one}} << "—" << 0 << none << true;
        // Stars round to the nearest whole, so 4.5 fills five and 4.4 below fills four. The
        // sentence is singular for one review.
        QTest::newRow("one") << QJsonObject{{"moyenne", 4.5}, {"nombre", 1}, {"avis", one}} << "4.5" << 5
                             << "1 avis client" << true;
        // The count is cut, not rounded: 12.8 reads as 12.
        QTest::newRow("twelve") << QJsonObject{{"moyenne", 4.4}, {"nombre", 12.8}} << "4.4" << 4
                                << "12 avis clients" << false;
        // The average has one decimal even when it is whole.
        QTest::newRow("whole") << QJsonObject{{"moyenne", 4}, {"nombre", 3}} << "4.0" << 4 << "3 avis clients"
                               << false;
    }
    void avisSummary() {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, average);
        QFETCH(int, stars);
        QFETCH(QString, sentence);
        QFETCH(bool, titled);
        f.menu->setAvis("e1", answer);
        auto* s = f.openShown(new MenuAvisScreen("e1"));
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(s->moyenne()->text(), average);
        QCOMPARE(s->stars()->note(), stars);
        QCOMPARE(s->phrase()->text(), sentence);
        // `titled` also gives the number of rows, as the answers hold either one review or none.
        QCOMPARE(s->derniersTitre()->isVisibleTo(s), titled);
        QCOMPARE(s->list()->count(), titled ? 1 : 0);
    }

    void avisTiles() {
        // Half an hour before midnight UTC, so the local day can differ: one hour east it is
        // already 15/03/2026. The tile must show the local date, and the expected text is
        // converted the same way so that the test holds in any time zone.
        const QDateTime at(QDate(2026, 3, 14), QTime(23, 30), Qt::UTC);
        const QString longText = QString("Très bon garba, ").repeated(20);
        // The second and third reviews are out of bounds: a note of 7 must fill five stars and one
        // of -1 none. The date "hier" cannot be read and the last text is empty, so neither may
        // leave a part in its row.
        f.menu->setAvis("e1", {{"moyenne", 3.6},
                               {"nombre", 3},
                               {"avis", QJsonArray{QJsonObject{{"avisNote", 3},
                                                               {"avisAt", at.toString(Qt::ISODate)},
                                                               {"avisTexte", longText},
                                                               {"clientNom", "<b>Awa</b>"}},
                                                   QJsonObject{{"avisNote", 7}, {"avisAt", "hier"}},
                                                   QJsonObject{{"avisNote", -1}, {"avisTexte", ""}}}}});
        auto* s = f.openShown(new MenuAvisScreen("e1"));
        QTRY_COMPARE(s->list()->count(), 3);
        ListView* list = s->list();
        const QString filled = materialIcon(reglages::icon::star);
        const QString empty = materialIcon(reglages::icon::starBorder);
        // Counts the filled stars of a row. An icon that is neither the filled nor the empty star,
        // or a part that is missing, adds 100, so it cannot pass for a valid note.
        const auto starsOf = [&](int row) {
            int n = 0;
            for (const char* name : {"etoile0", "etoile1", "etoile2", "etoile3", "etoile4"})
                n += painted(list, row, name) == filled ? 1 : (painted(list, row, name) == empty ? 0 : 100);
            return n;
        };
        QCOMPARE(starsOf(0), 3);
        QCOMPARE(painted(list, 0, "date"), at.toLocalTime().toString("dd/MM/yyyy"));
        // The text of 320 characters is split over two parts: `texte` holds its beginning, and
        // `texteSuite` must not be empty.
        QVERIFY(longText.startsWith(painted(list, 0, "texte")));
        QVERIFY(!painted(list, 0, "texteSuite").isEmpty());
        // The name shows as written, tags included, and goes through isolated() so that its
        // writing direction does not disturb the dash before it.
        QCOMPARE(painted(list, 0, "client"), "— " + isolated("<b>Awa</b>"));
        QCOMPARE(starsOf(1), 5);
        // Asks for the part itself, because painted() would give an empty text for a part that is
        // there but blank.
        QVERIFY(!list->paintedRow(1).contains("date"));
        QVERIFY(!list->paintedRow(1).contains("texte"));
        QVERIFY(!list->paintedRow(1).contains("client"));
        QCOMPARE(starsOf(2), 0);
        QVERIFY(!list->paintedRow(2).contains("texte"));
        f.grab("avis");
    }

    // A failure shows alone, without a retry; a refresh of the list reads again.
    void avisFailureAndRefresh() {
        f.backend().failNext(500, "/event/menu/avis");
        auto* s = f.openShown(new MenuAvisScreen("e1"));
        QVERIFY(f.showsError(s->states(), "Erreur : ApiException(500): Erreur simulée"));
        QVERIFY(!f.retryShown(s->states()));
        // There is no retry button to click here, so the refresh is called directly. Nothing has
        // been stored at this point: an answer without reviews counts as content, not as the empty
        // state.
        s->_refresh();
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Content);
        // Stored before the key press, so the new average can only come from the read that F5
        // starts.
        f.menu->setAvis("e1", {{"moyenne", 5}, {"nombre", 1}});
        QTest::keyClick(s, Qt::Key_F5);
        QTRY_COMPARE(s->moyenne()->text(), "5.0");
    }

    // --- Promo codes ---

    void promoTiles_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("details");
        QTest::addColumn<bool>("actif");
        // What a record leaves out has a default: a reduction of 0, a percentage, no use so far,
        // and switched on.
        QTest::newRow("bare") << promo("1", {}) << "\u2212 0%"
                              << "Utilisé 0" << true;
        QTest::newRow("percent") << promo("2", {{"type", "POURCENT"}, {"valeur", 10}, {"actif", false}})
                                 << "\u2212 10%"
                                 << "Utilisé 0" << false;
        // The minimum and the "/50" appear only when the record has them; the other rows show the
        // use count alone.
        QTest::newRow("amount") << promo("3", {{"type", "MONTANT"},
                                               {"valeur", 2000},
                                               {"minCommande", 5000},
                                               {"usageMax", 50},
                                               {"usageCount", 3}})
                                << "\u2212 " + fcfa(2000) << "Min " + fcfa(5000) + " · Utilisé 3/50" << true;
        // Only MONTANT is shown as money: a type that is not known reads as a percentage, and 15.9
        // is cut to 15.
        QTest::newRow("other type") << promo("4", {{"type", "AUTRE"}, {"valeur", 15.9}, {"usageCount", 7}})
                                    << "\u2212 15%"
                                    << "Utilisé 7" << true;
    }
    void promoTiles() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, badge);
        QFETCH(QString, details);
        QFETCH(bool, actif);
        f.backend().setCollection(kPromos, {record});
        auto* s = f.openShown(new MenuPromosScreen);
        QTRY_COMPARE(s->list()->count(), 1);
        QCOMPARE(painted(s->list(), 0, "code"), record.value("code").toString());
        QCOMPARE(painted(s->list(), 0, "badge"), badge);
        QCOMPARE(painted(s->list(), 0, "details"), details);
        // The switch is painted, so its state is read from its colour: gold when on, muted when
        // off.
        QCOMPARE(s->list()->paintedRow(0).value("actif").color,
                 actif ? AppColors::of(s).gold : AppColors::of(s).textMuted);
    }

    void promoEmptyList() {
        auto* s = f.openShown(new MenuPromosScreen);
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Empty);
        auto* empty = s->findChild<EmptyView*>();
        QVERIFY(empty);
        QCOMPARE(empty->title(), "Aucun code promo");
        QCOMPARE(
            empty->subtitle(),
            "Créez un code (ex : BIENVENUE \u221210%) que vos clients saisissent sur le lien de commande.");
        // The add button must be there on the empty list too, as it is what opens the form for the
        // first code.
        QVERIFY(s->fab()->isVisibleTo(s));
        f.grab("promos_vide");
    }

    // Spaces never enter the code; the code goes upper case; blank optional
    // fields send 0 and no maximum; the list then shows the new code.
    void promoCreate() {
        auto* s = f.openShown(new MenuPromosScreen);
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Empty);
        _PromoForm* form = openForm(s);
        QVERIFY(form);
        QTest::keyClicks(form->codeField(), "bien venue");
        QCOMPARE(form->codeField()->text(), "bienvenue");
        // A paste brings its text in one go rather than key by key, so the filter is checked on
        // that route too, with a tab besides the space. The selection makes the paste replace the
        // earlier text.
        QGuiApplication::clipboard()->setText("x y\tz");
        form->codeField()->selectAll();
        form->codeField()->paste();
        QCOMPARE(form->codeField()->text(), "xyz");
        form->codeField()->setText("bienvenue");
        QCOMPARE(form->valeurCaption()->caption()->text(), "Réduction (%)");
        // Typed while the type is still a percentage, where 2000 would be refused. Switching to an
        // amount changes the caption and keeps the number.
        QTest::keyClicks(form->valeurField(), "2000");
        QTest::mouseClick(form->montantButton(), Qt::LeftButton);
        QCOMPARE(form->valeurCaption()->caption()->text(), "Réduction (FCFA)");
        QCOMPARE(form->valeurField()->text(), "2000");
        f.grab("promo_form");
        QTest::mouseClick(form->creerButton(), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(kPromos, "POST"), 1);
        // The whole body is compared, so a `usageMax` sent as 0 or null would fail here: a blank
        // maximum must leave the key out.
        QCOMPARE(
            f.backend().requestsTo(kPromos, "POST")[0].jsonObject(),
            (QJsonObject{{"code", "BIENVENUE"}, {"type", "MONTANT"}, {"valeur", 2000}, {"minCommande", 0}}));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QTRY_COMPARE(s->list()->count(), 1);
        // Neither "Min" nor a "/" follows, so the blank fields were stored as no minimum and no
        // limit.
        QCOMPARE(painted(s->list(), 0, "details"), "Utilisé 0");
    }

    // A percentage above 100 is refused under its field, which clears once the
    // type becomes an amount; an amount above 100 is sent.
    void promoCreateChecks_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("valeur");
        QTest::addColumn<bool>("montant");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QString>("erreur");   // under the value field
        QTest::addColumn<QJsonObject>("sent"); // empty: nothing sent
        // The value is valid here, so no error may show under it; the blank code alone must hold
        // the request back.
        QTest::newRow("blank code") << ""
                                    << "10" << false << ""
                                    << "" << QString() << QJsonObject{};
        QTest::newRow("blank value") << "A"
                                     << "" << false << ""
                                     << "" << QStringLiteral("Requis") << QJsonObject{};
        // 100 is the highest percentage accepted, and a maximum that is filled in is sent along.
        QTest::newRow("all") << "fete"
                             << "100" << false << "5000"
                             << "50" << QString()
                             << QJsonObject{{"code", "FETE"},
                                            {"type", "POURCENT"},
                                            {"valeur", 100},
                                            {"minCommande", 5000},
                                            {"usageMax", 50}};
        QTest::newRow("percentage above 100")
            << "fete"
            << "150" << false << ""
            << "" << QStringLiteral("Un pourcentage ne peut pas dépasser 100\u00A0%") << QJsonObject{};
        QTest::newRow("amount above 100")
            << "fete"
            << "150" << true << ""
            << "" << QString()
            << QJsonObject{{"code", "FETE"}, {"type", "MONTANT"}, {"valeur", 150}, {"minCommande", 0}};
        // A reduction of nothing is no code.
        QTest::newRow("zero") << "Z"
                              << "0" << false << ""
                              << "0" << QStringLiteral("Au moins 1") << QJsonObject{};
    }
    void promoCreateChecks() {
        QFETCH(QString, code);
        QFETCH(QString, valeur);
        QFETCH(bool, montant);
        QFETCH(QString, min);
        QFETCH(QString, usage);
        QFETCH(QString, erreur);
        QFETCH(QJsonObject, sent);
        _PromoForm* form = newCodeForm(code);
        QVERIFY(form);
        QTest::keyClicks(form->valeurField(), valeur);
        if (montant)
            QTest::mouseClick(form->montantButton(), Qt::LeftButton);
        QTest::keyClicks(form->minField(), min);
        QTest::keyClicks(form->usageField(), usage);
        QTest::mouseClick(form->creerButton(), Qt::LeftButton);
        QLabel* errorLine = form->valeurCaption()->errorLine();
        // Without an error the line must be hidden, not merely blank.
        QCOMPARE(errorLine->isVisibleTo(form), !erreur.isEmpty());
        QCOMPARE(form->valeurCaption()->error(), erreur);
        if (sent.isEmpty()) {
            // The refusal is shown as the click is handled: nothing was sent.
            QCOMPARE(f.issuedCount(kPromos, "POST"), 0);
            // A refusal leaves the sheet open, so that the entry can be corrected.
            QCOMPARE(f.nav()->currentOverlay(), form);
            if (erreur.startsWith("Un pourcentage")) {
                // The picture comes before the click on the amount type, since that click takes
                // the error away.
                f.grab("promo_form_erreur");
                QTest::mouseClick(form->montantButton(), Qt::LeftButton);
                QVERIFY(!errorLine->isVisibleTo(form));
            }
            return;
        }
        QTRY_COMPARE(f.backend().count(kPromos, "POST"), 1);
        QCOMPARE(f.backend().requestsTo(kPromos, "POST")[0].jsonObject(), sent);
    }

    // A number that is not a whole one is refused under its own field and
    // nothing is sent: neither a reduction of 0 nor a code without its limit.
    void promoNumbersMustBeWhole_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<bool>("montant");
        QTest::addColumn<QString>("erreur");   // under `field`
        QTest::addColumn<QJsonObject>("sent"); // empty: nothing sent
        // Twenty digits do not fit a 64-bit integer, which ends at 19 digits, so the field must
        // refuse the text rather than send what a failed conversion gives. The highest number
        // accepted is 999 999 999 999, written with narrow no-break spaces.
        const QString huge = "99999999999999999999";
        const QString most = QStringLiteral("999\u202F999\u202F999\u202F999");
        QTest::newRow("huge percentage")
            << "valeur" << huge << true << false << "Nombre trop grand : au plus " + most << QJsonObject{};
        // The same number as above, now under the amount type: the message speaks of an amount and
        // names the currency.
        QTest::newRow("huge amount") << "valeur" << huge << false << true
                                     << "Montant trop élevé : au plus " + most + QStringLiteral("\u00A0FCFA")
                                     << QJsonObject{};
        // Kept in sight and refused under the field.
        QTest::newRow("letters") << "valeur"
                                 << "abc" << true << false << "Nombre illisible : des chiffres seulement"
                                 << QJsonObject{};
        // Typed decimals are refused, unlike those in stored records, which the tiles cut: 12,5
        // must not quietly become 12.
        QTest::newRow("decimal percentage")
            << "valeur"
            << "12,5" << false << false << "Pas de décimales : un nombre entier est attendu" << QJsonObject{};
        // The minus sign has to stay in the field to be refused; if it were dropped, a reduction
        // of 10 would be sent.
        QTest::newRow("negative") << "valeur"
                                  << "-10" << false << false << "Une valeur négative n'est pas possible"
                                  << QJsonObject{};
        // The grouping space is accepted and the decimals are not. The minimum is an amount even
        // when the reduction is a percentage, hence the message about FCFA.
        QTest::newRow("minimum with cents")
            << "minCommande"
            << "5 000,50" << true << false << "Pas de décimales : les montants sont en FCFA entiers"
            << QJsonObject{};
        QTest::newRow("huge maximum uses")
            << "usageMax" << huge << true << false << "Nombre trop grand : au plus " + most << QJsonObject{};
        // Grouped digits are read as one number: 10 000 with a narrow no-break space is sent as
        // 10000.
        QTest::newRow("grouped amounts")
            << "minCommande" << QStringLiteral("10\u202F000") << true << true << QString()
            << QJsonObject{{"code", "FETE"}, {"type", "MONTANT"}, {"valeur", 10}, {"minCommande", 10000}};
    }
    void promoNumbersMustBeWhole() {
        QFETCH(QString, field);
        QFETCH(QString, input);
        QFETCH(bool, pasted);
        QFETCH(bool, montant);
        QFETCH(QString, erreur);
        QFETCH(QJsonObject, sent);
        _PromoForm* form = newCodeForm("fete");
        QVERIFY(form);
        // A valid reduction is filled in when another field is under test, so a refusal can only
        // come from that field.
        if (field != "valeur")
            QTest::keyClicks(form->valeurField(), "10");
        if (montant)
            QTest::mouseClick(form->montantButton(), Qt::LeftButton);
        // The fields carry the names of the JSON keys, and each error line is named after its
        // field with "Erreur" added, so one body serves all three fields.
        auto* edit = form->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        if (pasted) {
            QGuiApplication::clipboard()->setText(input);
            edit->paste();
        } else {
            QTest::keyClicks(edit, input);
        }
        QTest::mouseClick(form->creerButton(), Qt::LeftButton);
        auto* errorLine = form->findChild<QLabel*>(field + "Erreur");
        QVERIFY(errorLine);
        QCOMPARE(errorLine->isVisibleTo(form), !erreur.isEmpty());
        QCOMPARE(errorLine->text(), erreur);
        if (sent.isEmpty()) {
            // The refusal is shown as the click is handled: nothing was sent.
            QCOMPARE(f.issuedCount(kPromos, "POST"), 0);
            QCOMPARE(f.nav()->currentOverlay(), form);
            if (field == "valeur" && !pasted)
                f.grab("promo_form_decimales");
            return;
        }
        QTRY_COMPARE(f.backend().count(kPromos, "POST"), 1);
        QCOMPARE(f.backend().requestsTo(kPromos, "POST")[0].jsonObject(), sent);
    }

    void promoCreateFailureKeepsTheSheet() {
        auto* s = f.openShown(new MenuPromosScreen);
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Empty);
        _PromoForm* form = openForm(s);
        QVERIFY(form);
        QTest::keyClicks(form->codeField(), "DOUBLON");
        QTest::keyClicks(form->valeurField(), "10");
        // Queued only after the list has loaded: the opening read uses the same path and would use
        // the failure up.
        f.backend().failNext(409, kPromos);
        QTest::mouseClick(form->creerButton(), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), "Échec : ApiException(409): Erreur simulée");
        QCOMPARE(f.nav()->currentOverlay(), form);
        // The button works again and the code is still there, so the entry can be corrected and
        // sent again without retyping.
        QVERIFY(form->creerButton()->isEnabled());
        QCOMPARE(form->codeField()->text(), "DOUBLON");
    }

    // The switch and the bin act at once and read the list again; a failure
    // says so and leaves the tile as stored.
    void promoToggleAndDelete() {
        // The second record has no `actif` and counts as switched on, which is why its tile is
        // gold further down.
        f.backend().setCollection(kPromos, {promo("1", {{"actif", true}}), promo("2", {})});
        auto* s = f.openShown(new MenuPromosScreen);
        QTRY_COMPARE(s->list()->count(), 2);
        clickPart(s->list(), 0, "actif");
        QTRY_COMPARE(f.backend().count(kPromos + "/1", "PATCH"), 1);
        // Only the field that changes is sent, with the opposite of the state shown.
        QCOMPARE(f.backend().requestsTo(kPromos + "/1", "PATCH")[0].jsonObject(),
                 (QJsonObject{{"actif", false}}));
        QTRY_COMPARE(s->list()->paintedRow(0).value("actif").color, AppColors::of(s).textMuted);

        // A 500 may come after the promotion was switched: never said as failed.
        f.backend().failNext(500, kPromos + "/2");
        clickPart(s->list(), 1, "actif");
        QTRY_COMPARE(testenv::shownSnack(), kUncertainWrite);
        QCOMPARE(s->list()->paintedRow(1).value("actif").color, AppColors::of(s).gold);

        // A 404 is a clear answer that nothing was deleted, so this time the message does say it
        // failed, and both rows stay.
        f.backend().failNext(404, kPromos + "/1");
        clickPart(s->list(), 0, "supprimer");
        QTRY_COMPARE(testenv::shownSnack(), "Échec : ApiException(404): Erreur simulée");
        QCOMPARE(s->list()->count(), 2);
        // The queued failure is spent, so the same click now goes through and the other promotion
        // is left alone in the list.
        clickPart(s->list(), 0, "supprimer");
        QTRY_COMPARE(s->list()->count(), 1);
        QCOMPARE(painted(s->list(), 0, "code"), "C2");
        // The lookup is by the collection's path, so the full path is what tells which record was
        // deleted.
        QCOMPARE(f.backend().requestsTo(kPromos, "DELETE").last().path, "/api/v1" + kPromos + "/1");
    }

    void promoLongList() {
        QJsonArray many;
        // The use count equals the index, so the last row can be recognised by its text; the
        // modulo keeps the percentages between 0 and 99.
        for (int i = 0; i < 5000; ++i)
            many.append(promo(QString::number(i), {{"valeur", i % 100}, {"usageCount", i}}));
        f.backend().setCollection(kPromos, many);
        auto* s = f.openShown(new MenuPromosScreen);
        QTRY_COMPARE(s->list()->count(), 5000);
        // The last of the 5000 rows can be read without scrolling to it.
        QCOMPARE(painted(s->list(), 4999, "details"), "Utilisé 4999");
        f.grab("promos");
    }
};

// Creates the QApplication that widgets need before it runs the tests. The moc file is included
// below because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TstMenuPilotage)
#include "tst_menu_pilotage.moc"
