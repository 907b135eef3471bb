#include "platform/share_service.h"

#include "platform/clipboard.h"
#include "platform/file_name.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
[[noreturn]] void fail(const QString& reason) {
    throw ShareException(
        QStringLiteral("Impossible d'enregistrer le fichier : %1").arg(reason).toStdString());
}
} // namespace

ShareService::ShareService(Chooser chooser) : m_chooser(std::move(chooser)) {}

std::optional<QString> ShareService::shareFile(const QString& path, const QString& fileName) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        fail(source.errorString());
    return shareData(source.readAll(), fileName);
}

std::optional<QString> ShareService::shareData(const QByteArray& data, const QString& fileName) {
    return shareDataAs(data, safeFileName(fileName));
}

std::optional<QString> ShareService::shareDataAs(const QByteArray& data, const QString& fileName) {
    const QString folder = saveFolder();
    QString name = withinLongestFileName(QFileInfo(fileName).fileName());
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        name = safeFileName(fileName);
    const QString target = m_chooser(QDir(folder).filePath(name));
    if (target.isEmpty())
        return std::nullopt;
    // Written beside the target and renamed over it, so a failed save never
    // leaves half a file in place of one the user already had.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        fail(out.errorString());
    return target;
}

QString ShareService::saveFolder() {
    // A dialog opened on a folder that does not exist shows the program's
    // working folder instead: the Documents folder is made when missing.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return documents;
    return QDir::homePath();
}

void ShareService::shareText(const QString& text) {
    platform::clipboard().setText(text);
}

ShareService::Chooser ShareService::saveDialog() {
    return [](const QString& suggestedPath) {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), QStringLiteral("Enregistrer sous"),
                                            suggestedPath);
    };
}
