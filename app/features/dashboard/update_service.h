#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class SheetScaffold;

// Once per run, after the main screen's first frame: asks the backend which
// build is the latest and, when a newer one exists, offers it in a dialog that
// opens the download address in the browser (http or https only). Below the
// oldest allowed build the dialog cannot be dismissed. Never fails.
class UpdateService {
public:
    static QCoro::Task<> checkAndPrompt(QPointer<QWidget> context);
    // The dialog; resolves when it closes (never, when forced).
    static QCoro::Task<> _afficher(bool forced, QString latestName, QString notes, QString windowsUrl);
    // Builds the dialog's content without showing it.
    static SheetScaffold* dialog(bool forced, const QString& latestName, const QString& notes,
                                 const QString& windowsUrl);

    static bool hasStarted();
    // A new process (tests).
    static void reset();
};
