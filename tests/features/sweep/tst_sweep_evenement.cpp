/*
 * Tries the event day's sheets in two ways. Figure and phone rows are typed into one field of an
 * otherwise valid sheet, then the result is read where that sheet leaves it: device storage, a
 * save callback or a POST to the fixture's backend. An undefined expected value means a message
 * under the field and nothing kept or sent. A second table opens five sheets in four states in a
 * low window, takes pictures and asks which actions are out of reach.
 */
#include "core/api/api_config.h"
#include "features/employees/screens/team_screen.h"
#include "features/evenement/billetterie/billeterie_tab.h"
#include "features/evenement/billetterie/billetterie_screen.h"
#include "features/evenement/event_fixture.h"
#include "features/evenement/screens/inviter_membre_sheet.h"
#include "features/evenement/screens/personnel_tab.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "features/evenement/terrain/terrain_sheets.h"
#include "support/form_sweep.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"

#include <QAbstractButton>

using namespace Qt::StringLiterals;
using sweep::refused;

// The event day's typed figures (ticket types kept on the device, an online
// event's ticket rows, an equipment exit), tried with the sweep's rows: read
// exactly or refused under the field, nothing stored or sent while refused.
class TstSweepEvenement : public QObject {
    Q_OBJECT

    EventFixture f;

    // Pastes the row's text into the sheet's phone field, saves, and checks what the sheet kept.
    void checkPhone(SheetScaffold* sheet, const QString& submit,
                    const std::optional<std::optional<QString>>& kept) {
        // QFETCH reads the row that is running, so it works in a helper as well as in the test
        // itself; the caller's table must have these three columns.
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        sheet->findChild<QLineEdit*>(u"nom"_s)->setText(u"Koné"_s);
        sweep::enter(sheet->findChild<QLineEdit*>(field), text);
        QTest::mouseClick(sheet->findChild<QAbstractButton*>(submit), Qt::LeftButton);
        if (expected.isUndefined()) {
            QVERIFY(!sweep::messageUnder(sheet, field).isEmpty());
            // Looked at right after the click, with no wait: the sheet is expected to call its
            // save callback within the click, and here not at all.
            QVERIFY(!kept);
            return;
        }
        // The outer optional says whether the sheet saved, the inner one whether it had a phone. A
        // saved sheet without a phone compares as absent. For a number, the expected string only
        // says that it reads; what is compared is the typed text without its outer spaces, so " 07
        // 08 " would have to be kept as "07 08", inner space included.
        QVERIFY(kept);
        // Read, the number is kept as the user wrote it, trimmed.
        QCOMPARE(kept->has_value() ? QJsonValue(**kept) : sweep::absent,
                 expected.isString() ? QJsonValue(text.trimmed()) : expected);
    }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(u"/billetterie/events"_s, {});
    }
    void cleanup() { f.stop(); }

    void ticketType_data() {
        sweep::columns();
        // The price must be typed, so the empty rows are refused, while a typed 0 makes a free
        // ticket type.
        sweep::rows(u"prix"_s, {refused, refused, refused, refused, refused, QJsonValue(0), refused,
                                QJsonValue(1000), QJsonValue(12)});
        // Empty is the 999 places its placeholder names.
        sweep::rows(u"quota"_s, {QJsonValue(999), QJsonValue(999), refused, refused, refused, QJsonValue(0),
                                 refused, QJsonValue(1000), QJsonValue(12)});
    }
    void ticketType() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        auto* sheet = f.open(new _AddTypeSheet(u"r1"_s));
        sheet->findChild<QLineEdit*>(u"nom"_s)->setText(u"VIP"_s);
        // A valid price, so that a quota row can fail on its quota only; a prix row types over it.
        sheet->findChild<QLineEdit*>(u"prix"_s)->setText(u"5000"_s);
        sweep::enter(sheet->findChild<QLineEdit*>(field), text);
        QVERIFY(f.click(sheet, u"creer"_s));
        // The key ends with the "r1" given to the sheet. The list is read once, straight after the
        // click, and holds either nothing or the one type just created.
        const QJsonArray types = EventFixture::stored(u"billetterie_types_r1"_s);
        if (expected.isUndefined()) {
            QVERIFY(!sweep::messageUnder(sheet, field).isEmpty());
            QCOMPARE(types.size(), 0);
            return;
        }
        QCOMPARE(types.size(), 1);
        QCOMPARE(types[0].toObject().value(field), expected);
    }

    void onlineTicketRow_data() {
        sweep::columns();
        sweep::rows(u"prix"_s, {refused, refused, refused, refused, refused, QJsonValue(0), refused,
                                QJsonValue(1000), QJsonValue(12)});
        // Empty is no quota (0), as its placeholder says.
        sweep::rows(u"quota"_s, {QJsonValue(0), QJsonValue(0), refused, refused, refused, QJsonValue(0),
                                 refused, QJsonValue(1000), QJsonValue(12)});
    }
    void onlineTicketRow() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        auto* sheet = f.open(new _CreateSheet);
        sheet->findChild<QLineEdit*>(u"titre"_s)->setText(u"Gala"_s);
        // The sheet opens with a row already there, so the test fills that one and needs no click
        // on "ajouterType".
        _TypeRow* row = sheet->rows().first();
        row->nom->setText(u"VIP"_s);
        row->prix->setText(u"5000"_s);
        // The field is looked up inside the row and not the sheet, because every ticket row has
        // its own "prix" and "quota" under the same names. The message below is looked up the same
        // way.
        sweep::enter(row->findChild<QLineEdit*>(field), text);
        QVERIFY(f.click(sheet, u"creer"_s));
        if (expected.isUndefined()) {
            QVERIFY(!sweep::messageUnder(row, field).isEmpty());
            QCOMPARE(f.issuedCount(u"/billetterie/events"_s, "POST"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(u"/billetterie/events"_s, "POST"), 1);
        const QJsonObject body = f.backend().requestsTo(u"/billetterie/events"_s, "POST").last().jsonObject();
        // The figure travels inside the first entry of "types", not at the top of the body.
        QCOMPARE(body.value(u"types"_s).toArray().first().toObject().value(field), expected);
    }

    // A row begun without a name is refused under it, never dropped unsaid.
    void onlineRowWithoutName() {
        auto* sheet = f.open(new _CreateSheet);
        sheet->findChild<QLineEdit*>(u"titre"_s)->setText(u"Gala"_s);
        f.click(sheet, u"ajouterType"_s);
        sheet->rows()[0]->nom->setText(u"VIP"_s);
        sheet->rows()[0]->prix->setText(u"5000"_s);
        // The first row is complete, so only this one can stop the sheet. Its price of 100 is what
        // makes it a row begun, and the refusal belongs under its empty name.
        sheet->rows()[1]->prix->setText(u"100"_s);
        QVERIFY(f.click(sheet, u"creer"_s));
        QCOMPARE(sweep::messageUnder(sheet->rows()[1], u"nom"_s), u"Nommez ce type"_s);
        QCOMPARE(f.issuedCount(u"/billetterie/events"_s, "POST"), 0);
    }

    void equipmentExit_data() {
        sweep::columns();
        sweep::rows(u"quantite"_s, sweep::countFromOne());
    }
    void equipmentExit() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        std::optional<SortieMateriel> saved;
        // The callback writes to the local by reference, and saved stays empty unless the sheet
        // really hands over an exit.
        auto* sheet = f.open(new _SortieSheet([&saved](SortieMateriel s) { saved = std::move(s); }));
        sheet->findChild<QLineEdit*>(u"equipement"_s)->setText(u"Enceinte"_s);
        sweep::enter(sheet->findChild<QLineEdit*>(field), text);
        QVERIFY(f.click(sheet, u"enregistrer"_s));
        if (expected.isUndefined()) {
            QVERIFY(!sweep::messageUnder(sheet, field).isEmpty());
            QVERIFY(!saved);
            return;
        }
        QVERIFY(saved);
        // The count is wrapped as a JSON value so that it compares with the same expected column
        // as the sheets that post a body.
        QCOMPARE(QJsonValue(saved->quantite), expected);
    }

    // The phone of a staff member or a provider, kept on the device: an
    // optional number, refused under its field when it is no number (its
    // digits alone would make another number), kept as written when it reads.
    void staffPhone_data() {
        sweep::columns();
        // Optional means that an empty field is accepted and saved as no phone, where a required
        // number would be refused.
        sweep::phoneRows(u"telephone"_s, sweep::Need::optional);
    }
    void staffPhone() {
        std::optional<std::optional<QString>> kept; // the phone saved, once the sheet saves
        // Assigning an empty phone still fills the outer optional, so "saved without a phone"
        // stays distinct from "never saved".
        auto* sheet = f.open(
            new _AddPersonnelSheet(u"r1"_s, [&kept](const PersonnelMembre& m) { kept = m.telephone; }));
        checkPhone(sheet, u"ajouterMembre"_s, kept);
    }
    // Both sheets must treat a phone alike, so they share one table; a row added for staff is
    // tried on providers too.
    void providerPhone_data() { staffPhone_data(); }
    void providerPhone() {
        std::optional<std::optional<QString>> kept;
        auto* sheet =
            f.open(new _AddPrestataireSheet(u"r1"_s, [&kept](const Prestataire& p) { kept = p.telephone; }));
        checkPhone(sheet, u"ajouterPrestataire"_s, kept);
    }

    // The event day's sheets, with an ordinary name, a hostile one, the
    // backend refusing connections and a refusal under a field: at 600 px
    // high every action is still in reach, whatever the name; pictures of
    // each at the sizes a sheet is looked at.
    void sheetsKeepTheirActions_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("state");
        // Five sheets by four states give twenty rows, named like "personnel/refus". A new sheet
        // name also needs a branch in the test, since its last branch takes whatever name is left.
        for (const char* sheet : {"personnel", "prestataire", "invitation", "equipe", "billetterie"})
            for (const char* state : {"ordinaire", "nom", "hors-ligne", "refus"})
                QTest::addRow("%s/%s", sheet, state)
                    << QString::fromLatin1(sheet) << QString::fromLatin1(state);
    }
    void sheetsKeepTheirActions() {
        QFETCH(QString, sheet);
        QFETCH(QString, state);
        const QString name = state == u"nom"_s ? testenv::overriddenName() : u"Awa Koné"_s;
        SheetScaffold* shown = nullptr;
        // The defaults fit the two sheets kept on the device; a branch changes the names that
        // differ. An emptied phoneField tells the refusal step below that there is no phone to
        // mistype.
        QString nameField = u"nom"_s;
        QString phoneField = u"telephone"_s;
        QString submit;
        if (sheet == u"personnel"_s) {
            shown = new _AddPersonnelSheet(u"r1"_s, [](const PersonnelMembre&) {});
            submit = u"ajouterMembre"_s;
        } else if (sheet == u"prestataire"_s) {
            shown = new _AddPrestataireSheet(u"r1"_s, [](const Prestataire&) {});
            submit = u"ajouterPrestataire"_s;
        } else if (sheet == u"invitation"_s) {
            shown = new _InviterMembreSheet(u"esp-1"_s, name);
            nameField = u"nomComplet"_s;
            phoneField.clear();
            submit = u"generer"_s;
        } else if (sheet == u"equipe"_s) {
            shown = new _InviteSheet([](const Invitation&) {});
            nameField = u"nomInvite"_s;
            phoneField = u"telephoneInvite"_s;
            submit = u"genererCode"_s;
        } else {
            shown = new _CreateSheet;
            nameField = u"titre"_s;
            phoneField.clear();
            submit = u"creer"_s;
        }
        // A blank page goes underneath, because these sheets are opened through openAsSheet() and
        // not as the page itself.
        f.open(new QWidget);
        f.nav()->window()->resize(860, 600);
        // The task is held and not awaited: the test needs the sheet while it is still open, so it
        // waits for it to be visible instead.
        QCoro::Task<QVariant> open = shown->openAsSheet();
        QTRY_VERIFY(shown->isVisible());
        shown->findChild<QLineEdit*>(nameField)->setText(name);
        if (sheet == u"billetterie"_s) {
            // The cast holds because the last branch above makes a _CreateSheet for this name. Its
            // refusal is a quota of -5, as it has no phone field.
            auto* row = static_cast<_CreateSheet*>(shown)->rows().first();
            row->nom->setText(name);
            row->prix->setText(u"5000"_s);
            if (state == u"refus"_s)
                sweep::enter(row->quota, u"-5"_s);
        } else if (state == u"refus"_s && !phoneField.isEmpty()) {
            // The letter makes this no number at all; its digits alone would give 07079, which
            // nobody typed.
            sweep::enter(shown->findChild<QLineEdit*>(phoneField), u"07 07-a9"_s);
        }
        // Switched once the sheet is open, so that it is the submit that meets the refused
        // connection.
        if (state == u"hors-ligne"_s)
            ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1/api/v1"_s)); // nothing listens there
        // The ordinary and hostile names are only looked at, so their sheets are never submitted
        // and stay open for the pictures.
        if (state != u"ordinaire"_s && state != u"nom"_s) {
            auto* button = shown->findChild<QAbstractButton*>(submit);
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            // These three sheets send to the backend. Waiting until the button is enabled lets the
            // failed request settle, so that the pictures show the sheet after its answer.
            if (state == u"hors-ligne"_s &&
                (sheet == u"invitation"_s || sheet == u"equipe"_s || sheet == u"billetterie"_s))
                QTRY_VERIFY(button->isEnabled());
        }
        testenv::runPosted();
        const QString grab = u"sheet-%1-%2"_s.arg(sheet, state);
        // The pictures come before the check, so a row that fails still leaves its pictures to
        // look at.
        testenv::grabSheetSizes(f.nav()->window(), grab);
        // The complaints are collected and joined, so one run names every action found out of
        // reach and not just the first.
        const QStringList wrong = testenv::outOfReachOnLowWindows(shown);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
    }

    // A look by eye: an online event's rows refused, under 900 px.
    void grabs() {
        auto* sheet = f.open(new _CreateSheet);
        sheet->findChild<QLineEdit*>(u"titre"_s)->setText(u"Gala"_s);
        f.click(sheet, u"ajouterType"_s);
        sheet->rows()[0]->nom->setText(u"VIP"_s);
        // The first row is refused for its quota and the second for its missing name, so one
        // picture shows both messages.
        sweep::enter(sheet->rows()[0]->quota, u"-5"_s);
        sheet->rows()[1]->prix->setText(u"100"_s);
        QVERIFY(f.click(sheet, u"creer"_s));
        f.nav()->window()->resize(860, 600);
        testenv::grabBothThemes(sheet, u"sweep_billetterie_rows"_s);
        auto* type = f.open(new _AddTypeSheet(u"r1"_s));
        // Submitted as it opens, with nothing typed, so the required fields show their refusals.
        QVERIFY(f.click(type, u"creer"_s));
        testenv::grabBothThemes(type, u"sweep_ticket_type"_s);
    }
};

QTEST_MAIN(TstSweepEvenement)
#include "tst_sweep_evenement.moc"
