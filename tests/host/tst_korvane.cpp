/*
 * Starts the built korvane program as a child process and judges it by its exit code and by what
 * it writes to its two output streams. The first test runs it where it was built; the others run a
 * copy in a temporary folder, so that each can choose the library lying beside it, or leave it
 * out. The fake library prints the calls it receives to the same standard output as the program,
 * which lets one comparison cover both sides and their order.
 */
#include "platform/service_registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

// Compared byte for byte with the child's standard output, so a change of wording in the program
// has to be made here too.
const QByteArray kFirstFrame = "korvane: première image affichée";
// The window is titled with the application's name, not with the program file's.
const QByteArray kTitle = "korvane: titre Tavik Event";

struct Run {
    // Stays -1 when the child could not start or crashed. The tests ask for 0 or 1, so such a run
    // cannot pass for an expected ending.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runKorvane(const QString& program, const QStringList& arguments = {},
               const QProcessEnvironment& extra = {}) {
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KORVANE_CLOSE_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    // Goes in last, so a test's own variables win over the inherited ones and over the two set
    // above.
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // No limit of its own: a start under the sanitizers on a busy machine can
    // take longer than any figure here, and ctest's limit ends a hung run.
    if (!process.waitForFinished(-1))
        return {};
    // After a crash the exit code means nothing, so the default Run is returned and the output is
    // dropped with it.
    if (process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// A copy of korvane in a folder of its own, with `library` (when given) as its
// data/app.so. Returns the copy's path.
QString korvaneBeside(const QTemporaryDir& dir, const QString& library) {
    // An empty path tells the caller that a copy failed. The folder has to outlive the run, since
    // QTemporaryDir removes its contents when it is destroyed.
    const QString program = dir.filePath(QStringLiteral("korvane"));
    if (!QFile::copy(QStringLiteral(KORVANE_PATH), program))
        return {};
    if (!library.isEmpty()) {
        // QFile::copy creates no folders, so data has to exist first. If mkdir fails, the copy
        // fails too and is reported there.
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        if (!QFile::copy(library, dir.filePath(QStringLiteral("data/app.so"))))
            return {};
    }
    return program;
}

} // namespace

class TstKorvane : public QObject {
    Q_OBJECT

private slots:
    void showsTheApplicationAndEndsWithZeroWhenClosed() {
        const Run run = runKorvane(QStringLiteral(KORVANE_PATH));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(kFirstFrame), run.out + run.err);
        QVERIFY2(run.out.split('\n').contains(kTitle), run.out);
    }

    void registersServicesInOrderThenPassesArgumentsAndIdentity() {
        QTemporaryDir dir;
        const QString program = korvaneBeside(dir, QStringLiteral(FAKE_APP_PATH));
        QVERIFY(!program.isEmpty());
        QProcessEnvironment env;
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
        // The space in "b c" shows that an argument arrives whole: it must come out as one line,
        // not as two.
        const Run run = runKorvane(program, {QStringLiteral("--a"), QStringLiteral("b c")}, env);
        QCOMPARE(run.exitCode, 0);
        namespace s = platform::service;
        // Holds the complete output, line by line, so an extra line, a missing one or a changed
        // order fails the comparison.
        QByteArrayList expected;
        for (const char* name :
             {s::kNetworkConnectivity, s::kFileChooser, s::kMessagingCore, s::kSecureStorage, s::kPermissions,
              s::kPrinting, s::kShare, s::kUrlLauncher})
            expected << QByteArray("service: ") + name;
        // The library sees the program's version and a per-user folder named by company and product.
        expected << "argument: --a"
                 << "argument: b c"
                 << "version: 1.2.3+2085"
                 << "data: " + dir.filePath(QStringLiteral("Tavik/korvane")).toUtf8() << kFirstFrame
                 << kTitle;
        // Trimming removes the final newline, which would otherwise give the split an empty last
        // item.
        QCOMPARE(run.out.trimmed().split('\n'), expected);
    }

    void endsWithOneWhenTheApplicationCannotStart_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("rootFailure");
        QTest::addColumn<QByteArray>("message");
        const QString fake = QStringLiteral(FAKE_APP_PATH);
        QTest::newRow("no library") << QString() << QString()
                                    << QByteArray("bibliothèque de l'application introuvable");
        // ":text" is a mark, not a path: the temporary folder does not exist yet when the rows are
        // built, so the test replaces it with the file it writes there.
        QTest::newRow("not a library")
            << QStringLiteral(":text") << QString() << QByteArray("impossible de charger la bibliothèque");
        QTest::newRow("no entry") << QStringLiteral(FAKE_APP_NOENTRY_PATH) << QString()
                                  << QByteArray("n'exporte pas tavik_app_create_root");
        QTest::newRow("no root") << fake << QStringLiteral("null")
                                 << QByteArray("la racine de l'application n'a pas pu être créée");
        // The expected text goes on past the colon, so this row also proves that the exception's
        // own message reaches the user.
        QTest::newRow("root throws") << fake << QStringLiteral("throw")
                                     << QByteArray("n'a pas pu être créée : racine en panne");
    }

    void endsWithOneWhenTheApplicationCannotStart() {
        QFETCH(QString, library);
        QFETCH(QString, rootFailure);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        QFile text(dir.filePath(QStringLiteral("text")));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("pas une bibliothèque") > 0);
        text.close();
        if (library == QLatin1String(":text"))
            library = text.fileName();
        const QString program = korvaneBeside(dir, library);
        QVERIFY(!program.isEmpty());
        QProcessEnvironment env;
        // With a root failure the library itself loads, so the message need not name its path; the
        // other rows must.
        const bool noRoot = !rootFailure.isEmpty();
        if (noRoot)
            env.insert(QStringLiteral("FAKE_APP_ROOT"), rootFailure);

        const Run run = runKorvane(program, {}, env);
        QCOMPARE(run.exitCode, 1);
        const QByteArray path = dir.filePath(QStringLiteral("data/app.so")).toUtf8();
        // Prefix, message and path must stand together on one line; other lines on the error
        // stream do no harm.
        const auto lines = run.err.split('\n');
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&](const QByteArray& line) {
                                 return line.startsWith("korvane : ") && line.contains(message) &&
                                        (noRoot || line.contains(path));
                             }),
                 run.err);
        QVERIFY(!run.out.contains(kFirstFrame));
    }
};

QTEST_GUILESS_MAIN(TstKorvane)
#include "tst_korvane.moc"
