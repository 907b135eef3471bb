/*
 * Drives the new space form, the rate sheet and the equipment sheet through their widgets and
 * reads the POST that the fixture's backend receives. A data function lays out rows of field,
 * typed text and expected JSON value; its test fills the other fields with valid values, types the
 * row's text into the field under trial and submits. An undefined expected value means refusal: a
 * message under the field and no POST. The fixture starts and stops around every row, so a count
 * of one POST is that row's own.
 */
#include "features/espaces/espaces_fixture.h"
#include "features/espaces/screens/espace_form_screen.h"
#include "features/espaces/screens/espace_sheets.h"
#include "support/form_sweep.h"
#include "support/screen_grab.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/sheet_scaffold.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using sweep::absent;
using sweep::refused;

// Every typed figure of the spaces' forms, tried with the sweep's rows: read
// exactly or refused under its field with nothing posted.
class TstSweepEspaces : public QObject {
    Q_OBJECT

    EspacesFixture f;

    // Puts `text` into `field` of `form`, submits with `submit`, and checks
    // what the POST to `path` carried under `field`, or that none left.
    void check(QWidget* form, const QString& submit, const QString& path, const QString& field,
               const QString& text, const QJsonValue& expected) {
        auto* edit = form->findChild<QLineEdit*>(field);
        // A failed QVERIFY2 or QCOMPARE returns from this helper only, not from the test that
        // called it, so callers keep the call as their last statement.
        QVERIFY2(edit, qPrintable(field));
        sweep::enter(edit, text);
        QTest::mouseClick(form->findChild<QAbstractButton*>(submit), Qt::LeftButton);
        if (expected.isUndefined()) {
            // A request that must not leave cannot be waited for, so posted work is run first: a
            // POST it would issue then shows in the count below.
            testenv::runPosted();
            QVERIFY2(!sweep::messageUnder(form, field).isEmpty(), qPrintable(edit->text()));
            QCOMPARE(f.issuedCount(path, "POST"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(path, "POST"), 1);
        const QJsonObject body = f.backend().requestsTo(path, "POST").last().jsonObject();
        // A key left out and a key sent as null both compare as null, which is what the absent
        // rows expect. Undefined cannot serve for that, since it already means refused above.
        QCOMPARE(body.value(field).isUndefined() ? QJsonValue(QJsonValue::Null) : body.value(field),
                 expected);
    }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(u"/event/espaces"_s, {});
        f.backend().setCollection(u"/event/espaces/esp-1/tarifs"_s, {});
        f.backend().setCollection(u"/event/espaces/esp-1/equipements"_s, {});
    }
    void cleanup() { f.stop(); }

    void spaceForm_data() {
        sweep::columns();
        // Outcomes go by position, nine to a field, in the order of the sweep's texts; the eighth
        // belongs to "1 000" and the ninth reads 12.
        sweep::rows(u"capaciteMax"_s, sweep::countFromOne());
        // Optional: empty leaves it out, as its caption says.
        sweep::rows(u"superficie"_s, {absent, absent, refused, refused, refused, refused, refused,
                                      QJsonValue(1000), QJsonValue(12)});
        // Empty is no deposit ("Aucune si vide").
        sweep::rows(u"cautionMontant"_s, {QJsonValue(0), QJsonValue(0), refused, refused, refused,
                                          QJsonValue(0), refused, QJsonValue(1000), QJsonValue(12)});
        // Empty is the usual 50 % ("50 si vide"); at most 100.
        sweep::rows(u"acomptePourcentage"_s, {QJsonValue(50), QJsonValue(50), refused, refused, refused,
                                              QJsonValue(0), refused, refused, QJsonValue(12)});
    }
    void spaceForm() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        auto* form = f.pushForResult(new EspaceFormScreen);
        form->findChild<QLineEdit*>(u"nom"_s)->setText(u"Salle Akwaba"_s);
        form->findChild<DropDown*>(u"type"_s)->setCurrentIndex(2);
        form->findChild<QLineEdit*>(u"commune"_s)->setText(u"Cocody"_s);
        form->findChild<QLineEdit*>(u"adresse"_s)->setText(u"Riviera 2"_s);
        // A valid capacity comes first so that a row about another field is not refused because of
        // this one. A capaciteMax row replaces the 300 in check().
        form->findChild<QLineEdit*>(u"capaciteMax"_s)->setText(u"300"_s);
        check(form, u"creerEspace"_s, u"/event/espaces"_s, field, text, expected);
    }

    void rateSheet_data() {
        sweep::columns();
        // At most 720 hours: "1 000" is over.
        sweep::Outcomes duree = sweep::countFromOne();
        // Index 7 is the outcome for "1 000", which passes the 720 hours; the other outcomes stay
        // those of a plain count, so 12 is still read as 12.
        duree[7] = refused;
        sweep::rows(u"dureesIncluses"_s, duree);
        // A base price has to be typed, so the empty rows are refused, yet a typed 0 is a price
        // and is sent.
        sweep::rows(u"prixBase"_s, {refused, refused, refused, refused, refused, QJsonValue(0), refused,
                                    QJsonValue(1000), QJsonValue(12)});
        // Empty is 0 ("0 si vide").
        sweep::rows(u"prixHeureSup"_s, {QJsonValue(0), QJsonValue(0), refused, refused, refused,
                                        QJsonValue(0), refused, QJsonValue(1000), QJsonValue(12)});
    }
    void rateSheet() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        SheetScaffold* sheet = f.open(espace_sheets::tarifFormSheet(u"esp-1"_s, {}));
        sheet->findChild<QLineEdit*>(u"libelle"_s)->setText(u"Soirée"_s);
        sheet->findChild<DropDown*>(u"typeTarif"_s)->setCurrentIndex(0);
        sheet->findChild<QLineEdit*>(u"prixBase"_s)->setText(u"150 000"_s);
        // The path is only the tail of the one registered in init(), and the message is looked for
        // inside this sheet, not in the whole window.
        check(sheet, u"enregistrer"_s, u"/tarifs"_s, field, text, expected);
    }

    void equipmentSheet_data() {
        sweep::columns();
        sweep::rows(u"quantite"_s, sweep::countFromOne());
    }
    // check() looks in the body under the field's own name, but here the field is "quantite" and
    // the key is not, so its steps are written out again. A change to one of them belongs in the
    // other too.
    void equipmentSheet() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        SheetScaffold* sheet = f.open(espace_sheets::equipFormSheet(u"esp-1"_s, {}));
        sheet->findChild<QLineEdit*>(u"nomEquipement"_s)->setText(u"Chaises"_s);
        sheet->findChild<DropDown*>(u"categorie"_s)->setCurrentIndex(0);
        // The body names the count "quantiteTotale".
        auto* edit = sheet->findChild<QLineEdit*>(field);
        sweep::enter(edit, text);
        QTest::mouseClick(sheet->findChild<QAbstractButton*>(u"enregistrer"_s), Qt::LeftButton);
        if (expected.isUndefined()) {
            testenv::runPosted();
            QVERIFY(!sweep::messageUnder(sheet, field).isEmpty());
            QCOMPARE(f.issuedCount(u"/equipements"_s, "POST"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(u"/equipements"_s, "POST"), 1);
        QCOMPARE(
            f.backend().requestsTo(u"/equipements"_s, "POST").last().jsonObject().value(u"quantiteTotale"_s),
            expected);
    }

    // A look by eye: the space form with its figures refused, under 900 px.
    void grabs() {
        auto* form = f.pushForResult(new EspaceFormScreen);
        // Three refusals at once: 0 is below the least capacity of 1, -5 is a negative area, and
        // 150 passes the limit of 100 %.
        sweep::enter(form->findChild<QLineEdit*>(u"capaciteMax"_s), u"0"_s);
        sweep::enter(form->findChild<QLineEdit*>(u"superficie"_s), u"-5"_s);
        sweep::enter(form->findChild<QLineEdit*>(u"acomptePourcentage"_s), u"150"_s);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"creerEspace"_s), Qt::LeftButton);
        // Brought into view after the submit, so that the pictures hold the percentage field with
        // its message.
        Form::scrollTo(form->findChild<QLineEdit*>(u"acomptePourcentage"_s));
        f.nav()->window()->resize(860, 600);
        testenv::grabBothThemes(form, u"sweep_espace_form"_s);
        QCOMPARE(f.issuedCount(u"/event/espaces"_s, "POST"), 0);
    }
};

// The class has Q_OBJECT inside a .cpp, so the moc output must be included after it; without that
// include the test does not link.
QTEST_MAIN(TstSweepEspaces)
#include "tst_sweep_espaces.moc"
