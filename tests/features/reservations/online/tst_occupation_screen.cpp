/*
 * Drives the occupation page from its list to its add sheet and back, and checks both what is
 * painted and what is sent. A test fills the fake backend, opens the page and, where it records a
 * date, opens the sheet through the page's button, presses "enregistrer" and waits for the list to
 * be read again. Whether an occupation is an anomaly comes from the backend's data, and the page
 * sums it up in a line of text. Days depend on two things set here, the Lagos time zone and a
 * manual clock renewed for each test.
 */
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "features/reservations/online/screens/occupation_screen.h"
#include "features/reservations/screens/date_time_picker.h"
#include "online_fixture.h"
#include "support/posted_events.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

// A day at noon is sent in UTC: one hour ahead of UTC here.
static const bool g_lagos = testenv::useTimeZone("Africa/Lagos");

namespace {
const QString kOccupations = QString::fromLatin1(FakeBookingLinks::kOccupations);
} // namespace

// The occupation check through its widgets against the fake backend.
class TstOccupationScreen : public QObject {
    Q_OBJECT
    OnlineFixture f;

    // Returns the page once its first read has settled. The wait is in a lambda because the macro
    // returns no value when it fails, while this method has to return the page.
    OccupationScreen* openScreen() {
        auto* s = f.openShown(new OccupationScreen);
        [&] { QTRY_VERIFY(s->states()->state() != AsyncStateView::State::Loading); }();
        return s;
    }
    // Presses the page's button and returns the sheet, or null when no sheet opened or another one
    // did. Callers check the result before using it.
    SheetScaffold* addSheet(OccupationScreen* s) {
        QTest::mouseClick(s->findChild<QPushButton*>("dateOccupee"), Qt::LeftButton);
        auto* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
        return sheet && sheet->objectName() == "ajoutOccupation" ? sheet : nullptr;
    }

private slots:
    void init() {
        f.start();
        // Sets today to 15 March 2027, from which the sheet's first day and the picker's limits
        // follow.
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2027, 3, 15), QTime(7, 30))));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    void tilesAndTheAnomalySummary() {
        f.backend().setCollection(kOccupations,
                                  {QJsonObject{{"id", "o1"},
                                               {"anomalie", true},
                                               {"date", "2027-03-10T11:00:00.000Z"},
                                               {"espaceNom", "Salle Émeraude"},
                                               {"note", "Mariage vu sur place"}},
                                   QJsonObject{{"id", "o2"},
                                               {"date", "pas une date"},
                                               {"espaceNom", "Jardin Baobab"},
                                               {"reservation", QJsonObject{}}},
                                   QJsonObject{{"id", "o3"},
                                               {"anomalie", "oui"},
                                               {"espaceNom", "Jardin Baobab"},
                                               {"date", "2027-03-12T11:00:00Z"},
                                               {"reservation", QJsonObject{{"reference", "KRV-12"}}}}});
        auto* s = openScreen();
        QCOMPARE(s->summaryText(), "1 occupation(s) SANS réservation système — à vérifier.");
        QCOMPARE(s->list()->count(), 3);
        // The space's name isolated from the day after it.
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "titre"), isolated("Salle Émeraude") + " · 10/03/2027");
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "verdictTexte"), "⚠️ Aucune réservation système");
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "note"), "Mariage vu sur place");
        QCOMPARE(OnlineFixture::painted(s->list(), 1, "titre"), isolated("Jardin Baobab"));
        QCOMPARE(OnlineFixture::painted(s->list(), 1, "verdictTexte"), "✅ Réservation ");
        QVERIFY(!OnlineFixture::hasPart(s->list(), 1, "note"));
        QCOMPARE(OnlineFixture::painted(s->list(), 2, "verdictTexte"), "✅ Réservation KRV-12");
        f.grab("occupations");
    }

    void noAnomalyAndNoDate() {
        auto* s = openScreen();
        QCOMPARE(s->summaryText(), "Aucune anomalie détectée.");
        // With nothing recorded, the label takes the place of the list.
        QVERIFY(s->findChild<QLabel*>("aucuneDate")->isVisible());
        QVERIFY(!s->list()->isVisible());
    }

    void aFailedReadShowsItsText() {
        f.backend().failNext(500, kOccupations);
        auto* s = openScreen();
        QCOMPARE(s->states()->state(), AsyncStateView::State::Error);
        QCOMPARE(s->states()->errorText(), "Erreur : ApiException(500): Erreur simulée");
    }

    void recordingADateSendsNoonInUtcAndReloads() {
        // A reservation for space e2 on 12 March, the space and day picked below, so that the
        // recorded date comes back matched with KRV-7 and not as an anomaly.
        f.backend().setCollection("/event/reservations",
                                  {QJsonObject{{"id", "r1"},
                                               {"reference", "KRV-7"},
                                               {"espace", QJsonObject{{"id", "e2"}}},
                                               {"dateDebut", "2027-03-12T18:00:00.000Z"}}});
        auto* s = openScreen();
        SheetScaffold* sheet = addSheet(s);
        QVERIFY(sheet);
        sheet->findChild<DropDown*>("espace")->setCurrentIndex(1);
        QCOMPARE(sheet->findChild<QPushButton*>("jour")->text(), "15/03/2027");
        QTest::mouseClick(sheet->findChild<QPushButton*>("jour"), Qt::LeftButton);
        auto* picker = testenv::overlayOf<DatePickerPanel>(f.nav());
        QVERIFY(picker);
        // The limits lie 365 days either side of today. Going forward crosses 29 February 2028, so
        // the last day is the 14th and not the 15th.
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2026, 3, 15));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2028, 3, 14));
        picker->calendar()->setSelectedDate(QDate(2027, 3, 12));
        QTest::mouseClick(picker->findChild<QPushButton*>("ok"), Qt::LeftButton);
        QTRY_COMPARE(sheet->findChild<QPushButton*>("jour")->text(), "12/03/2027");
        // A note of spaces alone counts as no note; the exact comparison of the body below shows
        // that no "note" field is sent.
        QTest::keyClicks(sheet->findChild<QLineEdit*>("note"), "   ");
        f.grab("occupation_ajout");
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(kOccupations, "POST"), 1);
        QCOMPARE(f.backend().requestsTo(kOccupations, "POST").first().jsonObject(),
                 (QJsonObject{{"espaceId", "e2"}, {"date", "2027-03-12T11:00:00.000Z"}}));
        QTRY_COMPARE(s->list()->count(), 1);
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "verdictTexte"), "✅ Réservation KRV-7");
        QCOMPARE(s->summaryText(), "Aucune anomalie détectée.");
    }

    void anAnomalyRecordedThenDeleted() {
        auto* s = openScreen();
        SheetScaffold* sheet = addSheet(s);
        QVERIFY(sheet);
        // The spaces around the note are trimmed before it is sent.
        QTest::keyClicks(sheet->findChild<QLineEdit*>("note"), " Fete non declaree ");
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QTRY_COMPARE(s->list()->count(), 1);
        QCOMPARE(f.backend().requestsTo(kOccupations, "POST").first().jsonObject().value("note").toString(),
                 "Fete non declaree");
        QCOMPARE(s->summaryText(), "1 occupation(s) SANS réservation système — à vérifier.");
        // The backend gives the id, so it is read from the collection, and before the deletion
        // empties it.
        const QString id = f.backend().collection(kOccupations).first().toObject().value("id").toString();
        OnlineFixture::clickPart(s->list(), 0, "supprimer");
        QTRY_VERIFY(s->findChild<QLabel*>("aucuneDate")->isVisible());
        QCOMPARE(f.backend().count(kOccupations + "/" + id + "/delete", "PATCH"), 1);
        QCOMPARE(s->summaryText(), "Aucune anomalie détectée.");
    }

    void dismissingTheSheetRecordsNothing() {
        auto* s = openScreen();
        QVERIFY(addSheet(s));
        f.nav()->pop();
        // The sheet closed and its answer handled: nothing was recorded.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // Lets queued events run first, so that a request sent late would still be counted.
        testenv::runPosted();
        QCOMPARE(f.issuedCount(kOccupations, "POST"), 0);
    }

    void withoutSpacesNothingOpens() {
        // Set before the page opens, so that the reading of the spaces fails. With no space to
        // choose from, the button gives a message and opens no sheet.
        f.backend().failNext(500, "/event/espaces");
        auto* s = openScreen();
        QTest::mouseClick(s->findChild<QPushButton*>("dateOccupee"), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), "Aucun espace.");
        QVERIFY(!f.nav()->currentOverlay());
    }

    void aRefusedCreationSaysSo() {
        auto* s = openScreen();
        SheetScaffold* sheet = addSheet(s);
        QVERIFY(sheet);
        // Set only once the page has loaded: the list is read from this same path, and that read
        // would otherwise use up the failure meant for the creation.
        f.backend().failNext(422, kOccupations);
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), "Erreur : ApiException(422): Erreur simulée");
        QCOMPARE(s->list()->count(), 0);
    }
};

QTEST_MAIN(TstOccupationScreen)
#include "tst_occupation_screen.moc"
