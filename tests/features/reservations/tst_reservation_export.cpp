/*
 * Checks the WhatsApp text written for a reservation, the link that carries it, and the saving of
 * a contract to disk. The expected message is rebuilt line by line by a local helper, so a data
 * row gives only the values that vary. Links and saved files go to an in-memory platform installed
 * before each test, and the tests read them back from there.
 */
#include "core/format/money_formatter.h"
#include "features/reservations/reservation_export.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "platform/url_launcher.h"
#include "support/file_name_fingerprint.h"
#include "support/pdf_probe.h"
#include "support/test_env.h"
#include "ui/documents/document_export.h"

#include <QDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// The balance expected from this record is 1500000 - 500000 = 1000000.
QJsonObject resa() {
    return QJsonObject{{"id", "r1"},
                       {"reference", "KRV-2025-0042"},
                       {"client", QJsonObject{{"nom", "Aïcha Koné"}}},
                       {"nomEvenement", "Mariage Koné"},
                       {"dateDebut", "2025-06-14T12:00:00Z"},
                       {"montantTotal", 1500000},
                       {"acompteVerse", 500000}};
}

// The object is taken by value, so the caller's record stays whole and calls can be nested to drop
// several keys.
QJsonObject without(QJsonObject o, const QString& key) {
    o.remove(key);
    return o;
}

// A name as the message shows it: between its isolates.
QString shown(const QString& name) {
    // U+2068 and U+2069 keep a name's writing direction from affecting the text around it. An
    // empty name gets no marks at all.
    return name.isEmpty() ? name : u'\u2068' + name + u'\u2069';
}

// The names of client and event go through shown(), while the reference and date are inserted
// bare, so the expectation also fixes which values are isolated.
QString message(const QString& hello, const QString& document, const QString& reference, const QString& event,
                const QString& date, double total, double solde, double over = 0) {
    QStringList lines{"Bonjour " + shown(hello) + ",",
                      "Veuillez trouver ci-joint votre " + document + " Tavik Event.",
                      "",
                      "Référence : " + reference,
                      "Événement : " + shown(event),
                      "Date : " + date,
                      "Montant total : " + fcfa(total),
                      "Solde restant : " + fcfa(solde)};
    // The line for an excess appears only when there is one; the default of 0 leaves it out.
    if (over > 0)
        lines << "Trop-perçu : " + fcfa(over);
    return (lines << ""
                  << "Pour toute question, n'hésitez pas à nous contacter.")
        .join('\n');
}

} // namespace

class TstReservationExport : public QObject {
    Q_OBJECT

    testenv::Platform m_env;

private slots:
    // Runs before each test function and each data row, so opened links and the unavailable flag
    // do not carry over.
    void init() { m_env = testenv::installMemoryPlatform(); }

    void whatsAppMessage_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // Taken from the generator's own date helper, so the rows do not depend on how the date is
        // written.
        const QString date = reservation_pdf_generator::_fmtDateShort("2025-06-14T12:00:00Z");
        QTest::newRow("contract") << resa() << "Contrat de location"
                                  << message("Aïcha Koné", "contrat de location", "KRV-2025-0042",
                                             "Mariage Koné", date, 1500000, 1000000);
        // Without a client the greeting keeps its comma and reads "Bonjour ,".
        QTest::newRow("no client name")
            << without(resa(), "client") << "Facture"
            << message("", "facture", "KRV-2025-0042", "Mariage Koné", date, 1500000, 1000000);
        // Missing values become dashes. The event's dash still stands between isolates, because
        // the helper wraps any event text that is not empty.
        QTest::newRow("no reference, no event, no date")
            << without(without(without(resa(), "reference"), "nomEvenement"), "dateDebut") << "Contrat signé"
            << message("Aïcha Koné", "contrat signé", "—", "—", "—", 1500000, 1000000);
        // 2000000 - 1500000 = 500000 is owed back, and the balance stops at 0 instead of going
        // negative.
        QJsonObject overpaid = resa();
        overpaid["acompteVerse"] = 2000000;
        QTest::newRow("deposit above the total")
            << overpaid << "Facture"
            << message("Aïcha Koné", "facture", "KRV-2025-0042", "Mariage Koné", date, 1500000, 0, 500000);
        // U+202E opens a right-to-left override that the name never closes. The message must add
        // U+202C inside the isolate to end it.
        QJsonObject marked = resa();
        marked["client"] = QJsonObject{{"nom", "Awa \u202EDiop"}};
        QTest::newRow("override left open in the name")
            << marked << "Facture"
            << message("Awa \u202EDiop\u202C", "facture", "KRV-2025-0042", "Mariage Koné", date, 1500000,
                       1000000);
        // The whole title is lower-cased, including the letters of the quote number.
        QTest::newRow("quote title lower-cased")
            << resa() << "Devis DV-2025-007"
            << message("Aïcha Koné", "devis dv-2025-007", "KRV-2025-0042", "Mariage Koné", date, 1500000,
                       1000000);
    }
    void whatsAppMessage() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(reservation_export::whatsAppMessage(record, title), expected);
    }

    // The text travels whole in the click-to-chat link, without a number.
    void sentThroughTheUrlLauncher() {
        QVERIFY(reservation_export::sendWhatsApp(resa(), QStringLiteral("Facture")));
        QCOMPARE(m_env.urls->opened.size(), 1);
        const QUrl url = m_env.urls->opened.first();
        QCOMPARE(url.host(), QStringLiteral("wa.me"));
        // A bare path means the link names no phone number.
        QCOMPARE(url.path(), QStringLiteral("/"));
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 reservation_export::whatsAppMessage(resa(), QStringLiteral("Facture")));
        // Spaces must be percent-encoded in the link, while the decoded text above still equals
        // the message.
        QVERIFY(!url.toEncoded().contains(' '));
    }

    void whatsAppUnavailable() {
        m_env.urls->unavailable = true;
        // An unavailable launcher is reported through the return value, and the caller shows the
        // constant below.
        QVERIFY(!reservation_export::sendWhatsApp(resa(), QStringLiteral("Facture")));
        QCOMPARE(reservation_export::kWhatsAppUnavailable,
                 QStringLiteral("WhatsApp non disponible sur cet appareil"));
    }

    // The contract saved under a name made from a hostile reference stays in
    // the folder it is offered in, and is the contract.
    void contractSavedInsideTheFolder() {
        QJsonObject record = resa();
        record["reference"] = "../../KRV-1/x";
        // The maker holds its own copy of the record, and exp keeps the maker while the coroutine
        // runs.
        DocumentExport exp(
            [record]() -> QCoro::Task<Document> {
                co_return ReservationPdfGenerator::contrat(record, "Yao");
            },
            reservation_pdf_generator::fileName(QStringLiteral("contrat"), record));
        exp.start();
        // The maker never suspends, so the document is ready as soon as start() returns, with no
        // polling.
        QCOMPARE(exp.state(), DocumentExport::State::Ready);
        // share() gives a false value when saving went well.
        QVERIFY(!exp.share());
        // Slashes become underscores, each pair of dots becomes one dot and letters are
        // lower-cased. The fingerprint is taken from the name before these changes.
        QCOMPARE(m_env.saveDialog->offered,
                 QStringList{"contrat_._._krv-1_x" +
                             testenv::fileNameFingerprint("contrat_../../KRV-1/x.pdf") + ".pdf"});
        // Reads the file back from the offered folder to show that the contract itself was written
        // there.
        const QString saved =
            QDir(m_env.saveDialog->folder.path()).filePath(m_env.saveDialog->offered.first());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(PdfProbe(file.readAll()).text().contains(QStringLiteral("CONTRAT DE LOCATION")));
    }
};

QTEST_MAIN(TstReservationExport)
#include "tst_reservation_export.moc"
