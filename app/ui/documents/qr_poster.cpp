/*
 * Builds the parts of an A5 QR poster and lays them out on one framed page. header and scanBlock
 * compose blocks from the shared helpers pill and centred, and fetchLogo supplies the image that
 * header places beside the name. framedPage takes the finished blocks, draws the border and
 * spreads them down the page, measuring them all before it paints the first.
 */
#include "ui/documents/qr_poster.h"

#include "core/services/network_image.h"
#include "ui/documents/document_fonts.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace qr_poster {

// Wrapping the block as a natural item of a centred row lets a pill or card keep its own width
// instead of filling the column.
doc::BlockPtr centred(doc::BlockPtr block) {
    return doc::row({doc::natural(std::move(block))}, 0, doc::Row::Main::Center);
}

doc::BlockPtr pill(const QString& text, const doc::TextStyle& style, const QColor& fill, QMarginsF padding) {
    return centred(
        doc::box(doc::text(text, style, Qt::AlignCenter), {.padding = padding, .fill = fill, .radius = 20}));
}

doc::BlockPtr header(const QString& title, const QString& nom, const QImage& logo, const HeaderLook& look) {
    doc::BlockPtr name;
    // Without a logo the name stands alone, centred, in its own size; with one it is left-aligned
    // beside the picture in the size meant for that layout. Both keep the same limit on lines.
    if (logo.isNull()) {
        name = doc::text(nom, doc::TextStyle{DocFace::HelveticaBold, look.nameSize, doc::colors::posterInk},
                         Qt::AlignCenter, look.nameMaxLines);
    } else {
        name = doc::row(
            {doc::fixed(std::make_shared<doc::Picture>(logo, look.logoSide), look.logoSide),
             doc::natural(doc::text(
                 nom, doc::TextStyle{DocFace::HelveticaBold, look.nameSizeByLogo, doc::colors::posterInk},
                 Qt::AlignLeft, look.nameMaxLines))},
            10, doc::Row::Main::Center, doc::Row::Cross::Center);
    }
    return doc::column(
        {pill(title,
              doc::TextStyle{DocFace::HelveticaBold, 10, doc::colors::posterAccent, look.pillLetterSpacing},
              doc::colors::posterPale, look.pillPadding),
         doc::space(10), std::move(name)});
}

doc::BlockPtr scanBlock(const QString& call, doc::BlockPtr code, const ScanLook& look) {
    // A block from doc::qrCode carries no quiet zone, so the card's white fill and its padding of
    // 12 provide the light margin that scanners need around the symbol.
    doc::BlockPtr card = doc::box(std::move(code), {.padding = QMarginsF(12, 12, 12, 12),
                                                    .fill = Qt::white,
                                                    .border = doc::colors::posterCardBorder,
                                                    .borderWidth = 1,
                                                    .radius = 16});
    return doc::column(
        {doc::text(call, doc::TextStyle{DocFace::HelveticaBold, look.callSize, doc::colors::posterAccent},
                   Qt::AlignCenter),
         doc::space(look.gapAbove), centred(std::move(card)), doc::space(look.gapBelow),
         doc::text(u"Visez ce code avec l'appareil photo de votre téléphone"_s,
                   doc::TextStyle{DocFace::HelveticaOblique, look.hintSize, doc::colors::posterGrey},
                   Qt::AlignCenter)});
}

// The address is taken by value so that it lives in the coroutine's frame across the wait. No
// address is passed on as an empty string.
QCoro::Task<QImage> fetchLogo(std::optional<QString> address) {
    QCoro::Task<QImage> fetching = network_image::loadLogo(address.value_or(QString()));
    co_return co_await std::move(fetching);
}

Document framedPage(const QString& title, QList<doc::BlockPtr> blocks, QMarginsF inset) {
    // Checked before the document is made, so a missing font file throws DocumentException here
    // rather than while the page is being drawn.
    document_fonts::require({DocFace::Helvetica, DocFace::HelveticaBold, DocFace::HelveticaOblique});
    return Document::fixedPages(
        PageSpec::a5(18), title, 1,
        [blocks, inset](QPainter& painter, const doc::Ctx& ctx, const QRectF& page, int) {
            const qreal border = ctx.px(2);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(doc::colors::posterAccent, border));
            painter.setBrush(Qt::NoBrush);
            // A pen straddles its outline, so the rectangle is pulled in by half the border;
            // otherwise the outer half of the stroke would fall outside the page area.
            painter.drawRoundedRect(page.adjusted(border / 2, border / 2, -border / 2, -border / 2),
                                    ctx.px(18), ctx.px(18));
            painter.restore();
            const QRectF inner = page.adjusted(ctx.px(inset.left()), ctx.px(inset.top()),
                                               -ctx.px(inset.right()), -ctx.px(inset.bottom()));
            const qreal w = inner.width();
            QList<qreal> heights;
            qreal used = 0;
            for (const doc::BlockPtr& b : blocks) {
                // Measured at the same width the block is painted with below, as wrapped text
                // changes height with width.
                heights << b->height(ctx, w);
                used += heights.last();
            }
            // The free height is shared equally between neighbours. With 500 available and blocks
            // of 100, 150 and 50, the gap is (500 - 300) / 2 = 100 and the tops fall at 0, 200 and
            // 450. Blocks that overrun get a gap of 0, and the last may then overlap the one
            // before it.
            const qreal gap = std::max<qreal>(0, (inner.height() - used) / (blocks.size() - 1));
            qreal y = inner.top();
            for (qsizetype i = 0; i < blocks.size(); ++i) {
                // The last one keeps to the bottom, also when the blocks overrun the page.
                const qreal top = i == blocks.size() - 1 ? inner.bottom() - heights[i] : y;
                blocks[i]->paint(painter, ctx, QRectF(inner.left(), top, w, heights[i]));
                y += heights[i] + gap;
            }
        });
}

} // namespace qr_poster
