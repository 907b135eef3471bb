#include "features/commande_table/tables/menu_qr_poster.h"
#include "features/evenement/event_fixture.h"
#include "features/evenement/screens/personnel_tab.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "features/reservations/online/booking_qr_poster.h"
#include "platform/file_name.h"
#include "platform/visible_text.h"
#include "support/posted_events.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The eight hexadecimal digits a cut or altered name ends with, as a
// document's file name shows them.
QString tail(const QString& whole) {
    return QString::fromLatin1(
        QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

const QString kLongHall =
    u"Salle des fêtes du quartier Plateau, grande terrasse couverte avec vue sur la lagune Ébrié, Abidjan – lot "_s;

} // namespace

class TstDocumentNamesApart : public QObject {
    Q_OBJECT

    EventFixture f;

private slots:
    // Two spaces, sales or posters a reader tells apart never share a file:
    // the second saved would replace the first one's document.
    void distinctNamesGiveDistinctFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Long names that differ past the cut: only eight hexadecimal digits
        // keep them apart, and these two share them.
        QTest::newRow("menu poster, long names, lot numbers differ")
            << u"menu"_s << kLongHall + u"31186"_s << kLongHall + u"127193"_s;
        QTest::newRow("booking poster, long names, lot numbers differ")
            << u"reservation"_s << kLongHall + u"36879"_s << kLongHall + u"42062"_s;
        // A name with a sign replaced is offered as its shown part and the
        // digits; a space named as that very text gets the same file.
        QTest::newRow("menu poster, slash vs its fingerprinted look")
            << u"menu"_s << u"Terrasse/"_s << u"Terrasse-"_s + tail(u"menu_Terrasse/.pdf"_s);
        QTest::newRow("booking poster, colon vs its fingerprinted look")
            << u"reservation"_s << u"Salle A:1"_s << u"Salle A_1-"_s + tail(u"reservation_Salle A:1.pdf"_s);
        QTest::newRow("receipt, question mark vs its fingerprinted look")
            << u"recu"_s << u"V?42"_s << u"V_42-"_s + tail(u"recu_V?42.pdf"_s);
        // Canonically equivalent spellings are folded before the name is
        // compared with what it shows: a compatibility ideograph (a Hanja
        // name) and a Kelvin sign are read as other characters.
        QTest::newRow("menu poster, compatibility ideograph")
            << u"menu"_s << u"\uF900 Hall"_s << u"\u8C48 Hall"_s;
        QTest::newRow("receipt, Kelvin sign") << u"recu"_s << u"\u212A-2045"_s << u"K-2045"_s;
    }
    void distinctNamesGiveDistinctFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QVERIFY(first != second);
        const auto file = [&](const QString& name) {
            if (kind == u"menu"_s)
                return menu_qr_poster::fileName(name);
            if (kind == u"reservation"_s)
                return booking_qr_poster::fileName(name);
            return readableFileName(u"recu_"_s, name, u".pdf"_s);
        };
        const QString a = file(first);
        const QString b = file(second);
        QVERIFY2(a != b, qPrintable(u"both saved as "_s + a));
    }

    // A name that shows nothing is refused: a blank braille cell is drawn as
    // an empty square of nothing, as a Hangul filler is.
    void blankLookingNameShowsNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("braille blank") << u"\u2800"_s;
        QTest::newRow("three braille blanks") << u"\u2800\u2800\u2800"_s;
        QTest::newRow("braille blank between spaces") << u" \u2800 "_s;
        QTest::newRow("braille blank and zero-width space") << u"\u200B\u2800\u200B"_s;
        QTest::newRow("braille blank and no-break space") << u"\u00A0\u2800\u3000"_s;
        QTest::newRow("braille blank and Hangul filler") << u"\u3164\u2800"_s;
    }
    void blankLookingNameShowsNothing() {
        QFETCH(QString, name);
        QStringList codes;
        for (const QChar c : name)
            codes << u"U+%1"_s.arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        QVERIFY2(showsNothing(name), qPrintable(u"taken as a name: "_s + codes.join(u' ')));
    }

    // The same names pasted into an event's add sheets add no one.
    void blankLookingNameAddsNoOne_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("name");
        for (const char* sheet : {"prestataire", "personnel"}) {
            QTest::addRow("%s, braille blank", sheet) << QString::fromLatin1(sheet) << u"\u2800"_s;
            QTest::addRow("%s, braille blanks and spaces", sheet)
                << QString::fromLatin1(sheet) << u" \u2800\u2800 "_s;
        }
    }
    void blankLookingNameAddsNoOne() {
        QFETCH(QString, sheet);
        QFETCH(QString, name);
        f.start();
        int added = 0;
        SheetScaffold* shown = nullptr;
        QString submit;
        if (sheet == u"prestataire"_s) {
            shown = f.open(new _AddPrestataireSheet(u"r1"_s, [&added](const Prestataire&) { ++added; }));
            submit = u"ajouterPrestataire"_s;
        } else {
            shown = f.open(new _AddPersonnelSheet(u"r1"_s, [&added](const PersonnelMembre&) { ++added; }));
            submit = u"ajouterMembre"_s;
        }
        auto* nom = shown->findChild<QLineEdit*>(u"nom"_s);
        QVERIFY(nom);
        nom->setText(u"Awa"_s);
        nom->setText(name);
        EventFixture::click(shown, submit);
        testenv::runPosted();
        const int seen = added;
        f.stop();
        QCOMPARE(seen, 0);
    }
};

QTEST_MAIN(TstDocumentNamesApart)
#include "tst_document_names_apart.moc"
