#include "app_entry.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMainWindow>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral(TAVIK_PRODUCT_NAME));
    QCoreApplication::setOrganizationName(QStringLiteral(TAVIK_COMPANY_NAME));

    const QString libPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so"));
    QLibrary lib(libPath);
    if (!lib.load()) {
        std::fprintf(stderr, "korvane: impossible de charger %s : %s\n", qPrintable(libPath),
                     qPrintable(lib.errorString()));
        return 1;
    }
    auto create = reinterpret_cast<TavikAppCreateRoot>(lib.resolve(TAVIK_APP_ENTRY_SYMBOL));
    if (!create) {
        std::fprintf(stderr, "korvane: point d'entrée %s introuvable dans %s\n", TAVIK_APP_ENTRY_SYMBOL,
                     qPrintable(libPath));
        return 1;
    }
    std::vector<const char*> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    QWidget* root = create(int(args.size()), args.data());
    if (!root) {
        std::fprintf(stderr, "korvane: la racine de l'application n'a pas pu être créée\n");
        return 1;
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("korvane"));
    window.setGeometry(10, 10, 1280, 720);
    window.setCentralWidget(root);
    window.show();
    return qtApp.exec();
}
