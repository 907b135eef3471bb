#include "korvane_identity.h"
#include "peak_memory.h"
#include "quorvel_window.h"

#include <QApplication>
#include <cstdio>

#ifdef Q_OS_WIN
#include "win32_host.h"
#endif

namespace {

// The arguments after the program's name, as UTF-8 texts.
QByteArrayList programArguments(int argc, char** argv) {
    QByteArrayList out;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    for (const std::string& argument : win32::ReadCommandLineUtf8())
        out << QByteArray::fromStdString(argument);
#else
    for (int i = 1; i < argc; ++i)
        out << QByteArray(argv[i]);
#endif
    return out;
}

} // namespace

int main(int argc, char** argv) {
#ifdef Q_OS_WIN
    win32::PrepareConsole();
    win32::InitializeCom();
#endif
    QByteArrayList arguments = programArguments(argc, argv);
    QApplication qtApp(argc, argv);
    // The per-user data folder (company, then product) and the version that the
    // application reads come from the same definitions as the Windows resources.
    QCoreApplication::setOrganizationName(QStringLiteral(TAVIK_COMPANY_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(TAVIK_PRODUCT_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVIK_FULL_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    QuorvelWindow window(
        AppProject::besideProgram(QCoreApplication::applicationDirPath(), std::move(arguments)));
    if (!window.open(QStringLiteral(TAVIK_APP_TITLE), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "korvane : %s\n", qPrintable(window.errorText()));
        return 1;
    }
    window.setQuitWhenClosed(true);
    // For start-up checks: report the first frame on screen and the peak memory
    // up to it, then close as a user would.
    if (qEnvironmentVariableIsSet("KORVANE_CLOSE_AFTER_FIRST_FRAME"))
        QObject::connect(&window, &QuorvelWindow::firstFrameShown, &window, [&window] {
            const long peakKb = peakMemoryKb();
            std::puts("korvane: première image affichée");
            std::printf("korvane: titre %s\n", qPrintable(window.windowTitle()));
            std::fflush(stdout);
            if (peakKb >= 0)
                std::fprintf(stderr, "korvane: mémoire max. %ld Ko\n", peakKb);
            window.close();
        });
    QApplication::exec();
#ifdef Q_OS_WIN
    win32::UninitializeCom();
#endif
    return 0;
}
