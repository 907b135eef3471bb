/*
 * Makes each kind of printed document with one name whose accents are separate code points, then
 * reads the text back out of the PDF. The test goes through a table of kinds: document() turns a
 * kind into a Document, and the same checks run on the text of every one, first for the composed
 * words and then for stray accents.
 */
#include "features/commande_table/tables/menu_qr_poster.h"
#include "features/devis/devis.h"
#include "features/devis/devis_pdf_generator.h"
#include "features/reservations/badge_pdf_generator.h"
#include "features/reservations/online/booking_qr_poster.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/sample_reservation.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "support/test_env.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Typed with separate accents, as some keyboards and pasted texts give them.
const QString kDecomposed = u"No\u0065\u0308l Co\u0302tie\u0300re E\u0301loi\u0308se"_s;
// The words of kDecomposed with each accent inside its letter: "e" followed by U+0308 there is the
// single "ë" here.
const QStringList kComposed{u"Noël"_s, u"Côtière"_s, u"Éloïse"_s};

// Starts from the sample reservation and replaces its whole client object, so nothing of the
// sample's own client remains.
QJsonObject withClient(const QString& nom) {
    QJsonObject record = sampleReservation();
    record.insert("client", QJsonObject{{"nom", nom}, {"telephone", "0102"}});
    return record;
}

// The text goes in as the client, guest or place name, depending on the kind. A kind that matches
// no branch falls through to the quote at the end, so a new kind needs its own branch above it, or
// its row would test the quote again.
Document document(const QString& kind, const QString& text) {
    if (kind == "contrat")
        return ReservationPdfGenerator::contrat(withClient(text), u"Yao"_s);
    if (kind == "facture")
        return ReservationPdfGenerator::facture(withClient(text));
    const QJsonObject badge{{"nomInvite", text}, {"typeBadge", "VIP"}, {"codeQr", "B-1"}};
    if (kind == "badge")
        return BadgePdfGenerator::single(badge, sampleReservation());
    // The same badge twice, to go through the path that prints several.
    if (kind == "badges")
        return BadgePdfGenerator::all({badge, badge}, sampleReservation());
    if (kind == "affiche de réservation")
        return booking_qr_poster::layout({.espaceNom = text,
                                          .logoUrl = {},
                                          .phone = u"0102"_s,
                                          .title = u"Réservez"_s,
                                          .url = u"https://t.ci/r"_s},
                                         QImage());
    if (kind == "affiche du menu")
        return menu_qr_poster::layout(text, QImage(), u"https://t.ci/m"_s, std::nullopt);
    Devis quote;
    quote.id = u"1"_s;
    quote.reference = u"DEV-1"_s;
    quote.clientNom = text;
    quote.nomEvenement = u"Mariage"_s;
    quote.lignes = {{u"Salle"_s, 1, 100000}};
    // A constant, so the quote's date does not depend on the day of the run.
    quote.createdAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    return DevisPdfGenerator::devis(quote, u"Yao"_s);
}

} // namespace

// Every document draws text in its composed form: a PDF face sets a lone
// combining accent beside its letter, so "o" + U+0302 would print "oˆ".
class TstDocumentAccents : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::installMemoryPlatform(); }

    // Each name here must be spelled as in document(), accents included; it also serves as the
    // row's tag.
    void accentsPrintComposed_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"contrat", "facture", "badge", "badges", "affiche de réservation", "affiche du menu", "devis"})
            QTest::newRow(kind) << QString::fromUtf8(kind);
    }
    void accentsPrintComposed() {
        QFETCH(QString, kind);
        const Document made = document(kind, kDecomposed);
        const PdfProbe pdf(made.toPdf());
        const QString text = pdf.text();
        // Looked for one by one, so a line break between two words of the name does no harm.
        for (const QString& word : kComposed)
            QVERIFY2(text.contains(word), qPrintable(word + " missing from:\n" + text));
        // No accent read apart from its letter, spacing or combining.
        for (const char16_t apart :
             {u'\u02C6', u'\u00B4', u'\u0060', u'\u00A8', u'\u0302', u'\u0301', u'\u0308'})
            QVERIFY2(!text.contains(QChar(apart)), qPrintable(QString::number(apart, 16) + " in:\n" + text));
        // Reached only when the checks above pass, as a failed one returns from the test. With a
        // grab folder set, the first page is saved there, for example as "accents-facture.png".
        if (!testenv::grabDir().isEmpty())
            pdf.render(1, 80).save(QDir(testenv::grabDir()).filePath(u"accents-"_s + kind + u".png"_s));
    }
};

QTEST_MAIN(TstDocumentAccents)
#include "tst_document_accents.moc"
