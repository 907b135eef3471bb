/*
 * Lays the tables' codes out as a grid on A4 pages. build() prepares the header and one block per
 * table, measures them in points to find how many columns, rows and pages are needed, and gives
 * Document::fixedPages a callback that paints any page from its index alone. Counting is done in
 * points and painting in the units of the context received, with ctx.px() converting the fixed
 * sizes.
 */
#include "features/commande_table/tables/tables_qr_pdf.h"

#include "core/format/bidi_text.h"
#include "features/commande_table/tables/table_record.h"
#include "ui/documents/document_blocks.h"
#include "ui/documents/document_colors.h"
#include "ui/documents/document_fonts.h"
#include "ui/documents/qr_code.h"

#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tables_qr_pdf {

namespace {

constexpr qreal kSheetMargin = 20;
constexpr qreal kBlockWidth = 132;
constexpr qreal kBlockGap = 16;

doc::BlockPtr tableCode(const QString& url) {
    // An empty link has no symbol: its square stays blank.
    if (url.isEmpty())
        return doc::figure(100, 100, [](QPainter&, const QRectF&) {});
    return doc::qrCode(QrCode::encode(url.toUtf8(), QrCode::Level::L), 100);
}

doc::BlockPtr tableBlock(const QJsonObject& table) {
    const doc::BlockPtr content = doc::column(
        {doc::text(table_record::label(table_record::numero(table)), doc::notoBold(12, doc::colors::ink),
                   Qt::AlignHCenter, 1),
         doc::space(6),
         doc::row({doc::natural(tableCode(table_record::menuUrl(table)))}, 0, doc::Row::Main::Center),
         doc::space(6),
         doc::text(u"Scannez pour commander"_s, doc::notoRegular(7, doc::colors::ink), Qt::AlignHCenter)});
    return doc::box(
        content,
        {.padding = QMarginsF(8, 8, 8, 8), .border = doc::colors::accent, .borderWidth = 1.5, .radius = 8});
}

} // namespace

QString placeLine(const QString& espaceNom) {
    return isolated(espaceNom) + u" · Tavik Event"_s;
}

Document build(const QList<QJsonObject>& tables, const QString& espaceNom) {
    // Comes before any text block, since the blocks below are made and measured with these two
    // faces.
    document_fonts::require({DocFace::NotoBold, DocFace::NotoRegular});
    const doc::BlockPtr header =
        doc::column({doc::text(u"Scannez pour voir le menu & commander"_s,
                               doc::notoBold(14, doc::colors::accent), Qt::AlignHCenter),
                     doc::text(placeLine(espaceNom), doc::notoRegular(8, doc::colors::ink), Qt::AlignHCenter),
                     doc::space(10), doc::space(7.75), doc::rule(doc::colors::rule, 0.5), doc::space(7.75),
                     doc::space(8)});
    QList<doc::BlockPtr> blocks;
    blocks.reserve(tables.size());
    for (const QJsonObject& table : tables)
        blocks << tableBlock(table);

    const PageSpec page = PageSpec::a4(kSheetMargin);
    const QSizeF area = page.size.size(QPageSize::Point) - QSizeF(2 * kSheetMargin, 2 * kSheetMargin);
    // The last column needs no gap after it, hence the gap added to the width: A4 is 595 points
    // wide, so (555 + 16) / (132 + 16) = 3.85 gives 3 columns.
    const int across = std::max(1, int((area.width() + kBlockGap) / (kBlockWidth + kBlockGap)));
    // Measured in points once: every block has the same height.
    QImage probe(1, 1, QImage::Format_ARGB32);
    const doc::Ctx points(&probe);
    // Heights come back in the probe's pixels, and dividing by k returns them to points.
    const qreal headerHeight = header->height(points, points.px(area.width())) / points.k;
    const qreal blockHeight =
        blocks.isEmpty() ? 1 : blocks.first()->height(points, points.px(kBlockWidth)) / points.k;
    // At least one row is kept even if a block is taller than the space left, so perPage is never
    // zero in the divisions below.
    const int down = std::max(1, int((area.height() - headerHeight + kBlockGap) / (blockHeight + kBlockGap)));
    const int perPage = across * down;
    // Rounds up: 25 tables at 12 per page give (25 + 11) / 12 = 3 pages. With no tables there is
    // still one page, carrying the header.
    const int pages = std::max(1, int((blocks.size() + perPage - 1) / perPage));
    // The callback captures by value, so it does not depend on build()'s locals when it runs.
    return Document::fixedPages(
        page, u"QR Codes — Menu par table — "_s + isolated(espaceNom), pages,
        [header, blocks, across, perPage](QPainter& painter, const doc::Ctx& ctx, const QRectF& rect,
                                          int index) {
            const qreal top = header->height(ctx, rect.width());
            header->paint(painter, ctx, QRectF(rect.left(), rect.top(), rect.width(), top));
            const qreal width = ctx.px(kBlockWidth);
            for (qsizetype at = qsizetype(index) * perPage;
                 at < std::min<qsizetype>(blocks.size(), (index + 1) * perPage); ++at) {
                // With 12 blocks per page and 3 across, block 16 falls on page index 1 as cell 4:
                // second column, second row.
                const int cell = int(at % perPage);
                const qreal height = blocks[at]->height(ctx, width);
                // The row offset uses this block's own height, so rows line up only while all
                // blocks are equally tall.
                const QPointF corner(rect.left() + (cell % across) * (width + ctx.px(kBlockGap)),
                                     rect.top() + top + (cell / across) * (height + ctx.px(kBlockGap)));
                blocks[at]->paint(painter, ctx, QRectF(corner, QSizeF(width, height)));
            }
        });
}

} // namespace tables_qr_pdf
