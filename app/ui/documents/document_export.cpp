/*
 * Runs a document generator once as a coroutine, keeps the outcome as PDF bytes or an error text,
 * and drives the sheet that shows it. startExportIn fills the stack and connects before starting;
 * generate then moves the state from Busy to Ready or Failed and emits stateChanged, which
 * showExportState turns into the visible page. share sends the stored bytes, while print redraws
 * from the stored document.
 */
#include "ui/documents/document_export.h"

#include "core/errors.h"
#include "platform/file_name.h"
#include "platform/platform.h"
#include "platform/print_service.h"
#include "platform/share_service.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

DocumentExport::DocumentExport(Generator generator, const QString& fileName, QObject* parent)
    : QObject(parent), m_generator(std::move(generator)),
      // Kept as it is when made by readableFileName, as every document's is.
      m_fileName(withinLongestFileName(readableFileName(fileName))) {}

void DocumentExport::start() {
    if (m_started)
        return;
    // Set before generate runs: a generator that never suspends finishes inside this call, and a
    // slot on stateChanged could then call start again.
    m_started = true;
    generate();
}

QCoro::Task<> DocumentExport::generate() {
    QPointer<DocumentExport> self(this);
    // Copied into the coroutine's frame because the export, and m_generator with it, may be
    // destroyed during the wait, while a lambda coroutine still reads its captures from the
    // function object.
    const Generator generator = m_generator;
    Document document;
    QByteArray bytes;
    QString error;
    try {
        document = co_await generator();
        bytes = document.toPdf();
    } catch (...) {
        error = errorMessage(std::current_exception());
    }
    // A result that arrives after the export has gone is dropped.
    if (!self)
        co_return;
    if (error.isEmpty()) {
        m_document = std::move(document);
        m_bytes = std::move(bytes);
        m_state = State::Ready;
    } else {
        m_error = error;
        m_state = State::Failed;
    }
    // Comes after the members are set, since slots read the state and error text back from the
    // export.
    emit stateChanged(m_state);
}

// An empty result means either success or an export that is not ready; only state() tells them
// apart.
std::optional<QString> DocumentExport::share() const {
    if (m_state != State::Ready)
        return std::nullopt;
    try {
        platform::share().shareDataAs(m_bytes, m_fileName);
    } catch (...) {
        return errorMessage(std::current_exception());
    }
    return std::nullopt;
}

std::optional<QString> DocumentExport::print(const QString& jobName) const {
    if (m_state != State::Ready)
        return std::nullopt;
    try {
        platform::printer().print(jobName, m_document.proposedLayout(), m_document.drawer());
    } catch (...) {
        return errorMessage(std::current_exception());
    }
    return std::nullopt;
}

void showExportState(const DocumentExport& exporter, QStackedWidget* pages, QLabel* error) {
    switch (exporter.state()) {
    case DocumentExport::State::Busy:
        pages->setCurrentIndex(0);
        break;
    case DocumentExport::State::Failed:
        error->setText(QStringLiteral("Erreur : ") + exporter.errorText());
        pages->setCurrentIndex(1);
        break;
    case DocumentExport::State::Ready:
        pages->setCurrentIndex(2);
        break;
    }
    // The stack's size hint is the largest among its pages, hidden ones included. An Ignored
    // height takes a page out of that reckoning.
    for (int i = 0; i < pages->count(); ++i)
        pages->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == pages->currentIndex()
                                                                    ? QSizePolicy::Preferred
                                                                    : QSizePolicy::Ignored);
    pages->adjustSize();
}

void startExportIn(DocumentExport* exporter, QStackedWidget* pages, QWidget* busy, QWidget* failed,
                   QLabel* error, QWidget* ready, QWidget* sheet) {
    // `pages` must arrive empty: the order of these calls gives the indexes 0, 1 and 2 that
    // showExportState selects.
    pages->addWidget(busy);
    pages->addWidget(failed);
    pages->addWidget(ready);
    const auto show = [exporter, pages, error, sheet] {
        showExportState(*exporter, pages, error);
        sheet->updateGeometry();
    };
    QObject::connect(exporter, &DocumentExport::stateChanged, sheet, show);
    show();
    exporter->start();
}

ExportActions exportActionsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("actions"));
    auto* tiles = new QVBoxLayout(page);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(10);
    return {page, tiles, {.square = 44, .tint = 0.12, .iconSize = 22, .radius = 12}};
}
