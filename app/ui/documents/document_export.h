#pragma once

#include "ui/documents/document.h"
#include "ui/widgets/action_tile.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QVBoxLayout;

class QLabel;
class QStackedWidget;

// One document made once and then sent out: saved where the user chooses (the
// desktop's share) or printed through the print dialog. An export sheet holds
// one while it is open; closing it drops the document.
//
//   auto* exp = new DocumentExport([resa] () -> QCoro::Task<Document> { co_return build(resa); },
//                                  QStringLiteral("facture_krv-1.pdf"), sheet);
//   connect(exp, &DocumentExport::stateChanged, sheet, ...);
//   exp->start();
class DocumentExport : public QObject {
    Q_OBJECT
public:
    using Generator = std::function<QCoro::Task<Document>()>;
    enum class State { Busy, Ready, Failed };

    // `fileName` is the document's, made by readableFileName from data (a
    // reference, a name). Whatever it holds, the export offers it inside the
    // folder and cut to a length every system takes.
    DocumentExport(Generator generator, const QString& fileName, QObject* parent = nullptr);

    // Runs the generation; only the first call does anything.
    void start();

    State state() const { return m_state; }
    const QString& fileName() const { return m_fileName; }
    // The failure's text once failed.
    const QString& errorText() const { return m_error; }
    // The PDF once ready.
    const QByteArray& bytes() const { return m_bytes; }
    const Document& document() const { return m_document; }

    // Offers the PDF in the save dialog under the file name, kept inside the
    // folder it is offered in. Nothing without a PDF. Returns the failure's
    // text when it could not be saved.
    std::optional<QString> share() const;
    // Hands the document to the print dialog with the job's name. Nothing
    // without a PDF. Returns the failure's text when printing failed.
    std::optional<QString> print(const QString& jobName) const;

signals:
    void stateChanged(DocumentExport::State state);

private:
    QCoro::Task<> generate();

    Generator m_generator;
    QString m_fileName;
    bool m_started = false;
    State m_state = State::Busy;
    QString m_error;
    QByteArray m_bytes;
    Document m_document;
};

// Shows the page of an export sheet's stack for the export's state: busy (0),
// failed (1, with "Erreur : " and the failure in `error`) or ready (2). The
// stack takes the height of the page shown, so that the sheet fits its content.
void showExportState(const DocumentExport& exporter, QStackedWidget* pages, QLabel* error);
// The ready page of an export sheet ("actions"): its tiles one under the other
// in `tiles`, 10 apart, in `look`.
struct ExportActions {
    QWidget* page;
    QVBoxLayout* tiles;
    ActionTile::Look look;
};
ExportActions exportActionsPage();

// Puts the pages `busy`, `failed` (holding `error`) and `ready` in `pages`,
// shows the export's state there and fits `sheet` to the page shown, now and at
// each change of state; then starts the export.
void startExportIn(DocumentExport* exporter, QStackedWidget* pages, QWidget* busy, QWidget* failed,
                   QLabel* error, QWidget* ready, QWidget* sheet);
