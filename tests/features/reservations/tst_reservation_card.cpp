/*
 * Checks how a reservation list paints its card and reacts to taps. JSON records become rows in a
 * real, shown list, and paintedRow hands back what the card drew under names such as "montant", so
 * the tests compare texts, colours and rectangles instead of pixels. Data-driven rows cover
 * defaults, statuses and queued creations, a second group feeds names of millions of characters,
 * and the last test clicks at positions taken from the painted card. The list has to be sized,
 * filled and exposed before a row is read, which the OneList helper does in that order.
 */
#include "core/format/money_formatter.h"
#include "features/reservations/screens/reservation_card.h"
#include "support/test_env.h"
#include "ui/theme/app_colors.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Text that does not parse gives a null document, whose object() is empty, so a typo in a literal
// would show up as a record made of defaults.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// A list showing the given records, laid out and on screen.
struct OneList {
    ReservationList list{std::make_unique<ReservationCard>()};

    // The size is set before the records and before show(), so that the card is laid out at the
    // width the test asked for. The wait matters because paintedRow and the mouse clicks work on a
    // list that is on screen.
    OneList(const QList<QJsonObject>& records, QSize size) {
        list.resize(size);
        QList<ReservationRecord> rows;
        for (const QJsonObject& record : records)
            rows << ReservationRecord::fromJson(record);
        list.model().setRecords(rows);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, testenv::waitTimeout()));
    }
};

// Tells a text that was not painted from one painted empty: the queued creation expects "<absent>"
// for its date but "" for its space.
QString textOf(const RowCanvas::Recording& card, const char* name) {
    return card.contains(QLatin1String(name)) ? card.value(QLatin1String(name)).text
                                              : QStringLiteral("<absent>");
}

} // namespace

class TstReservationCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::installMemoryPlatform(); }

    void rows_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QStringList>("facts"); // event, client, date, guests, badges, total, space
        // The expected amounts come from the formatter itself, so these rows check that the card
        // uses it and do not fix how it groups digits.
        const QString fcfa = moneyFormatter(QStringLiteral("FCFA")).format(0);
        // Noon UTC stays 13 June in local zones from UTC-12 to UTC+11, so the expected day does
        // not hang on the machine's zone there.
        QTest::newRow("confirmed, every key")
            << json(
                   R"({"id":"r1","statut":"CONFIRME","nomEvenement":"Mariage Koné","client":{"nom":"Awa Koné"},
                       "espace":{"nom":"Salle Akwaba"},"dateDebut":"2026-06-13T12:00:00.000Z","nbInvites":250,
                       "montantTotal":1500000,"_count":{"badges":3}})")
            << "Confirmé" << AppColors::success()
            << QStringList{"Mariage Koné", "Awa Koné", "13 juin 2026",
                           "250 inv.",     "3 badges", moneyFormatter(QStringLiteral("FCFA")).format(1500000),
                           "Salle Akwaba"};
        // Missing names become a dash and a missing guest count still shows as 0, whereas the date
        // and the badges are not painted at all.
        QTest::newRow("empty record: defaults, no date, no badges")
            << QJsonObject() << "Option" << AppColors::warning()
            << QStringList{"—", "—", "<absent>", "0 inv.", "<absent>", fcfa, "—"};
        QTest::newRow("one badge keeps the plural")
            << json(R"({"statut":"ANNULE","_count":{"badges":1}})") << "Annulé" << AppColors::error()
            << QStringList{"—", "—", "<absent>", "0 inv.", "1 badges", fcfa, "—"};
        // A status the card does not know is shown by its raw code. A badge count of 0 is left out
        // just like a missing count.
        QTest::newRow("unknown status, muted")
            << json(R"({"statut":"LITIGE","_count":{"badges":0}})") << "LITIGE" << AppColors::textMuted()
            << QStringList{"—", "—", "<absent>", "0 inv.", "<absent>", fcfa, "—"};
        // The _pending flag wins over "OPTION" for both the pill's text and its colour. A space
        // name that is present but empty stays empty; the dash is for a missing key, as in the
        // empty record above.
        QTest::newRow("queued creation")
            << json(R"({"id":"pending_1","_pending":true,"statut":"OPTION","reference":"à synchroniser",
                       "client":{"nom":"Yao"},"espace":{"nom":""},"typeEvenement":"","nomEvenement":"—",
                       "montantTotal":0,"nbInvites":0})")
            << "À synchroniser" << AppColors::gold()
            << QStringList{"—", "Yao", "<absent>", "0 inv.", "<absent>", fcfa, ""};
    }
    void rows() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, pill);
        QFETCH(QColor, colour);
        QFETCH(QStringList, facts);
        OneList one({record}, QSize(700, 400));
        const RowCanvas::Recording card = one.list.paintedRow(0);
        QCOMPARE(textOf(card, "pill"), pill);
        // The colour is checked twice, as the function computes it and as the pill was painted, so
        // a card that ignored its own function would fail.
        QCOMPARE(ReservationCard::colour(ReservationRecord::fromJson(record), AppColors::of()), colour);
        QCOMPARE(card.value("pill").color, colour);
        // Same order as the facts column, since both are read with one index; a field added to one
        // has to be added to the other at the same place.
        const char* names[] = {"nomEvenement", "clientNom", "date",     "invites",
                               "badges",       "montant",   "espaceNom"};
        for (int i = 0; i < facts.size(); ++i)
            QCOMPARE(textOf(card, names[i]), facts[i]);
    }

    // Names of millions of characters show the start of the name, as a name cut
    // where a row stops reading would.
    void hugeNamesShowTheirStart_data() {
        QTest::addColumn<QString>("name");
        QString words;
        while (words.size() < 3'000'000)
            words += QStringLiteral("Mariage Koné à l'hôtel Ivoire ");
        QTest::newRow("words") << words;
        // An emoji takes two UTF-16 units. With kShownLength - 1 letters in front, the first emoji
        // has one unit on each side of the bound, so a cut by count alone would split the pair.
        QTest::newRow("emoji across the bound") << QString(RowCanvas::kShownLength - 1, QLatin1Char('W')) +
                                                       QStringLiteral("🎉").repeated(1'000'000);
        QTest::newRow("one unbroken run") << QString(2'000'000, QChar(0x0628)); // Arabic
    }
    void hugeNamesShowTheirStart() {
        QFETCH(QString, name);
        const auto record = [](const QString& text) {
            return QJsonObject{{"id", "r1"},
                               {"nomEvenement", text},
                               {"client", QJsonObject{{"nom", text}}},
                               {"espace", QJsonObject{{"nom", text}}}};
        };
        // What stands before the "…" that ends a text; the mark of a right-to-left
        // name's direction may follow the "…".
        const auto beforeEllipsis = [](QString text) -> std::optional<QString> {
            // Direction marks, U+200E and U+200F, are taken off first, otherwise the "…" would not
            // be the last character of a right-to-left name.
            while (text.endsWith(QChar(0x200E)) || text.endsWith(QChar(0x200F)))
                text.chop(1);
            if (!text.endsWith(QChar(0x2026)))
                return std::nullopt;
            return text.chopped(1);
        };
        // A shown part without an ellipsis turns into an empty string here, which the next check
        // rejects.
        const QString cut = beforeEllipsis(RowCanvas::shownPart(name)).value_or(QString());
        QVERIFY(!cut.isEmpty() && cut.size() <= RowCanvas::kShownLength);
        QVERIFY(name.startsWith(cut));
        OneList huge({record(name)}, QSize(900, 300));
        // The second list gets only the cut name. Equal painted texts in both lists show that what
        // lies beyond the cut has no influence on the card.
        OneList bounded({record(cut)}, QSize(900, 300));
        const RowCanvas::Recording shown = huge.list.paintedRow(0);
        for (const char* field : {"nomEvenement", "clientNom", "espaceNom"}) {
            const QString text = textOf(shown, field);
            // Has to come before the dereference below: it leaves the test when the text has no
            // ellipsis and the optional is empty.
            QVERIFY2(beforeEllipsis(text), field);
            QString start = *beforeEllipsis(text);
            if (start.endsWith(QChar(0x200D)))
                start.chop(1); // the joiner Qt puts after a joining letter before the ellipsis
            QVERIFY2(!start.isEmpty() && name.startsWith(start), field);
            QCOMPARE(text, textOf(bounded.list.paintedRow(0), field));
        }
    }

    void wholeCardIsOneTapTarget() {
        OneList one({json(R"({"id":"r1","nomEvenement":"Gala"})"), json(R"({"id":"r2"})")}, QSize(600, 400));
        // With a gap of 12, the click at card.bottom() + 6 further down lands in the middle of the
        // space between the cards.
        one.list.setRowGap(12);
        ListView& list = one.list;
        QSignalSpy tapped(&list, &ListView::rowActivated);
        const QRect card = list.rowRect(0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.paintedRow(0).value("montant").rect.center());
        // Ten pixels inside the corner, away from the amount clicked before, to show that the card
        // reacts beyond its texts.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, card.bottomRight() - QPoint(10, 10));
        QCOMPARE(tapped.size(), 2);
        QCOMPARE(tapped.at(1).at(0).toInt(), 0);
        // The gap between two cards is no card.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(card.center().x(), card.bottom() + 6));
        QCOMPARE(tapped.size(), 2);
        // After the click in the gap that must not count, this one shows that the list still
        // reports taps and passes the index of the row hit.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.rowRect(1).center());
        QCOMPARE(tapped.size(), 3);
        QCOMPARE(tapped.at(2).at(0).toInt(), 1);
    }
};

QTEST_MAIN(TstReservationCard)
#include "tst_reservation_card.moc"
