// The rental contract's PDF: time to build it (layout, fonts, encoding) and
// the peak memory of a process that builds it, against a bare QPdfWriter that
// draws the same texts in the same fonts at fixed places, with no layout.
// Each kind runs in a process of its own, so that its peak memory is its own;
// a process that only loads the fonts gives the floor both stand on.
// Usage: bench_contract_pdf [runs, default 50]
#include "bench_child.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/sample_reservation.h"
#include "ui/documents/document_fonts.h"

#include <QJsonObject>

namespace {

// The contract's texts, each with its face and size.
struct Line {
    DocFace face;
    qreal size;
    QString text;
};

QList<Line> contractLines() {
    const auto b = DocFace::NotoBold;
    const auto r = DocFace::NotoRegular;
    const auto i = DocFace::NotoItalic;
    return {
        {b, 17, "TAVIK EVENT"},
        {i, 8.5, "Gestion d'espaces événementiels"},
        {b, 12.5, "CONTRAT DE LOCATION D'ESPACE ÉVÉNEMENTIEL"},
        {r, 9.5, "Référence : KRV-2025-0042"},
        {i, 9, "Fait à Abidjan le 14 juin 2025"},
        {b, 9.5, "ARTICLE 1 – PARTIES CONTRACTANTES"},
        {b, 8.5, "BAILLEUR"},
        {r, 8.5, "Nom"},
        {b, 8.5, "Yao Kouassi"},
        {r, 8.5, "Qualité"},
        {b, 8.5, "Propriétaire / Gérant"},
        {b, 8.5, "LOCATAIRE"},
        {r, 8.5, "Nom"},
        {b, 8.5, "Aïcha Koné"},
        {r, 8.5, "Téléphone"},
        {b, 8.5, "+225 07 08 09 10 11"},
        {r, 8.5, "Email"},
        {b, 8.5, "aicha@exemple.ci"},
        {b, 9.5, "ARTICLE 2 – ESPACE LOUÉ"},
        {r, 8.5, "Nom"},
        {b, 8.5, "Salle Akwaba"},
        {r, 8.5, "Adresse"},
        {b, 8.5, "Rue des Jardins, Cocody"},
        {r, 8.5, "Capacité maximale"},
        {b, 8.5, "300 personnes"},
        {b, 9.5, "ARTICLE 3 – ÉVÉNEMENT"},
        {r, 8.5, "Type"},
        {b, 8.5, "Mariage"},
        {r, 8.5, "Nom de l'événement"},
        {b, 8.5, "Mariage Koné"},
        {r, 8.5, "Date de début"},
        {b, 8.5, "14 juin 2025 · 18:00"},
        {r, 8.5, "Date de fin"},
        {b, 8.5, "15 juin 2025 · 04:00"},
        {r, 8.5, "Nombre d'invités"},
        {b, 8.5, "250 personnes"},
        {b, 9.5, "ARTICLE 4 – CONDITIONS FINANCIÈRES"},
        {r, 8.5, "Montant total"},
        {b, 8.5, "1 500 000 FCFA"},
        {r, 8.5, "Acompte versé"},
        {b, 8.5, "500 000 FCFA"},
        {r, 8.5, "Solde à régler"},
        {b, 8.5, "1 000 000 FCFA"},
        {r, 8.5, "Caution"},
        {b, 8.5, "100 000 FCFA"},
        {b, 9.5, "ARTICLE 5 – CONDITIONS GÉNÉRALES"},
        {r, 8.5,
         "1. Le locataire s'engage à respecter le règlement intérieur et la capacité d'accueil maximale "
         "autorisée."},
        {r, 8.5,
         "2. Tout dommage causé aux équipements ou aux locaux sera à la charge du locataire et déduit de "
         "la caution versée."},
        {r, 8.5,
         "3. L'annulation doit être notifiée dans les délais prévus. Passé ce délai, l'acompte versé reste "
         "acquis au bailleur."},
        {r, 8.5, "4. L'accès à l'espace est autorisé uniquement pendant les heures convenues."},
        {r, 8.5, "Tout dépassement fera l'objet d'une facturation supplémentaire."},
        {r, 8.5,
         "5. Le bailleur décline toute responsabilité pour les dommages causés aux personnes ou aux biens"},
        {r, 8.5, "des invités lors de l'événement."},
        {b, 8.5, "Signature du Bailleur"},
        {b, 8.5, "Signature du Locataire"},
        {r, 8.5, "Yao Kouassi"},
        {r, 8.5, "Aïcha Koné"},
    };
}

// The same texts drawn one under the other by a bare painter on a PDF writer.
QByteArray barePdf(const QList<Line>& lines) {
    return bench::barePdf(QPageSize(QPageSize::A4), 48, [&](QPdfWriter& writer, QPainter& painter, qreal k) {
        painter.fillRect(QRectF(0, 0, writer.width(), 50 * k), QColor(0xFF, 0x66, 0x00));
        qreal y = 0;
        for (const Line& line : lines) {
            painter.setFont(document_fonts::font(line.face, line.size));
            painter.setPen(QColor(0x0A, 0x0A, 0x0F));
            y += line.size * 1.2 * k;
            painter.drawText(QPointF(0, y), line.text);
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    return bench::documentMain(
        argc, argv, {.title = QStringLiteral("contract PDF"), .kind = "contract", .bare = "same texts"}, [] {
            const QJsonObject resa = sampleReservation();
            const QList<Line> lines = contractLines();
            return bench::Makers{
                [resa] {
                    return ReservationPdfGenerator::contrat(resa, QStringLiteral("Yao Kouassi")).toPdf();
                },
                [lines] { return barePdf(lines); }};
        });
}
