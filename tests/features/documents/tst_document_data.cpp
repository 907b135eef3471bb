/*
 * Checks the words and data behind receipts and discharges without opening a window: the discharge
 * templates and how they are filled, the document number, the JSON that registers a document, and
 * the body text used when none is written. Apart from the check of the template list, each test is
 * a pair: the _data slot builds a table of rows, and the slot of the same name runs once per row
 * and fetches its columns. Document types cross the tables as int and are cast back to DocType.
 * The sentences are spelled out in full, so a change of wording must be made here too.
 */
#include "core/format/money_formatter.h"
#include "features/documents/document_data.h"
#include "features/documents/tavik_document_pdf.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

class TstDocumentData : public QObject {
    Q_OBJECT

private slots:
    // Position matters as much as wording, because fill_data picks its template by index: 1 is
    // "Réception de somme", 3 is "Remise de clés / de l'espace". Inserting a template anywhere but
    // at the end shifts those rows.
    void templatesInOrder() {
        QStringList titles;
        for (const DechargeTemplate& t : DechargeTemplates::all())
            titles << t.titre;
        QCOMPARE(titles, (QStringList{"Décharge de responsabilité", "Réception de somme",
                                      "Restitution de caution", "Remise de clés / de l'espace",
                                      "État des lieux / fin d'événement", "Décharge libre"}));
        // The free template is compared unfilled: the names in braces are the slots that fill
        // replaces, while the bracketed prompt is plain text for the user to overwrite.
        QCOMPARE(DechargeTemplates::all().last().texte,
                 "Je soussigné(e) {client} déclare, au titre de {objet} :\n\n[Rédigez ici les termes de la "
                 "décharge…]\n\nFait le {date}.");
    }

    void fill_data() {
        QTest::addColumn<int>("modele");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("objet");
        QTest::addColumn<QString>("responsable");
        QTest::addColumn<QString>("expected");
        // Two spaces count as blank just like an empty string, so both the client and the object
        // become a dotted line to complete by hand. The full stop after the second one belongs to
        // the sentence.
        QTest::newRow("only the amount")
            << 1 << ""
            << "150000 FCFA"
            << "  "
            << ""
            << "Je soussigné(e) …………… reconnais avoir reçu la somme de 150000 FCFA au titre de : ……………. La "
               "présente vaut décharge pour le versement effectué. Fait le 05/03/2027.";
        // Names and the object are trimmed, then wrapped in U+2068 and U+2069 so that their
        // writing direction cannot reorder the sentence around them. The amount is inserted bare.
        QTest::newRow("everything, trimmed")
            << 2 << "  Awa Koné "
            << "200000 FCFA"
            << "la salle Akwaba"
            << " M. Yao "
            << "Je soussigné(e) \u2068Awa Koné\u2069 reconnais avoir reçu la somme de 200000 FCFA "
               "correspondant à la "
               "restitution "
               "de la caution versée pour \u2068la salle Akwaba\u2069. Je déclare n'avoir plus aucune "
               "réclamation à ce "
               "titre et "
               "décharge \u2068M. Yao\u2069 de toute obligation s'y rapportant. Fait le 05/03/2027.";
        // A missing responsible person reads "le responsable" instead of the dotted line a missing
        // client gets.
        QTest::newRow("no responsible person")
            << 3 << "Awa"
            << ""
            << "Jardin"
            << ""
            << "Je soussigné(e) \u2068Awa\u2069 reconnais avoir reçu ce jour les clés "
               "et l'accès à l'espace \u2068Jardin\u2069, en bon état. "
               "Je décharge le responsable de la garde de l'espace et des "
               "clés à compter de la présente remise. Fait "
               "le 05/03/2027.";
        // A name's own override is closed inside its isolate, not left to run over the sentence.
        QTest::newRow("override in the name") << 1 << "Awa \u202EDiop"
                                              << "150000 FCFA"
                                              << "Location"
                                              << ""
                                              << "Je soussigné(e) \u2068Awa \u202EDiop\u202C\u2069 reconnais "
                                                 "avoir reçu la somme de 150000 FCFA au "
                                                 "titre de : \u2068Location\u2069. La présente vaut décharge "
                                                 "pour le versement effectué. Fait le "
                                                 "05/03/2027.";
    }
    void fill() {
        QFETCH(int, modele);
        QFETCH(QString, client);
        QFETCH(QString, montant);
        QFETCH(QString, objet);
        QFETCH(QString, responsable);
        // The time of day is there to show that it leaves no trace: 18:45 on this day still prints
        // as 05/03/2027.
        const QDateTime date(QDate(2027, 3, 5), QTime(18, 45));
        // QTEST fetches the "expected" column itself, so there is no QFETCH for it above.
        QTEST(DechargeTemplates::fill(DechargeTemplates::all().at(modele).texte, client, date, montant, objet,
                                      responsable),
              "expected");
    }

    void numero_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        // The number is a prefix, then yyMMdd, then HHmm. Seconds are cut, not rounded: 09:07:59
        // gives 0907, not 0908.
        QTest::newRow("receipt") << int(DocType::recu) << QDateTime(QDate(2027, 3, 5), QTime(9, 7, 59))
                                 << "REC-270305-0907";
        QTest::newRow("discharge") << int(DocType::decharge) << QDateTime(QDate(2026, 12, 31), QTime(23, 59))
                                   << "DEC-261231-2359";
    }
    // Each row is numbered twice, the second time with its seconds taken off, so 09:07:59 is
    // compared with 09:07:00. Two documents of one type made within the same minute therefore
    // share a number, which cannot serve as a unique key.
    void numero() {
        QFETCH(int, type);
        QFETCH(QDateTime, now);
        QTEST(document_model::numero(DocType(type), now), "expected");
        // The same minute gives the same number.
        QCOMPARE(document_model::numero(DocType(type), now.addSecs(-now.time().second())),
                 document_model::numero(DocType(type), now));
    }

    // The registration body, compared by value.
    void registrationBody_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withAmount");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject base{{"orgName", "Tavik Event"},
                               {"guestName", "Awa Koné"},
                               {"docDate", "2027-03-05T14:30:00.250"},
                               {"baseUrl", "https://tavikplace.ci"}};
        // QJsonObject copies behave as values, so what is inserted here does not reach base or the
        // discharge built from it below.
        QJsonObject receipt = base;
        receipt.insert("type", "RECEIPT");
        receipt.insert("amount", 50000.0);
        receipt.insert("details",
                       QJsonObject{{"objet", "Acompte"}, {"numeroPiece", "CI-123"}, {"telephone", "0707"}});
        QTest::newRow("receipt with everything") << int(DocType::recu) << true << "CI-123"
                                                 << "0707" << receipt;
        // What is missing is left out, not sent as null, zero or an empty string: there is no
        // "amount" key, and "details" keeps the object alone.
        QJsonObject discharge = base;
        discharge.insert("type", "DECHARGE");
        discharge.insert("details", QJsonObject{{"objet", "Acompte"}});
        QTest::newRow("discharge without amount or details") << int(DocType::decharge) << false << ""
                                                             << "" << discharge;
    }
    void registrationBody() {
        QFETCH(int, type);
        QFETCH(bool, withAmount);
        document_model::Registration r;
        r.type = DocType(type);
        r.guestName = "Awa Koné";
        if (withAmount)
            r.amount = 50000;
        // The 250 milliseconds make the fraction visible in "14:30:00.250"; a whole second would
        // not show whether it is kept.
        r.docDate = QDateTime(QDate(2027, 3, 5), QTime(14, 30, 0, 250));
        r.baseUrl = "https://tavikplace.ci";
        r.objet = "Acompte";
        QFETCH(QString, piece);
        QFETCH(QString, telephone);
        r.numeroPiece = piece;
        r.telephone = telephone;
        QTEST(document_model::registrationBody(r), "expected");
    }

    // The body text when none is written.
    void bodyText_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("montant"); // < 0: none
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("expected");
        const QString fcfa = "{M}"; // the amount as moneyFormatter writes it
        QTest::newRow("receipt without mode")
            << int(DocType::recu) << 150000.0 << ""
            << ""
            << "Reçu de \u2068Awa\u2069 la somme de " + fcfa + " au titre de l'objet précisé ci-dessous.";
        QTest::newRow("receipt with Wave")
            << int(DocType::recu) << 150000.0 << "Wave"
            << ""
            << "Reçu de \u2068Awa\u2069 la somme de " + fcfa +
                   " (\u2068Wave\u2069) au titre de l'objet précisé ci-dessous.";
        QTest::newRow("discharge without amount")
            << int(DocType::decharge) << -1.0 << ""
            << ""
            << "Je soussigné(e) \u2068Awa\u2069, reconnais par la présente avoir reçu / pris en charge ce "
               "qui est décrit "
               "ci-dessous, et décharge Tavik Event de toute responsabilité à ce sujet.";
        // A text of three spaces counts as not written, so the default sentence is used, with the
        // amount as an extra clause in its middle.
        QTest::newRow("discharge with amount")
            << int(DocType::decharge) << 150000.0 << ""
            << "   "
            << "Je soussigné(e) \u2068Awa\u2069, reconnais par la présente avoir reçu / pris en charge ce "
               "qui est décrit "
               "ci-dessous, pour un montant de " +
                   fcfa + ", et décharge Tavik Event de toute responsabilité à ce sujet.";
        QTest::newRow("a written text, trimmed") << int(DocType::decharge) << -1.0 << ""
                                                 << "  Mon texte.  "
                                                 << "Mon texte.";
    }
    void bodyText() {
        QFETCH(int, type);
        QFETCH(double, montant);
        QFETCH(QString, mode);
        QFETCH(QString, texte);
        DocumentData d;
        d.type = DocType(type);
        d.nom = "Awa";
        if (montant >= 0)
            d.montant = montant;
        if (!mode.isEmpty())
            d.modePaiement = mode;
        // Three spaces are not empty here, so that row does set the text and leaves it to bodyText
        // to treat it as blank.
        if (!texte.isEmpty())
            d.texte = texte;
        QFETCH(QString, expected);
        // The rows hold {M} in place of the amount, so they do not depend on the formatter's
        // spacing. The replacement is fixed at 150000, so a row with another amount would need its
        // own.
        QCOMPARE(TavikDocumentPdf::bodyText(d),
                 expected.replace("{M}", moneyFormatter("FCFA").format(150000)));
    }
};

// A QCoreApplication is enough while no test creates a widget; one that did would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TstDocumentData)
#include "tst_document_data.moc"
