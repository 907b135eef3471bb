#pragma once

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <stdexcept>

class QPagedPaintDevice;

class PrintException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The print dialog. A document reaches it as its drawing function, which
// paints onto the printer exactly what it paints into its PDF file.
class PrintService {
public:
    using Draw = std::function<void(QPagedPaintDevice& device)>;

    virtual ~PrintService() = default;

    // Shows the print preview with its print dialog for the job `jobName`,
    // `proposed` being the document's own page layout. Returns once the dialog
    // is closed: true when something was printed. Throws PrintException when
    // the document cannot be drawn.
    virtual bool print(const QString& jobName, const QPageLayout& proposed, const Draw& draw) = 0;
};

// The desktop's print preview and print dialog.
class DialogPrintService : public PrintService {
public:
    bool print(const QString& jobName, const QPageLayout& proposed, const Draw& draw) override;
};

// Prints into PDF bytes kept in memory instead of on paper; for tests.
class RecordingPrintService : public PrintService {
public:
    struct Job {
        QString name;
        QPageLayout proposed;
        QByteArray pdf; // what the printer received
    };
    QList<Job> jobs;
    // Answer as a user who closes the dialog without printing.
    bool cancel = false;
    // Fail as a printer that cannot be reached, with this text.
    QString failure;

    bool print(const QString& jobName, const QPageLayout& proposed, const Draw& draw) override;
};
