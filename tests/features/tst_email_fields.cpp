/*
 * Checks how e-mail addresses are read, first in readEmail by itself, then through the forms that
 * ask for one. Each test is a table: an Opener in the row builds its form when the test body runs
 * and hands back a Field with the input and the submit button. The bodies then act as a user
 * would, with focus, keys, paste and click, and read the result from the CaptionedField around the
 * input and from the backend's write count. The fixture is started before each row and stopped
 * after it, so no row sees the writes of another.
 */
#include "features/auth/screens/register_screen.h"
#include "features/crm/screens/prospect_form_screen.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/screens/profile_screen.h"
#include "features/profile/screens/settings_widgets.h"
#include "features/reservations/screens/reservation_form_screen.h"
#include "support/app_fixture.h"
#include "support/screen_probe.h"
#include "support/test_env.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/navigation/navigator.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

// Every e-mail field of the application reads an address by one rule: blanks
// and line breaks around it dropped, refused with "Email invalide" when it
// holds no at sign or full stop, or holds what would stay unseen in the
// stored address (a zero-width space, a direction mark, a line break or a
// blank inside), typed or pasted. An optional field takes blank.
class TstEmailFields : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // What an opener hands back. A lookup that finds nothing leaves its member null, so a test
    // body must verify the members it uses before touching them.
    struct Field {
        QWidget* root = nullptr;
        QLineEdit* edit = nullptr;
        QAbstractButton* submit = nullptr;
    };
    using Opener = std::function<Field(testenv::AppFixture&)>;

    // Only the difference between two readings matters: taken before and after a refused submit,
    // the two must be equal.
    int writes() const { return f.backend().writeCount(); }

    // Climbs from the input through its parents to the nearest CaptionedField, the widget that
    // holds the error text. Gives null when there is none, which the callers verify.
    static CaptionedField* captionedOf(QWidget* input) {
        // Starts at the input itself and stops at a widget without a parent.
        for (QWidget* w = input; w; w = w->parentWidget())
            if (auto* field = qobject_cast<CaptionedField*>(w))
                return field;
        return nullptr;
    }

    // Finds an input by the exact text of its caption, the star of a required field included.
    // Gives null when no caption matches, or when the captioned input is not a QLineEdit.
    static QLineEdit* editCaptioned(QWidget* root, const QString& caption) {
        for (CaptionedField* field : root->findChildren<CaptionedField*>())
            if (field->caption()->text() == caption)
                return qobject_cast<QLineEdit*>(field->input());
        return nullptr;
    }

    // Compares the whole visible text, so a reworded button comes back as null and the row fails
    // on its first check.
    static QAbstractButton* buttonTexted(QWidget* root, const QString& text) {
        for (QPushButton* b : root->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    // Makes an opener for a form whose input and button carry object names. The three arguments
    // are captured by copy, because the opener runs long after the data function that made it has
    // returned, and make() builds a new widget at each call.
    static Opener page(std::function<QWidget*()> make, QString field, QString submit) {
        return [make, field, submit](testenv::AppFixture& fx) {
            QWidget* root = fx.open(make());
            return Field{root, root->findChild<QLineEdit*>(field), root->findChild<QAbstractButton*>(submit)};
        };
    }

private slots:
    // Qt Test calls this before each data row, not once per test function, so the backend and its
    // write count start afresh each time.
    void init() {
        f.start({.role = u"gerant"_s});
        // Exactly one space is served: the reservation opener waits until its list counts 1, so
        // adding a second here would make that wait fail.
        f.backend().setCollection(u"/event/espaces"_s,
                                  QJsonArray{QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}}});
    }
    void cleanup() { f.stop(); }

    // The rule itself, over texts that show each of its parts.
    void reading_data() {
        // Three outcomes are told apart: a value and no refusal, no value and a refusal, and
        // neither of them for blank text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value"); // the address read; empty when none
        QTest::addColumn<QString>("refusal");
        const QString invalid = u"Email invalide"_s;
        QTest::newRow("plain") << u"awa@tavik.ci"_s << u"awa@tavik.ci"_s << QString();
        QTest::newRow("capitals kept, blanks around dropped")
            << u"  Awa.Kone@Tavik.CI \t"_s << u"Awa.Kone@Tavik.CI"_s << QString();
        QTest::newRow("line break around") << u"\nawa@tavik.ci\r\n"_s << u"awa@tavik.ci"_s << QString();
        // The rule asks that an at sign and a full stop be there, not where they stand, so this
        // odd address is accepted as it is.
        QTest::newRow("full stop first") << u".x@y"_s << u".x@y"_s << QString();
        // Right-to-left letters are visible text and pass; what is refused further down are the
        // marks that change direction without being seen.
        QTest::newRow("letters of other scripts") << u"آية@مثال.ci"_s << u"آية@مثال.ci"_s << QString();
        QTest::newRow("blank") << u"   "_s << QString() << QString();
        QTest::newRow("no at sign") << u"awa.tavik.ci"_s << QString() << invalid;
        QTest::newRow("no full stop") << u"awa@tavik"_s << QString() << invalid;
        QTest::newRow("inner space") << u"awa kone@tavik.ci"_s << QString() << invalid;
        QTest::newRow("inner no-break space") << u"awa\u00A0kone@tavik.ci"_s << QString() << invalid;
        // The same character is dropped when it stands around the address, as in the row "line
        // break around", but refused between two parts of it.
        QTest::newRow("inner line feed") << u"awa@\ntavik.ci"_s << QString() << invalid;
        QTest::newRow("inner tab") << u"awa@\ttavik.ci"_s << QString() << invalid;
        QTest::newRow("zero-width space") << u"awa@tav\u200Bik.ci"_s << QString() << invalid;
        // U+200B is not white space to Qt, so trimming leaves it at the end and the rule has to
        // find it there.
        QTest::newRow("zero-width space at the end") << u"awa@tavik.ci\u200B"_s << QString() << invalid;
        QTest::newRow("right-to-left override") << u"\u202Eic.kivat@awa"_s << QString() << invalid;
        QTest::newRow("byte order mark") << u"\uFEFFawa@tavik.ci"_s << QString() << invalid;
        QTest::newRow("control character") << u"awa@tavik.ci\u0007x"_s << QString() << invalid;
        QTest::newRow("line separator") << u"awa@tavik\u2028.ci"_s << QString() << invalid;
        // U+E0041 takes two UTF-16 units, DB40 and DC41. Looking at one unit at a time would show
        // just two surrogates, so this row needs the whole code point to be read.
        QTest::newRow("tag character past U+FFFF")
            << u"awa@tavik.ci"_s + QString::fromUcs4(U"\U000E0041") << QString() << invalid;
        // A lone high surrogate cannot be written as an escape in a literal, hence the QChar added
        // at the end.
        QTest::newRow("half of a character") << u"awa@tavik.ci"_s + QChar(0xD800) << QString() << invalid;
    }
    void reading() {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        const EmailReading reading = readEmail(text);
        // An absent value reads as an empty string here, so the next comparison is needed to tell
        // it from a value that is present but empty.
        QCOMPARE(reading.value.value_or(QString()), value);
        QCOMPARE(reading.value.has_value(), !value.isEmpty());
        QCOMPARE(reading.refusal, refusal);
    }

    // Each field of the application, each input typed or pasted: a refused one
    // is said under the field and nothing is written; an accepted one passes.
    void fieldsTakeTheRule_data() {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("message"); // under the field; empty when accepted

        // Name, opener, and whether the field requires an address. Sign-up alone requires one, so
        // it alone answers "Requis" to blank input.
        const QList<std::tuple<const char*, Opener, bool>> fields{
            {"sign-up", Opener([](testenv::AppFixture& fx) {
                 auto* screen = fx.open(new RegisterScreen);
                 return Field{screen, editCaptioned(screen, u"Email *"_s),
                              buttonTexted(screen, u"Créer mon compte"_s)};
             }),
             true},
            {"quote", page([] { return new DevisFormScreen; }, u"clientEmail"_s, u"enregistrer"_s), false},
            {"prospect", page([] { return new ProspectFormScreen; }, u"email"_s, u"enregistrer"_s), false},
            {"reservation", Opener([](testenv::AppFixture& fx) {
                 auto* form = fx.open(new ReservationFormScreen);
                 // On failure the macro leaves with a bare return, which a lambda returning a
                 // Field cannot contain; the inner lambda returns nothing and takes it. The
                 // failure is recorded, and the opener goes on.
                 [&] { QTRY_COMPARE(form->findChild<QComboBox*>(u"espace"_s)->count(), 1); }();
                 return Field{form, form->findChild<QLineEdit*>(u"clientEmail"_s),
                              form->findChild<QAbstractButton*>(u"creerReservation"_s)};
             }),
             false},
            {"supplier", Opener([](testenv::AppFixture& fx) {
                 auto* sheet = fx.open(new _AddPrestataireSheet(u"r1"_s, [](const Prestataire&) {}));
                 // The button waits for a name.
                 QTest::keyClicks(sheet->findChild<QLineEdit*>(u"nom"_s), u"Traiteur Awa"_s);
                 return Field{sheet, sheet->findChild<QLineEdit*>(u"email"_s),
                              sheet->findChild<QAbstractButton*>(u"ajouterPrestataire"_s)};
             }),
             false},
            {"profile", Opener([](testenv::AppFixture& fx) {
                 auto* screen = fx.open(new ProfileScreen);
                 [&] { QVERIFY(fx.show()); }();
                 [&] { QTRY_VERIFY(fx.backend().count(u"/auth/me"_s) > 0); }();
                 _SettingsTile* row = screen->tile(u"Email"_s);
                 // Waits for the row to become enabled, since a click on a disabled widget would
                 // open no dialog.
                 [&] { QTRY_VERIFY(row && row->isEnabled()); }();
                 QTest::mouseClick(row, Qt::LeftButton);
                 // Without a dialog an empty Field is returned, so the row fails on the null check
                 // of the test body instead of reading through a null pointer.
                 auto* dialog = testenv::overlayOf<_EditDialog>(fx.nav());
                 if (!dialog)
                     return Field{};
                 return Field{dialog, dialog->field(), dialog->findChild<QAbstractButton*>(u"enregistrer"_s)};
             }),
             false},
        };
        // One input with both of its expected answers. The two differ for blank input alone:
        // accepted by an optional field, "Requis" from a required one.
        struct Input {
            const char* name;
            QString text;
            bool pasted;
            QString message;         // for any field
            QString messageIfNeeded; // when the field requires an address
        };
        const QString invalid = u"Email invalide"_s;
        const QList<Input> inputs{
            {"address", u"awa@tavik.ci"_s, false, {}, {}},
            {"address with blanks around", u"  awa@tavik.ci  "_s, false, {}, {}},
            {"pasted with a line break after", u"awa@tavik.ci\n"_s, true, {}, {}},
            {"pasted zero-width space", u"awa@tav\u200Bik.ci"_s, true, invalid, invalid},
            {"pasted direction override", u"awa@tavik.ci\u202E"_s, true, invalid, invalid},
            {"pasted inner line feed", u"awa@\ntavik.ci"_s, true, invalid, invalid},
            {"typed inner space", u"awa kone@tavik.ci"_s, false, invalid, invalid},
            {"typed without full stop", u"awa@tavik"_s, false, invalid, invalid},
            {"left empty", QString(), false, {}, u"Requis"_s},
            {"typed blanks", u"   "_s, false, {}, u"Requis"_s},
        };
        // Crosses each field with each input: 6 fields by 10 inputs make 60 rows, named for
        // instance "quote: typed inner space".
        for (const auto& [fieldName, open, required] : fields)
            for (const Input& in : inputs)
                QTest::addRow("%s: %s", fieldName, in.name)
                    << open << in.text << in.pasted << (required ? in.messageIfNeeded : in.message);
    }
    void fieldsTakeTheRule() {
        QFETCH(Opener, open);
        QFETCH(QString, input);
        QFETCH(bool, pasted);
        QFETCH(QString, message);
        const Field field = open(f);
        QVERIFY(field.root && field.edit && field.submit);
        // A sheet or a dialog closes once it takes the address.
        const QPointer<CaptionedField> captioned = captionedOf(field.edit);
        // A QPointer turns null when its widget is deleted, so the checks after the click can tell
        // a closed form from an open one. The plain pointers in field must not be used past that
        // point.
        const QPointer<QLineEdit> edit = field.edit;
        QVERIFY(captioned);
        field.edit->setFocus();
        // Empties the field by keys, as a user does, because the profile dialog may open with an
        // address already in it.
        field.edit->selectAll();
        QTest::keyClick(field.edit, Qt::Key_Delete);
        if (pasted) {
            QGuiApplication::clipboard()->setText(input);
            field.edit->paste();
        } else {
            QTest::keyClicks(field.edit, input);
        }
        // Nothing typed or pasted is turned away unseen: the field shows it whole.
        QCOMPARE(field.edit->text(), input);
        // Counted after the form is open and filled, so writes made on the way there are not
        // blamed on the submit.
        const int before = writes();
        // The button stays enabled even with a bad address in the field: the refusal comes as a
        // message after the click.
        QVERIFY(field.submit->isEnabled());
        QTest::mouseClick(field.submit, Qt::LeftButton);
        testenv::runPosted();
        if (message.isEmpty()) {
            // Accepted means either that the form is gone or that no error stands under the field.
            // Whether a write followed is not asked here.
            QVERIFY(!captioned || captioned->error().isEmpty());
            return;
        }
        QVERIFY(captioned && edit);
        QCOMPARE(captioned->error(), message);
        // Visibility is asked relative to the field, so the answer does not depend on the window
        // itself being shown.
        QVERIFY(captioned->errorLine()->isVisibleTo(captioned));
        QCOMPARE(writes(), before);
        // The field keeps what was given, to be mended.
        QCOMPARE(edit->text(), input);
    }

    // An address the backend holds, taken by an earlier version that the rule
    // now refuses, is kept while untouched: it holds back no other change of
    // the form. Changed, it follows the rule.
    void storedAddressKeptUntouched_data() {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("stored");
        // Each entry turns a stored address into an opener. The model is filled now and copied
        // into the opener, while the form is built from it later, in the test body.
        const QList<std::pair<const char*, std::function<Opener(QString)>>> fields{
            {"quote",
             [](QString stored) {
                 Devis devis;
                 devis.id = u"d1"_s;
                 devis.clientEmail = stored;
                 return page([devis] { return new DevisFormScreen(devis); }, u"clientEmail"_s,
                             u"enregistrer"_s);
             }},
            {"prospect",
             [](QString stored) {
                 Prospect prospect = Prospect::nouveau();
                 prospect.email = stored;
                 return page([prospect] { return new ProspectFormScreen(prospect); }, u"email"_s,
                             u"enregistrer"_s);
             }},
            {"profile",
             [](QString stored) {
                 return Opener([stored](testenv::AppFixture& fx) {
                     // Opens the dialog directly with the stored text, so that the account served
                     // by the backend plays no part.
                     auto* dialog = fx.open(new _EditDialog(u"Email"_s, stored, checks::email));
                     return Field{dialog, dialog->field(),
                                  dialog->findChild<QAbstractButton*>(u"enregistrer"_s)};
                 });
             }},
        };
        // Each of the three breaks the rule: a zero-width space, no full stop, then a direction
        // mark with no full stop and blanks around.
        for (const auto& [fieldName, opener] : fields)
            for (const QString& stored : {u"awa@tav\u200Bik.ci"_s, u"awa@tavik"_s, u" awa@tavik\u202E "_s})
                QTest::addRow("%s: %s", fieldName, qPrintable(stored.toUtf8().toPercentEncoding()))
                    << opener(stored) << stored;
    }
    void storedAddressKeptUntouched() {
        QFETCH(Opener, open);
        QFETCH(QString, stored);
        const Field field = open(f);
        QVERIFY(field.root && field.edit);
        CaptionedField* captioned = captionedOf(field.edit);
        QVERIFY(captioned);
        QCOMPARE(field.edit->text(), stored);
        QVERIFY(captioned->validate());
        // Untouched, the address is read as stored but for the blanks around it: the third one
        // loses its two spaces and keeps its U+202E.
        QCOMPARE(emailIn(field.edit).value, std::optional(stored.trimmed()));
        // One letter more: a changed address, read by the rule.
        field.edit->setFocus();
        // Puts the cursor at the end without selecting, so the letter is appended and one
        // Backspace later removes exactly that letter.
        field.edit->end(false);
        QTest::keyClicks(field.edit, u"x"_s);
        // The added letter mends none of the three addresses, so once changed each of them must be
        // refused.
        QVERIFY(!captioned->validate());
        QCOMPARE(captioned->error(), u"Email invalide"_s);
        // Back as it was: the stored address again.
        QTest::keyClick(field.edit, Qt::Key_Backspace);
        // The text itself decides, not the fact that it was edited: typing back the stored address
        // makes it accepted again.
        QVERIFY(captioned->validate());
    }
};

QTEST_MAIN(TstEmailFields)
#include "tst_email_fields.moc"
