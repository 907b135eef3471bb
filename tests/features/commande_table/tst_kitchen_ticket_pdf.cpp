/*
 * Builds kitchen tickets from order JSON and reads the PDF back to check its width, title, fonts,
 * text and print time. Before each test a manual clock is set to 5 March 2026, 19:42, which makes
 * the printed time predictable. The text tests pass an order through ticket() to get the PDF's
 * text and through lines() to get comparable lines. The table-driven test wants its expected lines
 * in order and its forbidden fragments nowhere in the raw text.
 */
#include "core/clock.h"
#include "features/commande_table/presentation/kitchen_ticket_pdf.h"
#include "support/pdf_probe.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using testenv::await;

// The kitchen ticket read back as a customer's viewer reads it.
class TstKitchenTicketPdf : public QObject {
    Q_OBJECT
    ManualClock* clock = nullptr;

    // Builds and parses a new PDF on each call, so two calls on either side of a clock change can
    // show different print times.
    static QString ticket(const QJsonObject& order) {
        return PdfProbe(await(buildKitchenTicket(order, "Maquis Chez Awa"))).text();
    }
    // The text's non-empty lines, blanks squeezed.
    static QStringList lines(const QString& text) {
        QStringList out;
        for (const QString& line : text.split('\n')) {
            const QString squeezed = line.simplified();
            if (!squeezed.isEmpty())
                out << squeezed;
        }
        return out;
    }

private slots:
    void init() {
        testenv::installMemoryPlatform();
        auto manual = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 5), QTime(19, 42)));
        // The pointer must be taken before the next line moves manual away and leaves it empty.
        // Through it a test can advance the clock the application is using.
        clock = manual.get();
        app_clock::setClock(std::move(manual));
    }
    void cleanup() { app_clock::setClock(nullptr); }

    void pageAndFonts() {
        const QJsonObject order{{"reference", "CMD-7"},
                                {"lignes", QJsonArray{QJsonObject{{"nomProduit", "Garba"}}}}};
        const PdfProbe pdf(await(buildKitchenTicket(order, "Maquis")));
        QCOMPARE(pdf.pages(), 1);
        // 80 mm (226.77 points; the PDF writer keeps whole points).
        const double width = pdf.info("Page size").section(' ', 0, 0).toDouble();
        // 80 / 25.4 * 72 gives 226.77 points. Whole widths of 226 and 227 both pass, being 0.77
        // and 0.23 away.
        QVERIFY2(qAbs(width - 226.77) < 1, qPrintable(pdf.info("Page size")));
        QCOMPARE(pdf.info("Title"), QString());
        for (const PdfProbe::Font& font : pdf.fonts()) {
            QVERIFY2(font.name.startsWith("LiberationSans"), qPrintable(font.name));
            QVERIFY(font.embedded);
        }
    }

    void content_data() {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QStringList>("expected"); // lines in this order
        QTest::addColumn<QStringList>("absent");
        // The second line has no quantity and blank texts: it must print as "1 x Bissap", with no
        // options line and no empty note label.
        const QJsonArray lignes{QJsonObject{{"quantite", 2},
                                            {"nomProduit", "Poulet braisé"},
                                            {"optionsTexte", "Sauce piment"},
                                            {"note", "Bien cuit"}},
                                QJsonObject{{"nomProduit", "Bissap"}, {"optionsTexte", ""}, {"note", ""}}};
        QTest::newRow("table order")
            << QJsonObject{{"reference", "CMD-12"}, {"table", QJsonObject{{"numero", 4}}},
                           {"lignes", lignes},      {"note", "Sans glaçons"},
                           {"clientNom", "Awa"},    {"clientTel", "0707070707"}}
            << QStringList{"Maquis Chez Awa",  "TICKET CUISINE",    "CMD-12 05/03 19:42",
                           "TABLE 4",          "2 x Poulet braisé", "Sauce piment",
                           "Note : Bien cuit", "1 x Bissap",        "Note commande : Sans glaçons",
                           "Client : Awa",     "Tel : 0707070707",  "Tavik Event"}
            << QStringList{"Zone :", "Note : \n"};
        // The order also has a table number, yet the take-away mode decides the heading.
        // Forbidding "Cocody" covers the address and the zone at once.
        QTest::newRow("take-away keeps its address to itself")
            << QJsonObject{{"modeRetrait", "A_EMPORTER"},
                           {"table", QJsonObject{{"numero", 4}}},
                           {"adresseLivraison", "Rue 12, Cocody"},
                           {"zoneLivraison", "Cocody"},
                           {"lignes", lignes}}
            << QStringList{"À EMPORTER", "2 x Poulet braisé"} << QStringList{"Cocody", "TABLE"};
        QTest::newRow("delivery") << QJsonObject{{"modeRetrait", "LIVRAISON"},
                                                 {"adresseLivraison", "Rue 12, Cocody"},
                                                 {"zoneLivraison", "Cocody"},
                                                 {"clientNom", ""},
                                                 {"clientTel", ""},
                                                 {"note", ""}}
                                  << QStringList{"LIVRAISON", "Zone : Cocody", "Rue 12, Cocody",
                                                 "Tavik Event"}
                                  << QStringList{"Client :", "Tel :", "Note commande"};
        // A mode the ticket has no heading for falls back to "SUR PLACE" when no table is given.
        QTest::newRow("other mode without a table")
            << QJsonObject{{"modeRetrait", "DRIVE"}} << QStringList{"SUR PLACE"} << QStringList{"TABLE"};
        QTest::newRow("hostile name stays text")
            << QJsonObject{{"clientNom", "<img src=/etc/x.png><b>X</b>"}}
            << QStringList{"Client : <img src=/etc/x.png><b>X</b>"} << QStringList{};
    }
    void content() {
        QFETCH(QJsonObject, order);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        const QString text = ticket(order);
        const QStringList shown = lines(text);
        qsizetype at = 0;
        for (const QString& line : expected) {
            // The search starts after the previous match, so lines may stand between two expected
            // ones but the order must hold. A text expected twice would need two separate lines.
            const qsizetype found = shown.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable(line + " not in order in:\n" + shown.join('\n')));
            at = found + 1;
        }
        // Searched in the raw text, because "Note : \n" ends in a blank and a line break, which
        // lines() would have removed.
        for (const QString& missing : absent)
            QVERIFY2(!text.contains(missing), qPrintable(missing));
    }

    // Without lines the two dividers meet: nothing stands between the mode and the footer.
    void noLinesAndPrintTime() {
        const QStringList shown = lines(ticket({{"reference", "R1"}}));
        QCOMPARE(shown, (QStringList{"Maquis Chez Awa", "TICKET CUISINE", "R1 05/03 19:42", "SUR PLACE",
                                     "Tavik Event"}));
        // The same order built a minute later must show 19:43, so the time is read when the ticket
        // is built and is not kept from the first one.
        clock->advance(std::chrono::minutes(1));
        QVERIFY(ticket({{"reference", "R1"}}).contains("05/03 19:43"));
    }
};

QTEST_MAIN(TstKitchenTicketPdf)
#include "tst_kitchen_ticket_pdf.moc"
