/*
 * Feeds the demo's generated analytics to the real analytics screen and checks that the mode rows
 * add up to the total, first in the JSON, then in the amounts read back from the labels. Each data
 * row opens the screen anew on figures for one period and scale.
 */
#include "core/format/money_formatter.h"
#include "demo_menu_settings.h"
#include "features/commande_table/reglages/menu_analytics_screen.h"
#include "reglages_fixture.h"

#include <QJsonArray>
#include <QLabel>
#include <QRegularExpression>

#include <cmath>

namespace {

QStringList labelTexts(QWidget* root, const QString& objectName) {
    QStringList shown;
    for (QLabel* label : root->findChildren<QLabel*>(objectName))
        shown << label->text();
    return shown;
}

// The whole FCFA an amount's text shows ("12 500 FCFA" -> 12500).
qint64 shownAmount(QString text) {
    // Grouping spaces and the currency go, so the text may hold one amount only; without a digit
    // the result is 0.
    text.remove(QRegularExpression(QStringLiteral("[^0-9-]")));
    return text.toLongLong();
}

} // namespace

// The demo's menu figures as "Pilotage" shows them: the period's revenue is
// the sum of its modes' rows, to the franc.
class TstDemoMenuFigures : public QObject {
    Q_OBJECT
    ReglagesFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void rowsAddUpToTheTotal_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("scale");
        for (const int scale : {1, 3})
            for (const int days : {7, 30, 90})
                QTest::addRow("%d days, %dx", days, scale) << days << scale;
    }
    void rowsAddUpToTheTotal() {
        QFETCH(int, days);
        QFETCH(int, scale);
        const QJsonObject figures = demoMenuAnalytics(days, scale);
        double sum = 0;
        for (const QJsonValue& row : figures.value("parMode").toArray()) {
            const double ca = row["ca"].toDouble();
            QCOMPARE(ca, std::round(ca)); // a sum of orders: whole FCFA
            sum += ca;
        }
        QCOMPARE(figures.value("caTotal").toDouble(), sum);

        // Stored under 30 whatever `days` is, since 30 days is the period the screen asks for on
        // opening.
        f.menu->setAnalytics("e1", 30, figures);
        auto* s = f.openShown(new MenuAnalyticsScreen("e1"));
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Content);
        const QStringList kpis = labelTexts(s->content(), "kpiValeur");
        QCOMPARE(kpis.value(0), fcfa(sum));
        qint64 rows = 0;
        // Drops the order count before parsing: "3 cmd · 25 000 FCFA" would otherwise read as
        // 325000.
        for (const QString& row : labelTexts(s->content(), "modeChiffres"))
            rows += shownAmount(row.section(QStringLiteral(" · "), 1));
        QCOMPARE(rows, shownAmount(kpis.value(0)));
    }
};

QTEST_MAIN(TstDemoMenuFigures)
#include "tst_demo_menu_figures.moc"
