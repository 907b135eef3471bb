/*
 * Composes the poster as a tree of document blocks and renders it to PDF. layout stacks header,
 * code, steps and footer in one framed page; a table label adds a pill to the header and a part to
 * the title, and changes the footer's sentence. buildMenuQrPoster waits for the logo before it
 * calls layout, and the file name functions work apart from both.
 */
#include "features/commande_table/tables/menu_qr_poster.h"

#include "core/format/bidi_text.h"
#include "platform/file_name.h"
#include "ui/documents/document_blocks.h"
#include "ui/documents/document_fonts.h"
#include "ui/documents/qr_code.h"
#include "ui/documents/qr_poster.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace menu_qr_poster {

namespace {

// The blocks are gathered in a list so that the gap and the pill join it only with a label;
// without one, the column holds the header alone.
doc::BlockPtr headerBlock(const QString& nom, const QImage& logo, const std::optional<QString>& tableLabel) {
    QList<doc::BlockPtr> blocks{qr_poster::header(u"MENU EN LIGNE"_s, nom, logo,
                                                  {.pillLetterSpacing = 1.5,
                                                   .pillPadding = QMarginsF(14, 5, 14, 5),
                                                   .nameSize = 24,
                                                   .nameSizeByLogo = 22,
                                                   .logoSide = 46,
                                                   .nameMaxLines = 3})};
    if (tableLabel) {
        blocks << doc::space(6)
               << qr_poster::pill(*tableLabel, doc::TextStyle{DocFace::HelveticaBold, 14, Qt::white},
                                  doc::colors::posterAccent, QMarginsF(14, 5, 14, 5));
    }
    return doc::column(blocks);
}

// A symbol for the link; an empty link has none, and its white card stays blank.
doc::BlockPtr posterCode(const QString& url, qreal side) {
    // The empty figure takes the same side as a code would, so the rest of the page keeps its
    // place.
    if (url.isEmpty())
        return doc::figure(side, side, [](QPainter&, const QRectF&) {});
    // The side is fixed, so fewer modules means larger ones: level L, the lowest error correction,
    // needs the least room for a given link.
    return doc::qrCode(QrCode::encode(url.toUtf8(), QrCode::Level::L), side);
}

doc::BlockPtr qrBlock(const QString& url) {
    return qr_poster::scanBlock(u"Scannez & Commandez"_s, posterCode(url, 190),
                                {.callSize = 26, .gapAbove = 14, .gapBelow = 10, .hintSize = 11});
}

doc::BlockPtr stepColumn(const QString& number, const QString& title, const QString& detail) {
    const doc::TextStyle numberStyle = doc::TextStyle{DocFace::HelveticaBold, 13, Qt::white};
    // number and numberStyle are captured by value because the block keeps this function and runs
    // it when the page is drawn, after stepColumn has returned.
    doc::BlockPtr disc = doc::figure(26, 26, [number, numberStyle](QPainter& p, const QRectF& r) {
        const doc::Ctx ctx(p.device());
        // Saved and restored so that the pen, brush and font set here do not reach the blocks
        // drawn next.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(doc::colors::posterAccent);
        p.drawEllipse(r);
        p.setFont(numberStyle.font(ctx));
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, number);
        p.restore();
    });
    return doc::column(
        {qr_poster::centred(std::move(disc)), doc::space(6),
         doc::text(title, doc::TextStyle{DocFace::HelveticaBold, 11, doc::colors::posterInk},
                   Qt::AlignCenter),
         doc::space(2),
         doc::text(detail, doc::TextStyle{DocFace::Helvetica, 9, doc::colors::posterInk}, Qt::AlignCenter)});
}

doc::BlockPtr stepsBlock() {
    return doc::row({doc::flex(stepColumn(u"1"_s, u"Scannez"_s, u"le QR code"_s)),
                     doc::flex(stepColumn(u"2"_s, u"Choisissez"_s, u"vos plats & boissons"_s)),
                     doc::flex(stepColumn(u"3"_s, u"On vous sert"_s, u"à votre place"_s))});
}

// A table's link already tells where to serve; the space's own link does not, so its sentence asks
// the customer to choose.
doc::BlockPtr footerBlock(bool table) {
    const QString line = table ? u"Votre commande arrive directement en cuisine."_s
                               : u"Choisissez votre table ou « À emporter » en commandant."_s;
    return doc::column(
        {doc::text(line, doc::TextStyle{DocFace::Helvetica, 11, doc::colors::posterInk}, Qt::AlignCenter),
         doc::space(10),
         doc::text(u"Propulsé par Tavik Event"_s,
                   doc::TextStyle{DocFace::HelveticaBold, 9, doc::colors::posterAccent}, Qt::AlignCenter)});
}

} // namespace

Document layout(const QString& espaceNom, const QImage& logo, const QString& menuUrl,
                const std::optional<QString>& tableLabel) {
    // Names are isolated so that one written right to left does not reorder the dashes and words
    // around it.
    QString title = u"Menu — "_s + isolated(espaceNom);
    if (tableLabel)
        title += u" — "_s + isolated(*tableLabel);
    return qr_poster::framedPage(title,
                                 {headerBlock(espaceNom, logo, tableLabel), qrBlock(menuUrl), stepsBlock(),
                                  footerBlock(tableLabel.has_value())},
                                 QMarginsF(22, 24, 22, 24));
}

// The parameters are taken by value because the coroutine outlives the call: the name, the link
// and the options are read after the wait for the logo, from its own frame.
QCoro::Task<QByteArray> buildMenuQrPoster(QString espaceNom, std::optional<QString> logoUrl, QString menuUrl,
                                          Options options) {
    QCoro::Task<QImage> fetching = qr_poster::fetchLogo(std::move(logoUrl));
    const QImage logo = co_await std::move(fetching);
    co_return layout(espaceNom, logo, menuUrl, options.tableLabel).toPdf();
}

namespace {
// The first prefix begins the second: "menu_" + "table_12" and "menu_table_" + "12" give the same
// text. Changing either one means checking this overlap again in fileName.
const QString kPosterPrefix = u"menu_"_s;
const QString kTablePrefix = u"menu_table_"_s;
} // namespace

QString fileName(const QString& espaceNom) {
    // A space named "table_12" would take table 12's sheet's file: it is fingerprinted.
    return readableFileName(kPosterPrefix, espaceNom, u".pdf"_s, espaceNom, kTablePrefix);
}

QString tableFileName(const QString& numero) {
    return readableFileName(kTablePrefix, numero, u".pdf"_s);
}

} // namespace menu_qr_poster
