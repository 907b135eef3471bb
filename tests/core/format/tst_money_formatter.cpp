#include "core/format/money_formatter.h"

#include <QTest>

class TstMoneyFormatter : public QObject {
    Q_OBJECT

private slots:
    void format_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("expected");
        // U+202F between digit groups, U+00A0 before the symbol.
        QTest::newRow("zero") << 0.0 << "FCFA" << QStringLiteral("0\u00A0FCFA");
        QTest::newRow("999") << 999.0 << "FCFA" << QStringLiteral("999\u00A0FCFA");
        QTest::newRow("1000") << 1000.0 << "FCFA" << QStringLiteral("1\u202F000\u00A0FCFA");
        QTest::newRow("150000") << 150000.0 << "FCFA" << QStringLiteral("150\u202F000\u00A0FCFA");
        QTest::newRow("compact F") << 2500.0 << "F" << QStringLiteral("2\u202F500\u00A0F");
        QTest::newRow("rounded up") << 1234567.6 << "FCFA" << QStringLiteral("1\u202F234\u202F568\u00A0FCFA");
        QTest::newRow("half away from zero") << 2.5 << "F" << QStringLiteral("3\u00A0F");
        QTest::newRow("negative") << -5000.0 << "FCFA" << QStringLiteral("-5\u202F000\u00A0FCFA");
        QTest::newRow("negative rounding to zero") << -0.4 << "F" << QStringLiteral("0\u00A0F");
        QTest::newRow("empty symbol") << 75000.0 << "" << QStringLiteral("75\u202F000\u00A0");
        QTest::newRow("billions") << 12345678901.0 << "FCFA"
                                  << QStringLiteral("12\u202F345\u202F678\u202F901\u00A0FCFA");
    }
    void format() {
        QFETCH(double, amount);
        QFETCH(QString, symbol);
        QFETCH(QString, expected);
        QCOMPARE(moneyFormatter(symbol).format(amount), expected);
    }
};

QTEST_GUILESS_MAIN(TstMoneyFormatter)
#include "tst_money_formatter.moc"
