// 500 guest badges six to an A4 page: the badge generator against a bare
// QPdfWriter loop drawing the same texts and the same QR codes (as images) on
// the same pages, each in a process of its own for its peak memory.
//
//   bench_badges_pdf [runs]

#include "bench_child.h"
#include "features/reservations/badge_pdf_generator.h"
#include "features/reservations/sample_reservation.h"
#include "ui/documents/document_fonts.h"
#include "ui/documents/qr_code.h"

namespace {

constexpr int kBadges = 500;

// Builds the same guests on each call, so both sides draw equal data. Every tenth badge is VIP,
// from the first on; eight guests share a table, so 500 fill tables 1 to 63. Codes are padded to
// five digits: i = 0 gives BDG-2025-00001.
QList<QJsonObject> badges() {
    QList<QJsonObject> out;
    for (int i = 0; i < kBadges; ++i)
        out << QJsonObject{{"nomInvite", QStringLiteral("Invité numéro %1").arg(i + 1)},
                           {"typeBadge", i % 10 == 0 ? "VIP" : "STANDARD"},
                           {"tableAssignee", QString::number(i / 8 + 1)},
                           {"codeQr", QStringLiteral("BDG-2025-%1").arg(i + 1, 5, 10, QLatin1Char('0'))}};
    return out;
}

// The same cards' texts and codes at fixed places, by a bare painter.
QByteArray barePdf(const QList<QJsonObject>& list) {
    return bench::barePdf(QPageSize(QPageSize::A4), 20, [&](QPdfWriter& writer, QPainter& painter, qreal k) {
        // Lengths here are in points until multiplied by k, the writer's units in a point; a
        // literal left unscaled would come out far too small.
        const qreal w = BadgePdfGenerator::gridWidth() * k;
        const qreal h = BadgePdfGenerator::gridHeight() * k;
        const qreal side = BadgePdfGenerator::qrSide(BadgePdfGenerator::gridHeight()) * k;
        const QFont bold = document_fonts::font(DocFace::NotoBold, 14);
        const QFont regular = document_fonts::font(DocFace::NotoRegular, 8);
        const QFont italic = document_fonts::font(DocFace::NotoItalic, 7);
        for (qsizetype i = 0; i < list.size(); ++i) {
            // The writer opens on its first page, so card 0 asks for none. Cards 6, 12 and so on
            // up to 498 each start one: 84 pages for 500 badges, the last holding two.
            if (i > 0 && i % 6 == 0)
                writer.newPage();
            const int cell = static_cast<int>(i % 6);
            // Two columns by three rows, 10 points apart across and 8 down: cell 5 is column 1,
            // row 2, at x = w + 10k, y = 2(h + 8k).
            const QRectF card((cell % 2) * (w + 10 * k), (cell / 2) * (h + 8 * k), w, h);
            // Set again for each card, since the texts of the card before left the pen black.
            painter.setPen(QPen(QColor(0x88, 0x88, 0x99), 1.5 * k));
            painter.drawRoundedRect(card, 8 * k, 8 * k);
            painter.fillRect(QRectF(card.topLeft(), QSizeF(w, 28 * k)), QColor(0xFF, 0x66, 0x00));
            const QJsonObject& b = list[i];
            painter.setPen(Qt::black);
            painter.setFont(bold);
            painter.drawText(card.topLeft() + QPointF(10 * k, 18 * k), QStringLiteral("TAVIK EVENT"));
            // Drawn from a point, a text starts there on its baseline: w / 2 is where the name
            // begins, not its centre, so nothing is measured.
            painter.drawText(card.topLeft() + QPointF(w / 2, 70 * k), b.value("nomInvite").toString());
            painter.setFont(regular);
            painter.drawText(card.topLeft() + QPointF(w / 2, 90 * k), QStringLiteral("Mariage Koné"));
            painter.drawText(card.topLeft() + QPointF(w / 2, 100 * k),
                             QStringLiteral("14 juin 2025 · 18:00"));
            const QImage qr =
                QrCode::encode(b.value("codeQr").toString().toUtf8(), QrCode::Level::L).image(4, 0);
            // The image is scaled into a square of the generator's own QR side, centred across the
            // card.
            painter.drawImage(QRectF(card.left() + (w - side) / 2, card.top() + 110 * k, side, side), qr);
            painter.drawText(card.topLeft() + QPointF(w / 2, h - 30 * k),
                             QStringLiteral("Table ") + b.value("tableAssignee").toString());
            painter.setFont(italic);
            painter.drawText(card.topLeft() + QPointF(w / 2, h - 10 * k),
                             QStringLiteral("Présentez ce badge à l'entrée"));
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    // Each timed child makes the document once to warm up, then 5 times for its median, unless the
    // first argument gives another count. With aboveFonts false, the memory line stops at the
    // totals.
    return bench::documentMain(argc, argv,
                               {.title = QStringLiteral("%1 badges, six to an A4 page").arg(kBadges),
                                .kind = "badges",
                                .bare = "same texts and QR images",
                                .runs = 5,
                                .warm = 1,
                                .decimals = 0,
                                .aboveFonts = false},
                               [] {
                                   // Runs in the child before its clock starts, so building the
                                   // data is not timed; the fonts-only child does it too, which
                                   // puts the data in the floor.
                                   const QList<QJsonObject> list = badges();
                                   const QJsonObject resa = sampleReservation();
                                   // Both makers hold copies, as they are called after this lambda
                                   // has returned and its locals are gone.
                                   return bench::Makers{
                                       [list, resa] { return BadgePdfGenerator::all(list, resa).toPdf(); },
                                       [list] { return barePdf(list); }};
                               });
}
