/*
 * Drives three settings pages with real mouse clicks and key strokes, then checks both what the
 * widgets show and what the fake backend received. A typical test seeds a stored record, opens a
 * page, waits for its content, edits the form, saves, and reads back the PUT body, the snack and
 * whether the page closed. The fixture f is the one piece of shared state and is started and
 * stopped around each test run. Order matters: a record must be seeded before the page opens, and
 * a fault must be set just before the request it is meant to hit.
 */
#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "features/commande_table/reglages/menu_fidelite_screen.h"
#include "features/commande_table/reglages/menu_retrait_screen.h"
#include "features/commande_table/reglages/menu_vitrine_screen.h"
#include "reglages_fixture.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/write_faults.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/widgets/toggle_switch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace {

// One path serves both the load and the save of a page, so request counts and lookups below also
// name the method, GET or PUT, to tell them apart.
const QString kVitrine = "/event/menu/vitrine-config";
const QString kRetrait = "/event/menu/retrait-config";
const QString kFidelite = "/event/menu/fidelite-config";

// Collects the text of the labels carrying one object name, in the order findChildren meets them,
// so a list of rows can be compared in a single check. Visibility is taken relative to root: a
// label inside a hidden block is left out, even though it still exists.
QStringList texts(QWidget* root, const QString& objectName) {
    QStringList shown;
    for (QLabel* label : root->findChildren<QLabel*>(objectName))
        if (label->isVisibleTo(root))
            shown << label->text();
    return shown;
}

} // namespace

// The menu's showcase, pickup and loyalty settings through their widgets,
// against the fake backend: what loads, what is sent (bodies by value), the
// checks and the failures.
class TstMenuReglages : public QObject {
    Q_OBJECT
    ReglagesFixture f;

    // Opens a page whose load is expected to succeed. A test of a failed load must call openShown
    // itself, because this waits for the Content state and would time out on an error.
    template <class Screen> Screen* openLoaded(Screen* screen) {
        f.openShown(screen);
        // The QTRY macro leaves its function with a plain return on failure, which a function
        // returning a pointer can't hold; the void lambda takes that return instead. A failed wait
        // therefore marks the test failed but still hands the screen back.
        [&] { QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Content); }();
        return screen;
    }
    // Takes the result of findChild directly: a button that isn't found fails the test here
    // instead of being passed on as null to mouseClick.
    static void click(QAbstractButton* button) {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks the switch inside the row rather than setting its value, so the page reacts as it
    // would to a user's tap.
    static void toggle(_ModeSwitch* row) { QTest::mouseClick(row->toggle(), Qt::LeftButton); }
    // Without a PUT on record the result is an empty object, so a comparison with an expected body
    // fails plainly instead of reading the last item of an empty list.
    QJsonObject lastPut(const QString& path) const {
        const QList<FakeRequest> puts = f.backend().requestsTo(path, "PUT");
        return puts.isEmpty() ? QJsonObject() : puts.last().jsonObject();
    }
    // The dialog on top, its two fields filled, then "Ajouter" or "Annuler".
    void answerDialog(const QString& first, const QString& second, const QString& button = "ajouter") {
        // Both fields are reached by position, not by name, which lets one helper serve the zone
        // dialog (name, fee) and the recipient dialog (name, number). A third field, or the two
        // swapped, would send the text to the wrong place; the size check catches the first case.
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
        QCOMPARE(fields.size(), 2);
        QTest::keyClicks(fields[0], first);
        QTest::keyClicks(fields[1], second);
        click(dialog->findChild<QPushButton*>(button));
        // Closing is waited for, so a caller can open the next dialog without finding this one
        // still on top.
        QTRY_VERIFY(!f.nav()->currentOverlay());
    }
    // The same, refused: the dialog stays with "Requis" under the field named
    // `refusedField`, and is then cancelled.
    void refusedDialog(const QString& first, const QString& second, const QString& refusedField) {
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
        QTest::keyClicks(fields[0], first);
        QTest::keyClicks(fields[1], second);
        click(dialog->findChild<QPushButton*>("ajouter"));
        // Checked at once, with no wait: the refusal has to be decided within the click itself.
        // The message label is found by the field's name plus "Erreur", so "zoneNom" leads to
        // "zoneNomErreur".
        QCOMPARE(f.nav()->currentOverlay(), dialog);
        QCOMPARE(dialog->findChild<QLabel*>(refusedField + "Erreur")->text(), "Requis");
        click(dialog->findChild<QPushButton*>("annuler"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
    }

private slots:
    // Qt Test runs init and cleanup around every data row as well as every plain test, so records,
    // faults and request counts don't carry over from one row to the next.
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // --- Showcase video ---

    void vitrineShowsTheStoredLink_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("shown");
        QTest::newRow("link") << QJsonObject{{"videoUrl", "https://youtu.be/abc"}} << "https://youtu.be/abc";
        // A missing key and an explicit null must both give an empty field, not a word such as
        // "null" that the next save would then store.
        QTest::newRow("no key") << QJsonObject{} << "";
        QTest::newRow("null") << QJsonObject{{"videoUrl", QJsonValue::Null}} << "";
    }
    void vitrineShowsTheStoredLink() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, shown);
        f.menu->setConfig("vitrine", "e1", record);
        auto* s = openLoaded(new MenuVitrineScreen("e1"));
        QCOMPARE(s->lienField()->text(), shown);
        // The load has to name the space it reads: "e1", the id given to the constructor, travels
        // as the espaceId query item.
        QCOMPARE(f.backend().requestsTo(kVitrine, "GET")[0].query,
                 (QMap<QString, QString>{{"espaceId", "e1"}}));
    }

    void vitrineSavesTheTrimmedLinkAndCloses_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("spaces around") << "  https://www.tiktok.com/@awa/video/123  "
                                       << "https://www.tiktok.com/@awa/video/123";
        // Removing the video is an ordinary save: the PUT still carries the videoUrl key, with an
        // empty string as its value.
        QTest::newRow("empty removes") << ""
                                       << "";
        // The form doesn't judge what is typed; text that is no link is sent as it stands, trimmed
        // like the others.
        QTest::newRow("not a link") << "pas un lien"
                                    << "pas un lien";
    }
    void vitrineSavesTheTrimmedLinkAndCloses() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        f.menu->setConfig("vitrine", "e1", {{"videoUrl", "https://youtu.be/old"}});
        auto* s = openLoaded(new MenuVitrineScreen("e1"));
        // The page closes after a successful save and may be deleted with it. The guarded pointer
        // becomes null in that case, where the raw pointer s would dangle in the last check.
        const QPointer<QWidget> page(s);
        // The seeded link is already in the field, so without this the typed text would be added
        // to it.
        s->lienField()->clear();
        QTest::keyClicks(s->lienField(), typed);
        click(s->saveButton());
        QTRY_COMPARE(f.backend().count(kVitrine, "PUT"), 1);
        QCOMPARE(lastPut(kVitrine), (QJsonObject{{"espaceId", "e1"}, {"videoUrl", sent}}));
        QTRY_VERIFY(!f.isOpen(page));
        QCOMPARE(testenv::shownSnack(), "Vidéo enregistrée");
    }

    void vitrineSavesOnceAndKeepsTheLinkOnFailure() {
        auto* s = openLoaded(new MenuVitrineScreen("e1"));
        QTest::keyClicks(s->lienField(), "https://youtu.be/x");
        // The 300 ms delay holds the first PUT in flight long enough for the second save to be
        // tried while it runs. The fault is limited to PUT, so a GET on the same path isn't
        // touched.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(503, "Erreur simulée"),
                            .delayMs = 300,
                            .pathContains = kVitrine,
                            .method = "PUT"});
        click(s->saveButton());
        QVERIFY(!s->saveButton()->isEnabled());
        // Called directly because the button is already disabled and would ignore a mouse click.
        // This checks the guard inside the save itself, not just the state of the button.
        s->_save(); // a second tap while the first runs
        QTRY_COMPARE(testenv::shownSnack(), "Erreur : ApiException(503): Erreur simulée");
        // Counted after the failure was shown, when the first request is over: still one PUT, so
        // the second call was dropped and not queued behind the first.
        QCOMPARE(f.backend().count(kVitrine, "PUT"), 1);
        QVERIFY(f.isOpen(s));
        QVERIFY(s->saveButton()->isEnabled());
        QCOMPARE(s->lienField()->text(), "https://youtu.be/x");
    }

    // The three settings pages show a failed load as their only content, without a retry.
    void loadFailureShowsTheErrorAlone_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("vitrine") << kVitrine;
        QTest::newRow("retrait") << kRetrait;
        QTest::newRow("fidelite") << kFidelite;
    }
    void loadFailureShowsTheErrorAlone() {
        QFETCH(QString, path);
        f.backend().failNext(503, path);
        // The three screens are different types, and the branches of a conditional need a common
        // one, hence the cast to the shared base in each.
        ReglagesPage* s = path == kVitrine   ? static_cast<ReglagesPage*>(new MenuVitrineScreen("e1"))
                          : path == kRetrait ? static_cast<ReglagesPage*>(new MenuRetraitScreen("e1"))
                                             : static_cast<ReglagesPage*>(new MenuFideliteScreen("e1"));
        f.openShown(s);
        QVERIFY(f.showsError(s->states(), "Erreur : ApiException(503): Erreur simulée"));
        QVERIFY(!f.retryShown(s->states()));
        // A single GET shows that the page doesn't try again by itself after the 503.
        QCOMPARE(f.backend().count(path, "GET"), 1);
    }

    // Offline, the same pages offer "Réessayer", which loads the form once the backend answers.
    void offlineFailureOffersRetry_data() { loadFailureShowsTheErrorAlone_data(); }
    void offlineFailureOffersRetry() {
        QFETCH(QString, path);
        // The drop must outlast the first load; it is lifted by clearFaults further down, not by
        // being used up.
        f.backend().dropNext(path, -1);
        ReglagesPage* s = path == kVitrine   ? static_cast<ReglagesPage*>(new MenuVitrineScreen("e1"))
                          : path == kRetrait ? static_cast<ReglagesPage*>(new MenuRetraitScreen("e1"))
                                             : static_cast<ReglagesPage*>(new MenuFideliteScreen("e1"));
        f.openShown(s);
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Error);
        // Only the prefix is compared here, whereas the 503 test above checks the whole message.
        QVERIFY(s->states()->errorText().startsWith("Erreur : "));
        QVERIFY(f.retryShown(s->states()));
        QPushButton* retry = s->states()->errorView()->retryButton();
        // The Error state can be reached before the button is on screen, and a click needs it
        // visible, so this waits.
        QTRY_VERIFY(retry->isVisible());
        QCOMPARE(retry->text(), "Réessayer");
        // The row's tag goes into the name, so each page gets its own image, for example
        // reglages_offline_vitrine.
        testenv::grabAtScreenSizes(f.nav()->window(), "reglages_offline_" + QString(QTest::currentDataTag()));
        // The faults go before the click; in the other order the retry would be dropped like the
        // first load.
        f.backend().clearFaults();
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Content);
        QVERIFY(s->saveButton()->isVisible());
    }

    // --- Pickup and delivery ---

    void retraitWithoutKeysShowsTheDefaults() {
        // No record is seeded, so everything checked here comes from the page's own defaults:
        // eating in and taking away on, delivery off, a fee of 0 and two empty lists.
        auto* s = openLoaded(new MenuRetraitScreen("e1"));
        QVERIFY(s->surPlaceSwitch()->value());
        QVERIFY(s->emporterSwitch()->value());
        QVERIFY(!s->livraisonSwitch()->value());
        QVERIFY(!s->livraisonBlock()->isVisibleTo(s));
        QCOMPARE(s->fraisField()->text(), "0");
        QVERIFY(s->zones().isEmpty());
        QVERIFY(s->whatsapps().isEmpty());
        toggle(s->livraisonSwitch());
        QVERIFY(s->livraisonBlock()->isVisibleTo(s));
        // The label depends on the zones: with none, the fee is simply the cost of delivery; with
        // at least one, it becomes the default for addresses outside them.
        QCOMPARE(s->fraisLabel()->text(), "COÛT DE LA LIVRAISON");
        f.grab("retrait_vide");
    }

    // Loaded entries are all shown; the next save leaves out a zone without a
    // name and a recipient without a number, and sends the rest as held.
    void retraitSendsTheRecordWhole() {
        // Each entry strains one rule: a fee stored as text, a zone without a name, a zone without
        // a fee whose name looks like markup, a recipient without a number and one without a name.
        // The general fee has a decimal, to show that it isn't rounded on the way through.
        f.menu->setConfig(
            "retrait", "e1",
            {{"surPlaceActive", false},
             {"emporterActive", true},
             {"livraisonActive", true},
             {"fraisLivraison", 1500.7},
             {"zones", QJsonArray{QJsonObject{{"nom", "Cocody"}, {"frais", "1000"}}, // as its text
                                  QJsonObject{{"frais", 500}}, QJsonObject{{"nom", "<b>Yop</b>"}}}},
             {"whatsapps", QJsonArray{QJsonObject{{"nom", "Cuisine"}, {"tel", "0707"}},
                                      QJsonObject{{"nom", "Sans"}}, QJsonObject{{"tel", "0505"}}}}});
        auto* s = openLoaded(new MenuRetraitScreen("e1"));
        const QPointer<QWidget> page(s);
        QVERIFY(!s->surPlaceSwitch()->value());
        QVERIFY(s->livraisonSwitch()->value());
        QCOMPARE(s->fraisField()->text(), "1500,7"); // as stored, sent back so
        QCOMPARE(s->fraisLabel()->text(), "COÛT PAR DÉFAUT (SI HORS ZONE)");
        // The nameless zone keeps its row with an empty name, so the user can see it before a save
        // leaves it out.
        QCOMPARE(texts(s, "zoneNom"), (QStringList{"Cocody", "", "<b>Yop</b>"}));
        // Fees are read leniently for display: the text "1000" is formatted like the number 1000,
        // and a missing fee counts as 0.
        QCOMPARE(texts(s, "zoneFrais"), (QStringList{fcfa(1000), fcfa(500), fcfa(0)}));
        // "Commandes" stands in for a missing name on screen only; the body checked below carries
        // an empty name for that recipient.
        QCOMPARE(texts(s, "destinataireNom"), (QStringList{"Cuisine", "Sans", "Commandes"}));
        QCOMPARE(texts(s, "destinataireTel"), (QStringList{"0707", "", "0505"}));
        // QLabel guesses the format by default and would render the third name in bold with its
        // tags gone. Plain text shows what was stored, character for character.
        for (QLabel* label : s->findChildren<QLabel*>("zoneNom"))
            QCOMPARE(label->textFormat(), Qt::PlainText);
        f.grab("retrait");

        // Delivery off hides the fee and zones but sends them unchanged.
        toggle(s->livraisonSwitch());
        QVERIFY(!s->livraisonBlock()->isVisibleTo(s));
        click(s->saveButton());
        QTRY_COMPARE(f.backend().count(kRetrait, "PUT"), 1);
        // JSON comparison is strict about types, so "1000" must leave as text, as it came. Keys
        // that were absent are filled in: the third zone gains a fee of 0 and the last recipient
        // an empty name.
        QCOMPARE(lastPut(kRetrait),
                 (QJsonObject{{"espaceId", "e1"},
                              {"surPlaceActive", false},
                              {"emporterActive", true},
                              {"livraisonActive", false},
                              {"fraisLivraison", 1500.7},
                              {"zones", QJsonArray{QJsonObject{{"nom", "Cocody"}, {"frais", "1000"}},
                                                   QJsonObject{{"nom", "<b>Yop</b>"}, {"frais", 0}}}},
                              {"whatsapps", QJsonArray{QJsonObject{{"nom", "Cuisine"}, {"tel", "0707"}},
                                                       QJsonObject{{"nom", ""}, {"tel", "0505"}}}}}));
        QTRY_COMPARE(testenv::shownSnack(), "Modes de retrait enregistrés");
        QTRY_VERIFY(!f.isOpen(page));
    }

    void retraitNeedsOneMode() {
        auto* s = openLoaded(new MenuRetraitScreen("e1"));
        // Delivery is off by default, so switching these two off leaves no mode at all.
        toggle(s->surPlaceSwitch());
        toggle(s->emporterSwitch());
        click(s->saveButton());
        // The refusal shown: the click is handled and sent nothing.
        QCOMPARE(testenv::shownSnack(), "Activez au moins un mode de retrait.");
        QCOMPARE(f.issuedCount(kRetrait, "PUT"), 0);
        QVERIFY(s->saveButton()->isEnabled());
    }

    // The zone dialog adds only a named zone with its fee, refusing a blank
    // one under it; the fee label follows the number of zones; a row's button
    // removes it at once.
    void retraitZones() {
        // Delivery is seeded as on so that the block with the zone button is visible from the
        // start and can be clicked.
        f.menu->setConfig("retrait", "e1", {{"livraisonActive", true}});
        auto* s = openLoaded(new MenuRetraitScreen("e1"));
        QCOMPARE(s->fraisLabel()->text(), "COÛT DE LA LIVRAISON");
        click(s->findChild<QPushButton*>("ajouterZone"));
        // Three spaces count as no name: the text is trimmed before it is judged. The fee is
        // valid, so the refusal can only come from the name.
        refusedDialog("   ", "800", "zoneNom");
        // Queued work is run before the list is checked, so a zone added late, after the dialog
        // closed, would still be caught.
        testenv::runPosted();
        QVERIFY(s->zones().isEmpty());
        click(s->findChild<QPushButton*>("ajouterZone"));
        // An empty fee is refused, while the typed 0 just below is accepted: free delivery has to
        // be stated, not left blank.
        refusedDialog("Cocody", "", "zoneFrais");
        testenv::runPosted();
        QVERIFY(s->zones().isEmpty());
        click(s->findChild<QPushButton*>("ajouterZone"));
        answerDialog("  Cocody ", "0");
        QTRY_COMPARE(s->zones(), (QList<QJsonObject>{{{"nom", "Cocody"}, {"frais", 0}}}));
        QTRY_COMPARE(texts(s, "zoneFrais"), QStringList{fcfa(0)}); // the one money format
        QCOMPARE(s->fraisLabel()->text(), "COÛT PAR DÉFAUT (SI HORS ZONE)");
        click(s->findChild<QPushButton*>("ajouterZone"));
        // The same name again is not refused. The two entries stay separate rows, told apart here
        // by their fees of 0 and 1500.
        answerDialog("Cocody", "1500");
        QTRY_COMPARE(texts(s, "zoneFrais"), (QStringList{fcfa(0), fcfa(1500)}));
        // Every row's button has the same object name and findChild returns the first match, so
        // the earlier zone goes and the one at 1500 stays.
        click(s->findChild<QToolButton*>("retirerZone"));
        QTRY_COMPARE(texts(s, "zoneFrais"), QStringList{fcfa(1500)});
        click(s->findChild<QToolButton*>("retirerZone"));
        QTRY_VERIFY(texts(s, "zoneFrais").isEmpty());
        QCOMPARE(s->fraisLabel()->text(), "COÛT DE LA LIVRAISON");
        // A fee with cents keeps the dialog open with its refusal, until fixed.
        click(s->findChild<QPushButton*>("ajouterZone"));
        // The dialog is held here rather than passed to answerDialog, because it must stay open
        // between the refused fee and the mended one.
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("zoneNom"), "Yopougon");
        auto* fee = dialog->findChild<QLineEdit*>("zoneFrais");
        // The space groups thousands and is no obstacle, as "2 000" shows further down; it is the
        // ",50" that gets the amount refused.
        QTest::keyClicks(fee, "1 500,50");
        click(dialog->findChild<QPushButton*>("ajouter"));
        QCOMPARE(dialog->findChild<QLabel*>("zoneFraisErreur")->text(),
                 "Pas de décimales : les montants sont en FCFA entiers");
        QCOMPARE(f.nav()->currentOverlay(), dialog);
        QVERIFY(s->zones().isEmpty());
        // Mended, the refusal goes before any new tap on "Ajouter".
        fee->clear();
        QTest::keyClicks(fee, "2 000");
        QVERIFY(!dialog->findChild<QLabel*>("zoneFraisErreur")->isVisibleTo(dialog));
        click(dialog->findChild<QPushButton*>("ajouter"));
        QTRY_COMPARE(s->zones(), (QList<QJsonObject>{{{"nom", "Yopougon"}, {"frais", 2000}}}));
        // Adding and removing zones changes only the form. Nothing is sent until the page's own
        // save button is used.
        QCOMPARE(f.issuedCount(kRetrait, "PUT"), 0);
    }

    // A zone's fee pasted in is read by the amount rule: zero cents are the
    // whole fee; an English thousands mark is refused under the fee and the
    // zone is neither added nor sent.
    void retraitZoneFeePasted_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("refusal"); // empty: stored as 25 000
        QTest::newRow("zero cents") << "25 000,00" << QString();
        QTest::newRow("english thousands") << "25,000"
                                           << "Montant ambigu : écrivez 25\u202F000";
    }
    void retraitZoneFeePasted() {
        QFETCH(QString, pasted);
        QFETCH(QString, refusal);
        f.menu->setConfig("retrait", "e1", {{"livraisonActive", true}});
        auto* s = openLoaded(new MenuRetraitScreen("e1"));
        click(s->findChild<QPushButton*>("ajouterZone"));
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("zoneNom"), "Cocody");
        auto* fee = dialog->findChild<QLineEdit*>("zoneFrais");
        // A real paste puts the whole text in at once, unlike keyClicks, which feeds it character
        // by character. The field must keep it as pasted, commas and spaces included, for the
        // amount rule to judge.
        QGuiApplication::clipboard()->setText(pasted);
        fee->setFocus();
        QTest::keyClick(fee, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(fee->text(), pasted);
        auto* line = dialog->findChild<QLabel*>("zoneFraisErreur");
        QCOMPARE(line->isVisibleTo(dialog), !refusal.isEmpty()); // said as it is pasted
        click(dialog->findChild<QPushButton*>("ajouter"));
        if (refusal.isEmpty()) {
            QTRY_COMPARE(s->zones(), (QList<QJsonObject>{{{"nom", "Cocody"}, {"frais", 25000}}}));
        } else {
            QCOMPARE(line->text(), refusal);
            QCOMPARE(f.nav()->currentOverlay(), dialog);
            click(dialog->findChild<QPushButton*>("annuler"));
            QTRY_VERIFY(!f.nav()->currentOverlay());
            QVERIFY(s->zones().isEmpty());
        }
        // The page is saved in both cases. After a refusal the zones key is still sent, as an
        // empty array, which proves that the pasted fee left no trace in the form.
        click(s->saveButton());
        QTRY_COMPARE(f.backend().count(kRetrait, "PUT"), 1);
        QCOMPARE(lastPut(kRetrait).value("zones"),
                 QJsonValue(refusal.isEmpty() ? QJsonArray{QJsonObject{{"nom", "Cocody"}, {"frais", 25000}}}
                                              : QJsonArray{}));
    }

    void retraitRecipients() {
        auto* s = openLoaded(new MenuRetraitScreen("e1"));
        click(s->findChild<QPushButton*>("ajouterDestinataire"));
        // Only the number is required. The name is filled in here and the number is blank, the
        // reverse of the accepted entry that follows.
        refusedDialog("Cuisine", "   ", "destinataireTel");
        testenv::runPosted();
        QVERIFY(s->whatsapps().isEmpty());
        click(s->findChild<QPushButton*>("ajouterDestinataire"));
        // The outer spaces are trimmed and the inner ones kept, so the number is stored as "07 07
        // 07 07 07". The empty name is accepted and shown as "Commandes".
        answerDialog("", " 07 07 07 07 07 ");
        QTRY_COMPARE(texts(s, "destinataireNom"), QStringList{"Commandes"});
        QCOMPARE(s->fraisField()->text(), "0");
        // An emptied general fee doesn't block the save: it goes out as the number 0, unlike a
        // zone's fee, which must be filled in.
        s->fraisField()->clear();
        click(s->saveButton());
        QTRY_COMPARE(f.backend().count(kRetrait, "PUT"), 1);
        const QJsonObject body = lastPut(kRetrait);
        QCOMPARE(body.value("whatsapps"),
                 QJsonValue(QJsonArray{QJsonObject{{"nom", ""}, {"tel", "07 07 07 07 07"}}}));
        QCOMPARE(body.value("fraisLivraison"), QJsonValue(0));
    }

    void retraitSaveFailureKeepsTheForm() {
        f.menu->setConfig("retrait", "e1",
                          {{"zones", QJsonArray{QJsonObject{{"nom", "Cocody"}, {"frais", 1}}}}});
        auto* s = openLoaded(new MenuRetraitScreen("e1"));
        // Set only once the page has loaded. The fault names no method, so placed any earlier it
        // would hit the GET and the form would never open.
        f.backend().failNext(409, kRetrait);
        click(s->saveButton());
        QTRY_COMPARE(testenv::shownSnack(), "Erreur : ApiException(409): Erreur simulée");
        QVERIFY(f.isOpen(s));
        QVERIFY(s->saveButton()->isEnabled());
        QCOMPARE(s->zones().size(), 1);
    }

    void retraitRefusesAnUnreadableRecord() {
        // Zones stored as text instead of an array make the load fail. Reading them as an empty
        // list would open a form whose next save, which sends the record whole, would replace the
        // stored value with nothing.
        f.menu->setConfig("retrait", "e1", {{"zones", "Cocody"}});
        auto* s = f.openShown(new MenuRetraitScreen("e1"));
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Error);
        QVERIFY(s->states()->errorText().startsWith("Erreur : "));
    }

    // --- Loyalty ---

    // A stored threshold is shown as it is and sent back unchanged when the
    // form is saved as it opened, its text or its decimals included; one
    // outside the rule is said under the field as the form opens, and the
    // card switched on does not save it.
    void fideliteThresholdStored_data() {
        // An empty message means no error is shown, and an undefined value in the last column
        // means that no PUT may be issued for that row.
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QJsonValue>("sent");
        QTest::newRow("whole") << QJsonValue(12) << "12" << QString() << QJsonValue(12);
        // The type is held along with the value: "25" is shown like a number but goes back as
        // text, not as 25.
        QTest::newRow("as its text") << QJsonValue("25") << "25" << QString() << QJsonValue("25");
        // Stored with a point and shown with a decimal comma: 7.9 reads "7,9" and returns as 7.9,
        // since the field wasn't edited.
        QTest::newRow("decimals") << QJsonValue(7.9) << "7,9" << QString() << QJsonValue(7.9);
        QTest::newRow("decimals as text") << QJsonValue("7.9") << "7,9" << QString() << QJsonValue("7.9");
        QTest::newRow("zero") << QJsonValue(0) << "0"
                              << "Nombre trop petit : au moins 1" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("negative") << QJsonValue(-3) << "-3"
                                  << "Une valeur négative n'est pas possible"
                                  << QJsonValue(QJsonValue::Undefined);
        // The accepted range is 1 to 1000; 2500 is above it, as 0 and -3 in the rows before are
        // below.
        QTest::newRow("over the bound")
            << QJsonValue(2500) << "2500"
            << "Nombre trop grand : au plus 1 000" << QJsonValue(QJsonValue::Undefined);
    }
    void fideliteThresholdStored() {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QFETCH(QJsonValue, sent);
        f.menu->setConfig("fidelite", "e1", {{"active", true}, {"seuil", stored}});
        auto* s = openLoaded(new MenuFideliteScreen("e1"));
        QCOMPARE(s->seuilField()->text(), shown);
        auto* error = s->findChild<QLabel*>("seuilErreur");
        // A hidden label counts as no message, whatever text it still holds. The no-break spaces
        // that may group the digits of "1 000" are turned into ordinary ones, so the rows can be
        // written with a plain space.
        QCOMPARE(error->isVisibleTo(s) ? error->text().replace(QChar(0x202F), u' ').replace(QChar(0xA0), u' ')
                                       : QString(),
                 message);
        click(s->saveButton());
        if (sent.isUndefined()) {
            // A check that nothing was sent could pass merely by coming too early, so queued work
            // is run first.
            testenv::runPosted();
            QCOMPARE(f.issuedCount(kFidelite, "PUT"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(kFidelite, "PUT"), 1);
        QCOMPARE(lastPut(kFidelite).value("seuil"), sent);
    }

    void fideliteWithoutKeys() {
        // No record is seeded, so the values seen once the switches are on are the defaults: a
        // threshold of 10, a free order as the reward and 10% off for the referred customer.
        auto* s = openLoaded(new MenuFideliteScreen("e1"));
        QVERIFY(!s->fideliteSwitch()->value());
        QVERIFY(!s->parrainageSwitch()->value());
        QVERIFY(!s->fideliteBlock()->isVisibleTo(s));
        QVERIFY(!s->parrainageBlock()->isVisibleTo(s));
        toggle(s->fideliteSwitch());
        QVERIFY(s->fideliteBlock()->isVisibleTo(s));
        QCOMPARE(s->seuilField()->text(), "10");
        QCOMPARE(s->recompenseChips()->selected()->text(), "Offerte");
        QStringList labels;
        for (QPushButton* chip : s->recompenseChips()->chips())
            labels << chip->text();
        // The chips use the true minus sign, U+2212, not the keyboard hyphen; the two look alike
        // but don't compare equal.
        QCOMPARE(labels, (QStringList{"\u221225%", "\u221250%", "Offerte"}));
        toggle(s->parrainageSwitch());
        QCOMPARE(s->bonusChips()->selected()->text(), "\u221210%");
        // The title is searched for by its text among all the page's labels, so the check doesn't
        // depend on an object name.
        bool titled = false;
        for (QLabel* label : s->findChildren<QLabel*>())
            titled = titled || label->text() == "REMISE DU FILLEUL (1ʳᵉ COMMANDE)";
        QVERIFY(titled);
        f.grab("fidelite");
    }

    void fideliteSummary_data() {
        QTest::addColumn<QString>("seuil");
        QTest::addColumn<int>("reward");
        QTest::addColumn<QString>("summary");
        // Empty or 0, no threshold reads: the summary asks for one and nothing is sent.
        QTest::newRow("empty threshold")
            << "" << 100 << "Indiquez après combien de commandes la récompense tombe.";
        QTest::newRow("zero") << "0" << 100 << "Indiquez après combien de commandes la récompense tombe.";
        QTest::newRow("half") << "5" << 50
                              << "La 5ᵉ commande sera \u221250%. La carte s'affiche sur le lien de commande.";
    }
    void fideliteSummary() {
        QFETCH(QString, seuil);
        QFETCH(int, reward);
        QFETCH(QString, summary);
        f.menu->setConfig("fidelite", "e1", {{"active", true}});
        auto* s = openLoaded(new MenuFideliteScreen("e1"));
        s->seuilField()->clear();
        // Typing an empty string sends no key, so the first row keeps the field as cleared.
        QTest::keyClicks(s->seuilField(), seuil);
        QCOMPARE(s->seuilField()->text(), seuil);
        // A chip's object name ends in its percent: 50 gives choix_50, and 100 gives choix_100,
        // the free order.
        click(s->findChild<QPushButton*>("choix_" + QString::number(reward)));
        QCOMPARE(s->resume()->text(), summary);
        click(s->saveButton());
        // An empty text converts to 0, so the empty row and the "0" row both take this branch: the
        // error is visible and nothing is issued. "5" goes on to the save.
        if (seuil.toInt() < 1) {
            QVERIFY(s->findChild<QLabel*>("seuilErreur")->isVisibleTo(s));
            testenv::runPosted();
            QCOMPARE(f.issuedCount(kFidelite, "PUT"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(kFidelite, "PUT"), 1);
        QCOMPARE(lastPut(kFidelite).value("seuil"), QJsonValue(seuil.toInt()));
        QCOMPARE(lastPut(kFidelite).value("recompensePct"), QJsonValue(reward));
    }

    // A percent outside the choices and a threshold stored with decimals are
    // held, shown and sent back; a switch
    // turned off sends the values of its hidden block as they stand.
    void fideliteSendsWhatIsHeld() {
        f.menu->setConfig("fidelite", "e1",
                          {{"active", true},
                           {"seuil", 7.9},
                           {"recompensePct", 30},
                           {"parrainageActive", true},
                           {"parrainageBonusPct", 15}});
        auto* s = openLoaded(new MenuFideliteScreen("e1"));
        const QPointer<QWidget> page(s);
        QCOMPARE(s->seuilField()->text(), "7,9");
        // 30 is none of the rewards on offer (25, 50 and 100), so no chip is selected, yet the
        // summary below still states 30%. The value is held apart from the chips and isn't moved
        // to the nearest one.
        QVERIFY(!s->recompenseChips()->selected());
        QCOMPARE(s->resume()->text(),
                 "La 7,9ᵉ commande sera \u221230%. La carte s'affiche sur le lien de commande.");
        QCOMPARE(s->bonusChips()->selected()->text(), "\u221215%");
        // Both blocks are hidden before the save, and the body must still hold 7.9, 30 and 15, so
        // switching a card on again later finds its settings as they were.
        toggle(s->fideliteSwitch());
        toggle(s->parrainageSwitch());
        click(s->saveButton());
        QTRY_COMPARE(f.backend().count(kFidelite, "PUT"), 1);
        QCOMPARE(lastPut(kFidelite), (QJsonObject{{"espaceId", "e1"},
                                                  {"active", false},
                                                  {"seuil", 7.9},
                                                  {"recompensePct", 30},
                                                  {"parrainageActive", false},
                                                  {"parrainageBonusPct", 15}}));
        QTRY_COMPARE(testenv::shownSnack(), "Fidélité enregistrée");
        QTRY_VERIFY(!f.isOpen(page));
    }

    // A save answered with a failure keeps the form and says what is known: a
    // 500 may come after the settings were written (uncertain, the retry under
    // its key), a 503 or a 400 wrote nothing. The retry saves.
    void fideliteSaveFailureKeepsTheForm_data() {
        // The rows come from a shared helper that supplies the columns fetched below: the status
        // answered, whether the write took effect all the same, and the message expected.
        write_faults::answeredRows("Erreur : ApiException(%1): Erreur simulée");
    }
    void fideliteSaveFailureKeepsTheForm() {
        QFETCH(int, status);
        QFETCH(bool, landed);
        QFETCH(QString, said);
        auto* s = openLoaded(new MenuFideliteScreen("e1"));
        toggle(s->fideliteSwitch());
        // Set after the load and limited to PUT, so it meets the first save; the second save
        // further down is answered normally.
        write_faults::answerNext(f.backend(), status, landed, kFidelite, "PUT");
        click(s->saveButton());
        QTRY_COMPARE(testenv::shownSnack(), said);
        QVERIFY(f.isOpen(s));
        // The button may come back slightly after the snack appears, so this waits; a click on a
        // disabled button would be lost and the retry would never start.
        QTRY_VERIFY(s->saveButton()->isEnabled());
        QVERIFY(s->fideliteSwitch()->value());

        click(s->saveButton());
        QTRY_COMPARE(testenv::shownSnack(), "Fidélité enregistrée");
        // The expected key is worked out from the message shown, which ties the two together: what
        // the user was told about the first attempt decides how the second one is sent.
        QCOMPARE(write_faults::retryKey(f.backend(), kFidelite, "PUT"), write_faults::retryKeyAfter(said));
    }

    // A look by eye, narrow: a threshold stored with decimals, and the
    // delivery settings with a long list of zones and recipients of hostile names.
    void grabs() {
        f.menu->setConfig("fidelite", "e1", {{"active", true}, {"seuil", 7.9}, {"parrainageActive", true}});
        auto* fidelite = openLoaded(new MenuFideliteScreen("e1"));
        testenv::grabNarrow(fidelite, "fidelite_stored");
        QJsonArray zones;
        QJsonArray recipients;
        // Every third entry, from 0 to 27, takes the hostile name, ten out of the thirty. Fees run
        // from 0 to 14500 in steps of 500, and the numbers end in 10 to 39, so they all have the
        // same length.
        for (int i = 0; i < 30; ++i) {
            zones.append(QJsonObject{{"nom", i % 3 ? "Zone " + QString::number(i) : testenv::hostileName()},
                                     {"frais", 500 * i}});
            recipients.append(
                QJsonObject{{"nom", i % 3 ? "Cuisine " + QString::number(i) : testenv::hostileName()},
                            {"tel", "07 07 07 07 " + QString::number(10 + i)}});
        }
        f.menu->setConfig("retrait", "e1",
                          {{"livraisonActive", true},
                           {"fraisLivraison", 1500},
                           {"zones", zones},
                           {"whatsapps", recipients}});
        auto* retrait = openLoaded(new MenuRetraitScreen("e1"));
        // Nothing is compared after the pages have loaded; the images are there to be looked at.
        testenv::grabNarrow(retrait, "retrait_long_list");
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included here,
// after the class; without it the test's meta-object would be undefined at link time.
QTEST_MAIN(TstMenuReglages)
#include "tst_menu_reglages.moc"
