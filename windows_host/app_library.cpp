/*
 * Turns the path of an application library into a widget ready to be placed in the window. The
 * library is found, loaded and asked for two entry points; the first receives the service names,
 * and the second then builds the root from the arguments. A step that fails ends the sequence,
 * leaving a French message for errorText() and a null root.
 */
#include "app_library.h"

#include "app_entry.h"
#include "platform/service_registry.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <vector>

namespace {

// The program's platform services, in the order they are registered. There is
// no service for push messages or local notifications.
constexpr const char* kNativeServices[] = {
    platform::service::kNetworkConnectivity,
    platform::service::kFileChooser,
    platform::service::kMessagingCore,
    platform::service::kSecureStorage,
    platform::service::kPermissions,
    platform::service::kPrinting,
    platform::service::kShare,
    platform::service::kUrlLauncher,
};

} // namespace

AppProject AppProject::besideProgram(const QString& programFolder, QByteArrayList arguments) {
    // Only builds the path: the folder C:/app gives C:/app/data/app.so, and createRoot() checks
    // later that the file exists.
    return {QDir(programFolder).absoluteFilePath(QStringLiteral("data/app.so")), std::move(arguments)};
}

QWidget* AppLibrary::fail(const QString& text) {
    m_error = text;
    return nullptr;
}

QWidget* AppLibrary::createRoot(const AppProject& project) {
    // QLibrary would try other names beside a missing file; only this one will do.
    if (!QFileInfo(project.libraryPath).isFile())
        return fail(
            QStringLiteral("bibliothèque de l'application introuvable : %1").arg(project.libraryPath));
    m_library.setFileName(project.libraryPath);
    if (!m_library.load())
        return fail(QStringLiteral("impossible de charger la bibliothèque de l'application %1 : %2")
                        .arg(project.libraryPath, m_library.errorString()));
    const auto missing = [&](const char* symbol) {
        return fail(QStringLiteral("la bibliothèque de l'application %1 n'exporte pas %2")
                        .arg(project.libraryPath, QLatin1String(symbol)));
    };
    auto registerService =
        reinterpret_cast<TavikAppRegisterService>(m_library.resolve(TAVIK_APP_REGISTER_SERVICE_SYMBOL));
    if (!registerService)
        return missing(TAVIK_APP_REGISTER_SERVICE_SYMBOL);
    // Both symbols are resolved before either is called, so a library without the entry point is
    // refused before it is given any service.
    auto createRoot = reinterpret_cast<TavikAppCreateRoot>(m_library.resolve(TAVIK_APP_ENTRY_SYMBOL));
    if (!createRoot)
        return missing(TAVIK_APP_ENTRY_SYMBOL);

    for (const char* name : kNativeServices)
        registerService(name);

    // The pointers borrow the bytes held by project.arguments, which must stay unchanged during
    // the call. The array has no closing null entry, so the count alone marks its end.
    std::vector<const char*> argv;
    for (const QByteArray& argument : project.arguments)
        argv.push_back(argument.constData());
    const QString noRoot = QStringLiteral("la racine de l'application n'a pas pu être créée");
    try {
        QWidget* root = createRoot(int(argv.size()), argv.data());
        return root ? root : fail(noRoot);
    } catch (const std::exception& error) {
        return fail(noRoot + QStringLiteral(" : ") + QString::fromUtf8(error.what()));
    } catch (...) {
        return fail(noRoot);
    }
}
