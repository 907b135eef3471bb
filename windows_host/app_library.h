#pragma once

#include <QByteArrayList>
#include <QLibrary>
#include <QString>

class QWidget;

// What the program runs: the application library and the arguments for its entry.
struct AppProject {
    QString libraryPath;      // absolute
    QByteArrayList arguments; // UTF-8, without the program's name

    // The library in the folder "data" beside the program.
    static AppProject besideProgram(const QString& programFolder, QByteArrayList arguments);
};

// The application library as the program sees it. The library stays loaded
// for the rest of the process: the root's code lives in it.
class AppLibrary {
public:
    // Loads the library, registers the program's platform services with it in
    // their fixed order, then has it build the root. Null on failure, with
    // errorText() naming what failed.
    QWidget* createRoot(const AppProject& project);
    QString errorText() const { return m_error; }

private:
    QWidget* fail(const QString& text);
    QLibrary m_library;
    QString m_error;
};
