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

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr int kBadges = 500;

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
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Point);
        QPainter painter(&writer);
        const qreal k = writer.resolution() / 72.0;
        const qreal w = BadgePdfGenerator::gridWidth() * k;
        const qreal h = BadgePdfGenerator::gridHeight() * k;
        const qreal side = BadgePdfGenerator::qrSide(BadgePdfGenerator::gridHeight()) * k;
        const QFont bold = document_fonts::font(DocFace::NotoBold, 14);
        const QFont regular = document_fonts::font(DocFace::NotoRegular, 8);
        const QFont italic = document_fonts::font(DocFace::NotoItalic, 7);
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0 && i % 6 == 0)
                writer.newPage();
            const int cell = static_cast<int>(i % 6);
            const QRectF card((cell % 2) * (w + 10 * k), (cell / 2) * (h + 8 * k), w, h);
            painter.setPen(QPen(QColor(0x88, 0x88, 0x99), 1.5 * k));
            painter.drawRoundedRect(card, 8 * k, 8 * k);
            painter.fillRect(QRectF(card.topLeft(), QSizeF(w, 28 * k)), QColor(0xFF, 0x66, 0x00));
            const QJsonObject& b = list[i];
            painter.setPen(Qt::black);
            painter.setFont(bold);
            painter.drawText(card.topLeft() + QPointF(10 * k, 18 * k), QStringLiteral("TAVIK EVENT"));
            painter.drawText(card.topLeft() + QPointF(w / 2, 70 * k), b.value("nomInvite").toString());
            painter.setFont(regular);
            painter.drawText(card.topLeft() + QPointF(w / 2, 90 * k), QStringLiteral("Mariage Koné"));
            painter.drawText(card.topLeft() + QPointF(w / 2, 100 * k),
                             QStringLiteral("14 juin 2025 · 18:00"));
            const QImage qr =
                QrCode::encode(b.value("codeQr").toString().toUtf8(), QrCode::Level::L).image(4, 0);
            painter.drawImage(QRectF(card.left() + (w - side) / 2, card.top() + 110 * k, side, side), qr);
            painter.drawText(card.topLeft() + QPointF(w / 2, h - 30 * k),
                             QStringLiteral("Table ") + b.value("tableAssignee").toString());
            painter.setFont(italic);
            painter.drawText(card.topLeft() + QPointF(w / 2, h - 10 * k),
                             QStringLiteral("Présentez ce badge à l'entrée"));
        }
    }
    return buffer.data();
}

int child(const QString& kind, int runs) {
    document_fonts::require({DocFace::NotoBold, DocFace::NotoRegular, DocFace::NotoItalic});
    const QList<QJsonObject> list = badges();
    const QJsonObject resa = sampleReservation();
    // The first run warms the font caches.
    return bench::timeChild(runs, 1, [&] {
        if (kind == QLatin1String("badges"))
            return BadgePdfGenerator::all(list, resa).toPdf();
        if (kind == QLatin1String("bare"))
            return barePdf(list);
        return QByteArray(); // "fonts": the fonts loaded, nothing made
    });
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3].toInt());
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;

    const bench::Result fonts = bench::runChild(QStringLiteral("fonts"), 0);
    const bench::Result badges = bench::runChild(QStringLiteral("badges"), runs);
    const bench::Result bare = bench::runChild(QStringLiteral("bare"), runs);
    std::printf(
        "%d badges, six to an A4 page (median of %d): %.0f ms, %lld bytes; bare QPdfWriter, same texts "
        "and QR images: %.0f ms, %lld bytes; ratio %.2f\n",
        kBadges, runs, badges.ms, badges.bytes, bare.ms, bare.bytes, badges.ms / bare.ms);
    std::printf("peak memory: badges %.1f MB, bare %.1f MB, fonts loaded only %.1f MB\n",
                badges.peakKb / 1024.0, bare.peakKb / 1024.0, fonts.peakKb / 1024.0);
    return 0;
}
