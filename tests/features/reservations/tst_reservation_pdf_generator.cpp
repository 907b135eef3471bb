/*
 * Renders reservations as contracts and invoices, then reads the finished PDF bytes back through
 * PdfProbe to check text, word positions, fonts, images and page counts. Test records start from
 * sampleReservation() and are changed key by key, mostly with with(). Text checks compare page and
 * expectation after both went through flat(), so spacing and line breaks play no part in them.
 * Some tests go through the asynchronous generateContrat() and generateFacture(), others call
 * contrat() or facture() and then toPdf() directly. The last tests check the date and file name
 * helpers without making a document.
 */
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/sample_reservation.h"
#include "support/foreign_names.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "support/test_env.h"
#include "ui/documents/document_error.h"
#include "ui/kit/shown_part.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

namespace {

// Works on its own copy, so the record passed in stays as it was and calls can be nested to change
// several keys. An undefined value takes the key out, while QJsonValue::Null stores a JSON null:
// the email rows of edgeCases_data() rely on that difference.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// The text without any space: pdftotext lays the page out with runs of
// spaces and reads letter-spaced titles as separate letters.
QString flat(const QString& text) {
    // The two no-break spaces are named because \s without the Unicode option matches plain white
    // space alone. "1 500 000 FCFA" becomes "1500000FCFA" whichever spaces it was written with.
    // Both sides of a comparison have to pass through here.
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}]")));
    return out;
}

// Takes the expected amount from the application's own formatter, so a change of format moves both
// sides together. The format itself is pinned to a literal in contract().
QString flatMoney(double amount) {
    return flat(fcfa(amount));
}

// Both sides must be larger than 6 pixels, since a white edge of 3 is left all round: 240 by 90
// gives a black block of 234 by 84.
QByteArray signaturePng(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // A heavy mark, easy to find on the rendered page.
        QPainter p(&image);
        // The inner block ends the painter's life before the image is saved, so the drawing is
        // finished when the PNG is encoded.
        p.fillRect(QRect(3, 3, width - 6, height - 6), Qt::black);
    }
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes straight into png, which therefore holds the encoded picture once save()
    // returns.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The day has two digits and the month is spelled out in French, as in "05 juin 2026", whatever
// the locale of the machine running the tests.
QString today() {
    return QLocale(QLocale::French, QLocale::France)
        .toString(QDate::currentDate(), QStringLiteral("dd MMMM yyyy"));
}

} // namespace

// Qt Test calls each private slot as a test of its own, and runs a slot once per row when a slot
// of the same name ending in _data supplies rows. The tests share no fields, so each one builds
// its own record and can be run alone.
class TstReservationPdfGenerator : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so the platform is in place before a
    // document is generated.
    void initTestCase() { testenv::installMemoryPlatform(); }

    // The client's and the event's names in any script are printed whole on
    // the signed contract and on the invoice.
    void foreignNamesKept_data() { foreign_names::addRows(); }
    // Each document is compared with the same document made from the unchanged sample, whose names
    // serve as the reference. An empty fault string means the name passed; otherwise the string is
    // printed as the failure message.
    void foreignNamesKept() {
        QFETCH(QString, name);
        QJsonObject record = sampleReservation();
        QJsonObject client = record.value("client").toObject();
        client.insert("nom", name);
        // toObject() gave a copy of the client, so the changed copy has to be put back into the
        // record along with the event's name.
        record = with(with(record, "client", client), "nomEvenement", name);
        const QByteArray signature = signaturePng(300, 100);
        const PdfProbe contract(ReservationPdfGenerator::contrat(record, "Yao", signature).toPdf());
        // The same owner and signature are used here, so the two contracts differ in nothing but
        // the client's and the event's names.
        const PdfProbe latinContract(
            ReservationPdfGenerator::contrat(sampleReservation(), "Yao", signature).toPdf());
        QString fault = foreign_names::fault(contract, latinContract, name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const PdfProbe invoice(ReservationPdfGenerator::facture(record).toPdf());
        const PdfProbe latinInvoice(ReservationPdfGenerator::facture(sampleReservation()).toPdf());
        fault = foreign_names::fault(invoice, latinInvoice, name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The contract as a viewer reads it: one A4 page, its title, every fact
    // of the record, the amounts in the fr_CI format, the bundled fonts.
    void contract() {
        // Takes the asynchronous way in, and wait() hands back the finished bytes. Most other
        // tests build the document and call toPdf() themselves.
        const QByteArray bytes = testenv::wait(
            ReservationPdfGenerator::generateContrat(sampleReservation(), QStringLiteral("Yao Kouassi")));
        const PdfProbe pdf(bytes);
        QCOMPARE(pdf.pages(), 1);
        QVERIFY2(pdf.info(QStringLiteral("Page size")).contains(QStringLiteral("(A4)")),
                 qPrintable(pdf.info(QStringLiteral("Page size"))));
        // The reference in the title is wrapped by isolated(), so the expected title has to be
        // wrapped the same way for an exact comparison.
        QCOMPARE(pdf.info(QStringLiteral("Title")),
                 QStringLiteral("Contrat — ") + isolated(QStringLiteral("KRV-2025-0042")));
        const QString text = flat(pdf.text());
        // Caption and amount are joined in one string, so after flat() the check also proves that
        // the figure directly follows its caption. The balance is 1500000 − 500000 = 1000000.
        const QStringList expected{
            "TAVIK EVENT",
            "Gestion d'espaces événementiels",
            "CONTRAT DE LOCATION D'ESPACE ÉVÉNEMENTIEL",
            "Référence : KRV-2025-0042",
            "Fait à Abidjan le " + today(),
            "ARTICLE 1 – PARTIES CONTRACTANTES",
            "BAILLEUR",
            "Yao Kouassi",
            "Propriétaire / Gérant",
            "LOCATAIRE",
            "Aïcha Koné",
            "+225 07 08 09 10 11",
            "aicha@exemple.ci",
            "ARTICLE 2 – ESPACE LOUÉ",
            "Rue des Jardins, Cocody",
            "300 personnes",
            "ARTICLE 3 – ÉVÉNEMENT",
            "Mariage Koné",
            "250 personnes",
            "ARTICLE 4 – CONDITIONS FINANCIÈRES",
            "Montant total " + flatMoney(1500000),
            "Acompte versé " + flatMoney(500000),
            "Solde à régler " + flatMoney(1000000),
            "ARTICLE 5 – CONDITIONS GÉNÉRALES",
            "Signature du Bailleur",
            "Signature du Locataire",
        };
        // Each line is looked up by itself: its presence is checked, not its order on the page.
        // The missing line is printed on failure.
        for (const QString& line : expected)
            QVERIFY2(text.contains(flat(line)), qPrintable(line));
        // The caption belongs to records with a security deposit, as the "security deposit" row of
        // edgeCases_data() shows.
        QVERIFY(!text.contains(QStringLiteral("Caution")));
        // The fr_CI format: groups of three, narrow no-break spaces.
        QCOMPARE(fcfa(1500000), QStringLiteral("1\u202F500\u202F000\u00A0FCFA"));
        // Searches the text before flat(), because the flattened form has no group separators left
        // to check.
        QVERIFY(pdf.text().contains(QRegularExpression(QStringLiteral("1\\s500\\s000\\sFCFA"))));
        // Dates in local time, in French.
        const QString start =
            QLocale(QLocale::French, QLocale::France)
                .toString(QDateTime::fromString("2025-06-14T16:00:00Z", Qt::ISODate).toLocalTime(),
                          QStringLiteral("dd MMM yyyy · HH:mm"));
        // The expected start is converted to the machine's own zone, so the test holds wherever it
        // runs: 16:00 UTC reads "14 juin 2025 · 16:00" at UTC and "14 juin 2025 · 18:00" two hours
        // east of it.
        QVERIFY2(text.contains(flat(start)), qPrintable(start));
        // The five clauses, whole.
        QVERIFY(text.contains(
            flat("Le bailleur décline toute responsabilité pour les dommages causés aux personnes "
                 "ou aux biens des invités lors de l'événement.")));
        // An embedded font prints alike on a machine that doesn't have it installed. The hyphen in
        // the prefix matters: a family such as NotoSansArabic would not match it, so French text
        // must not fall back to another face.
        for (const PdfProbe::Font& font : pdf.fonts()) {
            QVERIFY2(font.embedded, qPrintable(font.name));
            QVERIFY2(font.name.startsWith(QStringLiteral("NotoSans-")), qPrintable(font.name));
        }
        // No signature was passed, so the page must hold no picture at all.
        QVERIFY(pdf.images().isEmpty());
    }

    // A security deposit of 200000 is added to the sample so that its line is printed, and the net
    // must stay what it is without it.
    void invoice() {
        const QByteArray bytes = testenv::wait(ReservationPdfGenerator::generateFacture(
            with(sampleReservation(), QStringLiteral("cautionVersee"), 200000)));
        const PdfProbe pdf(bytes);
        QCOMPARE(pdf.pages(), 1);
        QVERIFY(pdf.info(QStringLiteral("Page size")).contains(QStringLiteral("(A4)")));
        QCOMPARE(pdf.info(QStringLiteral("Title")),
                 QStringLiteral("Facture — ") + isolated(QStringLiteral("KRV-2025-0042")));
        const QString text = flat(pdf.text());
        // The invoice number comes from the reference with KRV- replaced by FAC-: KRV-2025-0042
        // gives FAC-2025-0042. The deposit is shown as a deduction, with its minus sign ahead of
        // the amount.
        const QStringList expected{
            "FACTURE",
            "N° FAC-2025-0042",
            "Date : " + today(),
            "Réf. réservation : KRV-2025-0042",
            "FACTURER À",
            "Tél : +225 07 08 09 10 11",
            "aicha@exemple.ci",
            "DÉSIGNATION",
            "MONTANT",
            "Location d'espace — Salle Akwaba",
            "Acompte versé (déjà réglé)",
            "- " + flatMoney(500000),
            "Caution versée " + flatMoney(200000),
            // The security deposit is information only: the net is T − A.
            "NET À PAYER " + flatMoney(1000000),
            "MODES DE PAIEMENT ACCEPTÉS",
            "Orange Money : Transfert Orange Money (*144#)",
            "MTN Mobile Money : Transfert MTN Money (*126#)",
            "Merci pour votre confiance !",
            "TAVIK EVENT — Gestion d'espaces événementiels en Côte d'Ivoire",
        };
        for (const QString& line : expected)
            QVERIFY2(text.contains(flat(line)), qPrintable(line));
        for (const PdfProbe::Font& font : pdf.fonts())
            QVERIFY2(font.embedded && font.name.startsWith(QStringLiteral("NotoSans-")),
                     qPrintable(font.name));
    }

    // Missing or unusual values, in both documents.
    void edgeCases_data() {
        // A row gives one record and what each document must and must not contain. An empty list
        // checks nothing for that side. Texts are written with ordinary spaces because edgeCases()
        // flattens them before searching.
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("contractHas");
        QTest::addColumn<QStringList>("contractLacks");
        QTest::addColumn<QStringList>("invoiceHas");
        QTest::addColumn<QStringList>("invoiceLacks");

        // The placeholder has no KRV- to replace, so it stands unchanged as the invoice number
        // too.
        QTest::newRow("no reference")
            << with(sampleReservation(), "reference", QJsonValue::Undefined)
            << QStringList{"Référence : REF-???"} << QStringList{}
            << QStringList{"N° REF-???", "Réf. réservation : REF-???"} << QStringList{};
        // A reference of another form is used as the invoice number as it is, and no FAC- may be
        // put in front of it.
        QTest::newRow("reference without KRV-")
            << with(sampleReservation(), "reference", "ABC-7") << QStringList{"Référence : ABC-7"}
            << QStringList{} << QStringList{"N° ABC-7"} << QStringList{"FAC-"};
        // 100000 − 150000 would be −50000, but what is left to pay stops at zero in both
        // documents. The deposit itself is still printed in full.
        QTest::newRow("deposit above the total")
            << with(with(sampleReservation(), "montantTotal", 100000), "acompteVerse", 150000)
            << QStringList{"Solde à régler " + flatMoney(0)} << QStringList{}
            << QStringList{"- " + flatMoney(150000), "NET À PAYER " + flatMoney(0)} << QStringList{};
        // Refunded beyond the payments: the client owes it back, and each
        // document's figures add up to what is left to pay.
        QTest::newRow("refund beyond the payments")
            << with(with(sampleReservation(), "montantTotal", 100000), "acompteVerse", -20000)
            << QStringList{"Acompte versé " + flatMoney(-20000), "Solde à régler " + flatMoney(120000)}
            << QStringList{"Trop-perçu"}
            << QStringList{"Remboursé au-delà des versements + " + flatMoney(20000),
                           "NET À PAYER " + flatMoney(120000)}
            << QStringList{"Trop-perçu", "déjà réglé"};
        // A fraction paid beyond the total is no amount shown as owed back.
        QTest::newRow("fraction paid beyond the total")
            << with(with(sampleReservation(), "montantTotal", 333333), "acompteVerse", 333333.4)
            << QStringList{"Solde à régler " + flatMoney(0)} << QStringList{"Trop-perçu"}
            << QStringList{"NET À PAYER " + flatMoney(0)} << QStringList{"Trop-perçu"};
        // A zero deposit is stated on the contract but leaves no line on the invoice, where the
        // net equals the total.
        QTest::newRow("no deposit") << with(sampleReservation(), "acompteVerse", 0)
                                    << QStringList{"Acompte versé " + flatMoney(0)} << QStringList{}
                                    << QStringList{"NET À PAYER " + flatMoney(1500000)}
                                    << QStringList{"Acompte versé"};
        // The 75000 is shown in both documents and taken off neither: the net stays 1500000 −
        // 500000 = 1000000.
        QTest::newRow("security deposit")
            << with(sampleReservation(), "cautionVersee", 75000) << QStringList{"Caution " + flatMoney(75000)}
            << QStringList{}
            << QStringList{"Caution versée " + flatMoney(75000), "NET À PAYER " + flatMoney(1000000)}
            << QStringList{};
        // The whole client object is replaced, so whatever the sample held is gone. Looking for
        // "@" on the invoice catches an address printed without a caption.
        QTest::newRow("client without email")
            << with(sampleReservation(), "client", QJsonObject{{"nom", "Awa"}, {"telephone", "0102"}})
            << QStringList{"Awa"} << QStringList{"Email"} << QStringList{"Tél : 0102"} << QStringList{"@"};
        // A null email counts as absent, so its line is dropped. The telephone is missing as well,
        // but that line stays and shows a dash.
        QTest::newRow("client with a null email")
            << with(sampleReservation(), "client", QJsonObject{{"nom", "Awa"}, {"email", QJsonValue::Null}})
            << QStringList{"Téléphone —"} << QStringList{"Email"} << QStringList{"Tél : —"} << QStringList{};
        // An empty text is a value, unlike null: the contract keeps the email line.
        QTest::newRow("client with an empty email")
            << with(sampleReservation(), "client", QJsonObject{{"nom", "Awa"}, {"email", ""}})
            << QStringList{"Email"} << QStringList{} << QStringList{} << QStringList{};
        // With the client object gone, the name and telephone lines remain with dashes, as if both
        // fields were empty, and the email line is left out.
        QTest::newRow("no client") << with(sampleReservation(), "client", QJsonValue::Undefined)
                                   << QStringList{"Nom —", "Téléphone —"} << QStringList{"Email"}
                                   << QStringList{"Tél : —"} << QStringList{};
        // The comma after the address is printed even when no commune follows. The replacement
        // space has no capacity either, hence the dash before "personnes".
        QTest::newRow("address without commune")
            << with(sampleReservation(), "espace",
                    QJsonObject{{"nom", "Rooftop"}, {"adresse", "Boulevard VGE"}})
            << QStringList{"Adresse Boulevard VGE,", "Capacité maximale — personnes"}
            << QStringList{"Commune"} << QStringList{"Location d'espace — Rooftop"} << QStringList{};
        // Address and commune are dropped independently: a commune alone keeps its line while the
        // address line disappears.
        QTest::newRow("no address") << with(sampleReservation(), "espace",
                                            QJsonObject{{"nom", "Rooftop"}, {"commune", "Marcory"}})
                                    << QStringList{"Commune Marcory"} << QStringList{"Adresse"}
                                    << QStringList{} << QStringList{};
        // A type with no label of its own is printed as received, rather than replaced by a dash
        // or a default.
        QTest::newRow("type outside the table")
            << with(sampleReservation(), "typeEvenement", "gala") << QStringList{"Type gala"} << QStringList{}
            << QStringList{} << QStringList{};
        QTest::newRow("known type") << sampleReservation() << QStringList{"Type Mariage"} << QStringList{}
                                    << QStringList{} << QStringList{};
        // A text that can't be read as a date is treated like a missing one, with a dash in both
        // documents. It doesn't stop the generation, unlike a value of another JSON kind in
        // wrongKindsFail().
        QTest::newRow("start that is not a date")
            << with(sampleReservation(), "dateDebut", "demain") << QStringList{"Date de début —"}
            << QStringList{} << QStringList{"Événement : Mariage Koné · —"} << QStringList{};
        // The captions and the word "personnes" stay in place around the dashes, so the contract
        // keeps its layout when these three keys are missing.
        QTest::newRow("no guests nor dates")
            << with(with(with(sampleReservation(), "nbInvites", QJsonValue::Undefined), "dateDebut",
                         QJsonValue::Undefined),
                    "dateFin", QJsonValue::Undefined)
            << QStringList{"Nombre d'invités — personnes", "Date de début —", "Date de fin —"}
            << QStringList{} << QStringList{} << QStringList{};
        // A deposit asked for is no payment: the balance remains 1500000 − 0 = 1500000. The
        // contract must not show 450041 as paid, and the invoice must not mention a deposit at
        // all.
        QTest::newRow("quote: deposit asked, none paid")
            << with(with(sampleReservation(), "acompteVerse", 0), "acompteDemande", 450041)
            << QStringList{"Acompte demandé " + flatMoney(450041), "Acompte versé " + flatMoney(0),
                           "Solde à régler " + flatMoney(1500000)}
            << QStringList{"Acompte versé " + flatMoney(450041)} << QStringList{} << QStringList{"Acompte"};
        QTest::newRow("reservation: nothing said asked")
            << sampleReservation() << QStringList{"Acompte versé " + flatMoney(500000)}
            << QStringList{"Acompte demandé"} << QStringList{} << QStringList{};
        // Angle brackets must come out as characters. Read as rich text, the tags would vanish
        // from the page and the bold would take effect.
        QTest::newRow("hostile name, kept as text")
            << with(sampleReservation(), "client", QJsonObject{{"nom", "<img src=/etc/x.png><b>X</b>"}})
            << QStringList{"<img src=/etc/x.png><b>X</b>"} << QStringList{}
            << QStringList{"<img src=/etc/x.png><b>X</"} << QStringList{};
        // Read as the detail screen and the list read them.
        QTest::newRow("amounts sent as text")
            << with(with(sampleReservation(), "montantTotal", "1500000"), "acompteVerse", "500000")
            << QStringList{fcfa(1500000)} << QStringList{}
            << QStringList{"- " + fcfa(500000), "NET À PAYER " + fcfa(1000000)} << QStringList{};
    }
    void edgeCases() {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, contractHas);
        QFETCH(QStringList, contractLacks);
        QFETCH(QStringList, invoiceHas);
        QFETCH(QStringList, invoiceLacks);
        // No signature is passed, so the rows describe the unsigned contract. Both documents are
        // made from the same record.
        const QString contract =
            flat(PdfProbe(ReservationPdfGenerator::contrat(record, "Yao").toPdf()).text());

        const QString invoice = flat(PdfProbe(ReservationPdfGenerator::facture(record).toPdf()).text());
        for (const QString& s : contractHas)
            QVERIFY2(contract.contains(flat(s)), qPrintable("contract lacks " + s));
        // Flattening matters most for the texts that must be absent: one still holding a space
        // could not be found in the flattened page, and the check would pass whatever was printed.
        for (const QString& s : contractLacks)
            QVERIFY2(!contract.contains(flat(s)), qPrintable("contract has " + s));
        for (const QString& s : invoiceHas)
            QVERIFY2(invoice.contains(flat(s)), qPrintable("invoice lacks " + s));
        for (const QString& s : invoiceLacks)
            QVERIFY2(!invoice.contains(flat(s)), qPrintable("invoice has " + s));
    }

    // A wrongly typed value fails the whole generation with its key named.
    void wrongKindsFail_data() {
        // The key is written as the error message should name it, with a dotted path for a value
        // inside another object, as in "client.email".
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("key");
        QTest::newRow("client not a map") << with(sampleReservation(), "client", "Awa") << "client";
        // Even an empty array is of the wrong kind; it isn't taken as a space without details.
        QTest::newRow("space not a map") << with(sampleReservation(), "espace", QJsonArray{}) << "espace";
        // The documents are stricter here than ReservationRecord::fromJson(), which turns a number
        // in id or statut into text.
        QTest::newRow("reference not a text") << with(sampleReservation(), "reference", 42) << "reference";
        QTest::newRow("date not a text") << with(sampleReservation(), "dateFin", 1718380800) << "dateFin";
        // Text is accepted for an amount when it reads as a number, as "1500000" does in
        // edgeCases_data(). Words are not.
        QTest::newRow("amount not a number")
            << with(sampleReservation(), "montantTotal", "quinze cent mille") << "montantTotal";
        // A null email means no email and passes; true is neither a text nor null, so it fails.
        QTest::newRow("email not a text")
            << with(sampleReservation(), "client", QJsonObject{{"nom", "Awa"}, {"email", true}})
            << "client.email";
    }
    // Uses the asynchronous functions on purpose: the exception has to come out of wait() for the
    // caller to see it. Another exception type is not caught here, so it can't pass for the
    // expected one.
    void wrongKindsFail() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, key);
        for (const bool contract : {true, false}) {
            try {
                if (contract)
                    testenv::wait(ReservationPdfGenerator::generateContrat(record, "Yao"));
                else
                    testenv::wait(ReservationPdfGenerator::generateFacture(record));
                // Reached when the generation returned normally, which is the failure this test
                // looks for.
                QFAIL("the generation should fail");
            } catch (const FormatError& e) {
                // The quotes are part of the search, so "« client »" is not satisfied by a message
                // naming "client.email".
                QVERIFY2(QString::fromUtf8(e.what()).contains("« " + key + " »"), e.what());
            }
        }
    }

    // The signed contract carries the signature picture above the tenant's
    // line; without one, blank space stands there.
    void signedContract() {
        // This size is unlike that of the foreign names test and is looked for again below among
        // the pictures of the PDF.
        const QByteArray png = signaturePng(240, 90);
        const PdfProbe signedPdf(ReservationPdfGenerator::contrat(sampleReservation(), "Yao", png).toPdf());
        QCOMPARE(signedPdf.pages(), 1);
        // Exactly one picture, with its original pixel size: it is embedded as given, not
        // resampled to the size it takes on the page.
        QCOMPARE(signedPdf.images(), QList<QSize>{QSize(240, 90)});
        const PdfProbe unsignedPdf(ReservationPdfGenerator::contrat(sampleReservation(), "Yao").toPdf());
        QVERIFY(unsignedPdf.images().isEmpty());
        // The mark shows on the rendered page, in the tenant's column at the bottom.
        const QImage page = signedPdf.render(1, 72);
        // Counts nearly black pixels, grey below 80 of 255, in the bottom quarter of the right
        // half. An A4 page at 72 dots per inch is about 595 by 842, so the area starts near column
        // 297 and row 631.
        int dark = 0;
        for (int y = page.height() * 3 / 4; y < page.height(); ++y)
            for (int x = page.width() / 2; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 80 ? 1 : 0;
        // The unsigned page gives the number of dark pixels that the text of that area accounts
        // for by itself.
        const QImage blank = unsignedPdf.render(1, 72);
        int blankDark = 0;
        for (int y = blank.height() * 3 / 4; y < blank.height(); ++y)
            for (int x = blank.width() / 2; x < blank.width(); ++x)
                blankDark += qGray(blank.pixel(x, y)) < 80 ? 1 : 0;
        // The margin of 500 pixels asks for a solid mark and not a small shift of the text. Both
        // counts are printed on failure.
        QVERIFY2(dark > blankDark + 500, qPrintable(QStringLiteral("%1 vs %2").arg(dark).arg(blankDark)));
    }

    // The two signature blocks stay level, heading with heading and name with
    // name, whatever the length of the names and with or without a signature.
    void signaturesLevel_data() {
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("withSignature");
        // 24 names of 13 characters and the 23 spaces between them make 335 characters, enough to
        // wrap over several lines in a signature column.
        QStringList many;
        for (int i = 0; i < 24; ++i)
            many << QStringLiteral("Kouadio-Bamba");
        const QString longName = "Aya " + many.join(' ');
        // Each name begins with a short word, "Aya" or "Proprio", by which signaturesLevel() finds
        // the first line of the name however far the rest wraps.
        QTest::newRow("short names") << "Aya Kone"
                                     << "Proprio" << false;
        QTest::newRow("long tenant") << longName << "Proprio" << false;
        QTest::newRow("long tenant, signed") << longName << "Proprio" << true;
        QTest::newRow("short tenant, signed") << "Aya Kone"
                                              << "Proprio" << true;
        // The 300 letters form one word with no space at which to break the line.
        QTest::newRow("300 letters") << "Aya " + QString(300, u'x') << "Proprio" << true;
        QTest::newRow("long owner") << "Aya Kone"
                                    << "Proprio " + many.join(' ') << false;
    }
    void signaturesLevel() {
        QFETCH(QString, tenant);
        QFETCH(QString, owner);
        QFETCH(bool, withSignature);
        // The client is replaced whole, with a telephone so that the record differs between rows
        // in the name alone.
        const QJsonObject record =
            with(sampleReservation(), "client", QJsonObject{{"nom", tenant}, {"telephone", "0102"}});
        const PdfProbe pdf(
            ReservationPdfGenerator::contrat(
                record, owner, withSignature ? std::optional(signaturePng(240, 90)) : std::nullopt)
                .toPdf());
        // Long names can push the signatures to another page, so the last page is read whatever
        // its number.
        const QList<PdfProbe::Word> words = pdf.words(pdf.pages());
        // The lowest occurrence of a word on the last page: the signatures end it.
        const auto top = [&words](const QString& text) {
            // Starts below any real position, so a word that isn't on the page gives −1.
            qreal y = -1;
            for (const PdfProbe::Word& w : words)
                if (w.text == text)
                    y = std::max(y, w.box.top());
            return y;
        };
        // Proves that the heading was found. Two missing words would both give −1 and pass the
        // level check below.
        QVERIFY(top("Bailleur") > 0);
        // Half a unit is allowed for rounding; a block moved by a line of text would be far
        // outside it.
        QVERIFY2(qAbs(top("Bailleur") - top("Locataire")) < 0.5,
                 qPrintable(QStringLiteral("%1 vs %2").arg(top("Bailleur")).arg(top("Locataire"))));
        // The name must stand under its heading, which also rules out a match higher up on the
        // page.
        QVERIFY(top("Proprio") > top("Bailleur"));
        QVERIFY2(qAbs(top("Proprio") - top("Aya")) < 0.5,
                 qPrintable(QStringLiteral("%1 vs %2").arg(top("Proprio")).arg(top("Aya"))));
        // Pictures are saved just when a grab directory is set. The row's tag is in the file name,
        // so rows don't overwrite each other.
        if (!testenv::grabDir().isEmpty())
            pdf.render(pdf.pages(), 100)
                .save(
                    QDir(testenv::grabDir())
                        .filePath(QStringLiteral("contrat-signatures-%1.png").arg(QTest::currentDataTag())));
    }

    // A name of the other direction among the French words of a line keeps its
    // place: each Arabic name reads right to left where it was put, and the
    // words and figures after it stay after it.
    void arabicNamesKeepTheirPlace() {
        // Arabic goes into the event, the space, its address and the client, each of which shares
        // a line with a French caption or with text that follows.
        QJsonObject record = sampleReservation();
        record["nomEvenement"] = "حفل زفاف عائشة";
        // There is no zone in this text, so Qt reads it as local time and the day printed stays 26
        // in every time zone.
        record["dateDebut"] = "2026-12-26T18:00:00";
        QJsonObject espace = record["espace"].toObject();
        espace["nom"] = "قاعة النور";
        espace["adresse"] = "حي النصر";
        // The commune starts with a figure on purpose. Under the Unicode bidirectional rules a
        // number after Arabic letters joins their right-to-left run, so an unisolated address
        // would draw the "2" to its own side.
        espace["commune"] = "2 Plateaux";
        record["espace"] = espace;
        record["client"] = QJsonObject{{"nom", "عائشة بنت علي"}, {"telephone", "+225 07 08 09 10 11"}};
        // QVERIFY would print just the expression, so the fault found on page 1 is logged here
        // with the words searched for.
        const auto inOrder = [](const PdfProbe& pdf, const QStringList& words) {
            const QString fault = pdf.lineOrderFault(1, words);
            if (!fault.isEmpty())
                qWarning("%s", qPrintable(words.join(u' ') + QStringLiteral(": ") + fault));
            return fault.isEmpty();
        };
        const PdfProbe facture(ReservationPdfGenerator::facture(record).toPdf());
        // Words are listed from left to right as they stand on the page, so those of an Arabic
        // name come in the reverse of their reading order. The date after the dot has to stay on
        // the right of the name.
        QVERIFY(inOrder(facture, {"Événement", ":", "عائشة", "زفاف", "حفل", "·", "26", "déc.", "2026"}));
        QVERIFY(inOrder(facture, {"Location", "d'espace", "—", "النور", "قاعة"}));
        // The groups of the telephone number must keep their order too, though the record holds
        // Arabic names.
        QVERIFY(inOrder(facture, {"Tél", ":", "+225", "07", "08", "09", "10", "11"}));
        const PdfProbe contrat(ReservationPdfGenerator::contrat(record, "Yao", std::nullopt).toPdf());
        QVERIFY(inOrder(contrat, {"Adresse", "النصر", "حي", "2", "Plateaux"}));
        // The contract has two lines captioned "Nom", one for the space and one for the client.
        // Each is found by the words after it.
        QVERIFY(inOrder(contrat, {"Nom", "النور", "قاعة"}));
        QVERIFY(inOrder(contrat, {"Nom", "علي", "بنت", "عائشة"}));
        if (!testenv::grabDir().isEmpty()) {
            facture.render(1, 100).save(
                QDir(testenv::grabDir()).filePath(QStringLiteral("facture-arabe.png")));
            contrat.render(1, 100).save(
                QDir(testenv::grabDir()).filePath(QStringLiteral("contrat-arabe.png")));
        }
    }

    // A name carrying its own direction controls (open or stray) stays
    // inside its place: the date after the event's name and the commune
    // after the address stay after every word of it, the caption before.
    void directionControlsStayInTheirName_data() { foreign_names::addDirectionControlRows("حفل زفاف عائشة"); }
    // The same marked name is tried as the event on the invoice and as the address on the
    // contract. In both places figures follow it, "26" and "2", which a direction left open by the
    // name would pull out of place.
    void directionControlsStayInTheirName() {
        QFETCH(QString, marked);
        QJsonObject record = sampleReservation();
        record["nomEvenement"] = marked;
        record["dateDebut"] = "2026-12-26T18:00:00";
        QJsonObject espace = record["espace"].toObject();
        espace["adresse"] = marked;
        espace["commune"] = "2 Plateaux";
        record["espace"] = espace;
        const PdfProbe facture(ReservationPdfGenerator::facture(record).toPdf());
        // The words before and after the name are given apart from it, so the check covers both
        // edges: the caption must stay ahead and the date behind.
        QString fault =
            foreign_names::placeFault(facture, {"Événement", ":"}, marked, {"·", "26", "déc.", "2026"});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const PdfProbe contrat(ReservationPdfGenerator::contrat(record, "Yao", std::nullopt).toPdf());
        fault = foreign_names::placeFault(contrat, {"Adresse"}, marked, {"2", "Plateaux"});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // contrat() itself must throw, before toPdf() is called, so a document with an unreadable
    // picture is never handed out. The type is DocumentException, not the FormatError raised for
    // wrongly typed record values.
    void unreadableSignatureFails() {
        QVERIFY_THROWS_EXCEPTION(DocumentException, ReservationPdfGenerator::contrat(
                                                        sampleReservation(), "Yao", QByteArray("not a png")));
    }

    // Content taller than the page continues on a second page rather than
    // being cut off: every word of a very long address is printed, and the
    // signatures follow.
    void longContentContinues() {
        // The numbers are padded to four digits, lot0001 to lot0900, so that each word can still
        // be cut out once flat() has run them together as "lot0001lot0002".
        QStringList words;
        for (int i = 1; i <= 900; ++i)
            words << QStringLiteral("lot%1").arg(i, 4, 10, QLatin1Char('0'));
        const QJsonObject record =
            with(sampleReservation(), "espace",
                 QJsonObject{{"nom", "Salle"}, {"adresse", words.join(' ')}, {"commune", "Bingerville"}});
        const PdfProbe pdf(ReservationPdfGenerator::contrat(record, "Yao").toPdf());
        QVERIFY2(pdf.pages() >= 2, qPrintable(QString::number(pdf.pages())));
        const QString text = flat(pdf.text());
        static const QRegularExpression lot(QStringLiteral("lot\\d{4}"));
        QStringList found;
        for (auto it = lot.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        // Comparing the whole lists catches a word that was lost, printed twice or moved at the
        // page break.
        QCOMPARE(found, words);
        QVERIFY(text.contains(QStringLiteral("Bingerville")));
        QVERIFY(text.contains(flat("Le bailleur décline toute responsabilité")));
        // Reads the last page alone, to prove that the signatures come after the long text and not
        // on the page where it began.
        QVERIFY(flat(pdf.text(pdf.pages())).contains(flat("Signature du Locataire")));
    }

    // Names of a million characters (a broken import) print as the detail
    // shows them, ending in "…": laid out whole they kept the window busy
    // for minutes and made a document of hundreds of pages.
    void hugeNamesPrintTheirShownPart() {
        // The phrase has 20 characters, so it takes 50,000 rounds to reach a million.
        QString huge;
        while (huge.size() < 1'000'000)
            huge += QStringLiteral("Mariage Koné Traoré ");
        QJsonObject record = with(sampleReservation(), "nomEvenement", huge);
        record = with(record, "client", QJsonObject{{"nom", huge}, {"telephone", "0102"}});
        record = with(record, "espace", QJsonObject{{"nom", huge}, {"commune", "Cocody"}});
        // The expected text comes from shownPart() itself, so the test follows a change of the
        // shown length.
        const QString shown = flat(shownPart(huge));
        // Each document goes on to its end after the names.
        const QList<std::pair<Document, QString>> documents{
            {ReservationPdfGenerator::contrat(record, "Yao"), QStringLiteral("Signature du Locataire")},
            {ReservationPdfGenerator::facture(record), QStringLiteral("NET À PAYER")}};
        for (const auto& [doc, end] : documents) {
            const PdfProbe pdf(doc.toPdf());
            // Ten pages is a loose bound: it leaves room for the shortened names to wrap but not
            // for a name laid out whole.
            QVERIFY2(pdf.pages() <= 10, qPrintable(QString::number(pdf.pages())));
            const QString text = flat(pdf.text());
            QVERIFY(text.contains(shown.left(200)));
            // A piece 40 characters longer than the shown length must be absent, which proves that
            // the name was cut and not just followed by an ellipsis.
            QVERIFY(!text.contains(flat(huge.left(kShownLength + 40))));
            QVERIFY(text.contains(QChar(0x2026)));
            QVERIFY2(text.contains(flat(end)), qPrintable(end));
        }
    }

    void dateFormats_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<bool>("valid");
        // Late enough for the day to change with the zone: at UTC+3 this is midnight on 11
        // January.
        QTest::newRow("UTC") << "2025-01-10T21:00:00.000Z" << true;
        // Half an hour after summer time starts in the European Union, so the conversion has to
        // use the new offset there: 01:30 UTC is 03:30 in Paris.
        QTest::newRow("offset") << "2025-03-30T01:30:00+00:00" << true;
        QTest::newRow("empty") << "" << false;
        // A day written with slashes is no ISO date, so it gives a dash rather than a guess at the
        // order of day and month.
        QTest::newRow("not a date") << "10/01/2025" << false;
    }
    void dateFormats() {
        QFETCH(QString, iso);
        QFETCH(bool, valid);
        const QLocale fr(QLocale::French, QLocale::France);
        // Converted to local time as the helpers are expected to do, so the rows hold in any zone.
        // For the invalid rows this value is unused and a dash is expected.
        const QDateTime local = QDateTime::fromString(iso, Qt::ISODateWithMs).toLocalTime();
        QCOMPARE(reservation_pdf_generator::_fmtDatetime(iso),
                 valid ? fr.toString(local, QStringLiteral("dd MMM yyyy · HH:mm")) : QStringLiteral("—"));
        QCOMPARE(reservation_pdf_generator::_fmtDateShort(iso),
                 valid ? fr.toString(local, QStringLiteral("dd MMM yyyy")) : QStringLiteral("—"));
    }

    void fileNames_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("name");
        QTest::newRow("contract") << sampleReservation() << "contrat"
                                  << "contrat_krv-2025-0042.pdf";
        QTest::newRow("invoice") << sampleReservation() << "facture"
                                 << "facture_krv-2025-0042.pdf";
        QTest::newRow("signed, no reference")
            << with(sampleReservation(), "reference", QJsonValue::Undefined) << "contrat_signe"
            << "contrat_signe_resa.pdf";
    }
    void fileNames() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, prefix);
        QFETCH(QString, name);
        QCOMPARE(reservation_pdf_generator::fileName(prefix, record), name);
    }
};

// This main creates a GUI application, which Qt needs before fonts can be used to lay out and
// paint text.
QTEST_MAIN(TstReservationPdfGenerator)
#include "tst_reservation_pdf_generator.moc"
