#include "features/commande_table/tables/tables_qr_pdf.h"
#include "features/pos/pos_models.h"
#include "features/pos/pos_sync_service.h"
#include "support/foreign_names.h"
#include "support/pdf_probe.h"
#include "support/test_env.h"

#include <QTest>

using namespace Qt::StringLiterals;

// An outside name followed, on the same line, by the program's own words: the
// name's direction controls end with it.
class TstNamesBeforeOtherWords : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::installMemoryPlatform(); }

    // The ledger entry of a till sale lists its lines, then the payment: a
    // product name with an override or an isolate left open turns the lines
    // after it, and the payment mode, around where the entry's notes are read
    // (the finance screens show them as the backend holds them).
    void saleLinesInTheLedgerNotes_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("override left open") << u"Jus \u202Egingembre"_s;
        QTest::newRow("embedding left open") << u"Jus \u202Bgingembre"_s;
        QTest::newRow("isolate left open") << u"عصير \u2067زنجبيل"_s;
        QTest::newRow("stray isolate end") << u"Jus\u2069 gingembre"_s;
    }
    void saleLinesInTheLedgerNotes() {
        QFETCH(QString, name);
        Vente v;
        v.id = u"1765000000000"_s;
        v.nomsIsoles = true; // recorded now
        v.lignes = {{name, CategorieProduit::boisson, 750, 2, std::nullopt},
                    {u"Coca"_s, CategorieProduit::boisson, 500, 1, std::nullopt}};
        v.totalBrut = 2000;
        v.total = 2000;
        v.createdAt = u"2026-12-17T12:00:00.000"_s;
        const QString notes = PosSyncService::corpsEntree(v).value(u"notes"_s).toString();
        // Every product's name stands isolated, Coca's too.
        const qsizetype after = notes.indexOf(u", 1× "_s);
        QVERIFY2(after > 0, qPrintable(notes));
        QVERIFY2(foreign_names::openAt(notes, after) == 0,
                 qPrintable(u"left open after the name in: "_s + notes));
        // A stray closer closes nothing of the text's own before it: the
        // name stands in an isolate of its own.
        const qsizetype at = notes.indexOf(u"2× "_s) + 3;
        QVERIFY2(notes.mid(at, 1) == u"\u2068"_s || notes.mid(at, 1) == u"\u2067"_s ||
                     notes.mid(at, 1) == u"\u2066"_s,
                 qPrintable(u"the name is not isolated in: "_s + notes));
    }

    // The tables' QR sheet prints, under its heading, the space's name and
    // then " · Tavik Event": the name's own direction controls stay with it.
    // A name without a lam: forced left to right, "ال" is drawn as the one
    // glyph of "لا", which a reader gives back as that, in neither order.
    void spaceNameOnTheTablesSheet_data() { foreign_names::addDirectionControlRows(u"قاعة زينب"_s); }
    void spaceNameOnTheTablesSheet() {
        QFETCH(QString, marked);
        const PdfProbe pdf(tables_qr_pdf::build({{{"numero", "7"}}}, marked).toPdf());
        const QString fault = foreign_names::placeFault(pdf, {}, marked, {u"Tavik"_s, u"Event"_s});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_MAIN(TstNamesBeforeOtherWords)
#include "tst_names_before_other_words.moc"
