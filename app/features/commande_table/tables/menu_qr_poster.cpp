#include "features/commande_table/tables/menu_qr_poster.h"

#include "core/services/network_image.h"
#include "platform/file_name.h"
#include "ui/documents/document_blocks.h"
#include "ui/documents/document_fonts.h"
#include "ui/documents/qr_code.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace menu_qr_poster {

namespace {

const QColor kPosterAccent(234, 88, 12);
const QColor kPosterPale(255, 241, 230);
const QColor kPosterInk(16, 22, 42);
const QColor kPosterGrey(107, 114, 128);
const QColor kPosterCardBorder(229, 231, 235);

doc::BlockPtr posterCentred(doc::BlockPtr block) {
    return doc::row({doc::natural(std::move(block))}, 0, doc::Row::Main::Center);
}

doc::BlockPtr posterPill(const QString& text, const doc::TextStyle& style, const QColor& fill) {
    return posterCentred(doc::box(doc::text(text, style, Qt::AlignCenter),
                                  {.padding = QMarginsF(14, 5, 14, 5), .fill = fill, .radius = 20}));
}

doc::BlockPtr headerBlock(const QString& nom, const QImage& logo, const std::optional<QString>& tableLabel) {
    QList<doc::BlockPtr> blocks{posterPill(u"MENU EN LIGNE"_s,
                                           doc::TextStyle{DocFace::HelveticaBold, 10, kPosterAccent, 1.5},
                                           kPosterPale),
                                doc::space(10)};
    if (logo.isNull()) {
        blocks << doc::text(nom, doc::TextStyle{DocFace::HelveticaBold, 24, kPosterInk}, Qt::AlignCenter, 3);
    } else {
        blocks << doc::row(
            {doc::fixed(std::make_shared<doc::Picture>(logo, 46), 46),
             doc::natural(
                 doc::text(nom, doc::TextStyle{DocFace::HelveticaBold, 22, kPosterInk}, Qt::AlignLeft, 3))},
            10, doc::Row::Main::Center, doc::Row::Cross::Center);
    }
    if (tableLabel) {
        blocks << doc::space(6)
               << posterPill(*tableLabel, doc::TextStyle{DocFace::HelveticaBold, 14, Qt::white},
                             kPosterAccent);
    }
    return doc::column(blocks);
}

// A symbol for the link; an empty link has none, and its white card stays blank.
doc::BlockPtr posterCode(const QString& url, qreal side) {
    if (url.isEmpty())
        return doc::figure(side, side, [](QPainter&, const QRectF&) {});
    return doc::qrCode(QrCode::encode(url.toUtf8(), QrCode::Level::L), side);
}

doc::BlockPtr qrBlock(const QString& url) {
    doc::BlockPtr card = doc::box(posterCode(url, 190), {.padding = QMarginsF(12, 12, 12, 12),
                                                         .fill = Qt::white,
                                                         .border = kPosterCardBorder,
                                                         .borderWidth = 1,
                                                         .radius = 16});
    return doc::column(
        {doc::text(u"Scannez & Commandez"_s, doc::TextStyle{DocFace::HelveticaBold, 26, kPosterAccent},
                   Qt::AlignCenter),
         doc::space(14), posterCentred(std::move(card)), doc::space(10),
         doc::text(u"Visez ce code avec l'appareil photo de votre téléphone"_s,
                   doc::TextStyle{DocFace::HelveticaOblique, 11, kPosterGrey}, Qt::AlignCenter)});
}

doc::BlockPtr stepColumn(const QString& number, const QString& title, const QString& detail) {
    const doc::TextStyle numberStyle = doc::TextStyle{DocFace::HelveticaBold, 13, Qt::white};
    doc::BlockPtr disc = doc::figure(26, 26, [number, numberStyle](QPainter& p, const QRectF& r) {
        const doc::Ctx ctx(p.device());
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kPosterAccent);
        p.drawEllipse(r);
        p.setFont(numberStyle.font(ctx));
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, number);
        p.restore();
    });
    return doc::column(
        {posterCentred(std::move(disc)), doc::space(6),
         doc::text(title, doc::TextStyle{DocFace::HelveticaBold, 11, kPosterInk}, Qt::AlignCenter),
         doc::space(2),
         doc::text(detail, doc::TextStyle{DocFace::Helvetica, 9, kPosterInk}, Qt::AlignCenter)});
}

doc::BlockPtr stepsBlock() {
    return doc::row({doc::flex(stepColumn(u"1"_s, u"Scannez"_s, u"le QR code"_s)),
                     doc::flex(stepColumn(u"2"_s, u"Choisissez"_s, u"vos plats & boissons"_s)),
                     doc::flex(stepColumn(u"3"_s, u"On vous sert"_s, u"à votre place"_s))});
}

doc::BlockPtr footerBlock(bool table) {
    const QString line = table ? u"Votre commande arrive directement en cuisine."_s
                               : u"Choisissez votre table ou « À emporter » en commandant."_s;
    return doc::column(
        {doc::text(line, doc::TextStyle{DocFace::Helvetica, 11, kPosterInk}, Qt::AlignCenter), doc::space(10),
         doc::text(u"Propulsé par Tavik Event"_s, doc::TextStyle{DocFace::HelveticaBold, 9, kPosterAccent},
                   Qt::AlignCenter)});
}

} // namespace

Document layout(const QString& espaceNom, const QImage& logo, const QString& menuUrl,
                const std::optional<QString>& tableLabel) {
    document_fonts::require({DocFace::Helvetica, DocFace::HelveticaBold, DocFace::HelveticaOblique});
    const QList<doc::BlockPtr> blocks{headerBlock(espaceNom, logo, tableLabel), qrBlock(menuUrl),
                                      stepsBlock(), footerBlock(tableLabel.has_value())};
    QString title = u"Menu — "_s + espaceNom;
    if (tableLabel)
        title += u" — "_s + *tableLabel;
    return Document::fixedPages(
        PageSpec::a5(18), title, 1,
        [blocks](QPainter& painter, const doc::Ctx& ctx, const QRectF& page, int) {
            const qreal border = ctx.px(2);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(kPosterAccent, border));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(page.adjusted(border / 2, border / 2, -border / 2, -border / 2),
                                    ctx.px(18), ctx.px(18));
            painter.restore();
            // Four blocks: the first at the top, the last at the bottom, the free height shared between them.
            const QRectF inner = page.adjusted(ctx.px(22), ctx.px(24), -ctx.px(22), -ctx.px(24));
            const qreal w = inner.width();
            QList<qreal> heights;
            qreal used = 0;
            for (const doc::BlockPtr& b : blocks) {
                heights << b->height(ctx, w);
                used += heights.last();
            }
            const qreal gap = std::max<qreal>(0, (inner.height() - used) / (blocks.size() - 1));
            qreal y = inner.top();
            for (qsizetype i = 0; i < blocks.size(); ++i) {
                blocks[i]->paint(painter, ctx, QRectF(inner.left(), y, w, heights[i]));
                y += heights[i] + gap;
            }
        });
}

QCoro::Task<QByteArray> buildMenuQrPoster(QString espaceNom, std::optional<QString> logoUrl, QString menuUrl,
                                          Options options) {
    QCoro::Task<QImage> fetching = network_image::loadLogo(logoUrl.value_or(QString()));
    const QImage logo = co_await std::move(fetching);
    co_return layout(espaceNom, logo, menuUrl, options.tableLabel).toPdf();
}

QString fileName(const QString& espaceNom) {
    return u"menu_"_s + readableFileName(espaceNom) + u".pdf"_s;
}

QString tableFileName(const QString& numero) {
    return u"menu_table_"_s + readableFileName(numero) + u".pdf"_s;
}

} // namespace menu_qr_poster
