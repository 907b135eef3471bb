/*
 * Builds the poster of a booking link and renders it as PDF. buildBookingQrPoster fetches the
 * logo, then hands the image to layout, which stacks the top, middle and bottom blocks in a framed
 * page. layout itself fetches nothing, so it also works with an image already at hand or a null
 * one. The drawing is shared through qr_poster and doc, while the texts and sizes are set here.
 */
#include "features/reservations/online/booking_qr_poster.h"

#include "core/format/bidi_text.h"
#include "platform/file_name.h"
#include "ui/documents/document_blocks.h"
#include "ui/documents/document_fonts.h"
#include "ui/documents/qr_code.h"
#include "ui/documents/qr_poster.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace booking_qr_poster {

namespace {

const QColor kGreen(0x1B, 0x7F, 0x4B);

doc::BlockPtr topBlock(const Content& content, const QImage& logo) {
    // A title made of blanks counts as none and gives the default; " Salle d'été " is printed as
    // "SALLE D'ÉTÉ".
    const QString trimmed = content.title.trimmed();
    const QString title = trimmed.isEmpty() ? u"RÉSERVATION EN LIGNE"_s : trimmed.toUpper();
    return qr_poster::header(title, content.espaceNom, logo,
                             {.pillLetterSpacing = 1.2,
                              .pillPadding = QMarginsF(12, 4, 12, 4),
                              .nameSize = 22,
                              .nameSizeByLogo = 20,
                              .logoSide = 44});
}

doc::BlockPtr middleBlock(const Content& content) {
    // Level L carries the least error correction, so a long url needs fewer modules and each one
    // prints larger at the fixed size.
    const QrCode code = QrCode::encode(content.url.toUtf8(), QrCode::Level::L);
    return qr_poster::scanBlock(u"Scannez & Réservez"_s, doc::qrCode(code, 180),
                                {.callSize = 24, .gapAbove = 12, .gapBelow = 8, .hintSize = 10});
}

doc::BlockPtr bottomBlock(const Content& content) {
    QList<doc::BlockPtr> blocks;
    // The band and the gap under it are added together, so without a phone the column starts
    // directly with the notice.
    if (content.phone) {
        blocks << doc::box(doc::text(u"Sans internet ? Appelez le  "_s + *content.phone,
                                     doc::TextStyle{DocFace::HelveticaBold, 13, Qt::white}, Qt::AlignCenter),
                           {.padding = QMarginsF(14, 8, 14, 8), .fill = kGreen, .radius = 12})
               << doc::space(8);
    }
    blocks << doc::box(
                  doc::text(u"Les réservations se font UNIQUEMENT via ce QR ou ce numéro. Toute réservation "
                            "est enregistrée et confirmée par Tavik — exigez votre confirmation."_s,
                            doc::TextStyle{DocFace::Helvetica, 9.5, doc::colors::posterInk}, Qt::AlignCenter),
                  {.padding = QMarginsF(9, 9, 9, 9), .fill = doc::colors::posterPale, .radius = 10})
           << doc::space(8)
           << doc::text(u"Propulsé par Tavik Event"_s,
                        doc::TextStyle{DocFace::HelveticaBold, 9, doc::colors::posterAccent},
                        Qt::AlignCenter);
    return doc::column(blocks);
}

} // namespace

Document layout(const Content& content, const QImage& logo) {
    // The name is isolated so that one written right to left does not reorder the words around it.
    return qr_poster::framedPage(u"Réservation — "_s + isolated(content.espaceNom),
                                 {topBlock(content, logo), middleBlock(content), bottomBlock(content)},
                                 QMarginsF(22, 22, 22, 22));
}

// `content` is taken by value because it is needed again after the wait, when the caller's own
// object may be gone.
QCoro::Task<QByteArray> buildBookingQrPoster(Content content) {
    QCoro::Task<QImage> fetching = qr_poster::fetchLogo(content.logoUrl);
    const QImage logo = co_await std::move(fetching);
    co_return layout(content, logo).toPdf();
}

QString fileName(const QString& espaceNom) {
    return readableFileName(u"reservation_"_s, espaceNom, u".pdf"_s);
}

} // namespace booking_qr_poster
