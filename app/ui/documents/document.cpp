/*
 * Draws a document, either a tree of blocks or a function that paints page by page, onto a paged
 * device. draw() is the single path, and both toPdf() and drawer() end in it. It first settles the
 * page layout, measuring the content for a roll, then starts the painter, and last paints fixed
 * pages or splits the body until no tail is left. The layout has to be set before the drawing area
 * is read, because the device's size follows from it.
 */
#include "ui/documents/document.h"

#include "ui/documents/document_error.h"

#include <QBuffer>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace {

constexpr qreal kPointsPerMm = 72.0 / 25.4;

// Page sizes in points, as PDF states them.
QPageSize pointSize(qreal width, qreal height, const QString& name) {
    // ExactMatch keeps a size that is merely close to a standard one from being replaced by it.
    return QPageSize(QSizeF(width, height), QPageSize::Point, name, QPageSize::ExactMatch);
}

} // namespace

PageSpec PageSpec::a4(qreal margin) {
    return {QPageSize(QPageSize::A4), QMarginsF(margin, margin, margin, margin), false};
}

PageSpec PageSpec::a5(qreal margin) {
    return {QPageSize(QPageSize::A5), QMarginsF(margin, margin, margin, margin), false};
}

PageSpec PageSpec::roll80(qreal margin) {
    const qreal width = 80 * kPointsPerMm;
    // The height given here only fills the place: layout() keeps the width and works out the
    // height from the content.
    return {pointSize(width, width, QStringLiteral("80 mm")), QMarginsF(margin, margin, margin, margin),
            true};
}

PageSpec PageSpec::shrinkingTo(qreal scale) const {
    PageSpec spec = *this;
    spec.minScale = scale;
    return spec;
}

QPageLayout PageSpec::layout(qreal contentHeightPoints) const {
    QPageSize pageSize = size;
    if (fitsContent) {
        const qreal width = size.size(QPageSize::Point).width();
        // Rounded up, so the page is not shorter than its content: 300.2 points with margins of 10
        // and 10 give 321. With no content the next line still leaves 1 point between the margins,
        // 21 in all.
        const qreal height = std::ceil(contentHeightPoints + margins.top() + margins.bottom());
        pageSize = pointSize(width, std::max<qreal>(height, margins.top() + margins.bottom() + 1),
                             QStringLiteral("80 mm"));
    }
    return QPageLayout(pageSize, QPageLayout::Portrait, margins, QPageLayout::Point);
}

Document::Document(PageSpec page, QString title, doc::BlockPtr body)
    : m_page(std::move(page)), m_title(title.normalized(QString::NormalizationForm_C)),
      m_body(std::move(body)) {}

Document Document::fixedPages(PageSpec page, QString title, int pageCount, PagePainter paintPage) {
    // Without a body, the document is drawn by paintPage alone, called with each index from 0 to
    // pageCount - 1.
    Document document(std::move(page), std::move(title), nullptr);
    document.m_pageCount = pageCount;
    document.m_paintPage = std::move(paintPage);
    return document;
}

qreal Document::fittingScale(const doc::Ctx& ctx, const QSizeF& page) const {
    const auto fits = [&](qreal scale) {
        // A smaller scale gives the content a wider page to flow in, then shrinks the result. At
        // 0.8 a page 500 wide is laid out at 625, and a height of 1200 there takes 960. The scale
        // divides, so minScale must be above 0.
        return m_body->height(ctx, page.width() / scale) * scale <= page.height();
    };
    if (fits(1))
        return 1;
    if (!fits(m_page.minScale))
        return 1; // far too tall: continued at full size instead
    // The largest scale that fits, to within a thousandth.
    qreal low = m_page.minScale;
    qreal high = 1;
    // `low` is a scale that fits and `high` one that does not, at each step. Returning `low` thus
    // gives a scale that was tested, after 10 halvings at most.
    while (high - low > 0.001) {
        const qreal mid = (low + high) / 2;
        (fits(mid) ? low : high) = mid;
    }
    return low;
}

int Document::draw(QPagedPaintDevice& device) const {
    if (isNull())
        throw DocumentException(QStringLiteral("Document vide"));
    // A roll's page is as tall as the content, measured at the roll's width.
    QPageLayout layout = m_page.layout();
    if (m_page.fitsContent) {
        // The device's resolution is enough to measure with, before any page is set. Dividing by k
        // turns the height back into points: at 600 dpi k is 8.33, so 2500 units are 300 points.
        const doc::Ctx probe(&device);
        const qreal width = probe.px(layout.paintRect(QPageLayout::Point).width());
        layout = m_page.layout(m_body->height(probe, width) / probe.k);
    }
    if (!device.setPageLayout(layout))
        throw DocumentException(QStringLiteral("Mise en page refusée par le périphérique"));
    if (auto* writer = dynamic_cast<QPdfWriter*>(&device)) {
        writer->setTitle(m_title);
        writer->setCreator(QStringLiteral("Tavik Event"));
    }

    QPainter painter;
    if (!painter.begin(&device))
        throw DocumentException(QStringLiteral("Impossible de dessiner le document"));
    painter.setRenderHint(QPainter::TextAntialiasing);
    const doc::Ctx ctx(&device);
    // The device's width and height cover the area within the margins, where the painter also has
    // its origin.
    QRectF page(0, 0, device.width(), device.height());
    if (m_paintPage) {
        for (int index = 0; index < m_pageCount; ++index) {
            // The device starts on its first page, so a new one is asked for only between pages.
            if (index > 0)
                device.newPage();
            // Pen, clip or transform changed for one page does not reach the next.
            painter.save();
            m_paintPage(painter, ctx, page, index);
            painter.restore();
        }
        painter.end();
        return m_pageCount;
    }
    if (!m_page.fitsContent && m_page.minScale < 1) {
        const qreal scale = fittingScale(ctx, page.size());
        if (scale < 1) {
            painter.scale(scale, scale);
            // The page grows by as much as the painter shrinks: at 0.8 a width of 1000 becomes
            // 1250, which is drawn on the same 1000 units.
            page.setSize(page.size() / scale);
        }
    }
    int pages = 0;
    doc::BlockPtr rest = m_body;
    while (rest) {
        if (pages > 0)
            device.newPage();
        ++pages;
        const qreal height = rest->height(ctx, page.width());
        // A roll is painted whole even if rounding leaves its page a hair shorter than the
        // content, so it stays on one page.
        if (height <= page.height() || m_page.fitsContent) {
            rest->paint(painter, ctx, page);
            break;
        }
        // The top of an empty page: the head is never empty, so this ends.
        const doc::Block::Split part = rest->split(ctx, page.width(), page.height(), true);
        painter.save();
        // A head that had to be placed may be taller than the page; the clip cuts off what passes
        // its edge.
        painter.setClipRect(page);
        part.head->paint(painter, ctx,
                         QRectF(page.topLeft(), QSizeF(page.width(), part.head->height(ctx, page.width()))));
        painter.restore();
        rest = part.tail;
    }
    painter.end();
    return pages;
}

QByteArray Document::toPdf() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer is destroyed at the end of this scope, before the buffer is read, so its
        // output is finished.
        QPdfWriter writer(&buffer);
        draw(writer);
    }
    return buffer.data();
}

QPageLayout Document::proposedLayout() const {
    // For a roll this is laid out with a content height of 0; draw() sets the real height once it
    // has a device to measure on.
    return m_page.layout();
}

std::function<void(QPagedPaintDevice&)> Document::drawer() const {
    // A copy: the blocks are shared and never change.
    return [copy = *this](QPagedPaintDevice& device) { copy.draw(device); };
}
