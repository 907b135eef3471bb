/*
 * Qt Test suite that drives the ticketing tab of an event through its widgets, then checks both
 * what is painted and what ends up in the preference store. A typical test seeds the JSON arrays
 * of ticket types and sales for reservation r1, opens the tab, clicks through a sheet and reads
 * the arrays back. Seeding has to come before the tab is opened, because the first labels checked
 * are built from the stored data. The QR tests go through pixels: a widget is grabbed as an image
 * and decoded, and the result is compared with the stored code. Two functions, the code format
 * test and part of the long code test, call the billetterie_tab functions directly.
 */
#include "../event_fixture.h"
#include "core/format/bidi_text.h"
#include "features/evenement/billetterie/billeterie_tab.h"
#include "features/evenement/billetterie/ticket_office.h"
#include "features/evenement/screens/event_widgets.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "ui/list/list_view.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Builds one ticket type in the shape the store holds. The id is a string, and "vendu" is a
// counter kept on the type itself, so a test can claim sales without seeding any sale record.
QJsonObject type(const QString& id, const QString& nom, double prix, int quota, int vendu) {
    return {{"id", id}, {"nom", nom}, {"prix", prix}, {"quota", quota}, {"vendu", vendu}};
}

} // namespace

class TstBilleterieTab : public QObject {
    Q_OBJECT

    EventFixture f;

    // Waits until the tab has settled into one of its three states: no types, load error, or
    // summary. On timeout it returns nullptr instead of failing, since QVERIFY's bare return does
    // not compile in a function that returns a value; callers therefore check the pointer.
    BilleterieTab* openTab(const QJsonObject& record = EventFixture::reservation()) {
        auto* tab = f.open(new BilleterieTab(record.value("id").toString(), record));
        if (!testenv::waitFor([tab] {
                return tab->findChild<QWidget*>("aucunType") || tab->findChild<QWidget*>("erreurTypes") ||
                       tab->findChild<QWidget*>("resume");
            }))
            return nullptr;
        return tab;
    }
    // Looks the card up afresh on each call, polling until it appears. After a sale, call it again
    // rather than keep an old pointer, because the card may have been redrawn. Gives nullptr if
    // the card never shows.
    QWidget* card(BilleterieTab* tab, const QString& id) {
        QWidget* c = nullptr;
        (void)testenv::waitFor([&] { return (c = tab->findChild<QWidget*>("type_" + id)) != nullptr; });
        return c;
    }
    _AddTypeSheet* openTypeSheet(BilleterieTab* tab) {
        if (!f.click(tab, "creerType"))
            return nullptr;
        return f.overlay<_AddTypeSheet>();
    }

private slots:
    // Qt Test runs init and cleanup around each test function and each data row, so the shared
    // fixture is restarted every time; the first checks of createTypes rely on finding no type
    // left by the previous row.
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void createTypes_data() {
        // An empty preset means no chip is clicked. For "nom", a null QString means the field is
        // not touched, while an empty or blank one is typed as given.
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("prix");
        QTest::addColumn<QString>("quota");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QJsonObject>("stored"); // without "id"
        // A quota left empty is stored as 999. The next row types "0" and expects 0, so empty and
        // zero must stay distinct.
        QTest::newRow("preset, empty quota")
            << "VIP" << QString() << "25000"
            << "" << true << QJsonObject{{"nom", "VIP"}, {"prix", 25000}, {"quota", 999}, {"vendu", 0}};
        // "VIP " with its trailing space must be stored as "VIP", and a price of 0 is accepted,
        // unlike the missing price below.
        QTest::newRow("trimmed name")
            << ""
            << "VIP "
            << "0"
            << "0" << true << QJsonObject{{"nom", "VIP"}, {"prix", 0}, {"quota", 0}, {"vendu", 0}};
        QTest::newRow("no price") << "Table" << QString() << ""
                                  << "10" << false << QJsonObject{};
        QTest::newRow("blank name") << ""
                                    << "   "
                                    << "100"
                                    << "10" << false << QJsonObject{};
    }
    void createTypes() {
        QFETCH(QString, preset);
        QFETCH(QString, nom);
        QFETCH(QString, prix);
        QFETCH(QString, quota);
        QFETCH(bool, created);
        QFETCH(QJsonObject, stored);
        auto* tab = openTab();
        QVERIFY(tab);
        QCOMPARE(EventFixture::labelText(tab, "aucunType"), "Aucun type de ticket défini.");
        QCOMPARE(EventFixture::labelText(tab, "aucuneVente"), "Aucun ticket vendu.");
        QVERIFY(!tab->findChild<QWidget*>("resume"));
        auto* sheet = openTypeSheet(tab);
        QVERIFY(sheet);
        if (!preset.isEmpty())
            QVERIFY(f.click(sheet, "preset_" + preset));
        // Tests for null, not for empty: in the preset rows the name has to come from the chip
        // alone.
        if (!nom.isNull())
            QTest::keyClicks(sheet->findChild<QLineEdit*>("nom"), nom);
        QTest::keyClicks(sheet->findChild<QLineEdit*>("prix"), prix);
        QTest::keyClicks(sheet->findChild<QLineEdit*>("quota"), quota);
        // "VIP " leaves the chip unselected.
        if (nom == "VIP ")
            QVERIFY(!sheet->findChild<QAbstractButton*>("preset_VIP")->isChecked());
        if (!preset.isEmpty())
            QVERIFY(sheet->findChild<QAbstractButton*>("preset_" + preset)->isChecked());
        QVERIFY(f.click(sheet, "creer"));
        // Read straight after the click with no retry, so the new type must already be written
        // when f.click returns.
        const QJsonArray types = EventFixture::stored("billetterie_types_r1");
        if (!created) {
            QCOMPARE(types.size(), 0);
            // A refused form leaves the same sheet open, so the user can correct it.
            QCOMPARE(f.overlay<_AddTypeSheet>(), sheet);
            return;
        }
        QCOMPARE(types.size(), 1);
        QJsonObject t = types[0].toObject();
        // The id is not known in advance, so it is taken out of this copy before the exact
        // comparison. toLongLong gives 0 for text that is not a number, so the check also demands
        // a numeric id.
        QVERIFY(t.take("id").toString().toLongLong() > 0);
        QCOMPARE(t, stored);
        QVERIFY(card(tab, types[0].toObject().value("id").toString()));
        QTRY_VERIFY(tab->findChild<QWidget*>("resume"));
        // With a quota of 0 the type is sold out from the start, and the bar must show 0.0 even
        // though the ratio would be 0 / 0.
        if (stored.value("quota").toInt() == 0) {
            auto* sell =
                card(tab, types[0].toObject().value("id").toString())->findChild<QPushButton*>("vendre");
            QCOMPARE(sell->text(), "Complet");
            QVERIFY(!sell->isEnabled());
            QCOMPARE(tab->findChild<QWidget*>("barre")->property("ratio").toDouble(), 0.0);
        }
    }

    void sellingWithQrAndWhatsApp() {
        EventFixture::store("billetterie_types_r1",
                            {type("1", "Early Bird", 5000, 2, 0), type("2", "Early Bird", 8000, 10, 3)});
        auto* tab = openTab();
        QVERIFY(tab);
        // Totals come from the counters on the types, as no sale is stored yet: 0 × 5000 + 3 ×
        // 8000 = 24000, and 0 + 3 sold out of 2 + 10.
        QCOMPARE(EventFixture::digits(EventFixture::labelText(tab, "revenus")), "24000FCFA");
        QCOMPARE(EventFixture::labelText(tab, "vendusQuota"), "3 / 12");
        QVERIFY(f.click(card(tab, "1"), "vendre"));
        auto* sheet = f.overlay<_TicketSheet>();
        QVERIFY(sheet);
        const TicketVendu ticket = sheet->ticket();
        // Reservation id, name in capitals without its space, a 13-digit time, then four digits
        // from 0 to 8.
        QVERIFY2(QRegularExpression("^TKT_r1_EARLYBIRD_\\d{13}[0-8]{4}$").match(ticket.codeQr).hasMatch(),
                 qPrintable(ticket.codeQr));
        // The expected text has no spaces, hence "EarlyBird", because the label is compared after
        // going through digits().
        QCOMPARE(EventFixture::digits(EventFixture::labelText(sheet, "typePrix")),
                 isolated("EarlyBird") + "—5000FCFA");
        QCOMPARE(EventFixture::labelText(sheet, "evenement"), "Mariage Koné");
        // What the sheet's QR code says, read back from its pixels.
        const auto read = PdfProbe::decodeQr(sheet->findChild<QWidget*>("qr")->grab().toImage());
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].text, ticket.codeQr);

        QVERIFY(f.click(sheet, "whatsapp"));
        QCOMPARE(f.env.urls->opened.size(), 1);
        const QString sent = QUrlQuery(f.env.urls->opened[0]).queryItemValue("text", QUrl::FullyDecoded);
        // U+2068 and U+2069 isolate each inserted name, so that right-to-left text in it cannot
        // reorder the words around it.
        QCOMPARE(sent, "*🎫 Ticket \u2068Early Bird\u2069*\nÉvénement : \u2068Mariage Koné\u2069\nCode : " +
                           ticket.codeQr + "\n\n_Présentez ce QR code à l'entrée_\n_Tavik Event_");
        // An override left open in the event's name ends inside it.
        QVERIFY(billetterie_tab::whatsAppText(ticket, "Awa \u202EDiop")
                    .contains("Événement : \u2068Awa \u202EDiop\u202C\u2069\nCode"));

        // Stored: the ticket, and only the counter of the type sold (same names, other ids).
        const QJsonArray ventes = EventFixture::stored("billetterie_ventes_r1");
        QCOMPARE(ventes.size(), 1);
        QJsonObject v = ventes[0].toObject();
        // keys() returns the names sorted, so this list must be alphabetical; it also fails if a
        // field is added or dropped.
        QCOMPARE(v.keys(),
                 (QStringList{"codeQr", "createdAt", "id", "prix", "scanned", "typeId", "typeNom"}));
        QCOMPARE(v.value("typeId"), "1");
        QCOMPARE(v.value("prix").toDouble(), 5000.0);
        QCOMPARE(v.value("scanned"), false);
        const QJsonArray types = EventFixture::stored("billetterie_types_r1");
        // Both types are called "Early Bird", so only the id can tell which counter goes up: 0
        // becomes 1 here, and the other stays at 3.
        QCOMPARE(types[0].toObject().value("vendu").toInt(), 1);
        QCOMPARE(types[1].toObject().value("vendu").toInt(), 3);
        f.nav()->pop();
        // Retried because the tab catches up after the sale: 24000 + 5000 = 29000.
        QTRY_COMPARE(EventFixture::digits(EventFixture::labelText(tab, "revenus")), "29000FCFA");
        auto* list = tab->findChild<ListView*>("ventes");
        QVERIFY(list);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->paintedRow(0)["typeNom"].text, "Early Bird");
        // The list's small QR code reads back too.
        QTRY_VERIFY(!list->rowRect(0).isEmpty());
        // Enlarged four times without smoothing, so the small modules keep hard edges for the
        // decoder.
        const QImage row =
            list->viewport()
                ->grab(list->rowRect(0))
                .toImage()
                .scaled(list->rowRect(0).size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const auto small = PdfProbe::decodeQr(row);
        QCOMPARE(small.size(), 1);
        QCOMPARE(small[0].text, ticket.codeQr);
    }

    // A code stored before codes were kept short, past what a QR code holds:
    // the list and the ticket sheet show no QR code, and the gate admits it.
    void aStoredCodeTooLongForAQrCode() {
        // 7 + 2400 + 18 = 2425 characters.
        const QString code = u"TKT_r1_"_s + QString(2400, u'A') + u"_17815000000001234"_s;
        EventFixture::store("billetterie_types_r1", {type("1", "Long", 1000, 5, 1)});
        // "scanned" is left out, which counts as not yet admitted; the gate check at the end
        // depends on it.
        const QJsonObject sold{{"id", "9"},    {"typeId", "1"},  {"typeNom", "Long"},
                               {"prix", 1000}, {"codeQr", code}, {"createdAt", "2026-06-14T20:15:00.000"}};
        EventFixture::store("billetterie_ventes_r1", {sold});
        auto* tab = openTab();
        QVERIFY(tab);
        auto* list = tab->findChild<ListView*>("ventes");
        QVERIFY(list);
        QTRY_VERIFY(!list->rowRect(0).isEmpty());
        QCOMPARE(list->paintedRow(0)["typeNom"].text, "Long");
        QVERIFY(PdfProbe::decodeQr(list->viewport()->grab(list->rowRect(0)).toImage()).isEmpty());

        const TicketVendu ticket{"9", "1", "Long", 1000, code, "2026-06-14T20:15:00.000", false};
        // Created directly, without a parent and outside the navigator, so this test has to delete
        // it.
        auto* sheet = new _TicketSheet(ticket, EventFixture::reservation());
        sheet->resize(400, 700);
        QVERIFY(!sheet->grab().isNull());
        auto* qr = sheet->findChild<event_widgets::QrView*>("qr");
        QVERIFY(qr);
        // The view still keeps the full text when it cannot draw it.
        QCOMPARE(qr->text(), code);
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            f.grab(tab, dark ? "billetterie_long_code_dark" : "billetterie_long_code_light");
            f.grab(sheet, dark ? "ticket_long_code_dark" : "ticket_long_code_light");
        }
        delete sheet;

        const std::optional<billetterie_tab::Entree> in = billetterie_tab::entrer(code);
        QVERIFY(in);
        // True because this ticket had not been admitted before.
        QVERIFY(in->first);
        QCOMPARE(in->ticket.typeNom, "Long");
    }

    void lastPlaceDoubleClickSellsOnce() {
        EventFixture::store("billetterie_types_r1", {type("1", "VIP", 10000, 2, 1)});
        auto* tab = openTab();
        QVERIFY(tab);
        // Quota 2 with 1 sold leaves exactly one place.
        auto* sell = card(tab, "1")->findChild<QPushButton*>("vendre");
        QVERIFY(sell->isEnabled());
        // Two clicks before the card redraws.
        emit sell->clicked();
        // Emitting the signal skips the button's enabled check, so the sale handler itself must
        // see that no place is left. The button must also outlive the first emit, which rules out
        // deleting the card inside the handler.
        emit sell->clicked();
        QCOMPARE(EventFixture::stored("billetterie_ventes_r1").size(), 1);
        QCOMPARE(EventFixture::stored("billetterie_types_r1")[0].toObject().value("vendu").toInt(), 2);
        QVERIFY(f.overlay<_TicketSheet>());
        f.nav()->pop();
        // The card is fetched again on each retry, since the button held above may belong to a
        // card already replaced.
        QTRY_COMPARE(card(tab, "1")->findChild<QPushButton*>("vendre")->text(), "Complet");
        QVERIFY(!card(tab, "1")->findChild<QPushButton*>("vendre")->isEnabled());
        QCOMPARE(EventFixture::labelText(card(tab, "1"), "ligne"), "2 vendus / 2 quota — 0 restants");
        QCOMPARE(card(tab, "1")->findChild<QWidget*>("barre")->property("full").toBool(), true);
    }

    void codes_data() {
        QTest::addColumn<QString>("reservation");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("prefix");
        // Only the first eight characters of the reservation id are kept: 65f0c2a1ffee01 gives
        // 65f0c2a1.
        QTest::newRow("long id") << "65f0c2a1ffee01"
                                 << "Early Bird"
                                 << "TKT_65f0c2a1_EARLYBIRD_1700000000000";
        QTest::newRow("short id") << "r1"
                                  << "vip"
                                  << "TKT_r1_VIP_1700000000000";
        // The name part is plain ASCII, whatever a scanner's keyboard layout.
        QTest::newRow("accents") << "abcdefgh"
                                 << "Entrée Été"
                                 << "TKT_abcdefgh_ENTREEETE_1700000000000";
        // Spaces, brackets, the degree sign, the dash and the exclamation mark drop out, while the
        // digit stays and "œ" becomes OE.
        QTest::newRow("signs") << "r1"
                               << "Entrée VIP (n°1) — cœur!"
                               << "TKT_r1_ENTREEVIPN1COEUR_1700000000000";
        // Here the accent is a separate combining character after a plain "e"; it must vanish just
        // like a precomposed one.
        QTest::newRow("separate accents") << "r1" << u"Pre\u0301vente"_s << "TKT_r1_PREVENTE_1700000000000";
        // Nothing of the name survives, so two underscores meet. The code is still valid in form.
        QTest::newRow("no Latin letter") << "r1"
                                         << "حفل 🎉"
                                         << "TKT_r1__1700000000000";
    }
    void codes() {
        QFETCH(QString, reservation);
        QFETCH(QString, nom);
        QFETCH(QString, prefix);
        // The time is passed in, which makes everything but the last four digits predictable.
        const QString code = billetterie_tab::codeTicket(reservation, nom, 1700000000000);
        QCOMPARE(code.left(prefix.size()), prefix);
        // Checked before the loop, so that right(4) is exactly the suffix and not part of the
        // time.
        QCOMPARE(code.size(), prefix.size() + 4);
        for (QChar c : code.right(4))
            QVERIFY(c >= u'0' && c <= u'8');
    }

    void storedFormsAndDamage() {
        // Absent "vendu" and "scanned" read 0 and false; whole prices read as reals.
        EventFixture::store("billetterie_types_r1",
                            {QJsonObject{{"id", "1"}, {"nom", "A"}, {"prix", 100}, {"quota", 5}}});
        EventFixture::store("billetterie_ventes_r1", {QJsonObject{{"id", "9"},
                                                                  {"typeId", "1"},
                                                                  {"typeNom", "A"},
                                                                  {"prix", 100},
                                                                  {"codeQr", "TKT_r1_A_1"},
                                                                  {"createdAt", "2026-06-14T20:15:00.000"}}});
        // A null event name, as opposed to an absent key.
        auto* tab = openTab(EventFixture::reservation({{"nomEvenement", QJsonValue()}}));
        QVERIFY(tab);
        // One sale is stored for this type, yet the line says 0 sold: the count comes from
        // "vendu", not from counting sales.
        QCOMPARE(EventFixture::labelText(card(tab, "1"), "ligne"), "0 vendus / 5 quota — 5 restants");
        auto* list = tab->findChild<ListView*>("ventes");
        QVERIFY(list);
        QCOMPARE(list->paintedRow(0)["heure"].text, "14/06 20:15");
        QVERIFY(f.click(card(tab, "1"), "vendre"));
        auto* sheet = f.overlay<_TicketSheet>();
        QVERIFY(sheet);
        // Without a name the sheet omits the label, whereas the message below keeps its line with
        // nothing after the colon.
        QVERIFY(!sheet->findChild<QLabel*>("evenement"));
        QVERIFY(f.click(sheet, "whatsapp"));
        // value(0) yields an empty URL if nothing was opened, so the check fails instead of
        // reading past the end.
        QVERIFY(QUrlQuery(f.env.urls->opened.value(0))
                    .queryItemValue("text", QUrl::FullyDecoded)
                    .contains("\nÉvénement : \n"));
        f.nav()->pop();

        // A damaged type list: "Erreur", no summary, and no sale writes anything.
        platform::preferences().setString("billetterie_types_r1", "{pas du json");
        // The preference was changed directly, so the provider must be told to load it again.
        providers().invalidate(typesTicketProvider("r1"));
        QTRY_VERIFY(tab->findChild<QWidget*>("erreurTypes"));
        QVERIFY(!tab->findChild<QWidget*>("resume"));
        // The seeded sale plus the one made above; the damaged type list leaves the sales
        // untouched.
        QCOMPARE(EventFixture::stored("billetterie_ventes_r1").size(), 2);
    }

    void looks() {
        QJsonArray types;
        // One name that looks like HTML, one in Arabic, and one type that is full at 100 of 100.
        for (int i = 0; i < 3; ++i)
            types.append(type(QString::number(i),
                              i == 0   ? "<img src=/etc/x.png><b>VIP</b>"
                              : i == 1 ? "تذكرة عائلية 2"
                                       : "Standard",
                              5000 * (i + 1), 100, i == 2 ? 100 : 40));
        EventFixture::store("billetterie_types_r1", types);
        QJsonArray ventes;
        for (int i = 0; i < 3000; ++i)
            ventes.append(QJsonObject{{"id", QString::number(i)},
                                      {"typeId", "1"},
                                      {"typeNom", "Standard"},
                                      {"prix", 10000},
                                      {"codeQr", "TKT_r1_STANDARD_" + QString::number(i)},
                                      {"createdAt", "2026-06-14T20:15:00.000"}});
        EventFixture::store("billetterie_ventes_r1", ventes);
        f.nav()->resize(820, 1000);
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            auto* tab = openTab();
            QVERIFY(tab);
            // At least 3000, not exactly: the dark pass sells a ticket, so the light pass starts
            // with 3001.
            QVERIFY(tab->findChild<ListView*>("ventes")->count() >= 3000);
            QCOMPARE(EventFixture::labelText(card(tab, "0"), "nom"),
                     "🎫 " + isolated("<img src=/etc/x.png><b>VIP</b>"));
            // QLabel guesses rich text by default and would render the tags; plain text shows the
            // name as typed.
            QCOMPARE(card(tab, "0")->findChild<QLabel*>("nom")->textFormat(), Qt::PlainText);
            f.grab(f.nav(), dark ? "billetterie_dark" : "billetterie_light");
            f.grab(tab, dark ? "billetterie_tab_dark" : "billetterie_tab_light");
            QVERIFY(f.click(card(tab, "1"), "vendre"));
            QVERIFY(f.overlay<_TicketSheet>());
            f.grab(f.nav(), dark ? "ticket_dark" : "ticket_light");
            if (dark)
                testenv::grabAtScreenSizes(f.nav()->window(), "billetterie_ticket");
            // The first pop closes the ticket sheet and the second the tab, so the next theme
            // opens a new tab.
            f.nav()->pop();
            f.nav()->pop();
        }
    }
};

// Supplies main() with an application object. The moc output is included below because the
// Q_OBJECT class is declared in a .cpp, not in a header.
QTEST_MAIN(TstBilleterieTab)
#include "tst_billeterie_tab.moc"
