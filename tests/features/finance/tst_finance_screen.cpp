/*
 * Drives the finance screen in a window over a fake backend and reads back what it shows: month
 * title, summary cards, year chart, filters, day groups, error view and detail sheet. A test
 * prepares the ledger or the backend's answers, opens the screen through the fixture, waits until
 * it is loaded, and then clicks or calls it. The three parts of the screen load separately, each
 * with its own state text, so the summary and the year are often awaited on their own after the
 * list. Request counts show which actions read again and which work on rows already there.
 */
#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "features/finance/finance_providers.h"
#include "features/finance/finance_routes.h"
#include "features/finance/screens/annual_bar_chart.h"
#include "features/finance/screens/finance_icons.h"
#include "features/finance/screens/finance_widgets.h"
#include "features/finance/screens/transaction_detail_sheet.h"
#include "features/main/hub_screens.h"
#include "finance_fixture.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"

#include <QBarSet>
#include <QJsonArray>
#include <QLabel>
#include <QToolButton>

namespace {

// The day a payment falls under depends on this zone: in dayGroups() 23:30 UTC on the 4th has to
// appear under the 5th.
const bool kZone = testenv::useTimeZone("Africa/Lagos"); // UTC+1 all year

const QString kSummary = QStringLiteral("/event/finance/summary");
const QString kLedger = QStringLiteral("/event/finance/transactions");

// A null type leaves the key out altogether, which is how the tests get a transaction without a
// type. Category and payment mode are fixed, since most rows are told apart by libelle only.
QJsonObject tx(const QString& libelle, const QJsonValue& type, double montant, const QString& date) {
    QJsonObject t{{"libelle", libelle},
                  {"montant", montant},
                  {"datePaiement", date},
                  {"categorie", "acompte"},
                  {"modePaiement", "wave"}};
    if (!type.isNull())
        t.insert("type", type);
    return t;
}

} // namespace

class TstFinanceScreen : public QObject {
    Q_OBJECT

    FinanceFixture f;

    // Looks the button up by object name, so renaming it in the screen breaks these tests at run
    // time and not when they are built.
    static QToolButton* button(QWidget* screen, const char* name) {
        return screen->findChild<QToolButton*>(name);
    }
    static QString monthShown(QWidget* screen) { return screen->findChild<QLabel*>("moisLabel")->text(); }

private slots:
    // The fixture is started and stopped around each test and each data row, so entries, faults
    // and recorded requests do not carry over. The tests expect the application's current month to
    // be March 2025.
    void init() {
        QVERIFY(kZone);
        f.start();
    }
    void cleanup() { f.stop(); }

    void offeredAsTabAndHubEntry() {
        finance_routes::install();
        QVERIFY(routes::has(route::tab::finance));
        QStringList gestion;
        // Title and route are joined into one text so that the check covers the pair: the right
        // title on a wrong route does not pass.
        for (const HubSection& section : hub_screens::plusHubSections(std::nullopt))
            if (section.title == "Gestion")
                for (const HubItem& item : section.items)
                    gestion << item.title + ":" + item.route;
        QVERIFY(gestion.contains("Finance:" + route::tab::finance));
        // From the hub it opens as a page, with a way back.
        f.nav()->push(new QWidget);
        f.show();
        QVERIFY(routes::open(route::tab::finance));
        auto* screen = qobject_cast<FinanceScreen*>(f.nav()->currentPage());
        QVERIFY(screen);
        QTRY_VERIFY(screen->findChild<AppBar*>()->leadingButton()->isVisible());
    }

    void monthsBrowsed() {
        FinanceScreen* screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        QCOMPARE(monthShown(screen), QStringLiteral("Mars 2025"));
        QVERIFY(screen->_isCurrentMonth());
        QVERIFY(!button(screen, "moisSuivant")->isEnabled());
        // The button is disabled in the current month, so this click must change nothing: the
        // period stays at March and no future month can be reached.
        QTest::mouseClick(button(screen, "moisSuivant"), Qt::LeftButton);
        QCOMPARE(screen->period(), (FinancePeriod{2025, 3}));

        QTest::mouseClick(button(screen, "moisPrecedent"), Qt::LeftButton);
        QCOMPARE(monthShown(screen), QStringLiteral("Février 2025"));
        QVERIFY(button(screen, "moisSuivant")->isEnabled());
        QTest::mouseClick(button(screen, "moisPrecedent"), Qt::LeftButton);
        QVERIFY(f.loaded(screen));
        // January's own summary has to be in before the records are cleared, or its request could
        // be counted with those of December.
        QTRY_COMPARE(screen->summaryState(), QStringLiteral("cards"));
        f.backend().clearRequests();
        QTest::mouseClick(button(screen, "moisPrecedent"), Qt::LeftButton);
        QCOMPARE(monthShown(screen), QStringLiteral("Décembre 2024"));
        QCOMPARE(screen->findChild<QLabel*>("anneeTitre")->text(), QStringLiteral("Évolution 2024"));
        QVERIFY(f.loaded(screen));
        // The new year's twelve months and the new month's own reads.
        QTRY_COMPARE(f.backend().count(kSummary), 13);
        QCOMPARE(f.backend().requestsTo(kLedger).value(0).query.value("annee"), QStringLiteral("2024"));
        QCOMPARE(f.backend().requestsTo(kLedger).value(0).query.value("mois"), QStringLiteral("12"));

        // Going forward over the new year must bring back both the month and the year title.
        QTest::mouseClick(button(screen, "moisSuivant"), Qt::LeftButton);
        QCOMPARE(monthShown(screen), QStringLiteral("Janvier 2025"));
        QCOMPARE(screen->findChild<QLabel*>("anneeTitre")->text(), QStringLiteral("Évolution 2025"));
    }

    void summaryCards_data() {
        QTest::addColumn<QJsonObject>("summary");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("netNegative");
        // The cards stand in the order income, net, expenses. The net of -25000 is written "25
        // 000" without a sign; colour and icon alone say that it is negative.
        QTest::newRow("negative net") << QJsonObject{{"entrees", 75000}, {"sorties", 100000}, {"net", -25000}}
                                      << QStringList{"75 000", "25 000", "100 000"} << true;
        // Zero is not negative, so the net keeps the gold colour and the rising icon. The missing
        // income and expenses are shown as 0.
        QTest::newRow("zero net, missing values")
            << QJsonObject{{"net", 0}} << QStringList{"0", "0", "0"} << false;
    }
    void summaryCards() {
        QFETCH(QJsonObject, summary);
        QFETCH(QStringList, values);
        QFETCH(bool, netNegative);
        // Replaces the summary for each month, so the year chart gets the same figures. The answer
        // is captured by value because the route is called later, from the event loop.
        f.backend().route("GET", kSummary,
                          [summary](const FakeRequest&) { return FakeResponse::json(summary); });
        FinanceScreen* screen = f.openScreen();
        QTRY_COMPARE(screen->summaryState(), QStringLiteral("cards"));
        QStringList shown;
        // Amounts are grouped with the narrow no-break space U+202F; it is turned into a plain
        // space so that the table stays readable.
        for (int i = 0; i < 3; ++i)
            shown << screen->cards()->card(i)->value().replace(QChar(0x202F), ' ');
        QCOMPARE(shown, values);
        _StatCard* net = screen->cards()->card(1);
        QCOMPARE(net->label(), QStringLiteral("Solde net"));
        // Compares which member of the palette the card uses, not a colour value, so the check
        // holds in the dark and the light theme.
        QCOMPARE(net->colorRole(), netNegative ? &AppColorsData::error : &AppColorsData::gold);
        QCOMPARE(net->icon(), netNegative ? finance_icons::trendingDown : finance_icons::trendingUp);
        QCOMPARE(screen->cards()->card(0)->colorRole(), &AppColorsData::success);
        QCOMPARE(screen->cards()->card(2)->colorRole(), &AppColorsData::error);
    }

    void skeletonWhileLoadingAndOnFailure() {
        f.backend().delayNext(300, kSummary, -1);
        FinanceScreen* screen = f.openScreen();
        // Read straight after opening, while the summaries are held back for 300 ms, so all three
        // parts must show their waiting state first.
        QCOMPARE(screen->summaryState(), QStringLiteral("skeleton"));
        QCOMPARE(screen->yearState(), QStringLiteral("loading"));
        QCOMPARE(screen->listState(), QStringLiteral("loading"));
        // The window is closed before the providers are restarted, so the first screen is gone by
        // then. The restart drops what the first half loaded; the second half therefore has to ask
        // again and meet the failures.
        f.closeWindow();
        f.backend().clearFaults();
        f.backend().failNext(500, kSummary, -1);
        f.restartProviders();
        screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        // The month's failure is handled.
        QTRY_VERIFY(
            providers().read(financeSummaryProvider(FinancePeriod::of(app_clock::now().date()))).hasError());
        // The provider already holds the error; running the posted events gives the screen its
        // chance to react, so the skeleton seen next is its lasting answer to a failure.
        testenv::runPosted();
        QCOMPARE(screen->summaryState(), QStringLiteral("skeleton"));
        // Every month failing is a year of zeros, not an error.
        QCOMPARE(screen->yearState(), QStringLiteral("chart"));
        // The top of the scale is 1.3 times the largest amount, as 1 000 000 gives 1 300 000 in
        // yearChart(). With no amounts it stands at 1.3 and not 0, so the axis keeps a height.
        QCOMPARE(screen->chart()->maxY(), 1.3);
    }

    void fmt_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("millions") << 1300000.0 << "1 300 000";
        QTest::newRow("two millions") << 2000000.0 << "2 000 000";
        QTest::newRow("thousands") << 975000.0 << "975 000";
        QTest::newRow("units") << 650.0 << "650";
        // Rounding has to come before grouping: 999.6 becomes 1000 and then needs its separator.
        QTest::newRow("just under a thousand") << 999.6 << "1 000";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("beyond millions") << 1300008000000.0 << "1 300 008 000 000";
        // Sixteen digits are still written out in full; a general number format would switch to an
        // exponent.
        QTest::newRow("beyond fifteen digits") << 1.3e15 << "1 300 000 000 000 000";
    }
    void fmt() {
        QFETCH(double, value);
        QTEST(_AnnualBarChart::_fmt(value).replace(QChar(0x202F), u' '), "text");
    }

    // The value axis of a year, bottom up: each amount once, written as the
    // application writes amounts; the tooltip of the largest bar likewise.
    void yearAxis_data() {
        QTest::addColumn<double>("largest"); // March's income, every other figure 0
        QTest::addColumn<QStringList>("labels");
        // The top is 1.3 here, and marks at its quarters could round to 1 as well, yet a year
        // without amounts is to show the single label 0.
        QTest::newRow("no amounts") << 0.0 << QStringList{"0"};
        // The top is 2.6 and its quarters are 0.65, 1.3, 1.95 and 2.6, which round to 1, 1, 2 and
        // 3. The second 1 is left out, so four labels remain instead of five.
        QTest::newRow("a few francs") << 2.0 << QStringList{"0", "1", "2", "3"};
        // Four steps of 325 000 lead up to 1 300 000, which is 1.3 times the largest bar.
        QTest::newRow("a million") << 1000000.0
                                   << QStringList{"0", "325 000", "650 000", "975 000", "1 300 000"};
        QTest::newRow("a thousand billion")
            << 1e12
            << QStringList{"0", "325 000 000 000", "650 000 000 000", "975 000 000 000", "1 300 000 000 000"};
        QTest::newRow("beyond fifteen digits")
            << 1e15
            << QStringList{"0", "325 000 000 000 000", "650 000 000 000 000", "975 000 000 000 000",
                           "1 300 000 000 000 000"};
    }
    void yearAxis() {
        QFETCH(double, largest);
        QList<FinanceSummary> year(12);
        // The list counts months from 0 and the second argument of setYear() from 1, so index 2
        // and month 3 are both March.
        year[2].entrees = largest;
        _AnnualBarChart chart;
        chart.setYear(year, 3);
        QStringList labels = chart.valueLabels();
        QTEST(labels.replaceInStrings(QChar(0x202F), " "), "labels");
        // Called directly, so that the text can be checked without moving a mouse over the bar.
        chart._showTooltip(chart.entrees(), 2);
        QCOMPARE(chart.tooltipText(), "Entrées\n" + fcfa(largest));
    }

    // The year on the screen: no amounts, or amounts far beyond millions.
    void yearAxisOnScreen_data() {
        QTest::addColumn<double>("income"); // in March
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("empty") << 0.0 << QStringList{"0"};
        // 1 000 006 000 000 times 1.3 is 1 300 007 800 000, and a quarter of that is 325 001 950
        // 000. Labels cut to round millions would lose these digits.
        QTest::newRow("huge") << 1000006000000.0
                              << QStringList{"0", "325 001 950 000", "650 003 900 000", "975 005 850 000",
                                             "1 300 007 800 000"};
    }
    void yearAxisOnScreen() {
        QFETCH(double, income);
        if (income > 0)
            f.ledger->add("ENTREE", income, "2025-03-02T10:00:00.000Z");
        FinanceScreen* screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        QTRY_COMPARE(screen->yearState(), QStringLiteral("chart"));
        _AnnualBarChart* chart = screen->chart();
        // The bars are awaited by value, since the state text alone does not say that March's
        // amount has reached them.
        QTRY_COMPARE(chart->entrees()->at(2), income);
        QStringList labels = chart->valueLabels();
        QTEST(labels.replaceInStrings(QChar(0x202F), " "), "labels");
        // Pictures are taken only when a directory is given; the checks above run either way. Each
        // data row then gives three sizes in two themes, six files named after row, size and
        // theme.
        const QString dir = testenv::grabDir();
        if (dir.isEmpty())
            return;
        for (const QSize size : {QSize(1024, 600), QSize(1024, 560), QSize(1366, 768)})
            for (const bool dark : {false, true}) {
                AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
                f.nav()->resize(size);
                QTest::qWait(300); // the bars' animation and the restyle, for the picture only
                f.nav()->grab().save(
                    QDir(dir).filePath(QStringLiteral("finance-%1-%2x%3-%4.png")
                                           .arg(QString::fromLatin1(QTest::currentDataTag()),
                                                QString::number(size.width()), QString::number(size.height()),
                                                dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
    }

    void yearChart() {
        f.ledger->add("ENTREE", 1000000, "2025-03-02T10:00:00.000Z");
        f.ledger->add("SORTIE", 400000, "2025-03-03T10:00:00.000Z");
        f.ledger->add("ENTREE", 250000, "2025-01-20T10:00:00.000Z");
        FinanceScreen* screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        QTRY_COMPARE(screen->yearState(), QStringLiteral("chart"));
        _AnnualBarChart* chart = screen->chart();
        QTRY_COMPARE(chart->entrees()->at(2), 1000000.0);
        QCOMPARE(chart->sorties()->at(2), 400000.0);
        QCOMPARE(chart->entrees()->at(0), 250000.0);
        QCOMPARE(chart->sorties()->at(0), 0.0);
        QCOMPARE(chart->maxY(), 1300000.0);
        // Here the expected texts get the U+202F and the labels are left as they are, so this is
        // the place that pins the separator itself.
        QCOMPARE(
            chart->valueLabels(),
            (QStringList{"0", "325 000", "650 000", "975 000", "1 300 000"}.replaceInStrings(" ", "\u202F")));
        // The month counts from 1 and the bars from 0, so month 3 goes with bar 2.
        QCOMPARE(chart->highlightedMonth(), 3);
        QVERIFY(chart->entrees()->isBarSelected(2));
        QVERIFY(!chart->entrees()->isBarSelected(0));
        chart->_showTooltip(chart->sorties(), 2);
        QCOMPARE(chart->tooltipText(), "Sorties\n" + fcfa(400000));
        f.grab(screen, "finance_dark");

        // Another month of the same year: its bars and its name take the highlight.
        QTest::mouseClick(button(screen, "moisPrecedent"), Qt::LeftButton);
        QTest::mouseClick(button(screen, "moisPrecedent"), Qt::LeftButton);
        QCOMPARE(monthShown(screen), QStringLiteral("Janvier 2025"));
        QTRY_COMPARE(screen->yearState(), QStringLiteral("chart"));
        // The chart fetched before the clicks is read again: moving within the year has to keep
        // the same widget and only shift its highlight from bar 2 to bar 0.
        QCOMPARE(chart->highlightedMonth(), 1);
        QVERIFY(chart->entrees()->isBarSelected(0));
        QVERIFY(!chart->entrees()->isBarSelected(2));
    }

    void filtersWithoutRefetch_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("amounts");
        // The transaction without a type is listed with a plus sign, yet the two rows below expect
        // it under neither filter: the sign treats a missing type as income, while the filters
        // want the type itself.
        QTest::newRow("all") << "TOUTES" << QStringList{"Acompte", "Loyer", "Sans type"}
                             << QStringList{"+ 150 000 FCFA", "- 20 000 FCFA", "+ 5 000 FCFA"};
        QTest::newRow("income") << "ENTREE" << QStringList{"Acompte"} << QStringList{"+ 150 000 FCFA"};
        QTest::newRow("expenses") << "SORTIE" << QStringList{"Loyer"} << QStringList{"- 20 000 FCFA"};
    }
    void filtersWithoutRefetch() {
        QFETCH(QString, filter);
        f.backend().setCollection(kLedger,
                                  QJsonArray{tx("Acompte", "ENTREE", 150000, "2025-03-02T12:00:00Z"),
                                             tx("Loyer", "SORTIE", 20000, "2025-03-02T11:00:00Z"),
                                             tx("Sans type", QJsonValue(), 5000, "2025-03-02T10:00:00Z")});
        FinanceScreen* screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        // Counted once the list is loaded and compared after the click: a filter works on the rows
        // at hand and must not ask the backend again.
        const int reads = f.issuedCount(kLedger);
        QTest::mouseClick(screen->findChild<QPushButton*>("filtre_" + filter), Qt::LeftButton);
        QCOMPARE(screen->filter(), filter);
        // Reads the texts the rows actually paint, so a filter that changed only its own state
        // would not pass.
        QTEST(FinanceFixture::painted(screen->list(), "libelle"), "labels");
        QStringList amounts = FinanceFixture::painted(screen->list(), "montant");
        // Amounts may hold two kinds of no-break space, U+202F and U+00A0; both become plain
        // spaces before the comparison.
        amounts.replaceInStrings(QChar(0x202F), " ").replaceInStrings(QChar(0xA0), " ");
        QTEST(amounts, "amounts");
        QCOMPARE(f.issuedCount(kLedger), reads);
        // Colour has to follow the sign on each painted row, so the untyped transaction is green
        // like income.
        for (int row = 0; row < screen->list()->count(); ++row) {
            const RowCanvas::Drawn amount = screen->list()->paintedRow(row).value("montant");
            QCOMPARE(amount.color,
                     amount.text.startsWith("+") ? AppColors::of().success : AppColors::of().error);
        }
        QVERIFY(screen->findChild<QPushButton*>("filtre_" + filter)->property("selected").toBool());
    }

    void emptyTexts_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        QTest::newRow("all") << "TOUTES"
                             << "Aucune transaction ce mois";
        QTest::newRow("income") << "ENTREE"
                                << "Aucune entrée ce mois";
        QTest::newRow("expenses") << "SORTIE"
                                  << "Aucune sortie ce mois";
    }
    // For expenses the month holds one income entry, so the list is empty through the filter
    // alone. The message must follow the chosen filter even though the month has a transaction.
    void emptyTexts() {
        QFETCH(QString, filter);
        // The month holds only a transaction of another kind (or nothing).
        if (filter == "SORTIE")
            f.ledger->add("ENTREE", 1000, "2025-03-02T10:00:00Z", {{"libelle", "Acompte"}});
        FinanceScreen* screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        screen->_setFilter(filter);
        QCOMPARE(screen->listState(), QStringLiteral("empty"));
        QTEST(screen->emptyView()->message(), "message");
    }

    void dayGroups() {
        // Day A, day B, day A, then a payment at 23:30 UTC on the 4th (the 5th
        // here) and one without a readable date.
        const QJsonArray answer{
            tx("A1", "ENTREE", 1, "2025-03-07T10:00:00Z"), tx("B1", "ENTREE", 2, "2025-03-06T10:00:00Z"),
            tx("A2", "SORTIE", 3, "2025-03-07T08:00:00Z"), tx("Sans date", "SORTIE", 4, "hier"),
            tx("Tard", "ENTREE", 5, "2025-03-04T23:30:00.000Z")};
        // Answers the array exactly in this order, which is neither sorted by date nor grouped, so
        // that the grouping is left to the screen.
        f.backend().route("GET", kLedger,
                          [answer](const FakeRequest&) { return FakeResponse::json(answer); });
        FinanceScreen* screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        QCOMPARE(screen->dayHeaders(),
                 (QStringList{"07 mars 2025", "06 mars 2025", "05 mars 2025", "Date inconnue"}));
        // A2 moves up beside A1 although B1 stood between them, and within a day the order of the
        // answer is kept. The undated row goes to the end although it came before "Tard".
        QCOMPARE(FinanceFixture::painted(screen->list(), "libelle"),
                 (QStringList{"A1", "A2", "B1", "Tard", "Sans date"}));
        // The list is as tall as its rows: the page scrolls as one.
        QVERIFY(screen->list()->height() >=
                5 * screen->list()->painter().size(screen->list()->font()).height());
    }

    // Text from the backend must appear letter for letter, tags included. A QLabel left on its
    // automatic format would take such a text for rich text and render it. The category has no
    // known label and is therefore shown as it came.
    void hostileTextsShownPlain() {
        const QString hostile = "<img src=/etc/x.png><b>X</b>";
        QJsonObject t = tx(hostile, "ENTREE", 1000, "2025-03-02T10:00:00Z");
        t.insert("categorie", "<i>cat</i>");
        f.backend().setCollection(kLedger, QJsonArray{t});
        FinanceScreen* screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        QCOMPARE(FinanceFixture::painted(screen->list(), "libelle"), QStringList{hostile});
        QCOMPARE(FinanceFixture::painted(screen->list(), "details"), QStringList{"<i>cat</i> · Wave"});
        emit screen->list()->rowActivated(0);
        // The cast gives null while there is no overlay or a different one, so this waits for the
        // right sheet and makes the static_cast below valid.
        QTRY_VERIFY(qobject_cast<_TransactionDetailSheet*>(f.nav()->currentOverlay()));
        auto* sheet = static_cast<_TransactionDetailSheet*>(f.nav()->currentOverlay());
        auto* libelle = sheet->findChild<QLabel*>("libelle");
        QCOMPARE(libelle->text(), hostile);
        QCOMPARE(libelle->textFormat(), Qt::PlainText);
        // Goes over all labels of the sheet and not just the title, so a label added later in the
        // default format fails here.
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void transactionsFailure_data() {
        QTest::addColumn<bool>("offline"); // else the backend refuses
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << false << "ApiException(500): Erreur simulée";
        // The wording for a lost connection is not fixed here; an empty expected message means
        // that some text must be there.
        QTest::newRow("backend unreachable") << true << QString();
    }
    void transactionsFailure() {
        QFETCH(bool, offline);
        QFETCH(QString, message);
        // No read came before, so there is no stored copy to fall back on and the list has to show
        // its error. In the other row only the ledger fails, which is why the summary cards still
        // appear.
        if (offline)
            f.backend().dropNext({}, -1);
        else
            f.backend().failNext(500, kLedger, -1);
        FinanceScreen* screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        QCOMPARE(screen->listState(), QStringLiteral("error"));
        if (!message.isEmpty())
            QCOMPARE(screen->errorView()->message(), message);
        else
            QVERIFY(!screen->errorView()->message().isEmpty());
        // Offline, the month's totals cannot be read either.
        QTRY_COMPARE(screen->summaryState(), offline ? QStringLiteral("skeleton") : QStringLiteral("cards"));
        // The chart stays in both cases, because months that cannot be read count as zeros.
        QCOMPARE(screen->yearState(), QStringLiteral("chart"));
        f.grab(screen, offline ? "finance_offline" : "finance_refused");

        f.backend().clearFaults();
        // Gives the retry something to show; with an empty month the state would be "empty" and
        // not "list".
        f.ledger->add("ENTREE", 1000, "2025-03-02T10:00:00Z", {{"libelle", "Retour"}});
        const int reads = f.issuedCount(kLedger);
        QTest::mouseClick(screen->errorView()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->listState(), QStringLiteral("list"));
        // One click makes exactly one ledger read. In the offline row the summary must recover
        // through the same click, going from skeleton to cards.
        QCOMPARE(f.issuedCount(kLedger), reads + 1);
        QTRY_COMPARE(screen->summaryState(), QStringLiteral("cards"));
    }

    void storedCopyShownWithoutNetwork() {
        f.ledger->add("ENTREE", 1000, "2025-03-02T10:00:00Z", {{"libelle", "Gardée"}});
        FinanceScreen* screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        f.closeWindow();
        // Drops the values held in memory, so after the connection is cut only the copy stored by
        // the first opening can supply the row and the cards.
        f.restartProviders();
        f.backend().dropNext({}, -1);
        screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        QCOMPARE(FinanceFixture::painted(screen->list(), "libelle"), QStringList{"Gardée"});
        QTRY_COMPARE(screen->summaryState(), QStringLiteral("cards"));
    }

    void lightThemeAndNarrowWindow() {
        // The days run from 01 to 14 and start again, padded to two digits, and every third entry
        // is an expense. Long labels in an 800 pixel window make the rows short of space.
        for (int i = 0; i < 40; ++i)
            f.ledger->add(
                i % 3 ? "ENTREE" : "SORTIE", 1000 * (i + 1),
                QString("2025-03-%1T10:00:00Z").arg(1 + i % 14, 2, 10, QChar('0')),
                {{"libelle", QString("Transaction %1 avec un libellé assez long pour être coupé").arg(i)},
                 {"categorie", i % 2 ? "salaire" : "vente_pos"},
                 {"modePaiement", i % 2 ? "orange_money" : "especes"}});
        f.nav()->resize(800, 760);
        // Both switches are needed before the screen is opened: one selects the palette that
        // painted rows take their colours from, the other applies the theme to the widgets.
        AppColors::setGlobalDark(false);
        AppTheme::apply(AppTheme::light());
        FinanceScreen* screen = f.openScreen();
        QVERIFY(f.loaded(screen));
        QTRY_COMPARE(screen->summaryState(), QStringLiteral("cards"));
        f.grab(f.nav(), "finance_light_800");
        // All 40 rows are in the list, whatever part of them fits in the window.
        QCOMPARE(screen->list()->count(), 40);
        const RowCanvas::Drawn first = screen->list()->paintedRow(0).value("libelle");
        // Checks the painted colour against the light set by name, so a row still drawn with the
        // dark palette is caught.
        QCOMPARE(first.color, AppColorsData::lightSet().textPrimary);
    }
};

QTEST_MAIN(TstFinanceScreen)
#include "tst_finance_screen.moc"
