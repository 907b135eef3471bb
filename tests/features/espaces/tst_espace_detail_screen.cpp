/*
 * Tests the detail page of a space, from its loading to its four tabs, its photo strip and viewer,
 * its marketplace switch and its button for ordering at the table. Each test puts one record in
 * the programmable backend, opens the page on it and waits for the load before it touches a
 * widget, since the content depends on that answer. Writes are then checked twice: in the request
 * body the backend received, and in the page once it has read the record again. Photo pictures
 * live in one shared store, which is cleared before every test.
 */
#include "core/format/money_formatter.h"
#include "core/modules/features_providers.h"
#include "core/providers/provider_container.h"
#include "espaces_fixture.h"
#include "features/espaces/screens/calendrier_tab.h"
#include "features/espaces/screens/espace_detail_parts.h"
#include "features/espaces/screens/espace_detail_screen.h"
#include "features/espaces/screens/espace_tabs.h"
#include "features/espaces/screens/marketplace_visibility_card.h"
#include "features/espaces/screens/photo_full_screen.h"
#include "features/espaces/screens/photo_view.h"
#include "support/posted_events.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

// This is a macro and not a helper function because a failing QTRY_VERIFY returns from the
// function it stands in. Written this way it ends the test itself, and not a helper whose caller
// would go on with a page that never loaded.
#define SETTLED(screen) QTRY_VERIFY((screen)->bodyState() == "data")

namespace {

// The format serves both to encode the picture and, in lower case, to name the media type: "JPEG"
// gives a URL that starts with data:image/jpeg;base64.
QString dataUrl(const QColor& colour, const char* format = "PNG") {
    return QStringLiteral("data:image/%1;base64,").arg(QString::fromLatin1(format).toLower()) +
           QString::fromLatin1(EspacesFixture::picture(colour, format).toBase64());
}

// The first photo is marked as the cover and the others are not. For 0 the array is empty, which
// stands for a space without photos.
QJsonArray photos(int n) {
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(QJsonObject{{"url", dataUrl(Qt::darkGreen)}, {"estPrincipale", i == 0}});
    return list;
}

} // namespace

// The fixture member is shared by all the tests and restarted around each of them, so the
// navigator, backend and picker queue begin anew for every data row.
class TstEspaceDetailScreen : public QObject {
    Q_OBJECT

    EspacesFixture f;

    // The backend collection is replaced before the page is built, so its first read finds this
    // record and no other. The name is passed apart from the record because the page needs a title
    // before, or without, a successful load. Reading the id through a variant lets a numeric id
    // work as well as a text.
    EspaceDetailScreen* openDetail(const QJsonObject& record, const QString& nom = "Salle") {
        f.backend().setCollection("/event/espaces", QJsonArray{record});
        auto* screen = new EspaceDetailScreen(record.value("id").toVariant().toString(), nom);
        f.nav()->push(screen);
        return screen;
    }

    // A missing label gives "<absent>" and not an empty text, so a test can tell a label that
    // isn't there from one that is blank. The search takes a match anywhere under the root, so
    // callers pass one card when several cards use the same names.
    static QString label(QWidget* root, const char* name) {
        auto* l = root->findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("<absent>");
    }

private slots:
    void init() {
        f.start();
        // Some tests compare requestsStarted() with an exact number, and the store is a single
        // instance for the whole program. Pictures or counts left by an earlier row would falsify
        // them.
        PhotoPictures::instance().clear();
    }
    void cleanup() { f.stop(); }

    void headerAndInfosReadTheirDefaults_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("placeRows");
        QTest::addColumn<QString>("caution");
        QTest::addColumn<QString>("acompte");
        QTest::addColumn<QString>("annulation");
        QTest::addColumn<bool>("listing");
        // The record holds just an id, so every value here is a default: no reservation, no
        // deposit, 50% in advance and 48 hours to cancel. The area and district rows are left out
        // when they have no value, while capacity, address and town keep their rows.
        QTest::newRow("sparse") << QJsonObject{{"id", "e1"}} << ""
                                << "0 rés." << QStringList{"Capacité max", "Adresse", "Commune"}
                                << moneyFormatter("FCFA").format(0) << "50%"
                                << "48h avant" << false;
        // The "tavik" channel is what makes the space a listing and brings the marketplace card.
        // The reservation count comes from the nested _count object, and the type is displayed
        // just as it was received.
        QTest::newRow("full listing")
            << QJsonObject{{"id", "e1"},
                           {"nom", "Rooftop"},
                           {"type", "hangar"},
                           {"canal", "tavik"},
                           {"_count", QJsonObject{{"reservations", 7}}},
                           {"superficie", 250},
                           {"quartier", "Zone 4"},
                           {"cautionMontant", 100000},
                           {"acomptePourcentage", 30},
                           {"delaiAnnulationHeures", 72},
                           {"description", "Vue sur la lagune"}}
            << "hangar"
            << "7 rés." << QStringList{"Capacité max", "Superficie", "Adresse", "Quartier", "Commune"}
            << moneyFormatter("FCFA").format(100000) << "30%"
            << "72h avant" << true;
    }
    void headerAndInfosReadTheirDefaults() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, type);
        QFETCH(QString, count);
        QFETCH(QStringList, placeRows);
        QFETCH(QString, caution);
        QFETCH(QString, acompte);
        QFETCH(QString, annulation);
        QFETCH(bool, listing);
        EspaceDetailScreen* s = openDetail(record);
        SETTLED(s);
        QCOMPARE(label(s, "typePill"), type);
        QCOMPARE(label(s, "reservationsPill"), count);
        QCOMPARE(s->tabs()->count(), 4);
        QCOMPARE(s->tabs()->tabText(0), QStringLiteral("Infos"));
        QCOMPARE(s->tabs()->tabText(3), QStringLiteral("Calendrier"));
        auto* place = s->findChild<espace_detail::InfoCard*>("lieu");
        QCOMPARE(place->labels(), placeRows);
        // Neither record has an address, so both rows must show the dash in a row that is still
        // present.
        QCOMPARE(place->value("Adresse"), QStringLiteral("—"));
        auto* conditions = s->findChild<espace_detail::InfoCard*>("conditions");
        QCOMPARE(conditions->value("Caution"), caution);
        QCOMPARE(conditions->value("Acompte requis"), acompte);
        QCOMPARE(conditions->value("Annulation"), annulation);
        // The marketplace card and the internal management notice exclude each other: one of them
        // must exist and the other must not be created at all.
        QCOMPARE(bool(s->findChild<MarketplaceVisibilityCard*>()), listing);
        QCOMPARE(bool(s->findChild<QFrame*>("gestionInterne")), !listing);
        if (listing) {
            QCOMPARE(place->value("Superficie"), QStringLiteral("250 m²"));
            QCOMPARE(s->findChild<espace_detail::InfoCard*>("descriptionCard")->value("Description"),
                     QStringLiteral("Vue sur la lagune"));
            // The full record has no visibility field, and a listing without it counts as offline.
            QCOMPARE(label(s, "visibiliteTitre"), QStringLiteral("Annonce hors ligne"));
        } else {
            QVERIFY(!s->findChild<espace_detail::InfoCard*>("descriptionCard"));
            QVERIFY(s->findChild<QWidget*>("aucunePhoto"));
        }
    }

    // Thousands are not separated, a whole number shows no decimals and a fraction takes a comma:
    // 2500.0 reads "2500 m²" and 12500.5 reads "12500,5 m²".
    void areaWithoutGrouping_data() {
        QTest::addColumn<double>("superficie");
        QTest::addColumn<QString>("shown");
        QTest::newRow("hundreds") << 250.0 << "250 m²";
        QTest::newRow("thousands") << 2500.0 << "2500 m²";
        QTest::newRow("a fraction") << 12500.5 << "12500,5 m²";
    }
    void areaWithoutGrouping() {
        QFETCH(double, superficie);
        EspaceDetailScreen* s = openDetail({{"id", "e1"}, {"superficie", superficie}});
        SETTLED(s);
        // QTEST looks up the "shown" column of the current row by its name, which is why that
        // column has no QFETCH.
        QTEST(s->findChild<espace_detail::InfoCard*>("lieu")->value("Superficie"), "shown");
    }

    void failedLoadRetries() {
        // The fault is set before the page opens because the load starts with it. It is lifted
        // just before the retry, so the second read can succeed while the page stays the same
        // object.
        f.backend().failNext(500, "/event/espaces/e1", -1);
        EspaceDetailScreen* s = openDetail({{"id", "e1"}, {"nom", "Salle"}}, "Salle Akwaba");
        QTRY_COMPARE(s->bodyState(), QStringLiteral("error"));
        // The title is the name given at opening and not the record's "Salle", since the record
        // could not be read.
        QCOMPARE(s->windowTitle(), QStringLiteral("Salle Akwaba"));
        QCOMPARE(s->findChild<ErrorView*>()->message(), QStringLiteral("Erreur de chargement"));
        EspacesFixture::shoot(s, "detail-erreur");
        f.backend().clearFaults();
        QTest::mouseClick(s->findChild<ErrorView*>()->retryButton(), Qt::LeftButton);
        SETTLED(s);
    }

    // Each row puts one bad address in front of a good photo. The "fetched" column tells whether
    // the address may reach the network: here that is true of the http one, and the others must be
    // refused without a request.
    void hostilePhotosNeverReadFilesNorStall_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("file url") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative path") << "/etc/hosts" << false;
        QTest::newRow("data without comma") << "data:image/png;base64" << false;
        // The part after the comma is a real picture, so if this photo is broken it can be due to
        // nothing but the capitals of its scheme.
        QTest::newRow("data in capitals")
            << "DATA:image/png;base64," + dataUrl(Qt::red).section(',', 1) << false;
        QTest::newRow("not base64") << "data:image/png;base64,@@@@" << false;
        QTest::newRow("unreachable http") << "http://127.0.0.1:9/photo.jpg" << true;
    }
    void hostilePhotosNeverReadFilesNorStall() {
        QFETCH(QString, url);
        QFETCH(bool, fetched);
        // The third entry is a text and not an object. It must be skipped without a thumbnail,
        // which is why two are expected below from a list of three.
        EspaceDetailScreen* s =
            openDetail({{"id", "e1"},
                        {"photos", QJsonArray{QJsonObject{{"url", url}},
                                              QJsonObject{{"url", dataUrl(Qt::blue)}}, "x"}}});
        SETTLED(s);
        const QList<PhotoView*> thumbs = s->photoStrip()->thumbnails();
        QCOMPARE(thumbs.size(), 2);
        // The first state is polled because the http row fails after a network attempt. The good
        // photo needs no wait of its own, since a data URL is decoded without a request.
        QTRY_COMPARE(thumbs[0]->state(), PhotoPictures::State::Broken);
        QCOMPARE(thumbs[1]->state(), PhotoPictures::State::Ready);
        QCOMPARE(PhotoPictures::instance().requestsStarted(), fetched ? 1 : 0);
    }

    // A data URL past the limit is refused before it is decoded. Given to the photo itself: sent
    // through the backend, its 12 MB answer would make the test a measure of the machine's speed.
    void hugeDataUrlIsBrokenWithoutARequest() {
        // The payload is longer than the limit by 8 characters, and the 22 characters of the
        // prefix come on top. It is made of valid base64 letters, so a wrong character can't be
        // the cause of the refusal.
        const QString huge =
            "data:image/png;base64," + QString(PhotoPictures::kMaxDataUrlChars + 8, QLatin1Char('A'));
        PhotoView view(huge);
        // The state is read right after construction, with no polling: the refusal has to happen
        // at once and not through the event loop.
        QCOMPARE(view.state(), PhotoPictures::State::Broken);
        QVERIFY(PhotoPictures::decodeDataUrl(huge).isNull());
        // The same kind of URL within the limit is read: the refusal is the size's.
        const QString small = "data:image/png;base64," +
                              QString::fromLatin1(EspacesFixture::picture(Qt::red, "PNG").toBase64());
        QVERIFY(!PhotoPictures::decodeDataUrl(small).isNull());
        QCOMPARE(PhotoPictures::instance().requestsStarted(), 0);
    }

    // A photo whose answer never comes holds nothing else back: the screen shows
    // its data and the other photos, and opens the viewer on them.
    void photoHeldOpenLeavesTheScreenUsable() {
        // The picture is served at the root of the backend's origin and not under the API path, as
        // a photo hosted elsewhere would be. The photo's address is built from that same origin
        // below.
        f.backend().routeAbsolute("GET", "/lente.png", [](const FakeRequest&) {
            return FakeResponse::raw(200, EspacesFixture::picture(Qt::red, "PNG"), "image/png");
        });
        // The delay is in milliseconds and amounts to one hour, far longer than the test, so this
        // answer never comes while it runs.
        f.backend().delayNext(3600 * 1000, "/lente.png");
        const QString held = f.backend().origin().toString() + "/lente.png";
        EspaceDetailScreen* s = openDetail(
            {{"id", "e1"},
             {"photos", QJsonArray{QJsonObject{{"url", held}}, QJsonObject{{"url", dataUrl(Qt::blue)}}}}});
        SETTLED(s);
        const QList<PhotoView*> thumbs = s->photoStrip()->thumbnails();
        QCOMPARE(thumbs.size(), 2);
        QTRY_COMPARE(thumbs[1]->state(), PhotoPictures::State::Ready);
        // The request must have reached the backend before the state is read. "Loading" then means
        // a download held open, and not one that hasn't begun.
        QTRY_COMPARE(f.backend().count("/lente.png"), 1);
        QCOMPARE(thumbs[0]->state(), PhotoPictures::State::Loading);
        QTest::mouseClick(thumbs[1], Qt::LeftButton);
        auto* viewer = qobject_cast<PhotoFullScreen*>(f.nav()->currentPage());
        QVERIFY(viewer);
        // Positions in the title start at 1, so the second thumbnail opens at "2 / 2" although its
        // index is 1.
        QCOMPARE(viewer->title(), QStringLiteral("2 / 2"));
        QCOMPARE(thumbs[0]->state(), PhotoPictures::State::Loading);
    }

    // The cover is the second photo of the record, yet the strip keeps the record's order. The
    // third thumbnail opens at "3 / 3", and one step to the left lands on the captioned cover at
    // "2 / 3".
    void starOnTheCoverAndViewerOpensOnTheTappedPhoto() {
        EspaceDetailScreen* s =
            openDetail({{"id", "e1"},
                        {"photos", QJsonArray{QJsonObject{{"url", dataUrl(Qt::red)}},
                                              QJsonObject{{"url", dataUrl(Qt::green, "JPEG")},
                                                          {"estPrincipale", true},
                                                          {"caption", "Salle principale"}},
                                              QJsonObject{{"url", dataUrl(Qt::blue)}, {"caption", ""}}}}});
        SETTLED(s);
        EspacesFixture::shoot(s, "detail-infos");
        const QList<PhotoView*> thumbs = s->photoStrip()->thumbnails();
        QTest::mouseClick(thumbs[2], Qt::LeftButton);
        auto* viewer = qobject_cast<PhotoFullScreen*>(f.nav()->currentPage());
        QVERIFY(viewer);
        QCOMPARE(viewer->title(), QStringLiteral("3 / 3"));
        // The caption of this photo is present but empty, and it must come out empty, without a
        // replacement text.
        QCOMPARE(viewer->caption(), QString());
        QTest::keyClick(viewer, Qt::Key_Left);
        QCOMPARE(viewer->title(), QStringLiteral("2 / 3"));
        QCOMPARE(viewer->caption(), QStringLiteral("Salle principale"));
        EspacesFixture::shoot(viewer, "visionneuse");
    }

    // A management space holds at most 5 photos and a listing 12. The picker is asked for what is
    // left: 12 - 11 = 1, 12 - 10 = 2 and 5 - 2 = 3. With nothing left it must not open.
    void addingPhotosKeepsToTheLimit_data() {
        QTest::addColumn<QString>("canal");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("picked");
        QTest::addColumn<int>("askedFor"); // 0: no picker, the limit's message instead
        QTest::addColumn<QString>("message");
        QTest::newRow("management space full")
            << "app" << 5 << 0 << 0
            << "Maximum 5 photos pour un espace de gestion. La galerie de 12 "
               "photos est réservée aux annonces Tavikplace.";
        QTest::newRow("listing full")
            << "tavik" << 12 << 0 << 0 << "Maximum 12 photos par annonce Tavikplace.";
        QTest::newRow("listing with 11") << "tavik" << 11 << 1 << 1 << "1 photo(s) ajoutée(s)";
        // The picker is told 2 but returns 4, as a platform picker may ignore the number it was
        // given. The page has to cut the list itself, and its message counts the photos sent, not
        // those picked.
        QTest::newRow("listing with 10, four come back")
            << "tavik" << 10 << 4 << 2 << "2 photo(s) ajoutée(s)";
        QTest::newRow("management space with 2") << "app" << 2 << 3 << 3 << "3 photo(s) ajoutée(s)";
    }
    void addingPhotosKeepsToTheLimit() {
        QFETCH(QString, canal);
        QFETCH(int, held);
        QFETCH(int, picked);
        QFETCH(int, askedFor);
        QFETCH(QString, message);
        // The first file name ends in capital PNG and the next ones in webp. These names decide
        // the media types that are checked in the posted bodies further down.
        for (int i = 0; i < picked; ++i)
            f.picks->queued << f.photo(QStringLiteral("/p/%1.%2").arg(i).arg(i == 0 ? "PNG" : "webp"));
        EspaceDetailScreen* s = openDetail({{"id", "e1"}, {"canal", canal}, {"photos", photos(held)}});
        SETTLED(s);
        f.backend().clearRequests();
        QTest::mouseClick(s->findChild<QPushButton*>("ajouterPhoto"), Qt::LeftButton);
        QTRY_VERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), message);
        // A full gallery is a limit and not a failure, so the message has the warning colour and
        // the picker has recorded no call.
        if (askedFor == 0) {
            QVERIFY(f.picks->asked.isEmpty());
            QCOMPARE(SnackBar::current()->background(), AppColors::of().warning);
            return;
        }
        QCOMPARE(f.picks->asked.size(), 1);
        QCOMPARE(f.picks->asked[0].maxCount, askedFor);
        QCOMPARE(f.picks->asked[0].maxWidth, 1600);
        QCOMPARE(f.picks->asked[0].jpegQuality, 75);
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/espaces/e1/photos", "POST");
        // With four photos picked and two asked for, min(4, 2) = 2 uploads are expected, one
        // request for each photo.
        QCOMPARE(posts.size(), std::min(picked, askedFor));
        // The extension is compared without regard to case, so ".PNG" goes out as image/png, while
        // a webp name is labelled image/jpeg.
        QVERIFY(posts[0].jsonObject().value("image").toString().startsWith("data:image/png;base64,"));
        if (posts.size() > 1)
            QVERIFY(posts[1].jsonObject().value("image").toString().startsWith("data:image/jpeg;base64,"));
        // The strip is filled from the record read after the uploads, so it must show the photos
        // held before plus those just sent: 10 + 2 = 12 in the row where four come back.
        QTRY_COMPARE(s->photoStrip()->thumbnails().size(), held + posts.size());
    }

    void aRefusedPhotoIsToldAndTheOthersGo() {
        f.picks->queued = {f.photo("/p/a.jpg"), f.photo("/p/b.jpg"), f.photo("/p/c.jpg")};
        EspaceDetailScreen* s = openDetail({{"id", "e1"}, {"canal", "tavik"}});
        SETTLED(s);
        // The second upload is refused; the others are kept.
        int calls = 0;
        // This handler replaces the backend's usual one, so it has to store the accepted photos in
        // the record itself. Without that, the page would read the space again and find no new
        // photo.
        f.backend().route("POST", "/event/espaces/:id/photos", [this, &calls](const FakeRequest& request) {
            if (++calls == 2)
                return FakeResponse::error(413, "Image trop lourde");
            QJsonArray espaces = f.backend().collection("/event/espaces");
            QJsonObject e = espaces[0].toObject();
            QJsonArray list = e.value("photos").toArray();
            list.append(QJsonObject{{"url", request.jsonObject().value("image")}});
            e.insert("photos", list);
            espaces[0] = e;
            f.backend().setCollection("/event/espaces", espaces);
            return FakeResponse::json(QJsonObject{}, 201);
        });
        QTest::mouseClick(s->findChild<QPushButton*>("ajouterPhoto"), Qt::LeftButton);
        QTRY_VERIFY(SnackBar::current());
        // Three photos are queued and the second is refused, so the message starts with 2 and goes
        // on with the server's reason. The third upload shows that a refusal doesn't stop the
        // series.
        QVERIFY2(SnackBar::current()->text().startsWith("2 photo(s) ajoutée(s) — "),
                 qPrintable(SnackBar::current()->text()));
        QVERIFY(SnackBar::current()->text().contains("Image trop lourde"));
        QCOMPARE(SnackBar::current()->background(), AppColors::of().warning);
        QTRY_COMPARE(s->photoStrip()->thumbnails().size(), 2);
    }

    void cancelledPickerSendsNothing() {
        // An empty optional in the queue plays a picker that was closed without a choice.
        f.picks->queued = {std::nullopt};
        EspaceDetailScreen* s = openDetail({{"id", "e1"}});
        SETTLED(s);
        f.backend().clearRequests();
        // The number of calls is noted before the click, so the wait below recognises the new
        // call. Without that sign, "nothing was sent" could be asserted before the click had any
        // effect.
        const qsizetype asked = f.picks->asked.size();
        QTest::mouseClick(s->findChild<QPushButton*>("ajouterPhoto"), Qt::LeftButton);
        // The picker was asked and its cancel handled.
        QTRY_COMPARE(f.picks->asked.size(), asked + 1);
        testenv::runPosted();
        // A read still arriving from the page's tabs is fine; no photo may go.
        QCOMPARE(f.issuedCount("/photos", "POST"), 0);
        QVERIFY(!SnackBar::current());
    }

    void visibilitySwitchAndItsRefusal() {
        EspaceDetailScreen* s = openDetail({{"id", "e1"}, {"canal", "tavik"}});
        SETTLED(s);
        // Without photo, description or priced rate the backend refuses.
        QTest::mouseClick(s->findChild<QCheckBox*>("visibiliteSwitch"), Qt::LeftButton);
        QTRY_VERIFY(SnackBar::current());
        QVERIFY(SnackBar::current()->text().startsWith("Erreur : ApiException(400): Annonce incomplète"));
        QCOMPARE(SnackBar::current()->background(), AppColors::of().error);
        // The switch is disabled while its write is under way. Once it is enabled again the
        // refusal has been handled, and its position can be read: it must be back to off.
        QTRY_VERIFY(s->findChild<QCheckBox*>("visibiliteSwitch")->isEnabled());
        QVERIFY(!s->findChild<QCheckBox*>("visibiliteSwitch")->isChecked());
        QCOMPARE(label(s, "visibiliteTitre"), QStringLiteral("Annonce hors ligne"));

        QJsonObject ready{{"id", "e1"},
                          {"canal", "tavik"},
                          {"description", "Belle salle"},
                          {"photos", photos(1)},
                          {"tarifs", QJsonArray{QJsonObject{{"prixBase", 1000}}}}};
        // The record is completed in the backend alone, while the page still holds the incomplete
        // one. The second click must therefore reach the server, which decides, and not be refused
        // from the page's old data.
        f.backend().setCollection("/event/espaces", QJsonArray{ready});
        f.backend().clearRequests();
        QTest::mouseClick(s->findChild<QCheckBox*>("visibiliteSwitch"), Qt::LeftButton);
        QTRY_COMPARE(label(s, "visibiliteTitre"), QStringLiteral("Annonce en ligne sur Tavikplace"));
        // The body holds the changed field and nothing else, so switching visibility can't
        // overwrite other values of the space. The requests were cleared after the refusal, so the
        // first PUT is the accepted one.
        QCOMPARE(f.backend().requestsTo("/event/espaces/e1", "PUT").at(0).jsonObject(),
                 QJsonObject({{"visibleSurTavik", true}}));
        QCOMPARE(SnackBar::current()->text(), QStringLiteral("Visible sur Tavikplace"));
        QVERIFY(s->findChild<QCheckBox*>("visibiliteSwitch")->isChecked());
    }

    // One test follows the whole path of a rate: the cards of existing rates, the form with its
    // starting values, its refusals, and the new card after saving. The steps build on each other,
    // since the same sheet stays open from one refusal to the next.
    void ratesTabShowsCardsAndAddsARate() {
        EspaceDetailScreen* s =
            openDetail({{"id", "e1"},
                        {"tarifs", QJsonArray{QJsonObject{{"libelle", "Soirée"},
                                                          {"type", "soiree"},
                                                          {"prixBase", 450000},
                                                          {"prixHeureSup", 25000},
                                                          {"inclutSon", true},
                                                          {"inclutParking", true}},
                                              QJsonObject{{"type", "hangar"}, {"prixHeureSup", 0}}}}});
        SETTLED(s);
        s->tabs()->setCurrentIndex(1);
        QList<QFrame*> cards = s->tabs()->currentWidget()->findChildren<QFrame*>("tarif");
        QCOMPARE(cards.size(), 2);
        QCOMPARE(label(cards[0], "prixBase"), moneyFormatter("FCFA").format(450000));
        // The record gives no number of included hours, and the card then shows 8.
        QCOMPARE(label(cards[0], "heures"), QStringLiteral("· 8h incluses"));
        QCOMPARE(label(cards[0], "heureSup"), "+ " + moneyFormatter("FCFA").format(25000) + "/h sup.");
        QStringList services;
        // A chip is made for each service the rate includes. The flags that are missing from the
        // record leave no chip.
        for (QLabel* chip : cards[0]->findChildren<QLabel*>("service"))
            services << chip->text();
        QCOMPARE(services, QStringList({"Son", "Parking"}));
        // The second rate has no name, so a dash takes its place, and its type is shown as
        // received. An extra hour priced 0 has no label at all, which "<absent>" tells apart from
        // a blank one.
        QCOMPARE(label(cards[1], "libelle"), QStringLiteral("—"));
        QCOMPARE(label(cards[1], "typeTarif"), QStringLiteral("hangar"));
        QCOMPARE(label(cards[1], "heureSup"), QStringLiteral("<absent>"));
        QVERIFY(!s->commandeTableButton()->isVisible());
        EspacesFixture::shoot(s, "detail-tarifs");

        QTest::mouseClick(s->findChild<QPushButton*>("ajouterTarif"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SheetScaffold*>(f.nav()->currentOverlay()));
        QWidget* sheet = f.nav()->currentOverlay();
        // The form starts at 12 hours, whereas a card whose rate lacks the field shows 8. The two
        // defaults are separate, and changing one must not be expected to change the other.
        QCOMPARE(sheet->findChild<QLineEdit*>("dureesIncluses")->text(), QStringLiteral("12"));
        QCOMPARE(sheet->findChild<QLineEdit*>("prixHeureSup")->text(), QStringLiteral("0"));
        QCOMPARE(sheet->findChild<DropDown*>("typeTarif")->currentIndex(), -1);
        EspacesFixture::shoot(sheet, "tarif-sheet");
        // Saving the untouched form marks the type, the name and the price. The hours and the
        // extra hour have starting values and raise no error.
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QCOMPARE(label(sheet, "typeTarifErreur"), QStringLiteral("Requis"));
        QCOMPARE(label(sheet, "libelleErreur"), QStringLiteral("Requis"));
        QCOMPARE(label(sheet, "prixBaseErreur"), QStringLiteral("Requis"));

        sheet->findChild<QLineEdit*>("libelle")->setText("  Journée mariage ");
        // The type is chosen by its index in the list, and index 1 is the one sent as "journee"
        // below. A new entry placed before it would change this test's meaning.
        sheet->findChild<DropDown*>("typeTarif")->setCurrentIndex(1);
        // A price with cents is refused under it and nothing is sent.
        QTest::keyClicks(sheet->findChild<QLineEdit*>("prixBase"), "750000,5");
        f.backend().clearRequests();
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QCOMPARE(label(sheet, "prixBaseErreur"),
                 QStringLiteral("Pas de décimales : les montants sont en FCFA entiers"));
        QCOMPARE(f.issuedCount("/tarifs", "POST"), 0);
        // Two Backspaces remove the 5 and then the comma, so "750000,5" becomes "750000", a whole
        // amount that the form accepts.
        QTest::keyClick(sheet->findChild<QLineEdit*>("prixBase"), Qt::Key_Backspace);
        QTest::keyClick(sheet->findChild<QLineEdit*>("prixBase"), Qt::Key_Backspace);
        // An emptied hours field is an error, unlike the emptied price of an extra hour further
        // down, which is sent as 0.
        sheet->findChild<QLineEdit*>("dureesIncluses")->clear();
        f.backend().clearRequests();
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QCOMPARE(label(sheet, "dureesInclusesErreur"), QStringLiteral("Requis"));
        QCOMPARE(f.issuedCount("/tarifs", "POST"), 0);

        QTest::keyClicks(sheet->findChild<QLineEdit*>("dureesIncluses"), "10");
        sheet->findChild<QLineEdit*>("prixHeureSup")->clear();
        // Each click toggles a service. Light is clicked once and ends true; sound is clicked
        // twice and ends false again.
        QTest::mouseClick(sheet->findChild<QPushButton*>("inclutLumiere"), Qt::LeftButton);
        QTest::mouseClick(sheet->findChild<QPushButton*>("inclutSon"), Qt::LeftButton);
        QTest::mouseClick(sheet->findChild<QPushButton*>("inclutSon"), Qt::LeftButton);
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        const QList<FakeRequest> posts = f.backend().requestsTo("/tarifs", "POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.at(0).rawPath, QStringLiteral("/api/v1/event/espaces/e1/tarifs"));
        // The whole object is compared, so an extra or missing key would fail. The name is
        // trimmed, amounts are numbers and not texts, and the five service flags are sent even
        // when they are false.
        QCOMPARE(posts.at(0).jsonObject(), QJsonObject({{"libelle", "Journée mariage"},
                                                        {"type", "journee"},
                                                        {"prixBase", 750000},
                                                        {"dureesIncluses", 10},
                                                        {"prixHeureSup", 0},
                                                        {"inclutSon", false},
                                                        {"inclutLumiere", true},
                                                        {"inclutNettoyage", false},
                                                        {"inclutSecurite", false},
                                                        {"inclutParking", false}}));
        // Two rates were there and one was added, so three cards appear once the record is read
        // again. That reload must leave the user on the rates tab and not return to the first one.
        QTRY_COMPARE(s->tabs()->widget(1)->findChildren<QFrame*>("tarif").size(), 3);
        QCOMPARE(s->tabs()->currentIndex(), 1);
    }

    void equipmentTabShowsQuantitiesAndAddsAnItem_data() {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("categorie");
        QTest::addColumn<uint>("icon");
        // The quantity is the available number if there is one, then the total, then 1. An
        // available 0 is a real value and not a missing one, so the card shows "× 0" although the
        // total is 5.
        QTest::newRow("none available") << QJsonObject{{"nom", "Chaises"},
                                                       {"categorie", "cuisine"},
                                                       {"quantiteDisponible", 0},
                                                       {"quantiteTotale", 5}}
                                        << "× 0"
                                        << "cuisine" << uint(espace_tabs::categoryIcon("cuisine"));
        QTest::newRow("total only") << QJsonObject{{"categorie", "autre"}, {"quantiteTotale", 5}} << "× 5"
                                    << "autre" << uint(0xe179);
        QTest::newRow("neither") << QJsonObject{} << "× 1"
                                 << "" << uint(0xe179);
    }
    void equipmentTabShowsQuantitiesAndAddsAnItem() {
        QFETCH(QJsonObject, item);
        QFETCH(QString, quantity);
        QFETCH(QString, categorie);
        EspaceDetailScreen* s = openDetail({{"id", "e1"}, {"equipements", QJsonArray{item}}});
        SETTLED(s);
        s->tabs()->setCurrentIndex(2);
        QFrame* card = s->tabs()->currentWidget()->findChild<QFrame*>("equipement");
        QCOMPARE(label(card, "quantite"), quantity);
        QCOMPARE(label(card, "categorie"), categorie);
        QCOMPARE(label(card, "nom"),
                 item.contains("nom") ? item.value("nom").toString() : QStringLiteral("—"));
        // The form doesn't depend on the item displayed, so it is exercised for one row and the
        // other rows end here.
        if (QTest::currentDataTag() != QByteArray("none available"))
            return;
        QTest::mouseClick(s->findChild<QPushButton*>("ajouterEquipement"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SheetScaffold*>(f.nav()->currentOverlay()));
        QWidget* sheet = f.nav()->currentOverlay();
        QCOMPARE(sheet->findChild<QLineEdit*>("quantite")->text(), QStringLiteral("1"));
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QCOMPARE(label(sheet, "nomEquipementErreur"), QStringLiteral("Requis"));
        QCOMPARE(label(sheet, "categorieErreur"), QStringLiteral("Requis"));
        // The quantity starts at 1, which is valid. Its error label exists but is empty, and
        // label() would return "<absent>" if it didn't exist.
        QCOMPARE(label(sheet, "quantiteErreur"), QString());
        QTest::keyClicks(sheet->findChild<QLineEdit*>("nomEquipement"), " Projecteurs ");
        sheet->findChild<DropDown*>("categorie")->setCurrentIndex(2);
        // The point is refused as a decimal mark here, as the comma was in the rate's price. The
        // value must not be cut to 2 and sent.
        sheet->findChild<QLineEdit*>("quantite")->setText("2.5");
        f.backend().clearRequests();
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QCOMPARE(label(sheet, "quantiteErreur"),
                 QStringLiteral("Pas de décimales : un nombre entier est attendu"));
        QCOMPARE(f.issuedCount("/equipements", "POST"), 0);
        // setText() replaces the refused value in the same open sheet, which shows that an error
        // can be corrected without starting again.
        sheet->findChild<QLineEdit*>("quantite")->setText("12");
        QTest::keyClicks(sheet->findChild<QLineEdit*>("marque"), "   ");
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // A blank brand is no brand; the path is the space's own.
        const QList<FakeRequest> posts = f.backend().requestsTo("/equipements", "POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.at(0).rawPath, QStringLiteral("/api/v1/event/espaces/e1/equipements"));
        QCOMPARE(posts.at(0).jsonObject(),
                 QJsonObject({{"nom", "Projecteurs"}, {"categorie", "lumiere"}, {"quantiteTotale", 12}}));
        // The page had one item and must show two after its reload.
        QTRY_COMPARE(s->tabs()->widget(2)->findChildren<QFrame*>("equipement").size(), 2);
    }

    // A long name takes at most two lines of the header, whole in its tooltip.
    void longNameKeepsTheHeaderShort_data() {
        QTest::addColumn<QString>("nom");
        // A run of 300 letters has no space where a line could break, so wrapping by words alone
        // can't keep it within the header. The other rows cover a name with many break points and
        // one written from right to left.
        QTest::newRow("one run") << QString(300, QChar(u'W'));
        QStringList words;
        for (int i = 0; i < 50; ++i)
            words << QStringLiteral("Salle");
        QTest::newRow("words") << words.join(u' ');
        QTest::newRow("arabic") << QString::fromUtf8("قاعة الأفراح الكبرى ").repeated(15).trimmed();
    }
    void longNameKeepsTheHeaderShort() {
        QFETCH(QString, nom);
        // The narrow window is set before the page opens, so its first layout already has to fit
        // the name to 1024 pixels.
        f.nav()->resize(1024, 600);
        EspaceDetailScreen* s = openDetail({{"id", "e1"}, {"nom", nom}}, nom);
        SETTLED(s);
        auto* header = s->findChild<QWidget*>("entete");
        auto* name = s->findChild<QLabel*>("nomEspace");
        QTRY_VERIFY(header->isVisible());
        // Pending layout events are run first, because heights read before them may belong to an
        // earlier layout.
        QApplication::processEvents();
        QVERIFY2(header->height() <= 130, qPrintable(QString::number(header->height())));
        // The bounds follow the font in use, with 4 pixels of slack. With a line spacing of 20,
        // the label must be at least 20 and at most 44 pixels high; the lower bound catches a name
        // squeezed to nothing.
        const int line = name->fontMetrics().lineSpacing();
        QVERIFY2(name->height() >= line, qPrintable(QString::number(name->height())));
        QVERIFY2(name->height() <= 2 * line + 4, qPrintable(QString::number(name->height())));
        QCOMPARE(name->toolTip(), nom);
        EspacesFixture::shoot(s, QStringLiteral("detail-nom-long-1024-") + QTest::currentDataTag());
        f.nav()->resize(1366, 768);
        QApplication::processEvents();
        EspacesFixture::shoot(s, QStringLiteral("detail-nom-long-1366-") + QTest::currentDataTag());
    }

    void emptyTabsOfferTheirAddButtons() {
        EspaceDetailScreen* s = openDetail({{"id", "e1"}});
        SETTLED(s);
        s->tabs()->setCurrentIndex(1);
        QCOMPARE(label(s->tabs()->widget(1), "ongletVideTitre"), QStringLiteral("Aucun tarif défini"));
        // The text of the equipment tab is read while the rates tab is displayed, so both are
        // filled by the load and not on first view. The buttons are different: isVisible() is true
        // just for the current tab, hence the switch before each check.
        QCOMPARE(label(s->tabs()->widget(2), "ongletVideTitre"), QStringLiteral("Aucun équipement"));
        QVERIFY(s->findChild<QPushButton*>("ajouterTarif")->isVisible());
        s->tabs()->setCurrentIndex(2);
        QVERIFY(s->findChild<QPushButton*>("ajouterEquipement")->isVisible());
        EspacesFixture::shoot(s, "detail-equipements-vide");
    }

    // The button needs a registered hub route, a feature that isn't switched off, and the right
    // tab. A missing feature entry counts as on, so an explicit false is what hides it.
    void tableOrderingButtonFollowsRouteSwitchAndTab_data() {
        QTest::addColumn<bool>("route");
        QTest::addColumn<QJsonValue>("switchValue"); // undefined: no entry
        QTest::addColumn<bool>("shown");
        QTest::newRow("no hub yet") << false << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("no entry") << true << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("switched off") << true << QJsonValue(false) << false;
    }
    void tableOrderingButtonFollowsRouteSwitchAndTab() {
        QFETCH(bool, route);
        QFETCH(QJsonValue, switchValue);
        QFETCH(bool, shown);
        routes::Args opened;
        // In the row without a route nothing is registered, and the button must stay hidden even
        // though no switch forbids it. The handler keeps the arguments it gets, so the final click
        // can be checked.
        if (route)
            routes::add(route::menuHub, [&opened](const routes::Args& args) {
                opened = args;
                return EspacesFixture::standIn("hub");
            });
        QJsonObject features{{"caisse", true}};
        // An undefined value means that the key is not inserted at all, which is another case than
        // a key that holds false.
        if (!switchValue.isUndefined())
            features.insert("commandeTable", switchValue);
        f.org().features = features;
        EspaceDetailScreen* s = openDetail({{"id", "e1"}});
        SETTLED(s);
        // The features are awaited before the button is judged. Otherwise a row that expects it
        // hidden could pass just because they had not been read yet.
        testenv::await(providers().readFuture(featuresProvider));
        QTRY_COMPARE(s->commandeTableButton()->isVisible(), shown);
        // The button belongs to the infos and the calendar, tabs 0 and 3. The loop ends on 0
        // because the scroll check that follows needs the infos to be displayed.
        for (int tab : {1, 2, 3, 0}) {
            s->tabs()->setCurrentIndex(tab);
            QCOMPARE(s->commandeTableButton()->isVisible(), shown && (tab == 0 || tab == 3));
        }
        if (!shown)
            return;
        // Scrolled to its end, the last card of the infos ends above the button.
        f.nav()->resize(1024, 600);
        auto* infos = s->findChild<QScrollArea*>("infos");
        QVERIFY(infos);
        QTRY_VERIFY(infos->isVisible());
        QApplication::processEvents();
        infos->verticalScrollBar()->setValue(infos->verticalScrollBar()->maximum());
        QWidget* last = nullptr;
        // The lowest visible card is searched among direct children, because their geometries
        // share one parent and can be compared. Nested widgets have positions relative to their
        // own card.
        for (QWidget* card : infos->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (card->isVisible() && (!last || card->geometry().bottom() > last->geometry().bottom()))
                last = card;
        QVERIFY(last);
        // The card scrolls inside several parents, so its bottom edge is converted to the page's
        // coordinates before it is compared with the top of the button.
        const int lastBottom = last->mapTo(s, QPoint(0, last->height())).y();
        QVERIFY2(lastBottom <= s->commandeTableButton()->y(),
                 qPrintable(QStringLiteral("%1 > %2").arg(lastBottom).arg(s->commandeTableButton()->y())));
        // So does the calendar's "Bloquer des dates", its month whole above it.
        s->tabs()->setCurrentIndex(3);
        auto* calendar = s->findChild<CalendrierTab*>();
        QVERIFY(calendar);
        QTRY_VERIFY(calendar->isVisible());
        QApplication::processEvents();
        // Each scroll area in the tab is moved to its end, the position where the last button
        // would be covered if the page left no room for the ordering button.
        for (QScrollArea* scroll : calendar->findChildren<QScrollArea*>())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        auto* grid = calendar->findChild<CalendarGrid*>();
        // The grid's height depends on its width. Anything less than heightForWidth() would mean
        // that its rows are squeezed to make room for the buttons.
        QVERIFY2(grid->height() >= grid->heightForWidth(grid->width()),
                 qPrintable(
                     QStringLiteral("%1 < %2").arg(grid->height()).arg(grid->heightForWidth(grid->width()))));
        auto* block = calendar->findChild<QPushButton*>("bloquerDates");
        const int blockBottom = block->mapTo(s, QPoint(0, block->height())).y();
        QVERIFY2(blockBottom <= s->commandeTableButton()->y(),
                 qPrintable(QStringLiteral("%1 > %2").arg(blockBottom).arg(s->commandeTableButton()->y())));
        EspacesFixture::shoot(s, "detail-calendrier-commande-1024");
        f.nav()->resize(1366, 768);
        QApplication::processEvents();
        EspacesFixture::shoot(s, "detail-calendrier-commande-1366");
        QTest::mouseClick(s->commandeTableButton(), Qt::LeftButton);
        QCOMPARE(opened.value("espaceId").toString(), QStringLiteral("e1"));
        // The record has no name, and the hub then receives "Espace" and not the "Salle" that the
        // page was opened with.
        QCOMPARE(opened.value("espaceNom").toString(), QStringLiteral("Espace"));
    }
};

// QTEST_MAIN creates the application object that the widgets need. The moc include after it is
// required because the test class is declared in a .cpp file.
QTEST_MAIN(TstEspaceDetailScreen)
#include "tst_espace_detail_screen.moc"
