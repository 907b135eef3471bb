#include "features/reservations/online/booking_qr_poster.h"

#include "core/services/network_image.h"
#include "platform/file_name.h"
#include "ui/documents/document_blocks.h"
#include "ui/documents/document_fonts.h"
#include "ui/documents/qr_code.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace booking_qr_poster {

namespace {

const QColor kAccent(0xEA, 0x58, 0x0C);
const QColor kPale(0xFF, 0xF1, 0xE6);
const QColor kInk(0x10, 0x16, 0x2A);
const QColor kGrey(0x6B, 0x72, 0x80);
const QColor kGreen(0x1B, 0x7F, 0x4B);
const QColor kQrBorder(0xE5, 0xE7, 0xEB);

doc::TextStyle face(DocFace f, qreal size, const QColor& colour, qreal spacing = 0) {
    doc::TextStyle style;
    style.face = f;
    style.size = size;
    style.color = colour;
    style.letterSpacing = spacing;
    return style;
}

doc::BlockPtr centred(doc::BlockPtr block) {
    return doc::row({{std::move(block), doc::Row::Item::Width::Natural}}, 0, doc::Row::Main::Center);
}

doc::BlockPtr topBlock(const Content& content, const QImage& logo) {
    const QString trimmed = content.title.trimmed();
    const QString title = trimmed.isEmpty() ? u"RÉSERVATION EN LIGNE"_s : trimmed.toUpper();
    doc::BlockPtr pill =
        doc::box(doc::text(title, face(DocFace::HelveticaBold, 10, kAccent, 1.2), Qt::AlignCenter),
                 {.padding = QMarginsF(12, 4, 12, 4), .fill = kPale, .radius = 20});
    doc::BlockPtr name;
    if (logo.isNull()) {
        name = doc::text(content.espaceNom, face(DocFace::HelveticaBold, 22, kInk), Qt::AlignCenter);
    } else {
        name = doc::row({{std::make_shared<doc::Picture>(logo, 44), doc::Row::Item::Width::Fixed, 44},
                         {doc::text(content.espaceNom, face(DocFace::HelveticaBold, 20, kInk)),
                          doc::Row::Item::Width::Natural}},
                        10, doc::Row::Main::Center, doc::Row::Cross::Center);
    }
    return doc::column({centred(std::move(pill)), doc::space(10), std::move(name)});
}

doc::BlockPtr middleBlock(const Content& content) {
    const QrCode code = QrCode::encode(content.url.toUtf8(), QrCode::Level::L);
    doc::BlockPtr qr = doc::box(doc::qrCode(code, 180), {.padding = QMarginsF(12, 12, 12, 12),
                                                         .fill = Qt::white,
                                                         .border = kQrBorder,
                                                         .borderWidth = 1,
                                                         .radius = 16});
    return doc::column(
        {doc::text(u"Scannez & Réservez"_s, face(DocFace::HelveticaBold, 24, kAccent), Qt::AlignCenter),
         doc::space(12), centred(std::move(qr)), doc::space(8),
         doc::text(u"Visez ce code avec l'appareil photo de votre téléphone"_s,
                   face(DocFace::HelveticaOblique, 10, kGrey), Qt::AlignCenter)});
}

doc::BlockPtr bottomBlock(const Content& content) {
    QList<doc::BlockPtr> blocks;
    if (content.phone) {
        blocks << doc::box(doc::text(u"Sans internet ? Appelez le  "_s + *content.phone,
                                     face(DocFace::HelveticaBold, 13, Qt::white), Qt::AlignCenter),
                           {.padding = QMarginsF(14, 8, 14, 8), .fill = kGreen, .radius = 12})
               << doc::space(8);
    }
    blocks << doc::box(
                  doc::text(u"Les réservations se font UNIQUEMENT via ce QR ou ce numéro. Toute réservation "
                            "est enregistrée et confirmée par Tavik — exigez votre confirmation."_s,
                            face(DocFace::Helvetica, 9.5, kInk), Qt::AlignCenter),
                  {.padding = QMarginsF(9, 9, 9, 9), .fill = kPale, .radius = 10})
           << doc::space(8)
           << doc::text(u"Propulsé par Tavik Event"_s, face(DocFace::HelveticaBold, 9, kAccent),
                        Qt::AlignCenter);
    return doc::column(blocks);
}

} // namespace

Document layout(const Content& content, const QImage& logo) {
    document_fonts::require({DocFace::Helvetica, DocFace::HelveticaBold, DocFace::HelveticaOblique});
    const doc::BlockPtr top = topBlock(content, logo);
    const doc::BlockPtr middle = middleBlock(content);
    const doc::BlockPtr bottom = bottomBlock(content);
    return Document::fixedPages(
        PageSpec::a5(18), u"Réservation — "_s + content.espaceNom, 1,
        [top, middle, bottom](QPainter& painter, const doc::Ctx& ctx, const QRectF& page, int) {
            // The frame fills the page; its three blocks spread over its height.
            const qreal border = ctx.px(2);
            const QRectF frame = page.adjusted(border / 2, border / 2, -border / 2, -border / 2);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(kAccent, border));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame, ctx.px(18), ctx.px(18));
            painter.restore();
            const QRectF inner = page.adjusted(ctx.px(22), ctx.px(22), -ctx.px(22), -ctx.px(22));
            const qreal w = inner.width();
            const qreal h1 = top->height(ctx, w);
            const qreal h2 = middle->height(ctx, w);
            const qreal h3 = bottom->height(ctx, w);
            const qreal gap = std::max<qreal>(0, (inner.height() - h1 - h2 - h3) / 2);
            top->paint(painter, ctx, QRectF(inner.left(), inner.top(), w, h1));
            middle->paint(painter, ctx, QRectF(inner.left(), inner.top() + h1 + gap, w, h2));
            bottom->paint(painter, ctx, QRectF(inner.left(), inner.bottom() - h3, w, h3));
        });
}

QCoro::Task<QByteArray> buildBookingQrPoster(Content content) {
    QImage logo;
    if (content.logoUrl) {
        QCoro::Task<QImage> fetching = network_image::loadLogo(*content.logoUrl);
        logo = co_await std::move(fetching);
    }
    co_return layout(content, logo).toPdf();
}

QString fileName(const QString& espaceNom) {
    return u"reservation_"_s + readableFileName(espaceNom) + u".pdf"_s;
}

} // namespace booking_qr_poster
