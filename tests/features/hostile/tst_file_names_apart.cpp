/*
 * Feeds pairs of names to the functions that name saved documents and checks that the two files
 * stay apart without regard to case. The broadest test runs each pair through the whole table of
 * document kinds, then saves both files through the platform's share service and reads them back
 * from the folder of the test save dialog. Two narrower tests aim at kinds whose prefixes overlap,
 * and a last one pins the exact plain names. Pairs known to collide are marked as expected
 * failures by the name of their data row, so row names are part of the logic.
 */
#include "features/commande_table/tables/menu_qr_poster.h"
#include "features/documents/tavik_document_pdf.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "features/pos/cashin/pos_recu_generator.h"
#include "features/reservations/badges_api.h"
#include "features/reservations/online/booking_qr_poster.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "platform/file_name.h"
#include "platform/platform.h"
#include "platform/share_service.h"
#include "support/test_env.h"
#include "ui/documents/document_export.h"

#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

struct Kind {
    const char* what;
    // Takes the raw name as the user typed it; any cleaning, cutting or fingerprinting has to
    // happen inside the call.
    std::function<QString(const QString&)> fileName;
    // Shows the name's blanks as "_" ("badge_awa_koné.pdf").
    bool joinsBlanks = false;
};

// Wraps the reference in a JSON object because the generator reads it from a reservation's fields.
// The prefix alone tells the four reservation documents apart.
QString reservationFile(const QString& prefix, const QString& reference) {
    return reservation_pdf_generator::fileName(prefix, QJsonObject{{u"reference"_s, reference}});
}

// Every document offered for saving, named after the data it shows.
const QList<Kind>& documentKinds() {
    // Built on the first call and then shared. A kind added here goes through every row of
    // differentNamesDifferentFiles, so its naming function must cope with all of those names.
    static const QList<Kind> kinds{
        {"booking poster", booking_qr_poster::fileName},
        {"menu poster", [](const QString& n) { return menu_qr_poster::fileName(n); }},
        {"table poster", menu_qr_poster::tableFileName},
        {"contract", [](const QString& n) { return reservationFile(u"contrat"_s, n); }},
        {"signed contract", [](const QString& n) { return reservationFile(u"contrat_signe"_s, n); }},
        {"invoice", [](const QString& n) { return reservationFile(u"facture"_s, n); }},
        {"quote", [](const QString& n) { return reservationFile(u"devis"_s, n); }},
        {"till receipt", [](const QString& n) { return PosRecuGenerator::fileName(Vente{.id = n}); }},
        {"receipt",
         [](const QString& n) { return TavikDocumentPdf::fileName({.type = DocType::recu, .numero = n}); }},
        {"discharge",
         [](const QString& n) {
             return TavikDocumentPdf::fileName({.type = DocType::decharge, .numero = n});
         }},
        {"guest badge",
         [](const QString& n) {
             return badges::singleFileName({{u"nomInvite"_s, n}});
         },
         true},
        {"all badges",
         [](const QString& n) {
             // The second argument is the same for both names of a pair, so a difference between
             // the two files can come from the reference alone.
             return badges::allFileName({{u"reference"_s, n}}, u"r1"_s);
         }},
        {"supplier badge", _PrestataireDetailSheet::badgeFileName, true},
    };
    return kinds;
}

// Why `file` could not be created as it is on every desktop, or nothing.
QString unsafe(const QString& file) {
    // Counted in UTF-8 bytes, not letters: an Arabic letter takes two, so 300 of them already make
    // 600 bytes.
    if (file.toUtf8().size() > kLongestFileName)
        return u"too long"_s;
    // Format characters are refused along with controls because they don't show: U+200B or U+202E
    // would make two files look alike. A slash is reported as "sign U+002f".
    for (const QChar c : file)
        if (u"/\\:*?\"<>|"_s.contains(c) || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format)
            return u"sign U+%1"_s.arg(c.unicode(), 4, 16, QLatin1Char('0'));
    // Looks at the whole file name, extension included: "Bar." kept as it is would give
    // "menu_Bar..pdf", refused for its two points in a row.
    if (file.contains(u".."_s) || file.endsWith(u'.') || file.endsWith(u' '))
        return u"points or blanks"_s;
    // Windows reserves these names even with an extension, so "con.pdf" and "nul .pdf" both match.
    // "CON_.pdf" doesn't, as the underscore is neither a blank nor a point, and "menu_con.pdf"
    // doesn't, as the match starts at the first character.
    static const QRegularExpression device(
        u"^(con|prn|aux|nul|conin\\$|conout\\$|(com|lpt)[0-9¹²³]) *(\\.|$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (device.match(file).hasMatch())
        return u"a device"_s;
    return {};
}

} // namespace

// Two different names must never offer the same file where the desktop saves
// it, Windows and macOS taking a name whatever its case; whatever the
// document, and each name one every system creates as it is. Names that
// differ only in case, or a badge's names only in a blank or "_", are the
// exception: they keep the file names they are known by.
class TstFileNamesApart : public QObject {
    Q_OBJECT

    testenv::Platform m_env;

private slots:
    void init() { m_env = testenv::installMemoryPlatform(); }

    // The test body looks up several of these rows by name to expect their failure. Renaming one
    // here without renaming it there turns its known collision into a real failure.
    void differentNamesDifferentFiles_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("spaces differing in case") << u"Salle Akwaba"_s << u"SALLE AKWABA"_s;
        QTest::newRow("lower case and capitals") << u"salle akwaba"_s << u"SALLE AKWABA"_s;
        QTest::newRow("accented capital") << u"Élysée"_s << u"élysée"_s;
        QTest::newRow("table numbers differing in case") << u"T1"_s << u"t1"_s;
        QTest::newRow("references differing in case") << u"KRV-2025-0042"_s << u"krv-2025-0042"_s;
        QTest::newRow("a blank and its joiner") << u"Awa Koné"_s << u"Awa_Koné"_s;
        // Turning the slash into "_" and no more would give "A_1" for both.
        QTest::newRow("a sign replaced") << u"A/1"_s << u"A_1"_s;
        QTest::newRow("slash and colon") << u"A/1"_s << u"A:1"_s;
        QTest::newRow("backslash and star") << u"..\\1"_s << u"..*1"_s;
        QTest::newRow("a mark dropped") << u"\u0301Akwaba"_s << u"Akwaba"_s;
        QTest::newRow("an invisible character dropped") << u"Ak\u200Bwaba"_s << u"Akwaba"_s;
        QTest::newRow("a direction control dropped") << u"Salle\u202EBar"_s << u"SalleBar"_s;
        QTest::newRow("a final point") << u"Bar."_s << u"Bar"_s;
        QTest::newRow("a reserved name") << u"CON"_s << u"CON_"_s;
        QTest::newRow("a reserved name in case") << u"com1"_s << u"COM1"_s;
        // The capital sharp s folds to the small one, which has no capital of its own.
        QTest::newRow("capital and small sharp s") << u"STRA\u1E9EE"_s << u"STRAßE"_s;
        // The names differ in their 301st character alone, so a cut before it leaves them equal
        // unless something drawn from the full name is added.
        QTest::newRow("300 letters, past the cut")
            << QString(300, u'A') + u"1"_s << QString(300, u'A') + u"2"_s;
        // Differs only in case too, yet is not among the expected failures: names this long must
        // still come out apart.
        QTest::newRow("300 letters in case") << QString(300, u'a') << QString(300, u'A');
        QTest::newRow("Arabic") << u"قاعة النور"_s << u"قاعة النور."_s;
        QTest::newRow("Arabic, slash and colon") << u"قاعة/النور"_s << u"قاعة:النور"_s;
        QTest::newRow("300 Arabic letters, past the cut")
            << u"ق"_s.repeated(300) + u"1"_s << u"ق"_s.repeated(300) + u"2"_s;
    }
    void differentNamesDifferentFiles() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const QDir folder(m_env.saveDialog->folder.path());
        for (const Kind& kind : documentKinds()) {
            const QString a = kind.fileName(first);
            const QString b = kind.fileName(second);
            const QString both = QString::fromLatin1(kind.what) + u": "_s + a + u" / "_s + b;
            // QEXPECT_FAIL takes effect only when the running row has the given name, so at most
            // one of these calls counts.
            for (const char* row : {"spaces differing in case", "lower case and capitals", "accented capital",
                                    "table numbers differing in case", "references differing in case",
                                    "capital and small sharp s"})
                QEXPECT_FAIL(row,
                             "names differing only in case keep the file names they are known by; the save "
                             "dialog asks before replacing",
                             Continue);
            // Limited to the badge kinds: the other documents must keep "Awa Koné" and "Awa_Koné"
            // apart.
            if (kind.joinsBlanks)
                QEXPECT_FAIL("a blank and its joiner",
                             "a badge shows a name's blanks as \"_\", the file name it is known by; the save "
                             "dialog asks before replacing",
                             Continue);
            // Has to be the first check after the QEXPECT_FAIL calls, which apply to the next
            // check alone. A pair expected to collide that comes out different is reported as an
            // unexpected pass, which also fails the test.
            QVERIFY2(a.toCaseFolded() != b.toCaseFolded(), qPrintable(both));
            // Each file is read back before the next is written, so a pair sharing one file on a
            // disk that ignores case can't spoil the first one's check.
            for (const QString& file : {a, b}) {
                QVERIFY2(unsafe(file).isEmpty(), qPrintable(unsafe(file) + u" in "_s + both));
                // Offered as made, and saved under that name.
                QCOMPARE(DocumentExport({}, file).fileName(), file);
                // The content carries the file's own name, so bytes left by a differently named
                // file would not compare equal.
                const QByteArray content = "%PDF " + file.toUtf8();
                QCOMPARE(platform::share().shareDataAs(content, file), folder.filePath(file));
                QFile saved(folder.filePath(file));
                QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(both));
                QCOMPARE(saved.readAll(), content);
            }
            // The list grows by two with each kind, so its last two entries belong to the current
            // one.
            QCOMPARE(m_env.saveDialog->offered.mid(m_env.saveDialog->offered.size() - 2),
                     (QStringList{a, b}));
        }
    }

    // A space's menu poster and a table's sheet are both "menu_…": a space
    // named as a table's file reads never takes that table's file, nor does
    // a table named as the poster's fingerprinted file take the poster's.
    void posterApartFromTableSheet_data() {
        QTest::addColumn<QString>("espace");
        QTest::addColumn<QString>("table");
        // Kept plain, this space would give "menu_table_12.pdf", exactly table 12's sheet.
        QTest::newRow("a space named as table 12's file") << u"table_12"_s << u"12"_s;
        QTest::newRow("in capitals") << u"TABLE_12"_s << u"12"_s;
        QTest::newRow("a table named in letters") << u"Table_Terrasse"_s << u"Terrasse"_s;
        QTest::newRow("Arabic") << u"table_طاولة"_s << u"طاولة"_s;
        // Cutting "menu_table_" and ".pdf" off the poster's file leaves a table name that, put
        // back plainly into a sheet's name, would rebuild that same file.
        const QString poster = menu_qr_poster::fileName(u"table_12"_s);
        QTest::newRow("a table named as the poster's file")
            << u"table_12"_s << poster.mid(u"menu_table_"_s.size()).chopped(u".pdf"_s.size());
    }
    void posterApartFromTableSheet() {
        QFETCH(QString, espace);
        QFETCH(QString, table);
        const QString poster = menu_qr_poster::fileName(espace);
        const QString sheet = menu_qr_poster::tableFileName(table);
        const QString both = poster + u" / "_s + sheet;
        QVERIFY2(poster.toCaseFolded() != sheet.toCaseFolded(), qPrintable(both));
        for (const QString& file : {poster, sheet})
            QVERIFY2(unsafe(file).isEmpty(), qPrintable(unsafe(file) + u" in "_s + both));
    }

    // A reference starting with "signe_" names no signed contract's file.
    void contractApartFromSignedContract_data() {
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QString>("signedContract");
        // References are put in small letters, so "contrat" with "SIGNE_KRV-1" and "contrat_signe"
        // with "KRV-1" would both read "contrat_signe_krv-1.pdf" if left plain.
        QTest::newRow("capitals") << u"SIGNE_KRV-1"_s << u"KRV-1"_s;
        QTest::newRow("small letters") << u"signe_krv-1"_s << u"krv-1"_s;
        QTest::newRow("a blank for the underscore") << u"Signe KRV-1"_s << u"KRV-1"_s;
    }
    void contractApartFromSignedContract() {
        QFETCH(QString, contract);
        QFETCH(QString, signedContract);
        const QString a = reservationFile(u"contrat"_s, contract);
        const QString b = reservationFile(u"contrat_signe"_s, signedContract);
        QVERIFY2(a.toCaseFolded() != b.toCaseFolded(), qPrintable(a + u" / "_s + b));
    }

    // An ordinary name keeps its file name plain, whatever its case: only a
    // sign replaced or dropped, or a cut, brings a fingerprint.
    void plainWhereNothingIsLost_data() {
        // The names are worked out while the rows are built; the test body only compares them.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a reference") << reservationFile(u"contrat"_s, u"KRV-2025-0042"_s)
                                     << u"contrat_krv-2025-0042.pdf"_s;
        // No type is given, so this also pins the default one to the "reçu" prefix. Unlike a
        // reservation's reference, the number keeps its capitals.
        QTest::newRow("a document's number")
            << TavikDocumentPdf::fileName({.numero = u"REC-270305-1430"_s}) << u"reçu_REC-270305-1430.pdf"_s;
        QTest::newRow("a table's number") << menu_qr_poster::tableFileName(u"12"_s) << u"menu_table_12.pdf"_s;
        QTest::newRow("a table's name")
            << menu_qr_poster::tableFileName(u"Table_12"_s) << u"menu_table_Table_12.pdf"_s;
        QTest::newRow("a space's menu") << menu_qr_poster::fileName(u"Terrasse"_s) << u"menu_Terrasse.pdf"_s;
        QTest::newRow("a space's menu, its name starting with Tables")
            << menu_qr_poster::fileName(u"Tables du jardin"_s) << u"menu_Tables du jardin.pdf"_s;
        // The blank is kept, which already sets this file apart from "menu_table_12.pdf", so no
        // fingerprint is needed.
        QTest::newRow("a space's menu, its name starting with table")
            << menu_qr_poster::fileName(u"table 12"_s) << u"menu_table 12.pdf"_s;
        QTest::newRow("Arabic") << booking_qr_poster::fileName(u"قاعة النور"_s)
                                << u"reservation_قاعة النور.pdf"_s;
        QTest::newRow("capitals") << booking_qr_poster::fileName(u"SALLE AKWABA"_s)
                                  << u"reservation_SALLE AKWABA.pdf"_s;
        QTest::newRow("mixed case") << booking_qr_poster::fileName(u"Salle Akwaba"_s)
                                    << u"reservation_Salle Akwaba.pdf"_s;
        QTest::newRow("a guest's badge")
            << badges::singleFileName({{u"nomInvite"_s, u"Awa Koné"_s}}) << u"badge_awa_koné.pdf"_s;
    }
    void plainWhereNothingIsLost() {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        // An exact comparison, case included, unlike the case-folded ones above.
        QCOMPARE(file, expected);
    }
};

// The class is declared in a .cpp file, so the moc output included below is needed for its
// meta-object code to be built.
QTEST_MAIN(TstFileNamesApart)
#include "tst_file_names_apart.moc"
