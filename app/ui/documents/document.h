#pragma once

#include "ui/documents/document_blocks.h"

#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QRectF;

// The page a document is set on: a size, margins in points, and for a till's
// roll a page exactly as tall as its content.
struct PageSpec {
    QPageSize size;
    QMarginsF margins; // points
    bool fitsContent = false;
    // A single-page document slightly taller than its page is drawn smaller,
    // down to this scale, to stay on one page; taller content continues on
    // further pages at full size. 1: never drawn smaller.
    qreal minScale = 1;

    // A4 portrait (595.28 x 841.89 pt) and A5 portrait.
    static PageSpec a4(qreal margin);
    static PageSpec a5(qreal margin);
    // An 80 mm roll (226.77 pt wide): one page as tall as the content.
    static PageSpec roll80(qreal margin);
    // The same page, drawn smaller down to `scale` rather than continued.
    PageSpec shrinkingTo(qreal scale) const;

    // The layout proposed to a printer; for a roll, the height the content
    // needs on `device`.
    QPageLayout layout(qreal contentHeightPoints = 0) const;
};

// A laid-out document: its page, its title and its content as one column.
// It is drawn by one function onto any paged device: the PDF file and the
// printer of the print dialog (and its preview) get the same drawing. What
// does not fit on a page continues on the next one.
//
//   Document doc{PageSpec::a4(48), QStringLiteral("Facture — KRV-1"), doc::column({...})};
//   const QByteArray pdf = doc.toPdf();
//   platform::printer().print(QStringLiteral("Document"), doc.proposedLayout(), doc.drawer());
class Document {
public:
    // Paints page `index` inside `page` (the area within the margins, device units).
    using PagePainter =
        std::function<void(QPainter& painter, const doc::Ctx& ctx, const QRectF& page, int index)>;

    Document() = default;
    Document(PageSpec page, QString title, doc::BlockPtr body);
    // A document of `pageCount` pages laid out by hand (a grid of cards, a
    // poster) rather than flowed.
    static Document fixedPages(PageSpec page, QString title, int pageCount, PagePainter paintPage);

    const PageSpec& page() const { return m_page; }
    const QString& title() const { return m_title; }
    bool isNull() const { return !m_body && !m_paintPage; }

    // Paints every page onto `device`, setting its page layout (and, for a PDF
    // writer, its title). Returns the number of pages. Throws
    // DocumentException when the device cannot be painted.
    int draw(QPagedPaintDevice& device) const;
    // The document as PDF bytes.
    QByteArray toPdf() const;

    // What a print dialog is given: the page proposed and the drawing.
    QPageLayout proposedLayout() const;
    std::function<void(QPagedPaintDevice&)> drawer() const;

private:
    qreal fittingScale(const doc::Ctx& ctx, const QSizeF& page) const;

    PageSpec m_page;
    QString m_title;
    doc::BlockPtr m_body;
    PagePainter m_paintPage;
    int m_pageCount = 0;
};
