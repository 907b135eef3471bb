/*
 * Lays a filled DocumentData out on an A4 page and opens the sheet that exports it. document()
 * stacks blocks from top to bottom: band, number and date, sentence, field rows, identity photos,
 * place and signatures, then the verification box and the footer. The small builders before it
 * return one block each and keep no state. showExportSheet() gives the sheet a function that
 * builds this document on request, while generate() turns the same layout straight into PDF bytes.
 */
#include "features/documents/tavik_document_pdf.h"

#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/reservations/screens/resa_export_sheet.h"
#include "platform/file_name.h"
#include "ui/documents/document_colors.h"
#include "ui/documents/document_fonts.h"
#include "ui/documents/qr_code.h"

#include <QImage>
#include <QLocale>
#include <QPainter>

using namespace doc;
using namespace Qt::StringLiterals;

namespace {

constexpr qreal kMargin = 32;

QString dayText(const QDateTime& when) {
    return QLocale(QLocale::French, QLocale::France).toString(when.date(), u"dd/MM/yyyy"_s);
}

// None rather than a zero amount, so that callers can tell a missing sum from 0 and leave the row
// or the phrase out.
std::optional<QString> amountText(const DocumentData& d) {
    if (!d.montant)
        return std::nullopt;
    return fcfa(*d.montant);
}

bool filled(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

BlockPtr headerBand(const DocumentData& d) {
    Box::Style band;
    band.padding = QMarginsF(16, 14, 16, 14);
    band.fill = colors::accent;
    const BlockPtr brand = column({text(u"TAVIK EVENT"_s, notoBold(18, Qt::white, 1.5)),
                                   text(u"Gestion d'espaces événementiels"_s, notoRegular(9, Qt::white))});
    const BlockPtr label = text(docTypeLabel(d.type).toUpper(), notoBold(16, Qt::white, 1));
    return box(row({flex(brand), natural(label)}, 12, Row::Main::SpaceBetween, Row::Cross::Center), band);
}

// The label has a fixed width of 130, so the values of successive rows line up. The gap of 8
// belongs to the row, so callers add none between rows.
BlockPtr fieldRow(const QString& label, const QString& value) {
    return column({row({fixed(text(label, notoRegular(10, colors::muted)), 130),
                        flex(text(value, notoBold(10.5, colors::ink)))}),
                   space(8)});
}

// The picture scaled to cover the frame, centred and cut at its edges.
BlockPtr photoFrame(const QByteArray& bytes) {
    const QImage image = QImage::fromData(bytes);
    // The decoded picture is captured by value, because the drawing function can run after
    // photoFrame() has returned.
    return figure(150, 95, [image](QPainter& p, const QRectF& rect) {
        p.save();
        // The scaled picture can be larger than the frame, and the clip cuts what passes it: a 300
        // x 300 photo in the 150 x 95 frame becomes 150 x 150 and loses 27.5 at the top and at the
        // bottom.
        p.setClipRect(rect);
        if (!image.isNull()) {
            const QSizeF scaled = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(rect.center().x() - scaled.width() / 2,
                                rect.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
            p.drawImage(target, image);
        }
        p.restore();
        // The line grows with the drawn size: 0.6 for a frame 150 wide, 1.2 for one drawn 300
        // wide. Insetting by half the pen keeps the whole line inside the frame.
        const qreal pen = rect.width() / 150 * 0.6;
        p.setPen(QPen(colors::rule, pen));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
    });
}

BlockPtr signatureBlock(const QString& title, const std::optional<QString>& responsable,
                        const std::optional<QByteArray>& png) {
    QList<Span> heading{{title, notoBold(10, colors::ink)}};
    if (filled(responsable))
        heading.append({u"\n"_s + *responsable, notoBold(10, colors::ink)});
    QList<BlockPtr> parts{spans(heading), space(6)};
    if (png) {
        const QImage image = QImage::fromData(*png);
        parts << figure(180, 46, [image](QPainter& p, const QRectF& rect) {
            if (image.isNull())
                return;
            // The signature is fitted whole, at the left and centred in height: a 600 x 100
            // drawing becomes 180 x 30, with 8 free above and below.
            const QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
            p.drawImage(
                QRectF(rect.left(), rect.center().y() - fitted.height() / 2, fitted.width(), fitted.height()),
                image);
        });
    } else {
        // Without an image, blank room is left for signing on paper.
        parts << space(34);
    }
    parts << row({fixed(rule(colors::rule, 0.8), 180)}) << space(3)
          << text(png ? u"Signé électroniquement"_s : u"Signature"_s, notoRegular(8, colors::muted));
    return column(parts);
}

BlockPtr verificationBox(const DocumentData& d) {
    // The address is dereferenced without a test, so callers must check it first. Level L has the
    // least error correction and so needs the fewest modules, which keeps them larger at the
    // printed size of 56.
    const QrCode code = QrCode::encode(d.url->toUtf8(), QrCode::Level::L);
    QList<BlockPtr> lines{text(u"Document authentique"_s, notoBold(10, colors::ink)), space(2),
                          text(u"Scannez le QR ou vérifiez sur "_s + *d.url, notoRegular(8, colors::muted))};
    if (d.code)
        lines << text(u"Code : "_s + *d.code, notoBold(9, colors::accent));
    Box::Style style;
    style.padding = QMarginsF(10, 10, 10, 10);
    style.border = colors::rule;
    style.borderWidth = 0.6;
    style.radius = 8;
    return box(
        row({fixed(qrCode(code, 56), 56), flex(column(lines))}, 12, Row::Main::Start, Row::Cross::Center),
        style);
}

} // namespace

QString TavikDocumentPdf::bodyText(const DocumentData& d) {
    // A text that is not blank wins over the standard sentences below, whatever the type.
    if (d.texte && !d.texte->trimmed().isEmpty())
        return d.texte->trimmed();
    const std::optional<QString> amount = amountText(d);
    if (d.type == DocType::decharge)
        return u"Je soussigné(e) "_s + isolated(d.nom) +
               u", reconnais par la présente avoir reçu / pris en charge ce qui est décrit ci-dessous"_s +
               (amount ? u", pour un montant de "_s + *amount : QString()) +
               u", et décharge Tavik Event de toute responsabilité à ce sujet."_s;
    // With 25 000 FCFA and Wave this reads "la somme de 25 000 FCFA (Wave)". Without an amount a
    // dash takes its place, and without a mode the brackets go too.
    return u"Reçu de "_s + isolated(d.nom) + u" la somme de "_s + amount.value_or(u"—"_s) +
           (d.modePaiement ? u" ("_s + isolated(*d.modePaiement) + u")"_s : QString()) +
           u" au titre de l'objet précisé ci-dessous."_s;
}

QString TavikDocumentPdf::fileName(const DocumentData& d) {
    // For the receipt REC-250307-1405 the parts are "reçu_", the number and ".pdf".
    return readableFileName(docTypeLabel(d.type).toLower() + u'_', d.numero, u".pdf"_s);
}

Document TavikDocumentPdf::document(const DocumentData& d) {
    // Asked for before the first block is built, since the layout is set in these two faces; a
    // further face used below has to be added here.
    document_fonts::require({DocFace::NotoBold, DocFace::NotoRegular});
    QList<BlockPtr> blocks{
        headerBand(d),
        space(18),
        row({flex(text(u"N° "_s + isolated(d.numero), notoBold(11, colors::ink))),
             natural(text(u"Date : "_s + dayText(d.date), notoRegular(10, colors::muted)))},
            12, Row::Main::SpaceBetween, Row::Cross::Center),
        space(16),
        text(bodyText(d), doc::TextStyle{DocFace::NotoRegular, 10.5, colors::ink, 0, 3}),
        space(18),
        rule(colors::rule, 0.5),
        space(14),
        fieldRow(u"Nom"_s, d.nom),
    };
    if (filled(d.telephone))
        blocks << fieldRow(u"Téléphone"_s, *d.telephone);
    if (filled(d.numeroPiece))
        blocks << fieldRow(u"N° pièce d'identité"_s, *d.numeroPiece);
    if (const std::optional<QString> amount = amountText(d))
        blocks << fieldRow(u"Montant"_s, *amount);
    if (d.type == DocType::recu && d.modePaiement)
        blocks << fieldRow(u"Mode de paiement"_s, *d.modePaiement);
    blocks << fieldRow(d.type == DocType::decharge ? u"Objet"_s : u"Motif"_s, d.objet);

    if (d.pieceRecto || d.pieceVerso) {
        QList<Row::Item> photos;
        if (d.pieceRecto)
            photos << fixed(photoFrame(*d.pieceRecto), 150);
        // The gap is added only between two photos, so a single one starts at the left edge.
        if (d.pieceRecto && d.pieceVerso)
            photos << fixed(space(0), 10);
        if (d.pieceVerso)
            photos << fixed(photoFrame(*d.pieceVerso), 150);
        blocks << space(14)
               << keptWithNext(std::make_shared<Text>(
                      QList<Span>{{u"PIÈCE D'IDENTITÉ"_s, notoBold(9, colors::muted, 0.5)}}))
               << space(6) << row(photos);
    }

    // The client's block is passed no name, so only the organisation's heading can have a second
    // line. flexible() takes up the height left over, which keeps what follows at the foot of the
    // page.
    blocks << space(24)
           << text(u"Fait à "_s + isolated(d.lieu) + u", le "_s + dayText(d.date) + u"."_s,
                   notoRegular(10, colors::ink))
           << space(40)
           << row({fixed(signatureBlock(d.type == DocType::decharge ? u"Le déclarant"_s : u"Le client"_s,
                                        std::nullopt, d.signatureClient),
                         210),
                   fixed(signatureBlock(u"Pour Tavik Event"_s, d.responsable, d.signatureOrganisation), 210)},
                  0, Row::Main::SpaceBetween)
           << flexible();
    // Tested on the address rather than the code, because the QR is made from the address.
    if (filled(d.url))
        blocks << verificationBox(d) << space(8);
    blocks << rule(colors::rule, 0.5) << space(6)
           << text(u"Document généré par Tavik Event · Tavikplace — Côte d'Ivoire"_s,
                   notoRegular(8, colors::muted), Qt::AlignHCenter);
    return Document(PageSpec::a4(kMargin), docTypeLabel(d.type) + u" — "_s + isolated(d.numero),
                    column(blocks));
}

QCoro::Task<QByteArray> TavikDocumentPdf::generate(DocumentData data) {
    co_return document(data).toPdf();
}

void TavikDocumentPdf::showExportSheet(QWidget* context, const DocumentData& data) {
    Q_UNUSED(context); // the one navigator shows it above the current page
    _ResaExportSheet::Texts texts;
    texts.shareSubtitle = u"Enregistrer le PDF"_s;
    texts.printLabel = u"Imprimer"_s;
    texts.printSubtitle = u"Imprimante locale ou PDF"_s;
    texts.whatsApp = false;
    texts.printJob = docTypeLabel(data.type) + u" Tavik Event"_s;
    // A registration that failed is said, so that an unverifiable document is told apart.
    if (!data.code)
        texts.note = kNonEnregistre;
    // The function given to the sheet holds its own copy of the data, as it can be called after
    // showExportSheet() has returned.
    _ResaExportSheet::open(
        new _ResaExportSheet([data]() -> QCoro::Task<Document> { co_return document(data); },
                             docTypeLabel(data.type) + u" prêt"_s, fileName(data), QJsonObject(), texts));
}
