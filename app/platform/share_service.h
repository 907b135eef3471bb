#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

class ShareException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sharing on a desktop, which has no share sheet: a file is saved where the
// user chooses, a text goes to the clipboard (the caller says so).
class ShareService {
public:
    // Asks where to save: gets the suggested path, returns the chosen path, or
    // an empty text when the user cancels.
    using Chooser = std::function<QString(const QString& suggestedPath)>;

    explicit ShareService(Chooser chooser = saveDialog());

    // Saves a copy of the file at `path`, offering `fileName` (made safe) in
    // the user's documents folder. Returns where it was saved, or none when the
    // user cancelled; throws ShareException when it cannot be read or written.
    std::optional<QString> shareFile(const QString& path, const QString& fileName);
    // The same for content held in memory.
    std::optional<QString> shareData(const QByteArray& data, const QString& fileName);
    // The same, offering `fileName` as it is (its caller made it fit for a
    // file system, spaces kept); only its last path component is used.
    std::optional<QString> shareDataAs(const QByteArray& data, const QString& fileName);
    // Puts the text on the clipboard.
    void shareText(const QString& text);

    // The desktop's save dialog.
    static Chooser saveDialog();
    // Where a save is offered: the user's Documents folder (made when
    // missing), else the home folder.
    static QString saveFolder();

private:
    Chooser m_chooser;
};
