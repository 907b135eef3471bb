/*
 * Checks the tab that sets a reservation's revenue, its own total plus linked till sales, against
 * its expenses. Tests seed the preference store first, then open the tab on reservation "r1" and
 * read its labels by object name, because what the tab shows comes from that stored data. The
 * sheet tests go the other way: they type into the expense sheet, save, and look for the result
 * under "depenses_r1" and in the tab's rows. The id "r1" ties it together, since the sales, the
 * expense key and the tab all have to use it.
 */
#include "event_fixture.h"
#include "features/evenement/screens/rentabilite_tab.h"
#include "features/pos/pos_storage.h"
#include "features/reservations/detail_fixture.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

// Tells whether the named child would be seen once the tab itself is shown, so it does not depend
// on the window being exposed. A child that does not exist counts as not shown, so a negative
// check passes for a hidden widget and for an absent one.
bool shows(QWidget* tab, const QString& name) {
    auto* w = tab->findChild<QWidget*>(name);
    return w && w->isVisibleTo(tab);
}

// Strips the narrow no-break space, the no-break space and the plain space, so an amount compares
// the same whichever of them groups its digits: "400 000 FCFA" becomes "400000FCFA".
QString digits(QString text) {
    text.remove(QChar(0x202F));
    text.remove(QChar(0xA0));
    return text.remove(u' ');
}

// Builds a sale linked to reservation `resa`. The creation time is fixed, so no test depends on
// the day it runs.
Vente vente(const QString& id, const QString& resa, double total, bool annule = false) {
    Vente v;
    v.id = id;
    v.reservationId = resa;
    v.total = total;
    v.annule = annule;
    v.createdAt = u"2026-06-14T10:00:00.000"_s;
    return v;
}

} // namespace

// The one fixture member serves all the tests. QTest calls init and cleanup around each data row
// as well as each plain test, so every row starts from a fresh f.start().
class TstRentabiliteTab : public QObject {
    Q_OBJECT

    EventFixture f;

    // Opens the tab on "r1" and returns it once the till sales are in and the summary is visible;
    // figures read earlier could lack the sales. It gives null on a timeout instead of using
    // QVERIFY, which cannot return from a function with a result, so callers check the pointer.
    RentabiliteTab* openTab(const QJsonObject& record) {
        auto* tab = f.open(new RentabiliteTab(u"r1"_s, record));
        if (!testenv::waitFor([tab] { return tab->ventesPos() && shows(tab, u"resume"_s); }))
            return nullptr;
        return tab;
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void figuresAsShown_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QList<double>>("ventes"); // linked sales of the till "default"
        QTest::addColumn<QJsonArray>("depenses");
        QTest::addColumn<QString>("benefice");
        QTest::addColumn<QString>("marge");
        QTest::addColumn<bool>("ventesRow");
        const auto d = [](const char* id, double montant) {
            return QJsonObject{{"id", id}, {"label", "x"}, {"montant", montant}};
        };
        QTest::newRow("nothing") << QJsonObject{{"id", "r1"}} << QList<double>{} << QJsonArray{} << "0FCFA"
                                 << "0.0%" << false;
        // Revenue is 500000 + 100000 = 600000 and expenses are 200000, which leaves 400000; 400000
        // / 600000 gives 66.7%.
        QTest::newRow("66.7") << QJsonObject{{"id", "r1"}, {"montantTotal", 500000}} << QList<double>{100000}
                              << QJsonArray{d("1", 150000), d("2", 50000)} << "400000FCFA"
                              << "66.7%" << true;
        // The margin is not held at -100%: 100000 - 250000 = -150000, which is -150.0% of the
        // revenue.
        QTest::newRow("loss") << QJsonObject{{"id", "r1"}, {"montantTotal", 100000}} << QList<double>{}
                              << QJsonArray{d("1", 250000)} << "-150000FCFA"
                              << "-150.0%" << false;
        // With no revenue there is nothing to divide by, so the margin reads 0.0% although the
        // result is a loss.
        QTest::newRow("no revenue") << QJsonObject{{"id", "r1"}} << QList<double>{}
                                    << QJsonArray{d("1", 20000)} << "-20000FCFA"
                                    << "0.0%" << false;
    }
    void figuresAsShown() {
        QFETCH(QJsonObject, record);
        QFETCH(QList<double>, ventes);
        QFETCH(QJsonArray, depenses);
        QFETCH(QString, benefice);
        QFETCH(QString, marge);
        QFETCH(bool, ventesRow);
        QList<Vente> list;
        for (double total : ventes)
            list << vente(QString::number(list.size()), u"r1"_s, total);
        // Added to every row, "nothing" included: if cancelled sales counted, that row would show
        // 999999 instead of 0 and its till sales line would appear.
        list << vente(u"c"_s, u"r1"_s, 999999, true); // cancelled: no revenue
        // Sales and expenses are both stored before the tab opens, so that its first load finds
        // them.
        pos_models::saveVentesCaisse(u"default"_s, list);
        EventFixture::store(u"depenses_r1"_s, depenses);
        RentabiliteTab* tab = openTab(record);
        QVERIFY(tab);
        QCOMPARE(digits(tab->findChild<QLabel*>(u"benefice"_s)->text()), benefice);
        QCOMPARE(tab->findChild<QLabel*>(u"marge"_s)->text(), marge);
        QCOMPARE(shows(tab, u"ventesPos"_s), ventesRow);
        QVERIFY(!shows(tab, u"chargementPos"_s));
        QCOMPARE(shows(tab, u"aucuneDepense"_s), depenses.isEmpty());
    }

    void addAndRemoveExpenses() {
        RentabiliteTab* tab = openTab(EventFixture::reservation());
        QVERIFY(EventFixture::click(tab, u"ajouterDepense"_s));
        auto* sheet = f.overlay<_AddDepenseSheet>();
        QVERIFY(sheet);
        // A category chip must not look chosen before the user picks one.
        QVERIFY(!sheet->findChild<QAbstractButton*>(u"categorie_Sécurité"_s)->isChecked());
        auto* label = sheet->findChild<QLineEdit*>(u"libelle"_s);
        auto* amount = sheet->findChild<QLineEdit*>(u"montant"_s);
        label->setText(u"Sono louée"_s);
        // The chip's text replaces what was typed: "Sono louée" becomes "Traiteur", not a mix of
        // the two.
        QVERIFY(EventFixture::click(sheet, u"categorie_Traiteur"_s));
        QCOMPARE(label->text(), u"Traiteur"_s);
        // No amount: nothing stored, the sheet stays.
        QVERIFY(EventFixture::click(sheet, u"enregistrer"_s));
        // The key itself must be absent: a refused save does not even write an empty list.
        QVERIFY(!platform::preferences().contains(u"depenses_r1"_s));
        // A letter is turned away; a decimal part is refused under the field,
        // never merged into the amount.
        QTest::keyClicks(amount, u"2500.5"_s);
        QCOMPARE(amount->text(), u"2500.5"_s);
        QVERIFY(EventFixture::click(sheet, u"enregistrer"_s));
        QVERIFY(!platform::preferences().contains(u"depenses_r1"_s));
        QCOMPARE(sheet->findChild<QLabel*>(u"montantErreur"_s)->text(),
                 u"Pas de décimales : les montants sont en FCFA entiers"_s);
        // keyClicks adds to the text already there, so the refused "2500.5" has to go first.
        amount->clear();
        // A space between groups of digits is accepted, and the stored amount is the number 25000.
        QTest::keyClicks(amount, u"25 000"_s);
        QVERIFY(EventFixture::click(sheet, u"enregistrer"_s));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        const QJsonObject saved = EventFixture::stored(u"depenses_r1"_s)[0].toObject();
        QCOMPARE(saved.value("label").toString(), u"Traiteur"_s);
        QCOMPARE(saved.value("montant").toDouble(), 25000.0);
        QTRY_COMPARE(tab->figures().depenses, 25000.0);
        // The row's object name ends in the expense's id, which is given at saving, so the test
        // reads it back from the store.
        QTRY_VERIFY(shows(tab, u"depense_"_s + saved.value("id").toString()));
        EventFixture::grab(f.nav(), u"rentabilite"_s);

        QWidget* row = tab->findChild<QWidget*>(u"depense_"_s + saved.value("id").toString());
        // The remove button is looked up inside the row, so the click falls on this expense and no
        // other.
        QVERIFY(EventFixture::click(row, u"retirer"_s));
        QTRY_VERIFY(shows(tab, u"aucuneDepense"_s));
        QCOMPARE(EventFixture::stored(u"depenses_r1"_s).size(), 0);
    }

    // A chip's text is a label to type over: the label typed after it is the
    // expense's whole label, not run on from the chip's.
    void chipThenTypedLabel_data() {
        QTest::addColumn<bool>("clickFirst");
        QTest::newRow("typed at once") << false;
        QTest::newRow("after a click in the field") << true;
    }
    void chipThenTypedLabel() {
        QFETCH(bool, clickFirst);
        RentabiliteTab* tab = openTab(EventFixture::reservation());
        QVERIFY(EventFixture::click(tab, u"ajouterDepense"_s));
        auto* sheet = f.overlay<_AddDepenseSheet>();
        QVERIFY(sheet);
        auto* label = sheet->findChild<QLineEdit*>(u"libelle"_s);
        QVERIFY(EventFixture::click(sheet, u"categorie_Nettoyage"_s));
        QCOMPARE(label->text(), u"Nettoyage"_s);
        // The click lands near the right edge, past the text. An ordinary click there would leave
        // the cursor after "Nettoyage", and typing would then give "NettoyageNettoyage salle".
        if (clickFirst)
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() - 4, label->height() / 2));
        // In the "typed at once" row nothing has clicked the field, so the focus must come from
        // the chip's own handling.
        QTRY_COMPARE(QApplication::focusWidget(), label);
        QTest::keyClicks(label, u"Nettoyage salle"_s);
        QCOMPARE(label->text(), u"Nettoyage salle"_s);
        // Once the label is the user's own, a click places the cursor as usual.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() - 4, label->height() / 2));
        QTest::keyClicks(label, u" B"_s);
        QCOMPARE(label->text(), u"Nettoyage salle B"_s);
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"montant"_s), u"15000"_s);
        QVERIFY(EventFixture::click(sheet, u"enregistrer"_s));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        const QJsonObject saved = EventFixture::stored(u"depenses_r1"_s)[0].toObject();
        QCOMPARE(saved.value("label").toString(), u"Nettoyage salle B"_s);
        QTRY_VERIFY(shows(tab, u"depense_"_s + saved.value("id").toString()));
        QWidget* row = tab->findChild<QWidget*>(u"depense_"_s + saved.value("id").toString());
        QCOMPARE(row->findChild<QLabel*>(u"libelle"_s)->text(), u"Nettoyage salle B"_s);
    }

    // What "Enregistrer" lacks is said under its field, and no category shows
    // chosen before one is.
    void missingFieldsAreSaid_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("labelSaid");
        QTest::addColumn<QString>("amountSaid");
        QTest::newRow("nothing") << QString() << QString() << u"Libellé requis"_s << u"Montant requis"_s;
        QTest::newRow("no amount") << u"Sono"_s << QString() << QString() << u"Montant requis"_s;
        // Three spaces count as no label, while the valid amount gets no message.
        QTest::newRow("blank label") << u"   "_s << u"5000"_s << u"Libellé requis"_s << QString();
        QTest::newRow("decimals") << u"Sono"_s << u"12,5"_s << QString()
                                  << u"Pas de décimales : les montants sont en FCFA entiers"_s;
    }
    void missingFieldsAreSaid() {
        QFETCH(QString, label);
        QFETCH(QString, amount);
        RentabiliteTab* tab = openTab(EventFixture::reservation());
        QVERIFY(EventFixture::click(tab, u"ajouterDepense"_s));
        auto* sheet = f.overlay<_AddDepenseSheet>();
        QVERIFY(sheet);
        for (QAbstractButton* chip : sheet->findChildren<QAbstractButton*>())
            QVERIFY2(!chip->objectName().startsWith(u"categorie_"_s) || !chip->isChecked(),
                     qPrintable(chip->objectName()));
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"libelle"_s), label);
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"montant"_s), amount);
        QVERIFY(EventFixture::click(sheet, u"enregistrer"_s));
        // Gives an empty text for a line that is hidden or absent, so an empty cell in the data
        // table means that nothing is said under that field.
        const auto said = [sheet](const QString& name) {
            auto* line = sheet->findChild<QLabel*>(name);
            return line && line->isVisibleTo(sheet) ? line->text() : QString();
        };
        QTEST(said(u"libelleErreur"_s), "labelSaid");
        QTEST(said(u"montantErreur"_s), "amountSaid");
        // The same sheet must still be on top: a refused save neither closes it nor opens another.
        QCOMPARE(f.overlay<_AddDepenseSheet>(), sheet);
        QVERIFY(!platform::preferences().contains(u"depenses_r1"_s));
        // The pictures are named by window size alone, so only one row takes them; "nothing" is
        // the row with both messages showing.
        if (QTest::currentDataTag() == QByteArray("nothing"))
            for (const QSize size : {QSize(1024, 600), QSize(1024, 560), QSize(1366, 768)}) {
                f.nav()->resize(size);
                DetailFixture::grab(f.nav(), u"depense-requis-%1x%2"_s.arg(size.width()).arg(size.height()));
            }
    }

    void damagedExpensesShowTheError() {
        // The amount is the text "5" where a number is expected. It is written raw, and the test
        // waits for the error line itself, since openTab waits for the summary.
        platform::preferences().setString(u"depenses_r1"_s,
                                          u"[{\"id\":\"1\",\"label\":\"x\",\"montant\":\"5\"}]"_s);
        auto* tab = f.open(new RentabiliteTab(u"r1"_s, EventFixture::reservation()));
        QTRY_VERIFY(shows(tab, u"erreur"_s));
        QVERIFY(tab->findChild<QLabel*>(u"erreur"_s)->text().startsWith(u"Erreur : "_s));
    }

    // A loss under 0.05% of the revenue rounds to zero at one decimal but keeps its minus sign,
    // hence "-0.0%". The label holds markup to check that the row shows it as typed, in plain
    // text. The light theme is applied while the tab is open, so the second picture shows a live
    // switch.
    void tinyLossInBothThemes() {
        EventFixture::store(u"depenses_r1"_s,
                            {QJsonObject{{"id", "1"}, {"label", "<b>Sono</b>"}, {"montant", 500100}}});
        f.nav()->resize(820, 700);
        AppTheme::apply(AppTheme::dark());
        RentabiliteTab* tab = openTab(EventFixture::reservation());
        QCOMPARE(tab->findChild<QLabel*>(u"marge"_s)->text(), u"-0.0%"_s);
        QCOMPARE(tab->findChild<QWidget*>(u"depense_1"_s)->findChild<QLabel*>(u"libelle"_s)->textFormat(),
                 Qt::PlainText);
        EventFixture::grab(f.nav(), u"rentabilite_dark"_s);
        AppTheme::apply(AppTheme::light());
        EventFixture::grab(f.nav(), u"rentabilite_light"_s);
    }
};

QTEST_MAIN(TstRentabiliteTab)
#include "tst_rentabilite_tab.moc"
