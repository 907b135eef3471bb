#include "detail_fixture.h"
#include "features/reservations/badge_pdf_generator.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "ui/documents/document.h"
#include "ui/documents/document_error.h"
#include "ui/theme/theme_mode_notifier.h"

#include <QTimer>

namespace {

// The id and the code both follow from the name, so badges with different names never share a
// code.
QJsonObject badge(const QString& name, const QString& type = "VIP") {
    return {{"id", "b-" + name}, {"nomInvite", name}, {"typeBadge", type}, {"codeQr", "QR-" + name}};
}

} // namespace

// The export sheet of guest badges: made once, offered to save or print.
class TstBadgeExportSheet : public QObject {
    Q_OBJECT
    DetailFixture f;

    void open(int badges, const QString& fileName) {
        QList<QJsonObject> list;
        // Guests are numbered from 0, so the first page of any export made here holds "Invité 0".
        for (int i = 0; i < badges; ++i)
            list << badge("Invité " + QString::number(i));
        const QJsonObject resa = DetailFixture::full();
        // The list and the reservation are captured by value because the build may run after
        // open() has returned and its locals are gone.
        BadgePdfGenerator::showExportSheet(
            f.nav()->currentPage(),
            [list, resa]() -> QCoro::Task<Document> {
                // One badge is printed as a single badge, any other number as a grid of cards,
                // which is why seven badges make two pages below.
                co_return list.size() == 1 ? BadgePdfGenerator::single(list.first(), resa)
                                           : BadgePdfGenerator::all(list, resa);
            },
            fileName);
    }

private slots:
    void init() {
        f.start();
        f.nav()->push(new QWidget); // the page the sheet opens over
    }
    void cleanup() { f.stop(); }

    void sheetOffersSaveAndPrintOnly() {
        open(1, "badge_awa.pdf");
        // The sheet is polled for, since it need not be up when open() returns.
        QTRY_VERIFY(f.sheet());
        QCOMPARE(f.sheet()->findChild<QLabel*>("titre")->text(), QStringLiteral("Exporter les badges"));
        QCOMPARE(f.sheet()->findChild<QLabel*>("fichier")->text(), QStringLiteral("badge_awa.pdf"));
        // The tiles are checked only after the build is done: a sheet whose build failed keeps its
        // actions hidden.
        QTRY_COMPARE(f.sheet()->document()->state(), DocumentExport::State::Ready);
        QVERIFY(f.sheet()->findChild<QWidget*>("actions")->isVisible());
        QVERIFY(f.sheet()->findChild<ActionTile*>("partager")->isVisible());
        QVERIFY(f.sheet()->findChild<ActionTile*>("imprimer")->isVisible());
        // There is no WhatsApp tile here; the note checked below tells the user how to attach the
        // saved file instead.
        QVERIFY(!f.sheet()->findChild<ActionTile*>("whatsapp"));
        // Sharing on the desktop saves the file: the note and the tile say so.
        QCOMPARE(f.sheet()->findChild<QLabel*>("note")->text(),
                 QStringLiteral("Pour WhatsApp : « Partager » enregistre le PDF, puis joignez-le à la "
                                "conversation dans WhatsApp."));
        QCOMPARE(f.sheet()->findChild<ActionTile*>("partager")->subtitle(),
                 QStringLiteral("Enregistrer le PDF"));
        // The narrow window is drawn in both themes, to have a picture of each layout to look at.
        f.nav()->resize(420, 800);
        for (const bool dark : {true, false}) {
            providers().read(themeModeProvider.notifier())->setDark(dark);
            testenv::saveGrab(f.nav(), QStringLiteral("badge_export_%1.png").arg(dark ? "dark" : "light"));
        }
    }

    // The name the file is offered under shows on one line, cut with "…".
    void longFileNameOnOneLine() {
        const QString longest = "contrat_" + QString(1'000'000, u'k') + ".pdf";
        open(1, longest);
        QTRY_VERIFY(f.sheet());
        auto* name = f.sheet()->findChild<QLabel*>("fichier");
        // The width decides how much of the name fits, so the window is sized before the text is
        // read.
        f.nav()->window()->resize(1024, 600);
        // The label is cut to its width, which is known only after layout, so both the width and
        // the ellipsis are waited for.
        QTRY_VERIFY(name->width() > 0 && name->text().endsWith(QChar(0x2026)));
        QVERIFY(name->text().startsWith("contrat_kkk"));
        QVERIFY(!name->text().contains('\n'));
        // The height of one line of the font proves that the text did not wrap, even without a
        // line break in it.
        QCOMPARE(name->height(), name->fontMetrics().height());
        // Only the label is cut with "…"; the document keeps its own shortened name. That is 8
        // characters of "contrat_", 91 of "k", a dash, 16 of fingerprint and ".pdf", 120 in all.
        QCOMPARE(f.sheet()->document()->fileName(), "contrat_" + QString(91, u'k') + "-a846d7512e64d724.pdf");
        testenv::grabAtScreenSizes(f.nav()->window(), QStringLiteral("export_long_file_name"));
    }

    void shareSavesTheDocumentUnderASafeName_data() {
        QTest::addColumn<int>("badges");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("pages");
        // The accented letter stays: making a name safe does not reduce it to ASCII.
        QTest::newRow("one badge") << 1 << "badge_awa_koné.pdf"
                                   << "badge_awa_koné.pdf" << 1;
        // Six cards fit on a page, so the seventh starts a second one.
        QTest::newRow("seven badges") << 7 << "badges_r1.pdf"
                                      << "badges_r1.pdf" << 2;
        // The doubled backslash is one character in the string. It and the slash would each name a
        // folder, and each becomes an underscore: a/b\c gives a_b_c.
        QTest::newRow("name with separators") << 1 << "badge_a/b\\c.pdf"
                                              << "badge_a_b_c.pdf" << 1;
        // A reference of a million characters: its first part and a
        // fingerprint of the whole, within what every file system takes (a
        // save dialog refused the whole silently).
        QTest::newRow("million characters") << 1 << "contrat_" + QString(1'000'000, u'k') + ".pdf"
                                            << "contrat_" + QString(91, u'k') + "-a846d7512e64d724.pdf" << 1;
    }
    void shareSavesTheDocumentUnderASafeName() {
        QFETCH(int, badges);
        QFETCH(QString, fileName);
        QFETCH(QString, saved);
        QFETCH(int, pages);
        open(badges, fileName);
        // The sheet is tested first because this expression is evaluated again and again, and the
        // pointer is null until the sheet shows.
        QTRY_VERIFY(f.sheet() && f.sheet()->document()->state() == DocumentExport::State::Ready);
        DetailFixture::tap(f.sheet()->findChild<ActionTile*>("partager"));
        // The sheet closes by itself once the file is saved.
        QTRY_VERIFY(!f.sheet());
        // Comparing the whole list also proves that the dialog was opened just once.
        QCOMPARE(f.env.saveDialog->offered, QStringList{saved});
        // Reads the file back from the dialog's folder, so the test covers the bytes on disk and
        // not only the name that was offered.
        QFile file(QDir(f.env.saveDialog->folder.path()).filePath(saved));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfProbe pdf(file.readAll());
        QCOMPARE(pdf.pages(), pages);
        QVERIFY(pdf.text(1).contains("Invité 0"));
        // Success is silent: a snack bar here would mean that an error was reported.
        QVERIFY(!SnackBar::current());
    }

    void printHandsTheBuiltDocument() {
        open(7, "badges_r1.pdf");
        QTRY_VERIFY(f.sheet() && f.sheet()->document()->state() == DocumentExport::State::Ready);
        DetailFixture::tap(f.sheet()->findChild<ActionTile*>("imprimer"));
        QTRY_VERIFY(!f.sheet());
        QCOMPARE(f.env.printer->jobs.size(), 1);
        // Two pages for seven badges show that the printer received the whole document built for
        // the sheet.
        QCOMPARE(PdfProbe(f.env.printer->jobs.first().pdf).pages(), 2);
        QVERIFY(!SnackBar::current());
    }

    void outputFailuresAreSaid_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("save cancelled is no failure") << "partager"
                                                      << "";
        QTest::newRow("printer unreachable") << "imprimer"
                                             << "Erreur impression : ";
    }
    void outputFailuresAreSaid() {
        QFETCH(QString, tile);
        QFETCH(QString, prefix);
        // Both outputs are made to fail in both rows, and the tapped tile decides which one is
        // met. An empty prefix stands for no message at all, as the user who cancels a save
        // already knows.
        f.env.saveDialog->cancel = true;
        f.env.printer->failure = "Imprimante injoignable";
        open(1, "badge_x.pdf");
        QTRY_VERIFY(f.sheet() && f.sheet()->document()->state() == DocumentExport::State::Ready);
        DetailFixture::tap(f.sheet()->findChild<ActionTile*>(tile));
        if (prefix.isEmpty()) {
            QVERIFY(!SnackBar::current());
        } else {
            QVERIFY(SnackBar::current());
            QCOMPARE(SnackBar::current()->text(), prefix + "Imprimante injoignable");
        }
    }

    void failedBuildShowsOnlyTheError() {
        BadgePdfGenerator::showExportSheet(
            f.nav()->currentPage(),
            []() -> QCoro::Task<Document> {
                // The co_return after the throw is never reached, but it makes the lambda a
                // coroutine. The exception is therefore kept in the task and met where the task is
                // awaited; without it, the exception would leave the call itself.
                throw DocumentException(QStringLiteral("police introuvable"));
                co_return Document{};
            },
            "badge_x.pdf");
        QTRY_VERIFY(f.sheet());
        QTRY_COMPARE(f.sheet()->document()->state(), DocumentExport::State::Failed);
        QVERIFY(f.sheet()->findChild<QWidget*>("echec")->isVisible());
        // With no document there is nothing to save or print, so the tiles give way to the error.
        QVERIFY(!f.sheet()->findChild<QWidget*>("actions")->isVisible());
        QVERIFY(f.sheet()->findChild<QLabel*>("erreur")->text().startsWith("Erreur : "));
        QVERIFY(f.sheet()->findChild<QLabel*>("erreur")->text().contains("police introuvable"));
    }
};

QTEST_MAIN(TstBadgeExportSheet)
#include "tst_badge_export_sheet.moc"
