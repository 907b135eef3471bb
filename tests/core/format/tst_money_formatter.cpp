/*
 * Checks the text made from an amount held as a double, both by a formatter built for a given
 * symbol and by fcfaAsStored, which keeps decimals. Qt Test calls a _data slot first, then runs
 * the slot of the same name once per row, which fetches the columns by name. Expected strings are
 * compared exactly, so the two kinds of no-break space count as much as the digits. The last slot
 * leaves tables aside and tries the extremes of double.
 */
#include "core/format/money_formatter.h"
#include "core/format/stored_amount.h"

#include <QTest>
#include <limits>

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
        // format() shows no decimals: 1234567.6 goes to the nearest whole amount, 1234568, with
        // its digits grouped in threes.
        QTest::newRow("rounded up") << 1234567.6 << "FCFA" << QStringLiteral("1\u202F234\u202F568\u00A0FCFA");
        // 2.5 tells the rounding modes apart: half to even would give 2, half away from zero gives
        // 3.
        QTest::newRow("half away from zero") << 2.5 << "F" << QStringLiteral("3\u00A0F");
        QTest::newRow("negative") << -5000.0 << "FCFA" << QStringLiteral("-5\u202F000\u00A0FCFA");
        // Rounding -0.4 can leave a negative zero, and its sign must not reach the text.
        QTest::newRow("negative rounding to zero") << -0.4 << "F" << QStringLiteral("0\u00A0F");
        // The U+00A0 stays even with no symbol after it, so the result ends in a space.
        QTest::newRow("empty symbol") << 75000.0 << "" << QStringLiteral("75\u202F000\u00A0");
        QTest::newRow("billions") << 12345678901.0 << "FCFA"
                                  << QStringLiteral("12\u202F345\u202F678\u202F901\u00A0FCFA");
        // However large, an amount is written in its digits, never as a power of ten.
        QTest::newRow("largest in digits")
            << 999999999999999.0 << "FCFA"
            << QStringLiteral("999\u202F999\u202F999\u202F999\u202F999\u00A0FCFA");
        QTest::newRow("10^15") << 1e15 << "FCFA"
                               << QStringLiteral("1\u202F000\u202F000\u202F000\u202F000\u202F000\u00A0FCFA");
        QTest::newRow("10^18") << 1e18 << "FCFA"
                               << QStringLiteral(
                                      "1\u202F000\u202F000\u202F000\u202F000\u202F000\u202F000\u00A0FCFA");
        // -2.5e20 lies beyond a signed 64-bit integer, which ends near 9.2e18, so going through
        // one would break this row.
        QTest::newRow("negative, huge")
            << -2.5e20 << "F"
            << QStringLiteral("-250\u202F000\u202F000\u202F000\u202F000\u202F000\u202F000\u00A0F");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "F"
                                  << QStringLiteral("∞\u00A0F");
    }
    void format() {
        QFETCH(double, amount);
        QFETCH(QString, symbol);
        QFETCH(QString, expected);
        QCOMPARE(moneyFormatter(symbol).format(amount), expected);
    }

    // A stored amount as it is held: whole ones as format() writes them, one
    // with decimals keeps its own after a comma, never shown as another figure.
    void asStored_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 2500.0 << QStringLiteral("2\u202F500\u00A0FCFA");
        QTest::newRow("two decimals") << 2500.75 << QStringLiteral("2\u202F500,75\u00A0FCFA");
        QTest::newRow("one decimal") << 1234567.5 << QStringLiteral("1\u202F234\u202F567,5\u00A0FCFA");
        QTest::newRow("three decimals") << 1.333 << QStringLiteral("1,333\u00A0FCFA");
        QTest::newRow("below one") << 0.5 << QStringLiteral("0,5\u00A0FCFA");
        QTest::newRow("negative") << -750.25 << QStringLiteral("-750,25\u00A0FCFA");
        // The shortest decimals that read back as the amount, not its binary form's.
        QTest::newRow("past a million") << 1234567.89 << QStringLiteral("1\u202F234\u202F567,89\u00A0FCFA");
        // In doubles 0.1 + 0.2 is 0.30000000000000004; the remainder sits far past the tenth
        // decimal and is dropped.
        QTest::newRow("a sum's binary remainder") << 0.1 + 0.2 << QStringLiteral("0,3\u00A0FCFA");
        // The excess over 2500 is 1e-11, which ten decimals cannot show, so the amount is written
        // as a whole one, with no comma and no zeros.
        QTest::newRow("closer to whole than ten decimals")
            << 2500.00000000001 << QStringLiteral("2\u202F500\u00A0FCFA");
        QTest::newRow("huge whole")
            << 1e18 << QStringLiteral("1\u202F000\u202F000\u202F000\u202F000\u202F000\u202F000\u00A0FCFA");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("∞\u00A0FCFA");
    }
    void asStored() {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(fcfaAsStored(amount), expected);
        // FCFA holds no lower-case e, so an e found here can come from an exponent alone.
        QVERIFY(!fcfaAsStored(amount).contains(u'e'));
    }

    // No amount is ever written with an exponent, the largest double included.
    void noAmountIsAPowerOfTen() {
        for (double amount : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 1e300,
                              -1.7e17, 4.2e15, 1e18}) {
            const QString shown = moneyFormatter("FCFA").format(amount);
            QVERIFY2(!shown.contains(u'e'), qPrintable(shown));
        }
        // The largest double is about 1.8e308 and so has 309 digits: 103 groups of three, with 102
        // separators between them.
        QCOMPARE(moneyFormatter("FCFA").format(std::numeric_limits<double>::max()).count(u'\u202F'), 102);
    }
};

QTEST_GUILESS_MAIN(TstMoneyFormatter)
#include "tst_money_formatter.moc"
