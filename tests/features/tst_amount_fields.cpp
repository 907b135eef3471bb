/*
 * Submits an amount with decimals on several forms, waits for the error line, then deletes the
 * decimals and checks that the line hides with no second submit and no write. Each data row gives
 * a function that opens the form, the amount field's object name and the submit button's, so one
 * test body serves screens and sheets alike.
 */
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "features/crm/screens/prospect_form_screen.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/documents/screens/document_form_screen.h"
#include "features/espaces/screens/espace_form_screen.h"
#include "features/espaces/screens/espace_sheets.h"
#include "features/reservations/screens/reservation_form_screen.h"
#include "support/app_fixture.h"
#include "ui/kit/sheet_scaffold.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

// Amount fields of the forms whose refusal, once a submit has shown it, stayed
// after the amount was mended: it now follows the field's text.
class TstAmountFields : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    using Opener = std::function<QWidget*(testenv::AppFixture&)>;

    // Counts writes on all paths together, so the test body needs no endpoint for each form.
    int writes() const { return f.backend().writeCount(); }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        f.backend().setCollection(u"/event/espaces"_s,
                                  QJsonArray{QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}}});
    }
    void cleanup() { f.stop(); }

    // Qt Test calls this before init(), when no fixture is started, so the rows store functions
    // that open the forms later instead of the forms themselves.
    void refusalGoesOnceTheAmountIsMended_data() {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("submit");
        const auto page = [](auto make) {
            return Opener([make](testenv::AppFixture& fx) -> QWidget* { return fx.open(make()); });
        };
        // Has its own opener because it must wait for the seeded space to be listed before the
        // form is used.
        QTest::newRow("reservation deposit") << Opener([](testenv::AppFixture& fx) -> QWidget* {
            auto* form = fx.open(new ReservationFormScreen);
            // On failure the macro does a bare return, which a lambda returning a pointer cannot
            // contain, hence the inner void lambda. The failure is recorded and the form is still
            // returned.
            [&] { QTRY_COMPARE(form->findChild<QComboBox*>(u"espace"_s)->count(), 1); }();
            return form;
        }) << u"acompteVerse"_s << u"creerReservation"_s;
        QTest::newRow("space deposit")
            << page([] { return new EspaceFormScreen; }) << u"cautionMontant"_s << u"creerEspace"_s;
        QTest::newRow("prospect budget")
            << page([] { return new ProspectFormScreen; }) << u"budget"_s << u"enregistrer"_s;
        QTest::newRow("document amount")
            << page([] { return new DocumentFormScreen(DocType::decharge); }) << u"montant"_s << u"generer"_s;
        QTest::newRow("extra-hour price")
            << page([] { return espace_sheets::tarifFormSheet(u"esp-1"_s, {}); }) << u"prixHeureSup"_s
            << u"enregistrer"_s;
        QTest::newRow("promo minimum")
            << page([] { return new _PromoForm; }) << u"minCommande"_s << u"creerCode"_s;
        QTest::newRow("promo uses") << page([] { return new _PromoForm; }) << u"usageMax"_s << u"creerCode"_s;
        QTest::newRow("quote line price")
            << page([] { return new DevisFormScreen; }) << u"prixUnitaire"_s << u"enregistrer"_s;
    }
    void refusalGoesOnceTheAmountIsMended() {
        QFETCH(Opener, open);
        QFETCH(QString, field);
        QFETCH(QString, submit);
        QWidget* form = open(f);
        QVERIFY(form);
        auto* edit = form->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        // Drops any preset amount, so the field holds just the typed text. Key events are then
        // used because setText would not emit textEdited.
        edit->clear();
        QTest::keyClicks(edit, u"50 000,5"_s);
        auto* button = form->findChild<QAbstractButton*>(submit);
        QVERIFY(button);
        // Taken before the click, so the closing comparison covers the refused submit as well as
        // the correction.
        const int before = writes();
        QTest::mouseClick(button, Qt::LeftButton);
        // The error label is named after its field: montant has montantErreur.
        auto* line = form->findChild<QLabel*>(field + u"Erreur"_s);
        QVERIFY(line);
        // Visibility is asked relative to the form, so it does not depend on the form's window
        // being shown.
        QTRY_VERIFY(line->isVisibleTo(form));
        QVERIFY(line->text().startsWith(u"Pas de décimales"_s));
        // Mended without a submit: the line goes at once.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // The first Backspace leaves "50 000,", the second removes the comma.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), u"50 000"_s);
        // Checked without waiting, so hiding the line later from the event loop would fail.
        QVERIFY(!line->isVisibleTo(form));
        QCOMPARE(writes(), before);
    }
};

QTEST_MAIN(TstAmountFields)
#include "tst_amount_fields.moc"
