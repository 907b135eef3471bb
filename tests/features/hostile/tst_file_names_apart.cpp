#include "platform/file_name.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Two different names offered for a poster must never offer the same file
// where the desktop saves it: Windows and macOS take a name whatever its case.
class TstFileNamesApart : public QObject {
    Q_OBJECT

private slots:
    void differentNamesDifferentFiles_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("spaces differing in case")
            << u"reservation_"_s << u"Salle Akwaba"_s << u"SALLE AKWABA"_s;
        QTest::newRow("accented capital") << u"menu_"_s << u"Élysée"_s << u"élysée"_s;
        QTest::newRow("table numbers differing in case") << u"menu_table_"_s << u"T1"_s << u"t1"_s;
        // The control: a sign replaced is fingerprinted, so these stay apart.
        QTest::newRow("a sign replaced") << u"reservation_"_s << u"A/1"_s << u"A_1"_s;
    }
    void differentNamesDifferentFiles() {
        QFETCH(QString, prefix);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const QString a = readableFileName(prefix, first, u".pdf"_s);
        const QString b = readableFileName(prefix, second, u".pdf"_s);
        QVERIFY2(a.toCaseFolded() != b.toCaseFolded(), qPrintable(a + u" / "_s + b));
    }
};

QTEST_MAIN(TstFileNamesApart)
#include "tst_file_names_apart.moc"
