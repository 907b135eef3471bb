// The till's 80 mm receipt: time to build it (layout, fonts, encoding) and the
// peak memory of a process that builds it, against a bare QPdfWriter drawing
// the same texts in the same fonts at fixed places on a page of the same size.
// Each kind runs in a process of its own; a process that only loads the fonts
// gives the floor both stand on.
// Usage: bench_recu_pdf [runs, default 50]
#include "bench_child.h"
#include "core/format/money_formatter.h"
#include "features/pos/cashin/pos_recu_generator.h"
#include "ui/documents/document_fonts.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>

namespace {

// A sale of four lines with a discount, paid in two modes.
Vente sale() {
    Vente v;
    v.id = QStringLiteral("1740837909123");
    v.clientNom = QStringLiteral("Aïcha Koné");
    v.clientTel = QStringLiteral("+225 07 08 09 10 11");
    v.lignes = {
        {QStringLiteral("Ticket VIP"), CategorieProduit::ticket, 5000, 2, QStringLiteral("TKT_1_0812")},
        {QStringLiteral("Eau minérale"), CategorieProduit::boisson, 500, 3, std::nullopt},
        {QStringLiteral("Brochettes de poulet"), CategorieProduit::nourriture, 2500, 1, std::nullopt},
        {QStringLiteral("Vestiaire"), CategorieProduit::service, 300, 2, std::nullopt}};
    v.totalBrut = 14600;
    v.remise = Remise{true, 10, MotifRemise::fidelite, std::nullopt};
    v.total = 13140;
    v.paiementsMixtes = QList<PaiementLigne>{{ModePaiement::especes, 3140}, {ModePaiement::wave, 10000}};
    v.modePaiement = ModePaiement::especes;
    v.createdAt = QStringLiteral("2025-03-01T14:05:09.123");
    return v;
}

// The receipt's texts drawn one under the other by a bare painter.
QByteArray barePdf(const Vente& v) {
    const MoneyFormatter fcfa = moneyFormatter(QStringLiteral("FCFA"));
    QList<std::pair<DocFace, QString>> lines{{DocFace::NotoBold, QStringLiteral("TAVIK EVENT")},
                                             {DocFace::NotoRegular, QStringLiteral("Caisse / POS")},
                                             {DocFace::NotoBold, QStringLiteral("REÇU N° 37909123")},
                                             {DocFace::NotoRegular, QStringLiteral("01/03/2025 14:05")},
                                             {DocFace::NotoBold, QStringLiteral("Client : Aïcha Koné")}};
    for (const LigneVente& l : v.lignes) {
        lines.append(
            {DocFace::NotoRegular, QString::number(l.quantite) + QStringLiteral("x ") + l.nomProduit});
        lines.append({DocFace::NotoBold, fcfa.format(l.prixUnitaire * l.quantite)});
    }
    lines << std::pair{DocFace::NotoBold, QString(QStringLiteral("TOTAL ") + fcfa.format(v.total))}
          << std::pair{DocFace::NotoRegular, QStringLiteral("Merci pour votre achat !")};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(226.77, 420), QPageSize::Point));
        writer.setPageMargins(QMarginsF(14.17, 14.17, 14.17, 14.17), QPageLayout::Point);
        QPainter painter(&writer);
        const qreal k = writer.resolution() / 72.0;
        painter.fillRect(QRectF(0, 0, writer.width(), 40 * k), QColor(0xFF, 0x66, 0x00));
        qreal y = 0;
        for (const auto& [face, text] : lines) {
            painter.setFont(document_fonts::font(face, 9));
            y += 12 * k;
            painter.drawText(QPointF(0, y), text);
        }
    }
    return buffer.data();
}

int child(const QString& kind, int runs) {
    document_fonts::require({DocFace::NotoBold, DocFace::NotoRegular});
    const Vente v = sale();
    return bench::timeChild(runs, 3, [&] {
        if (kind == QLatin1String("recu"))
            return PosRecuGenerator::document(v).toPdf();
        if (kind == QLatin1String("bare"))
            return barePdf(v);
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
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 50;

    const bench::Result fonts = bench::runChild(QStringLiteral("fonts"), 0);
    const bench::Result recu = bench::runChild(QStringLiteral("recu"), runs);
    const bench::Result bare = bench::runChild(QStringLiteral("bare"), runs);
    std::printf("receipt PDF (median of %d): %.2f ms, %lld bytes; bare QPdfWriter, same texts: %.2f ms, %lld "
                "bytes; ratio %.2f\n",
                runs, recu.ms, recu.bytes, bare.ms, bare.bytes, recu.ms / bare.ms);
    std::printf("peak memory: receipt %.1f MB, bare %.1f MB, fonts loaded only %.1f MB; above the fonts: "
                "receipt %.1f MB, bare %.1f MB\n",
                recu.peakKb / 1024.0, bare.peakKb / 1024.0, fonts.peakKb / 1024.0,
                (recu.peakKb - fonts.peakKb) / 1024.0, (bare.peakKb - fonts.peakKb) / 1024.0);
    return 0;
}
