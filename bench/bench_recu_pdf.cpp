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
    return bench::barePdf(QPageSize(QSizeF(226.77, 420), QPageSize::Point), 14.17,
                          [&](QPdfWriter& writer, QPainter& painter, qreal k) {
                              painter.fillRect(QRectF(0, 0, writer.width(), 40 * k),
                                               QColor(0xFF, 0x66, 0x00));
                              qreal y = 0;
                              for (const auto& [face, text] : lines) {
                                  painter.setFont(document_fonts::font(face, 9));
                                  y += 12 * k;
                                  painter.drawText(QPointF(0, y), text);
                              }
                          });
}

} // namespace

int main(int argc, char** argv) {
    return bench::documentMain(argc, argv,
                               {.title = QStringLiteral("receipt PDF"),
                                .kind = "receipt",
                                .bare = "same texts",
                                .faces = {DocFace::NotoBold, DocFace::NotoRegular}},
                               [] {
                                   const Vente v = sale();
                                   return bench::Makers{[v] { return PosRecuGenerator::document(v).toPdf(); },
                                                        [v] { return barePdf(v); }};
                               });
}
