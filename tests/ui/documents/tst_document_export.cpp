/*
 * Tests how a document export generates its PDF once, then shares it to a file or prints it, and
 * what it reports when one of these steps fails. start() runs a generator coroutine and takes the
 * export from Busy to Ready or Failed; share() and print() then give back an error text or
 * nothing. The tests run on a platform whose m_env records the names offered to the save dialog
 * and the jobs sent to the printer, and can be told to cancel or fail. init() installs it before a
 * test builds its export.
 */
#include "platform/platform.h"
#include "platform/print_service.h"
#include "platform/share_service.h"
#include "support/pdf_probe.h"
#include "support/posted_events.h"
#include "support/test_env.h"
#include "ui/documents/document_error.h"
#include "ui/documents/document_export.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <qcorotimer.h>

namespace {

Document sample(const QString& line = QStringLiteral("Contenu du document")) {
    doc::TextStyle style;
    style.size = 12;
    return Document(PageSpec::a4(48), QStringLiteral("Essai"), doc::text(line, style));
}

// A file that does not open reads as empty, so the caller first checks with filesUnder() that it
// is there.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `folder`, as paths relative to it.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // The files come in the iterator's order, unsorted, so a comparison with a fixed list holds
    // for one file at most.
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

} // namespace

class TstDocumentExport : public QObject {
    Q_OBJECT

    testenv::Platform m_env;

    // An export whose generation has ended.
    std::unique_ptr<DocumentExport> ready(const QString& fileName, int* calls = nullptr) {
        // This generator never suspends, so it has run to its end when start() returns and the
        // export is Ready without an event loop. `calls`, when given, must live until then.
        auto exp = std::make_unique<DocumentExport>(
            [calls]() -> QCoro::Task<Document> {
                if (calls)
                    ++*calls;
                co_return sample();
            },
            fileName);
        exp->start();
        return exp;
    }

private slots:
    // Renewed before each row, so the offers and jobs a test counts are its own.
    void init() { m_env = testenv::installMemoryPlatform(); }

    void generatesOnce() {
        int calls = 0;
        auto exp = ready(QStringLiteral("facture_krv-1.pdf"), &calls);
        exp->start();
        QCOMPARE(exp->state(), DocumentExport::State::Ready);
        QCOMPARE(calls, 1);
        QVERIFY(exp->bytes().startsWith("%PDF"));
        QVERIFY(PdfProbe(exp->bytes()).text().contains(QStringLiteral("Contenu du document")));
    }

    void busyUntilTheGeneratorAnswers() {
        DocumentExport exp(
            []() -> QCoro::Task<Document> {
                QTimer timer;
                timer.start(50);
                co_await timer;
                co_return sample();
            },
            QStringLiteral("x.pdf"));
        QSignalSpy changed(&exp, &DocumentExport::stateChanged);
        exp.start();
        QCOMPARE(exp.state(), DocumentExport::State::Busy);
        // Sharing while Busy reports no error, yet it asks nothing either: no name has been
        // offered to the dialog.
        QVERIFY(!exp.share());
        QVERIFY(m_env.saveDialog->offered.isEmpty());
        // wait() takes only a signal that arrives from now on, so one sent by start() for Busy
        // does not end it early.
        QVERIFY(changed.wait(testenv::waitTimeout()));
        QCOMPARE(exp.state(), DocumentExport::State::Ready);
    }

    void failedGeneration() {
        DocumentExport exp(
            []() -> QCoro::Task<Document> {
                throw DocumentException(QStringLiteral("Police introuvable : NotoSans-Bold.ttf"));
                // Not reached, but it makes the lambda a coroutine: without it the exception would
                // leave the plain call instead of the awaited task.
                co_return Document();
            },
            QStringLiteral("x.pdf"));
        exp.start();
        QCOMPARE(exp.state(), DocumentExport::State::Failed);
        QCOMPARE(exp.errorText(), QStringLiteral("Police introuvable : NotoSans-Bold.ttf"));
        QVERIFY(exp.bytes().isEmpty());
        // Nothing to send out.
        QVERIFY(!exp.share());
        QVERIFY(!exp.print(QStringLiteral("Document")));
        QVERIFY(m_env.saveDialog->offered.isEmpty());
        QVERIFY(m_env.printer->jobs.isEmpty());
    }

    // A result that comes after the export has gone is dropped.
    void resultAfterCloseDropped() {
        bool finished = false;
        auto* exp = new DocumentExport(
            [&finished]() -> QCoro::Task<Document> {
                QTimer timer;
                timer.start(30);
                co_await timer;
                finished = true;
                co_return sample();
            },
            QStringLiteral("x.pdf"));
        exp->start();
        delete exp;
        QTRY_VERIFY(finished);
        testenv::runPosted(); // what follows the document's end has run
    }

    // Shared = saved where the user chooses, under the offered name; a name
    // built from a reference cannot leave the folder it is offered in.
    void shareKeepsTheNameInsideTheFolder_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("offered");
        QTest::newRow("plain") << "contrat_krv-2025-0042.pdf"
                               << "contrat_krv-2025-0042.pdf";
        // A separator becomes an underscore and a pair of dots one dot: "contrat_../../x.pdf"
        // gives "contrat_._._x.pdf".
        QTest::newRow("parent folders") << "contrat_../../x.pdf"
                                        << "contrat_._._x.pdf";
        QTest::newRow("absolute") << "facture_/etc/passwd.pdf"
                                  << "facture__etc_passwd.pdf";
        QTest::newRow("backslashes") << "contrat_..\\..\\x.pdf"
                                     << "contrat_._._x.pdf";
    }
    void shareKeepsTheNameInsideTheFolder() {
        QFETCH(QString, fileName);
        QFETCH(QString, offered);
        auto exp = ready(fileName);
        QVERIFY(!exp->share());
        QCOMPARE(m_env.saveDialog->offered, QStringList{offered});
        const QString folder = m_env.saveDialog->folder.path();
        // The search covers subfolders too, so a separator left in the name would show up as a
        // longer relative path.
        QCOMPARE(filesUnder(folder), QStringList{offered});
        QCOMPARE(readFile(QDir(folder).filePath(offered)), exp->bytes());
        // Nothing landed beside the folder.
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("../x.pdf"))));
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("../../x.pdf"))));
    }

    void shareTwiceReplacesTheFile() {
        auto exp = ready(QStringLiteral("devis_1.pdf"));
        QVERIFY(!exp->share());
        QVERIFY(!exp->share());
        QCOMPARE(filesUnder(m_env.saveDialog->folder.path()), QStringList{"devis_1.pdf"});
    }

    void shareCancelled() {
        m_env.saveDialog->cancel = true;
        auto exp = ready(QStringLiteral("x.pdf"));
        QVERIFY(!exp->share());
        QVERIFY(filesUnder(m_env.saveDialog->folder.path()).isEmpty());
    }

    void shareFailure() {
        // The chooser answers with a path whose folder does not exist, so the file cannot be
        // written.
        platform::setShare(std::make_unique<ShareService>(
            [](const QString&) { return QStringLiteral("/nonexistent-folder/sub/x.pdf"); }));
        auto exp = ready(QStringLiteral("x.pdf"));
        const std::optional<QString> error = exp->share();
        QVERIFY(error);
        QVERIFY2(error->startsWith(QStringLiteral("Impossible d'enregistrer le fichier")),
                 qPrintable(*error));
    }

    // The print dialog gets the document itself: its page and its drawing.
    void print() {
        auto exp = ready(QStringLiteral("x.pdf"));
        QVERIFY(!exp->print(QStringLiteral("Document")));
        QCOMPARE(m_env.printer->jobs.size(), 1);
        const RecordingPrintService::Job& job = m_env.printer->jobs.first();
        QCOMPARE(job.name, QStringLiteral("Document"));
        QCOMPARE(job.proposed.pageSize().id(), QPageSize::A4);
        // The texts are compared, not the bytes: two PDF files of one document may differ in such
        // data as their creation date.
        QCOMPARE(PdfProbe(job.pdf).text(), PdfProbe(exp->bytes()).text());
    }

    void printFailure() {
        m_env.printer->failure = QStringLiteral("Imprimante injoignable");
        auto exp = ready(QStringLiteral("x.pdf"));
        QCOMPARE(exp->print(QStringLiteral("Document")),
                 std::optional<QString>(QStringLiteral("Imprimante injoignable")));
    }
};

// The moc include below is required because the Q_OBJECT class stands in a source file.
QTEST_MAIN(TstDocumentExport)
#include "tst_document_export.moc"
