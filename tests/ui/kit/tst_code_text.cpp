/*
 * Checks how a backend code is turned into the text shown for it, through a constant table and
 * through a free function given the same pairs in place; each row feeds one code to both, so the
 * two must agree.
 */
#include "ui/kit/code_text.h"

#include <QString>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const CodeTable<QString> kModes{
    {"WAVE"_L1, u"Wave"_s}, {"ORANGE_MONEY"_L1, u"Orange Money"_s}, {"CASH"_L1, u"Espèces"_s}};

} // namespace

// What is shown for a backend code: the table's entry, matched whole and
// case for case, else the fallback.
class TstCodeText : public QObject {
    Q_OBJECT

private slots:
    void shownFor_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first") << "WAVE"
                               << "Wave";
        QTest::newRow("last") << "CASH"
                              << "Espèces";
        QTest::newRow("unknown") << "MOOV_MONEY"
                                 << "?";
        QTest::newRow("other case") << "wave"
                                    << "?";
        // A prefix of ORANGE_MONEY must not find that entry.
        QTest::newRow("part of a code") << "ORANGE"
                                        << "?";
        QTest::newRow("empty") << ""
                               << "?";
    }
    void shownFor() {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(kModes.shownFor(code, u"?"_s), shown);
        // The leading :: is needed: inside the class the bare name means the test slot, which
        // hides the free function.
        QCOMPARE(
            ::shownFor<QString>(
                code,
                {{"WAVE"_L1, u"Wave"_s}, {"ORANGE_MONEY"_L1, u"Orange Money"_s}, {"CASH"_L1, u"Espèces"_s}},
                u"?"_s),
            shown);
    }
};

QTEST_GUILESS_MAIN(TstCodeText)
#include "tst_code_text.moc"
