/*
 * Drives the terrain screen through its widgets and checks both what it shows and the JSON it
 * leaves in the preference store. Before each test, init() starts the fixture and installs a
 * manual clock, a fake image picker and fake scanners, and cleanup() takes them out again. Tests
 * seed the stored lists before opening the screen, since it loads them as it opens; a later write
 * needs F5 or an invalidated provider to be seen. Clock time moves only when a test advances it,
 * which makes ids, dates and message delays exact.
 */
#include "../event_fixture.h"
#include "core/clock.h"
#include "features/evenement/terrain/terrain_screen.h"
#include "features/evenement/terrain/terrain_sheets.h"
#include "platform/image_picker.h"
#include "platform/scanner/fake_scanner.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Local time in mid-afternoon: a record one hour old is still from today, while addDays(-1) falls
// on the day before.
const QDateTime kNow(QDate(2026, 6, 14), QTime(15, 30));

// A local QDateTime is written without a zone suffix, so kNow gives "2026-06-14T15:30:00.000".
QString at(const QDateTime& when) {
    return when.toString(Qt::ISODateWithMs);
}

// Entries in `extra` replace the defaults, so a test can change the type or the description as
// well as add a cost.
QJsonObject incident(const QString& id, const QDateTime& when, const QJsonObject& extra = {}) {
    QJsonObject o{{"id", id}, {"type", "casse"}, {"description", "Vitre " + id}, {"createdAt", at(when)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QJsonObject sortie(const QString& id, const QDateTime& when) {
    return {{"id", id}, {"equipement", "Enceinte"}, {"quantite", 2}, {"createdAt", at(when)}};
}

// A real encoded picture, since the incident card has to load it back from disk.
QByteArray jpeg() {
    return testenv::imageBytes(Qt::blue, {40, 30}, "JPEG");
}

// A missing card gives an empty string, so comparing it with a count such as "0" fails with a
// readable message.
QString value(QWidget* root, const QString& card) {
    QWidget* w = root->findChild<QWidget*>(card);
    return w ? w->findChild<QLabel*>("valeur")->text() : QString();
}

} // namespace

// init() and cleanup() run around every data row, not just around every test function, so each row
// gets a new clock, picker state and scanner list.
class TstTerrain : public QObject {
    Q_OBJECT

    EventFixture f;
    // Borrowed pointer: init() hands the clock itself to app_clock, so this may only be used until
    // cleanup() replaces it.
    ManualClock* clock = nullptr;
    // Shared with the pickers the factory makes, so a test can queue a picture or a failure
    // beforehand and read the requests afterwards.
    std::shared_ptr<FakeImagePicker::Shared> picker;
    // In order of creation, so last() belongs to the scanner view opened most recently. The
    // scanners are owned elsewhere, and QPointer turns null when one is destroyed.
    QList<QPointer<FakeScanner>> scanners;

    // The statistics card marks the point where the lists have loaded. Returns null if it does not
    // appear in time, so callers check the result before using it.
    TerrainScreen* openScreen() {
        auto* screen = f.open(new TerrainScreen);
        if (!testenv::waitFor([screen] { return screen->findChild<QWidget*>("statIncidents") != nullptr; }))
            return nullptr;
        return screen;
    }
    // isVisibleTo() asks whether a card would show if the screen did, so this also works in tests
    // that never show the window. Hidden cards are left out.
    QList<_IncidentCard*> cards(TerrainScreen* screen) {
        QList<_IncidentCard*> shown;
        for (auto* c : screen->findChildren<_IncidentCard*>())
            if (c->isVisibleTo(screen))
                shown << c;
        return shown;
    }
    // Null when the button is missing or disabled, without waiting for an overlay that cannot
    // come.
    _IncidentSheet* openIncidentSheet(TerrainScreen* screen) {
        return f.click(screen, "signalerIncident") ? f.overlay<_IncidentSheet>() : nullptr;
    }
    _SortieSheet* openSortieSheet(TerrainScreen* screen) {
        return f.click(screen, "sortieMateriel") ? f.overlay<_SortieSheet>() : nullptr;
    }

private slots:
    void init() {
        f.start();
        auto owned = std::make_unique<ManualClock>(kNow);
        // The raw pointer has to be taken before the move on the next line, which leaves `owned`
        // empty.
        clock = owned.get();
        app_clock::setClock(std::move(owned));
        picker = std::make_shared<FakeImagePicker::Shared>();
        // The lambda holds its own reference to the shared state, and each picker it makes is
        // given that same state.
        platform::setImagePickerFactory([p = picker] { return std::make_unique<FakeImagePicker>(p); });
        scanners.clear();
        platform::setScannerFactory([this](QObject* parent) {
            auto scanner = std::make_unique<FakeScanner>(parent);
            // Recorded before ownership passes to the caller, because afterwards the test has no
            // other way to reach the scanner.
            scanners << scanner.get();
            return scanner;
        });
    }
    void cleanup() {
        // The fixture stops first, while the clock and factories that its screens use are still in
        // place. Resetting the scanner factory also drops the one cameraError() installs.
        f.stop();
        app_clock::setClock(nullptr);
        platform::setImagePickerFactory({});
        platform::setScannerFactory({});
    }

    void todaysCountsAndCards() {
        // Of three incidents, "old" is from yesterday, which leaves 2. They are stored as a, old,
        // b, yet b is only 60 s old, so its card has to come first.
        EventFixture::store(
            "incidents_all",
            {incident("a", kNow.addSecs(-3600)), incident("old", kNow.addDays(-1)),
             incident("b", kNow.addSecs(-60), {{"equipement", "Projecteur"}, {"coutEstime", 15000}})});
        // Exits 1 and 3 are from today and exit 2 is two days old, which gives the count of 2.
        EventFixture::store("sorties_materiel", {sortie("1", kNow.addSecs(-100)),
                                                 sortie("2", kNow.addDays(-2)), sortie("3", kNow)});
        auto* screen = openScreen();
        QVERIFY(screen);
        QCOMPARE(value(screen, "statIncidents"), "2");
        QCOMPARE(value(screen, "statSorties"), "2");
        QCOMPARE(screen->findChild<QLabel*>("compteIncidents")->text(), "2 signalé(s)");
        const auto shown = cards(screen);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0]->incident().id, "b"); // newest first
        QCOMPARE(shown[0]->findChild<QLabel*>("equipement")->text(), "Équipement : Projecteur");
        // Only the no-break spaces of the amount are removed here. digits() would also strip the
        // ordinary spaces around the colon.
        QCOMPARE(shown[0]->findChild<QLabel*>("cout")->text().remove(QChar(0x202F)).remove(QChar(0xA0)),
                 "Coût estimé : 15000FCFA");
        // 15:30 less 60 seconds.
        QCOMPARE(shown[0]->findChild<QLabel*>("heure")->text(), "15:29");
        QCOMPARE(shown[1]->incident().id, "a");
        QVERIFY(!screen->findChild<QWidget*>("aucunIncident"));
        QCOMPARE(screen->findChild<QLabel*>("date")->text(), "dimanche 14 juin");
        // Stored meanwhile by another screen: F5 reads the store again.
        EventFixture::store("sorties_materiel", {sortie("1", kNow)});
        QVERIFY(f.show());
        screen->setFocus();
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE(value(screen, "statSorties"), "1");
    }

    void nothingToday() {
        EventFixture::store("incidents_all", {incident("old", kNow.addDays(-1))});
        auto* screen = openScreen();
        QVERIFY(screen);
        QCOMPARE(value(screen, "statIncidents"), "0");
        // A day without incidents is good news, so the zero is drawn in the theme's success
        // colour.
        QCOMPARE(screen->findChild<QWidget*>("statIncidents")
                     ->findChild<QLabel*>("valeur")
                     ->palette()
                     .color(QPalette::WindowText),
                 AppColors::of(screen).success);
        // With nothing to count, the label is absent altogether rather than reading "0
        // signalé(s)".
        QVERIFY(!screen->findChild<QLabel*>("compteIncidents"));
        QVERIFY(screen->findChild<QWidget*>("aucunIncident"));
        // A damaged list reads as empty and a change writes nothing over it.
        platform::preferences().setString("incidents_all", "[{\"id\": 3}]");
        // The text was written straight to the preferences, so the provider has to be told to read
        // them again.
        providers().invalidate(incidentsProvider);
        QTRY_VERIFY(screen->findChild<QWidget*>("aucunIncident"));
        // Adding must throw instead of starting from an empty list, because saving that list would
        // replace the damaged text with the new record alone.
        QVERIFY_THROWS_EXCEPTION(FormatError, terrain_screen::ajouterIncident(IncidentItem{}));
        QCOMPARE(platform::preferences().getString("incidents_all").value(), "[{\"id\": 3}]");
    }

    // `stored` is the record as found, `written` the same record after the app has saved the list
    // again.
    void storedForms_data() {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QJsonObject>("written");
        const QString when = at(kNow);
        // A type that is not known is saved back as "autre", so the original word "inondation" is
        // lost.
        QTest::newRow("unknown type")
            << QJsonObject{{"id", "1"}, {"type", "inondation"}, {"description", "d"}, {"createdAt", when}}
            << QJsonObject{{"id", "1"}, {"type", "autre"}, {"description", "d"}, {"createdAt", when}};
        // The missing type becomes "autre", the null photoPath is dropped instead of being written
        // back as null, and the whole number 5000 equals 5000.0.
        QTest::newRow("missing type, whole cost") << QJsonObject{{"id", "1"},
                                                                 {"description", "d"},
                                                                 {"createdAt", when},
                                                                 {"coutEstime", 5000},
                                                                 {"photoPath", QJsonValue()}}
                                                  << QJsonObject{{"id", "1"},
                                                                 {"type", "autre"},
                                                                 {"description", "d"},
                                                                 {"createdAt", when},
                                                                 {"coutEstime", 5000.0}};
    }
    void storedForms() {
        QFETCH(QJsonObject, stored);
        QFETCH(QJsonObject, written);
        EventFixture::store("incidents_all", {stored});
        // Works on the other list, so the incidents must not be affected by it.
        terrain_screen::ajouterSortie(SortieMateriel{"9", "Câble", 1, std::nullopt, kNow});
        // No incident has this id, yet the list is still read and saved again. That rewrite is
        // what puts the record into its `written` form.
        terrain_screen::supprimerIncident("absent");
        QCOMPARE(EventFixture::stored("incidents_all"), QJsonArray{written});
        // Notes given as nullopt leave no "notes" key at all, whereas blank notes typed in the
        // sheet are stored as "".
        QCOMPARE(EventFixture::stored("sorties_materiel"),
                 (QJsonArray{QJsonObject{
                     {"id", "9"}, {"equipement", "Câble"}, {"quantite", 1}, {"createdAt", at(kNow)}}}));
    }

    void reportingAnIncident_data() {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("equipement");
        QTest::addColumn<QString>("cout");
        QTest::addColumn<QJsonObject>("expected"); // without "id" and "createdAt"
        // Fields left alone give no key: neither "equipement" nor "coutEstime" is expected, and
        // the type falls back to "autre".
        QTest::newRow("untouched chips") << QString() << QString() << QString()
                                         << QJsonObject{{"type", "autre"}, {"description", "Vitre cassée"}};
        // Typed blanks are trimmed to "" but the key stays, and a cost of 0 is kept as a value
        // rather than taken for a missing one.
        QTest::newRow("blank equipment, cost 0")
            << "vol"
            << "   "
            << "0"
            << QJsonObject{
                   {"type", "vol"}, {"description", "Vitre cassée"}, {"equipement", ""}, {"coutEstime", 0}};
    }
    void reportingAnIncident() {
        QFETCH(QString, chip);
        QFETCH(QString, equipement);
        QFETCH(QString, cout);
        QFETCH(QJsonObject, expected);
        auto* screen = openScreen();
        QVERIFY(screen);
        auto* sheet = openIncidentSheet(screen);
        QVERIFY(sheet);
        auto* save = sheet->findChild<QAbstractButton*>("enregistrer");
        QVERIFY(!save->isEnabled());
        // Spaces alone do not count as a description, so saving stays disabled.
        QTest::keyClicks(sheet->findChild<QPlainTextEdit*>("description"), "   ");
        QVERIFY(!save->isEnabled());
        // The text goes in after the three spaces typed above, so the field holds blanks at both
        // ends. The expected "Vitre cassée" shows that they are trimmed on saving.
        sheet->findChild<QPlainTextEdit*>("description")->insertPlainText("Vitre cassée ");
        QVERIFY(save->isEnabled());
        // An empty chip name means that no type is chosen, which tests the default.
        if (!chip.isEmpty())
            QVERIFY(f.click(sheet, "type_" + chip));
        QTest::keyClicks(sheet->findChild<QLineEdit*>("equipement"), equipement);
        QTest::keyClicks(sheet->findChild<QLineEdit*>("cout"), cout);
        QVERIFY(f.click(sheet, "enregistrer"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        const QJsonArray stored = EventFixture::stored("incidents_all");
        QCOMPARE(stored.size(), 1);
        QJsonObject item = stored[0].toObject();
        const QString id = item.take("id").toString();
        // The id is the clock's time in milliseconds followed by the type's name, so the second
        // row's ends in "vol". It can be compared exactly because the clock stands still.
        QCOMPARE(id, QString::number(kNow.toMSecsSinceEpoch()) + expected.value("type").toString());
        QCOMPARE(item.take("createdAt").toString(), at(kNow));
        // take() has removed the id and the date, so this compares all that remains and an
        // unexpected extra key fails too.
        QCOMPARE(item, expected);
        QTRY_COMPARE(cards(screen).size(), 1);
        // A stored empty equipment still gets its line on the card, with nothing after the colon.
        if (!equipement.isEmpty())
            QCOMPARE(cards(screen)[0]->findChild<QLabel*>("equipement")->text(), "Équipement : ");
    }

    void incidentPhotoIsKept() {
        QTemporaryDir pictures;
        const QString original = pictures.filePath("IMG_0001.jpg");
        const QByteArray bytes = jpeg();
        {
            // The inner scope closes the file, so its bytes are on disk before the sheet uses the
            // path.
            QFile file(original);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        auto* screen = openScreen();
        QVERIFY(screen);
        auto* sheet = openIncidentSheet(screen);
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QPlainTextEdit*>("description"), "Porte");
        // A photo, then cleared with the cross: none is stored.
        picker->queued = {PickedImage{original, bytes}};
        QVERIFY(f.click(sheet, "photo"));
        QTRY_VERIFY(sheet->photo().has_value());
        // The fake records each request, which shows that the sheet asks for the camera, not the
        // gallery, at JPEG quality 70.
        QCOMPARE(picker->asked.last().source, ImageSource::camera);
        QCOMPARE(picker->asked.last().jpegQuality, 70);
        QVERIFY(f.click(sheet, "effacerPhoto"));
        QVERIFY(!sheet->photo());
        // A cancelled picker keeps what there was; a failing one too, without a message.
        picker->queued = {PickedImage{original, bytes}};
        QVERIFY(f.click(sheet, "photo"));
        QTRY_VERIFY(sheet->photo().has_value());
        // Nothing new is queued for this click, which makes it the cancelled case.
        QVERIFY(f.click(sheet, "photo"));
        // photo() already holds a value from before, so it cannot tell when the picker has
        // finished; cameraBusy() can.
        QTRY_VERIFY(!sheet->cameraBusy());
        QVERIFY(sheet->photo().has_value());
        picker->failure = "caméra indisponible";
        QVERIFY(f.click(sheet, "photo"));
        QTRY_VERIFY(!sheet->cameraBusy());
        QVERIFY(sheet->photo().has_value());
        QCOMPARE(testenv::shownSnack(), QString());
        QVERIFY(f.click(sheet, "enregistrer"));
        const QString kept =
            EventFixture::stored("incidents_all")[0].toObject().value("photoPath").toString();
        // The stored path lies in the app's own data folder, so the incident does not depend on
        // the file the picker returned.
        QVERIFY(kept.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
        QVERIFY(kept != original);
        // Moving the original away does not lose the picture.
        QVERIFY(QFile::remove(original));
        QTRY_COMPARE(cards(screen).size(), 1);
        QVERIFY(cards(screen)[0]->findChild<QLabel*>("image"));
        // A picture whose file is gone: the card without it.
        QVERIFY(QFile::remove(kept));
        // Loading the list again rebuilds the card, which then finds no file at the stored path.
        providers().invalidate(incidentsProvider);
        // The size is tested first because the list may be empty for a moment while it reloads,
        // and [0] would then be out of range.
        QTRY_VERIFY(cards(screen).size() == 1 && !cards(screen)[0]->findChild<QLabel*>("image"));
    }

    void recordingExits_data() {
        QTest::addColumn<QString>("quantite"); // typed after emptying the field
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QJsonObject>("expected"); // empty: refused under the quantity, nothing stored
        QTest::newRow("emptied quantity") << ""
                                          << "" << QJsonObject{};
        QTest::newRow("zero, blank notes") << "0"
                                           << "  " << QJsonObject{};
        // Twenty digits are more than a 64-bit integer holds (about 9.2e18). The entry has to be
        // refused, not wrapped or cut to a limit.
        QTest::newRow("too large") << "99999999999999999999"
                                   << "Camion 2" << QJsonObject{};
        // The blank notes are trimmed to "" and the key is kept.
        QTest::newRow("blank notes") << "2"
                                     << "  "
                                     << QJsonObject{
                                            {"equipement", "Enceinte"}, {"quantite", 2}, {"notes", ""}};
    }
    void recordingExits() {
        QFETCH(QString, quantite);
        QFETCH(QString, notes);
        QFETCH(QJsonObject, expected);
        auto* screen = openScreen();
        QVERIFY(screen);
        auto* sheet = openSortieSheet(screen);
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLineEdit*>("quantite")->text(), "1");
        QVERIFY(!sheet->findChild<QAbstractButton*>("enregistrer")->isEnabled());
        // The blanks around the name are trimmed: the stored equipment is "Enceinte".
        QTest::keyClicks(sheet->findChild<QLineEdit*>("equipement"), " Enceinte ");
        auto* q = sheet->findChild<QLineEdit*>("quantite");
        // The field starts at "1", so typing without clearing it would add digits to that one.
        q->clear();
        QTest::keyClicks(q, quantite);
        QTest::keyClicks(sheet->findChild<QLineEdit*>("notes"), notes);
        // A bad quantity does not disable the button; it is checked on saving. The click therefore
        // succeeds in the refused rows too, and the sheet answers with an error under the field.
        QVERIFY(f.click(sheet, "enregistrer"));
        if (expected.isEmpty()) {
            QVERIFY(!EventFixture::labelText(sheet, "quantiteErreur").isEmpty());
            QCOMPARE(EventFixture::stored("sorties_materiel").size(), 0);
            return;
        }
        const QJsonArray stored = EventFixture::stored("sorties_materiel");
        QCOMPARE(stored.size(), 1);
        QJsonObject item = stored[0].toObject();
        // Unlike an incident's id, an exit's is the milliseconds alone, with no suffix.
        QCOMPARE(item.take("id").toString(), QString::number(kNow.toMSecsSinceEpoch()));
        item.remove("createdAt");
        QCOMPARE(item, expected);
        QTRY_COMPARE(value(screen, "statSorties"), "1");
        // A new exit only raises the counter; the screen adds no widget named "sortie" for it.
        QVERIFY(!screen->findChild<QWidget*>("sortie"));
    }

    void scanningTheEquipment() {
        auto* screen = openScreen();
        QVERIFY(screen);
        auto* sheet = openSortieSheet(screen);
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QLineEdit*>("equipement"), "Tape");
        // Closed with its close button: nothing changes.
        QVERIFY(f.click(sheet, "scanner"));
        auto* dialog = f.overlay<_MiniScanDialog>();
        QVERIFY(dialog);
        // 20 from the window's edges, 300 high.
        QTRY_COMPARE(dialog->width(), f.nav()->width() - 40);
        QCOMPARE(dialog->height(), 300);
        testenv::grabAtScreenSizes(f.nav(), "terrain-scan-materiel");
        QVERIFY(f.click(dialog, "fermer"));
        // Closing the dialog must bring back the same sheet, with what was typed still in it.
        QTRY_COMPARE(f.nav()->currentOverlay(), sheet);
        QCOMPARE(sheet->findChild<QLineEdit*>("equipement")->text(), "Tape");
        // Closing without a read must still stop the camera, and only once.
        QCOMPARE(scanners.last()->stops, 1);

        // Emptying the field disables saving, so the later check proves that the scanned code
        // enabled it again.
        sheet->findChild<QLineEdit*>("equipement")->clear();
        QVERIFY(!sheet->findChild<QAbstractButton*>("enregistrer")->isEnabled());
        QVERIFY(f.click(sheet, "scanner"));
        QVERIFY(f.overlay<_MiniScanDialog>());
        // Two codes seen in one reading: the first is used and "EQ-9" is ignored.
        scanners.last()->detect({"EQ-0042", "EQ-9"});
        scanners.last()->detect({"EQ-7"}); // taken once only
        QTRY_COMPARE(sheet->findChild<QLineEdit*>("equipement")->text(), "EQ-0042");
        QVERIFY(sheet->findChild<QAbstractButton*>("enregistrer")->isEnabled());
    }

    void deletingAfterConfirmation() {
        // Three records but two cards: the second "x" is three days old and so not shown. The "x"
        // from today is newer than "y", which makes it the first card.
        EventFixture::store("incidents_all", {incident("x", kNow), incident("x", kNow.addDays(-3)),
                                              incident("y", kNow.addSecs(-5))});
        auto* screen = openScreen();
        QVERIFY(screen);
        QCOMPARE(cards(screen).size(), 2);
        QVERIFY(f.click(cards(screen)[0], "supprimer"));
        auto* dialog = f.overlay<SheetScaffold>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title()->text(), "Supprimer cet incident ?");
        QVERIFY(f.click(dialog, "annuler"));
        // The dialog closed and its answer handled: nothing was removed.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // The answer may be handled in an event posted after the overlay has gone. Without running
        // it, the count of 3 could be read before a wrong removal took place.
        testenv::runPosted();
        QCOMPARE(EventFixture::stored("incidents_all").size(), 3);
        QVERIFY(f.click(cards(screen)[0], "supprimer"));
        dialog = f.overlay<SheetScaffold>();
        // Deletion covers the whole stored list, not only today's part. The old "x" goes although
        // it had no card, which leaves 3 - 2 = 1.
        QVERIFY(f.click(dialog, "confirmer"));
        // Both records sharing the id go.
        QTRY_COMPARE(EventFixture::stored("incidents_all").size(), 1);
        QTRY_COMPARE(cards(screen).size(), 1);
        QCOMPARE(value(screen, "statIncidents"), "1");
    }

    void badgeScannerOnlyShowsWhatItRead() {
        auto* screen = openScreen();
        QVERIFY(screen);
        QVERIFY(f.click(screen, "scannerBadge"));
        _ScannerModal* page = nullptr;
        // The assignment inside the macro is repeated at each poll until the scanner page is the
        // current one.
        QTRY_VERIFY((page = qobject_cast<_ScannerModal*>(f.nav()->currentPage())));
        // A copy that turns null with the scanner, used below to see that closing the page
        // destroyed it.
        QPointer<FakeScanner> scanner = scanners.last();
        QCOMPARE(scanner->starts, 1);
        scanner->detect({"BADGE-1"});
        // A read is not shown at once: the text appears 300 ms later.
        QCOMPARE(page->message(), QString());
        clock->advance(std::chrono::milliseconds(300));
        QCOMPARE(page->message(), "Code lu : BADGE-1 (non vérifié)");
        // Neutral, never the success colour of an accepted badge.
        auto* box = page->findChild<QWidget*>("boiteMessage");
        QVERIFY(box->isVisibleTo(page));
        // The same code is shown once until the message clears.
        scanner->detect({"BADGE-1"});
        clock->advance(std::chrono::milliseconds(1000));
        QCOMPARE(page->message(), "Code lu : BADGE-1 (non vérifié)");
        // Another code replaces it; the first code's timer clears the newer message early.
        scanner->detect({"BADGE-2"});
        // A different code removes the old text immediately, then waits its own 300 ms.
        QCOMPARE(page->message(), QString());
        clock->advance(std::chrono::milliseconds(300));
        QCOMPARE(page->message(), "Code lu : BADGE-2 (non vérifié)");
        // Counting from the first read, the second comes at 1300 ms, its text at 1600, and this
        // step ends at 3600. That is 3300 ms after the first text appeared, but only 2000 after
        // the second.
        clock->advance(std::chrono::milliseconds(2000)); // 3.3 s after the first read
        QCOMPARE(page->message(), QString());
        // Once the message has cleared, the last code is forgotten too, so the same badge can be
        // read again.
        scanner->detect({"BADGE-1"});
        clock->advance(std::chrono::milliseconds(300));
        QCOMPARE(page->message(), "Code lu : BADGE-1 (non vérifié)");

        QVERIFY(!page->findChild<QToolButton*>("torche")->property("on").toBool());
        QVERIFY(f.click(page, "torche"));
        QVERIFY(page->findChild<QToolButton*>("torche")->property("on").toBool());

        // Closed within 300 ms of a read: nothing is left behind.
        clock->advance(std::chrono::milliseconds(4000));
        scanner->detect({"BADGE-3"});
        QVERIFY(f.click(page, "fermer"));
        QTRY_VERIFY(!scanner);
        // Time runs past the 300 ms delay after the page is gone, so a callback left behind would
        // run here against a destroyed page.
        clock->advance(std::chrono::milliseconds(4000));
        QCOMPARE(clock->activeTimers(), 0);
    }

    // An error without a value stands for a camera that fails without saying why; the page then
    // supplies its own text.
    void cameraError_data() {
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with message") << std::optional<QString>("Caméra occupée") << "Caméra occupée";
        QTest::newRow("without") << std::optional<QString>() << "Erreur caméra";
    }
    void cameraError() {
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, shown);
        // Has to replace the factory from init() before the page is made, because the page gets
        // its scanner from it. These scanners are not added to `scanners`.
        platform::setScannerFactory([error](QObject* parent) {
            auto scanner = std::make_unique<FakeScanner>(parent);
            scanner->failWith = error;
            return scanner;
        });
        auto* page = f.open(new _ScannerModal);
        QCOMPARE(page->view()->errorText(), shown);
    }

    void looks() {
        QJsonArray incidents;
        // Incidents are 600 s apart, so the oldest is 50 minutes old, at 14:40, and all six count
        // as today's. Each has a different entry of type_incident::all(), and the first
        // description holds markup so that the grab shows how the card draws it.
        for (int i = 0; i < 6; ++i)
            incidents.append(incident(QString::number(i), kNow.addSecs(-600 * i),
                                      {{"type", type_incident::name(type_incident::all()[i])},
                                       {"description", i ? "Câble arraché" : "<img src=/etc/x.png><b>X</b>"},
                                       {"equipement", "Console"},
                                       {"coutEstime", 25000}}));
        EventFixture::store("incidents_all", incidents);
        f.nav()->resize(820, 1100);
        // Dark goes first, so the light theme is the one in force when the test ends.
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            auto* screen = openScreen();
            QVERIFY(screen);
            QTRY_COMPARE(cards(screen).size(), 6);
            f.grab(f.nav(), dark ? "terrain_dark" : "terrain_light");
            QVERIFY(openIncidentSheet(screen));
            f.grab(f.nav(), dark ? "incident_sheet_dark" : "incident_sheet_light");
            if (dark)
                testenv::grabAtScreenSizes(f.nav(), "incident");
            f.nav()->pop();
            QVERIFY(openSortieSheet(screen));
            f.grab(f.nav(), dark ? "sortie_sheet_dark" : "sortie_sheet_light");
            f.nav()->pop();
            QVERIFY(f.click(screen, "scannerBadge"));
            QTRY_VERIFY(qobject_cast<_ScannerModal*>(f.nav()->currentPage()));
            scanners.last()->detect({"BADGE-77"});
            // The text appears 300 ms after the read; a grab taken earlier would show the page
            // without it.
            clock->advance(std::chrono::milliseconds(300));
            f.grab(f.nav(), dark ? "terrain_scanner_dark" : "terrain_scanner_light");
            // The first pop closes the scanner page and the second the terrain screen, so the next
            // theme starts with a newly opened screen.
            f.nav()->pop();
            f.nav()->pop();
        }
    }
};

// The class has Q_OBJECT in a .cpp, so the moc output must be included after it; otherwise its
// meta-object is undefined at link time.
QTEST_MAIN(TstTerrain)
#include "tst_terrain.moc"
