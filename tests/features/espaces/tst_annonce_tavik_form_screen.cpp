/*
 * Drives the listing wizard from its first step to its recap against a fake backend and a fake
 * image picker, then checks what was shown and what was sent. Each test pushes a fresh wizard for
 * its result, and most use fillAll() to stand on the recap at step 4 before spoiling a field or
 * pressing a button. Fields are reached by object name, while navigation and photos go through the
 * screen's underscore methods. Network outcomes are set up on the backend before the button is
 * pressed. Tests that send wait for the page to close, then read its result, the snack bar and the
 * recorded requests.
 */
#include "core/api/api_config.h"
#include "core/format/bidi_text.h"
#include "espaces_fixture.h"
#include "features/espaces/screens/annonce_tavik_form_screen.h"
#include "features/espaces/screens/picked_photo_tile.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/widgets/snack_bar.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Above the 30 characters that the description step asks for, so fillAll() can pass that step.
const QString kDescription = QStringLiteral("Grande salle climatisée avec scène."); // 35 characters

} // namespace

// One fixture member serves every test. QtTest calls init() and cleanup() around each test
// function, and around each data row of the table-driven ones, so no row sees the requests, photos
// or page of another.
class TstAnnonceTavikFormScreen : public QObject {
    Q_OBJECT

    EspacesFixture f;
    // Remains usable once the page has been deleted, because the fixture holds it through a
    // QPointer. Tests wait on this before they ask for the result.
    bool closed() const { return f.closed(); }
    // Blocks until the page's task ends and moves that task out of the fixture, so call it once
    // per pushed page, after closed() has turned true.
    QVariant result() { return f.result(); }

    // The navigator shows the page and the fixture keeps its pending result. The returned pointer
    // is for use while the page is open; after closing, go through closed() and result().
    AnnonceTavikFormScreen* openWizard() {
        auto* screen = new AnnonceTavikFormScreen;
        return f.pushForResult(screen);
    }

    // Replaces the whole text of the field with that object name, trying a one-line edit first and
    // a multi-line one next. The field may belong to a step that is not on screen, since the
    // lookup covers all children of the wizard.
    static void type(QWidget* w, const char* name, const QString& text) {
        if (auto* edit = w->findChild<QLineEdit*>(name)) {
            edit->setText(text);
        } else if (auto* area = w->findChild<QPlainTextEdit*>(name)) {
            area->setPlainText(text);
        } else {
            // QFAIL returns from this helper only. A misspelt field name marks the test as failed,
            // but the calling test still runs on.
            QFAIL(name);
        }
    }

    // Queues n photos plus one entry without a picture, then asks the wizard to pick from the
    // gallery. With n = 2 the paths are /p/1.PNG and /p/2.jpg. The photos may arrive after this
    // returns, so callers wait on photos().size().
    static void addPhotos(AnnonceTavikFormScreen* w, EspacesFixture& f, int n) {
        // The hue moves by 30 per photo, so n can be at most 12: the last hue is then 330, and
        // QColor::fromHsv accepts hues up to 359.
        for (int i = 0; i < n; ++i)
            f.picks->queued << f.photo(QStringLiteral("/p/%1.%2").arg(i + 1).arg(i == 0 ? "PNG" : "jpg"),
                                       QColor::fromHsv(i * 30, 200, 200));
        f.picks->queued << std::nullopt;
        w->_addPhotos(ImageSource::gallery);
    }

    // Fills every step's required fields, then stands on the recap.
    void fillAll(AnnonceTavikFormScreen* w, int photos = 1) {
        addPhotos(w, f, photos);
        // The wait has to come before _next(), because the first step refuses to move on while
        // there is no photo.
        QTRY_COMPARE(w->photos().size(), photos);
        w->_next();
        // The spaces around the name, and around the formula below, are deliberate: the recap and
        // the request body are later expected without them.
        type(w, "nom", " Salle Akwaba ");
        // The type has no default, so one must be chosen. Index 0 is the entry shown as "Salle de
        // mariage" and sent as "salle_mariage".
        w->findChild<DropDown*>("type")->setCurrentIndex(0);
        type(w, "description", kDescription);
        type(w, "capaciteMax", "300");
        w->_next();
        type(w, "commune", "Cocody");
        type(w, "adresse", "Riviera 2");
        w->_next();
        type(w, "formule", " Soirée mariage ");
        type(w, "prix", "450000");
        w->_next();
        // A step that refuses keeps the wizard where it is, so reaching 4 proves that the photo
        // step and the three after it all accepted their values.
        QCOMPARE(w->step(), 4);
    }

    // Paths in the wizard's own order, which matters because the first photo is the cover.
    QStringList photoPaths(AnnonceTavikFormScreen* w) {
        QStringList out;
        for (const PickedImage& p : w->photos())
            out << p.path;
        return out;
    }

private slots:
    // The collection starts empty for each test, so the entry at index 0 after a publication is
    // the listing that the test itself created.
    void init() {
        f.start();
        f.backend().setCollection("/event/espaces", {});
    }
    // QtTest runs this after a failed test as well, so the picker factory set by start() is
    // cleared in either case.
    void cleanup() { f.stop(); }

    // The closing hour is earlier than the opening one, as the default range runs past midnight.
    // The deposit starts empty and the type unchosen (-1), while the hours, down payment and
    // cancellation delay already hold values.
    void opensOnItsDefaults() {
        AnnonceTavikFormScreen* w = openWizard();
        QCOMPARE(w->step(), 0);
        QVERIFY(w->header()->isMarked(0));
        QVERIFY(!w->header()->isMarked(1));
        QCOMPARE(w->findChild<QLineEdit*>("ouverture")->text(), QStringLiteral("08:00"));
        QCOMPARE(w->findChild<QLineEdit*>("fermeture")->text(), QStringLiteral("02:00"));
        QCOMPARE(w->findChild<QLineEdit*>("heures")->text(), QStringLiteral("8"));
        QCOMPARE(w->findChild<QLineEdit*>("acompte")->text(), QStringLiteral("50"));
        QCOMPARE(w->findChild<QLineEdit*>("annulation")->text(), QStringLiteral("48"));
        QCOMPARE(w->findChild<QLineEdit*>("caution")->text(), QString());
        QCOMPARE(w->tarifType(), QStringLiteral("soiree"));
        QCOMPARE(w->findChild<DropDown*>("type")->currentIndex(), -1);
        QVERIFY(w->errorText().isEmpty());
        EspacesFixture::shoot(w, "assistant-photos");
    }

    // Each row spoils or changes one field of a form that is otherwise complete, so a refusal can
    // only come from that field. The step is the one that holds the field.
    void eachStepRefusesWhatIsMissing_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // empty: passes
        QTest::newRow("name missing") << 1 << "nom"
                                      << "   "
                                      << "Indiquez le nom de l’espace.";
        // 33 characters as typed but 29 once trimmed: the minimum applies to the text without its
        // outer spaces.
        QTest::newRow("29 characters") << 1 << "description"
                                       << "  " + QString(29, 'a') + "  "
                                       << "La description doit faire au moins 30 caractères.";
        // Exactly at the minimum, which is accepted.
        QTest::newRow("30 characters") << 1 << "description" << QString(30, 'a') << "";
        // Zero gets the same message as an empty capacity, so it counts as not given.
        QTest::newRow("capacity 0") << 1 << "capaciteMax"
                                    << "0"
                                    << "Indiquez la capacité maximale.";
        QTest::newRow("commune missing") << 2 << "commune"
                                         << ""
                                         << "Indiquez la commune.";
        QTest::newRow("address missing") << 2 << "adresse"
                                         << " "
                                         << "Indiquez l’adresse.";
        QTest::newRow("blank formula") << 3 << "formule"
                                       << "  "
                                       << "Donnez un nom à la formule (ex. « Soirée mariage »).";
        QTest::newRow("price 0") << 3 << "prix"
                                 << "0"
                                 << "Indiquez le prix de la formule.";
        QTest::newRow("price with cents") << 3 << "prix"
                                          << "450 000,50"
                                          << "Pas de décimales : les montants sont en FCFA entiers";
        // A comma before three digits could mark thousands or decimals, so it is refused rather
        // than guessed. The message suggests the grouped form with U+202F, a narrow no-break
        // space; the escape takes exactly four hex digits, so the zeros after it stay plain text.
        QTest::newRow("price written the English way") << 3 << "prix"
                                                       << "450,000"
                                                       << "Montant ambigu : écrivez 450\u202F000";
        // Decimals that are all zero lose nothing when dropped, so this passes where "450 000,50"
        // does not.
        QTest::newRow("price with zero cents") << 3 << "prix"
                                               << "450 000,00"
                                               << "";
        // A dot before three digits is taken as grouping, unlike the comma above.
        QTest::newRow("price grouped") << 3 << "prix"
                                       << "450.000"
                                       << "";
        // The deposit may stay empty, but once filled it follows the same whole-amount rule as the
        // price.
        QTest::newRow("deposit with cents") << 3 << "caution"
                                            << "1,5"
                                            << "Pas de décimales : les montants sont en FCFA entiers";
        // The other figures read as whole numbers within their bounds, refused under their field.
        QTest::newRow("negative surface") << 1 << "superficie"
                                          << "-5"
                                          << "Une valeur négative n'est pas possible";
        QTest::newRow("no hours") << 3 << "heures"
                                  << "0"
                                  << "Nombre trop petit : au moins 1";
        QTest::newRow("deposit share over 100") << 3 << "acompte"
                                                << "150"
                                                << "Nombre trop grand : au plus 100";
    }
    void eachStepRefusesWhatIsMissing() {
        QFETCH(int, step);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // The untouched wizard is tried first: without a photo it stays on step 0 with a message.
        // fillAll() then starts from that same step.
        AnnonceTavikFormScreen* w = openWizard();
        w->_next();
        QCOMPARE(w->errorText(),
                 QStringLiteral("Ajoutez au moins une photo (jusqu’à 12). La première sera la couverture."));
        QCOMPARE(w->step(), 0);
        fillAll(w);
        w->_goTo(step);
        type(w, qPrintable(field), value);
        // _checkStep() is asked directly, without moving the wizard. Dereferencing its answer
        // needs a message to be there, which holds because the one row for this field expects a
        // refusal.
        if (field == "nom") // the type is checked after the name
            QCOMPARE(*w->_checkStep(1), message);
        w->_next();
        if (message.isEmpty()) {
            // An accepted value moves on by one step: the description row goes from 1 to 2, and
            // the price rows from 3 to the recap at 4.
            QCOMPARE(w->step(), step + 1);
            QVERIFY(w->errorText().isEmpty());
        } else {
            QCOMPARE(w->step(), step);
            QCOMPARE(w->errorText(), message);
            // Leaving the step clears the message.
            w->_back();
            QVERIFY(w->errorText().isEmpty());
        }
    }

    void stepHeaderGoesBackOnly() {
        AnnonceTavikFormScreen* w = openWizard();
        fillAll(w);
        w->_goTo(2);
        QVERIFY(w->header()->isMarked(2) && !w->header()->isMarked(3));
        QTest::mouseClick(w->header()->segment(3), Qt::LeftButton); // "Prix": later, nothing
        QCOMPARE(w->step(), 2);
        // Emptying the commune makes step 2 refuse to go forward. The click on segment 0 below
        // still works, so going back does not depend on the current step being valid.
        type(w, "commune", "");
        w->_next();
        QVERIFY(!w->errorText().isEmpty());
        QTest::mouseClick(w->header()->segment(0), Qt::LeftButton);
        QCOMPARE(w->step(), 0);
        QVERIFY(w->errorText().isEmpty());
    }

    void photosStopAtTwelveAndATapMakesTheCover() {
        AnnonceTavikFormScreen* w = openWizard();
        addPhotos(w, f, 10);
        QTRY_COMPARE(w->photos().size(), 10);
        // Five more are queued but only 12 - 10 = 2 places remain, and that remainder is what the
        // picker receives as maxCount.
        addPhotos(w, f, 5);
        QTRY_COMPARE(w->photos().size(), 12);
        QCOMPARE(f.picks->asked.last().maxCount, 2);
        QCOMPARE(f.picks->asked.last().maxWidth, 1600);
        // The tile for adding photos disappears at twelve. The wait allows for tiles being rebuilt
        // after the photo list has changed.
        QTRY_VERIFY(!w->findChild<AddPhotoTile*>("ajouterPhoto"));
        // Drops whatever the last pick left in the queue. The count of requests to the picker must
        // then stay at two, one for each earlier call.
        f.picks->queued.clear();
        w->_addPhotos(ImageSource::gallery);
        QCOMPARE(f.picks->asked.size(), 2); // no room: the picker is not opened
        // Removing from the end keeps the lower indexes valid. Going from 11 down to 5 takes seven
        // of the twelve and leaves the first five in their order.
        w->_removePhoto(11);
        w->_removePhoto(10);
        w->_removePhoto(9);
        w->_removePhoto(8);
        w->_removePhoto(7);
        w->_removePhoto(6);
        w->_removePhoto(5);
        QCOMPARE(photoPaths(w), QStringList({"/p/1.PNG", "/p/2.jpg", "/p/3.jpg", "/p/4.jpg", "/p/5.jpg"}));
        QTRY_COMPARE(w->findChildren<PickedPhotoTile*>().size(), 5);
        // The tile at index 3 is /p/4.jpg. It moves to the front and the other four keep their
        // relative order, so this is a move and not a swap with the old cover.
        QTest::mouseClick(w->findChildren<PickedPhotoTile*>().at(3), Qt::LeftButton, {}, QPoint(20, 60));
        QCOMPARE(photoPaths(w), QStringList({"/p/4.jpg", "/p/1.PNG", "/p/2.jpg", "/p/3.jpg", "/p/5.jpg"}));
        // Removing the cover hands that role to the next photo in line.
        w->_removePhoto(0);
        QCOMPARE(photoPaths(w).first(), QStringLiteral("/p/1.PNG"));
        EspacesFixture::shoot(w, "assistant-galerie");
    }

    void chipsAndRecap() {
        AnnonceTavikFormScreen* w = openWizard();
        fillAll(w, 2);
        w->_goTo(1);
        // Switching a chip off and on again puts it at the end. Parking then Wi-Fi becomes Wi-Fi
        // alone, then Wi-Fi and Parking: the list follows the order of selection, not a fixed
        // order of chips.
        w->_toggleEquipement("Parking", true);
        w->_toggleEquipement("Wi-Fi", true);
        w->_toggleEquipement("Parking", false);
        w->_toggleEquipement("Parking", true);
        QCOMPARE(w->equipements(), QStringList({"Wi-Fi", "Parking"}));
        w->_chooseTarifType("heure");
        QCOMPARE(w->tarifType(), QStringLiteral("heure"));
        w->_goTo(4);
        QCOMPARE(w->recap("nom"), QStringLiteral("Salle Akwaba"));
        // isolated() keeps the direction of the typed commune from affecting the text around it,
        // so the expected value must go through the same helper.
        QCOMPARE(w->recap("lieu"),
                 QStringLiteral("Salle de mariage · ") + isolated(QStringLiteral("Cocody")));
        QCOMPARE(w->recap("prix"), QStringLiteral("À partir de 450 000 FCFA · À l’heure"));
        QCOMPARE(w->recap("photos"), QStringLiteral("2 photo(s)"));
        QCOMPARE(w->recap("capacite"), QStringLiteral("Jusqu’à 300 pers."));
        QCOMPARE(w->recap("equipements"), QStringLiteral("2 équipement(s)"));
        EspacesFixture::shoot(w, "assistant-recap");
        w->_goTo(2);
        type(w, "commune", "");
        // _goTo() does not check the steps it jumps over, which lets the recap be seen without a
        // commune. The separator then stays with nothing after it, not even isolation marks.
        w->_goTo(4);
        QCOMPARE(w->recap("lieu"), QStringLiteral("Salle de mariage · "));
    }

    void fcfaGroupsDigits_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0 FCFA";
        QTest::newRow("150000") << 150000.0 << "150 000 FCFA";
        QTest::newRow("2500000") << 2500000.0 << "2 500 000 FCFA";
        // Rounding comes before grouping: 999.6 becomes 1000 and so gains a separator.
        QTest::newRow("rounded") << 999.6 << "1 000 FCFA";
    }
    void fcfaGroupsDigits() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(AnnonceTavikFormScreen::_fcfa(amount), text);
    }

    void publishingSendsEverythingInOrder() {
        AnnonceTavikFormScreen* w = openWizard();
        fillAll(w, 5);
        w->_toggleEquipement("Wi-Fi", true);
        // The second and fourth photos are refused.
        int calls = 0;
        // Filled inside the route handlers, so each entry is the text on screen at the moment its
        // request reached the backend. The handlers hold these locals by reference, so the test
        // must outlast the requests; it does by waiting for the page to close.
        QStringList progress;
        f.backend().route("POST", "/event/espaces/:id/photos", [&](const FakeRequest&) {
            progress << w->progressText();
            ++calls;
            return calls == 2 || calls == 4 ? FakeResponse::error(413, "Trop lourde")
                                            : FakeResponse::json(QJsonObject{}, 201);
        });
        f.backend().route("PUT", "/event/espaces/:id", [&](const FakeRequest&) {
            progress << w->progressText();
            return FakeResponse::json(QJsonObject{});
        });
        f.backend().clearRequests();
        QTest::mouseClick(w->findChild<QPushButton*>("publier"), Qt::LeftButton);
        QTRY_VERIFY(closed());
        QCOMPARE(result(), QVariant(true));
        // The number shown is the photos accepted so far plus one. After the refusal of the second
        // photo one is accepted, so the third still shows 2/5; after the refusal of the fourth two
        // are, so the fifth shows 3/5.
        QCOMPARE(progress, QStringList({"Envoi des photos… 1/5", "Envoi des photos… 2/5",
                                        "Envoi des photos… 2/5", "Envoi des photos… 3/5",
                                        "Envoi des photos… 3/5", "Publication sur Tavikplace…"}));
        // Calls 1, 3 and 5 were accepted, hence three. A refused photo is skipped and does not
        // stop the publication.
        QCOMPARE(SnackBar::current()->text(), QStringLiteral("Annonce publiée sur Tavikplace (3 photo(s))"));
        // The photo requests contain this path too. Index 0 is the creation because it has to come
        // first, to provide the id that the photo paths carry.
        const QJsonObject body = f.backend().requestsTo("/event/espaces", "POST").at(0).jsonObject();
        // The whole object is compared, so an unexpected key would fail too. Optional fields left
        // blank are absent, except the deposit, which is sent as 0.
        QCOMPARE(body, QJsonObject({{"canal", "tavik"},
                                    {"nom", "Salle Akwaba"},
                                    {"type", "salle_mariage"},
                                    {"description", kDescription},
                                    {"capaciteMax", 300},
                                    {"equipementsInclus", QJsonArray{"Wi-Fi"}},
                                    {"commune", "Cocody"},
                                    {"adresse", "Riviera 2"},
                                    {"horaireOuverture", "08:00"},
                                    {"horaireFermeture", "02:00"},
                                    {"cautionMontant", 0},
                                    {"acomptePourcentage", 50},
                                    {"delaiAnnulationHeures", 48},
                                    {"tarifs", QJsonArray{QJsonObject{{"libelle", "Soirée mariage"},
                                                                      {"type", "soiree"},
                                                                      {"prixBase", 450000},
                                                                      {"dureesIncluses", 8}}}}}));
        const QString id = f.backend().collection("/event/espaces").at(0).toObject().value("id").toString();
        const QList<FakeRequest> photos = f.backend().requestsTo("/photos", "POST");
        QCOMPARE(photos.size(), 5);
        QCOMPARE(photos[0].apiPath, "/event/espaces/" + id + "/photos");
        // The fixture encodes every one of these photos as JPEG, so the png type here comes from
        // the path's extension, and is matched although that extension is in capitals.
        QVERIFY(photos[0].jsonObject().value("image").toString().startsWith("data:image/png;base64,"));
        QVERIFY(photos[1].jsonObject().value("image").toString().startsWith("data:image/jpeg;base64,"));
        // The creation body says nothing of visibility: the listing is made visible by a separate
        // request, sent after the photos.
        QCOMPARE(f.backend().requestsTo("/event/espaces/" + id, "PUT").at(0).jsonObject(),
                 QJsonObject({{"visibleSurTavik", true}}));
    }

    void savingOfflineSendsNoPublication() {
        AnnonceTavikFormScreen* w = openWizard();
        fillAll(w);
        // A text of spaces only counts as blank, so its key is expected to be absent from the body
        // below.
        type(w, "quartier", "  ");
        w->_goTo(3);
        // These three figures are emptied to show that the body falls back to the defaults of 8,
        // 50 and 48. The opening and closing hours, emptied next, do not fall back.
        type(w, "heures", "");
        type(w, "acompte", "");
        type(w, "annulation", "");
        w->_goTo(2);
        type(w, "ouverture", "");
        type(w, "fermeture", "");
        w->_goTo(4);
        QTest::mouseClick(w->findChild<QPushButton*>("enregistrerSansPublier"), Qt::LeftButton);
        QTRY_VERIFY(closed());
        QCOMPARE(result(), QVariant(true));
        QCOMPARE(f.issuedCount("/event/espaces", "PUT"), 0);
        QCOMPARE(SnackBar::current()->text(),
                 QStringLiteral(
                     "Annonce enregistrée hors ligne : publiez-la depuis sa fiche quand vous êtes prêt."));
        const QJsonObject body = f.backend().requestsTo("/event/espaces", "POST").at(0).jsonObject();
        for (const char* absent : {"capaciteMin", "superficie", "reglesInternes", "videoUrl", "quartier"})
            QVERIFY2(!body.contains(absent), absent);
        // Cleared hours read back as empty text, not as the initial 08:00 and 02:00.
        QCOMPARE(body.value("horaireOuverture").toString(), QString(""));
        QCOMPARE(body.value("horaireFermeture").toString(), QString(""));
        QCOMPARE(body.value("acomptePourcentage").toInt(), 50);
        QCOMPARE(body.value("delaiAnnulationHeures").toInt(), 48);
        QCOMPARE(body.value("tarifs").toArray().at(0).toObject().value("dureesIncluses").toInt(), 8);
    }

    // The listing's name and description step with an ordinary name and a
    // description at its 2000 characters, a hostile name, the backend refusing
    // connections on publishing, and a refusal under the step: the step's
    // buttons stay in reach and the page never widens the window; pictures of each.
    void descriptionStepKeepsItsActions_data() { testenv::stateRows(); }
    void descriptionStepKeepsItsActions() {
        QFETCH(QString, state);
        // Lower than the fixture's usual 760, so that a tall description field competes with the
        // step's buttons for height.
        f.nav()->window()->resize(860, 600);
        AnnonceTavikFormScreen* w = openWizard();
        fillAll(w);
        w->_goTo(1);
        if (state == u"nom"_s) {
            type(w, "nom", testenv::overriddenName());
            type(w, "description", testenv::overriddenName());
        } else if (state == u"refus"_s) {
            type(w, "description", QString(29, u'a'));
            w->_next();
            QCOMPARE(w->errorText(), u"La description doit faire au moins 30 caractères."_s);
        } else {
            // Reached by every state other than the two named above, the offline one included.
            // 2100 characters are offered and the field keeps 2000.
            type(w, "description", QString(2100, u'a'));
            QCOMPARE(w->findChild<QPlainTextEdit*>("description")->toPlainText().size(), 2000);
        }
        if (state == u"hors-ligne"_s) {
            w->_goTo(4);
            // Changed only once the form is filled, just before the click that needs the network.
            ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1/api/v1"_s)); // nothing listens there
            QTest::mouseClick(w->findChild<QPushButton*>("publier"), Qt::LeftButton);
            // Waits for the attempt to end either way, with a message on the page or with the page
            // closed, before the window is measured.
            QTRY_VERIFY(!w->isBusy() && (!w->errorText().isEmpty() || closed()));
        }
        // Lets queued events run first, so the pictures and the reach check see the page as
        // finally laid out.
        testenv::runPosted();
        testenv::grabSheetSizes(f.nav()->window(), u"annonce-"_s + state);
        const QStringList wrong = testenv::outOfReachOnLowWindows(w);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
    }

    void refusedCreationStaysAndTriesAgain() {
        AnnonceTavikFormScreen* w = openWizard();
        fillAll(w);
        // Only one answer is replaced, so the second click below meets the backend's normal
        // behaviour.
        f.backend().answerNext(FakeResponse::error(400, "Nom déjà pris"), "/event/espaces");
        QTest::mouseClick(w->findChild<QPushButton*>("publier"), Qt::LeftButton);
        QTRY_COMPARE(w->errorText(), QStringLiteral("Nom déjà pris"));
        QCOMPARE(w->step(), 4);
        QVERIFY(!w->isBusy());
        QVERIFY(!closed());
        // Without a created listing there is no id to attach a photo to, so none is sent.
        QCOMPARE(f.issuedCount("/photos", "POST"), 0);
        EspacesFixture::shoot(w, "assistant-refus");
        QTest::mouseClick(w->findChild<QPushButton*>("publier"), Qt::LeftButton);
        QTRY_VERIFY(closed());
        // Photo paths also contain "/event/espaces", so they are subtracted: one refused creation,
        // one accepted and one photo make 3, less 1 photo leaves the 2 creations.
        QCOMPARE(f.backend().count("/event/espaces", "POST") - f.backend().count("/photos", "POST"), 2);
    }

    // A creation answered without an id still made the listing: the wizard
    // closes with a warning rather than invite a second creation.
    void creationWithoutIdClosesWithAWarning() {
        AnnonceTavikFormScreen* w = openWizard();
        fillAll(w);
        f.backend().answerNext(FakeResponse::json(QJsonObject{{"nom", "Salle Akwaba"}}, 201),
                               "/event/espaces");
        QTest::mouseClick(w->findChild<QPushButton*>("publier"), Qt::LeftButton);
        QTRY_VERIFY(closed());
        QCOMPARE(result(), QVariant(true));
        QVERIFY(SnackBar::current());
        QCOMPARE(
            SnackBar::current()->text(),
            QStringLiteral("Annonce enregistrée mais pas encore publiée : Réponse inattendue du serveur"));
        QCOMPARE(SnackBar::current()->background(), AppColors::of().warning);
        // This count would include photo requests as well, so 1 shows both that the creation was
        // not repeated and that no photo was sent.
        QCOMPARE(f.backend().count("/event/espaces", "POST"), 1);
        QCOMPARE(f.issuedCount("/event/espaces", "PUT"), 0);
    }

    void refusedPublicationWarnsForSixSecondsAndCloses() {
        AnnonceTavikFormScreen* w = openWizard();
        fillAll(w);
        // The trailing slash and the method limit the fault to the update of an existing listing.
        // The creation and the photo upload go through, and only the publication is refused.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(400, "Description trop courte"),
                            .pathContains = "/event/espaces/",
                            .method = "PUT",
                            .count = 1});
        // Started before the click, so before the snack's own timer: it then
        // measures no more than the snack was shown.
        QElapsedTimer shown;
        shown.start();
        QTest::mouseClick(w->findChild<QPushButton*>("publier"), Qt::LeftButton);
        QTRY_VERIFY(closed());
        // The result is true despite the refusal, because the listing itself was saved.
        QCOMPARE(result(), QVariant(true));
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(),
                 QStringLiteral("Annonce enregistrée mais pas encore publiée : Description trop courte"));
        QCOMPARE(SnackBar::current()->background(), AppColors::of().warning);
        QCOMPARE(SnackBar::current()->duration(), std::chrono::milliseconds(6000));
        // Shown for its whole six seconds: a timer never fires early, however busy the machine.
        QTRY_VERIFY(!SnackBar::current());
        QVERIFY2(shown.elapsed() >= 6000, qPrintable(QString::number(shown.elapsed())));
    }

    void checksEveryStepBeforeSending() {
        AnnonceTavikFormScreen* w = openWizard();
        fillAll(w);
        // The capacity is emptied after fillAll() has passed its step, and _goTo() returns to the
        // recap without checking. Only the submission itself is left to notice the gap.
        w->_goTo(1);
        type(w, "capaciteMax", "");
        w->_goTo(4);
        // Refused at once: the submission is over and sent nothing.
        QVERIFY(w->_submit(true).isReady());
        // The wizard leaves the recap for the step that holds the refused field, so the message
        // appears next to what must be corrected.
        QCOMPARE(w->step(), 1);
        QCOMPARE(w->errorText(), QStringLiteral("Indiquez la capacité maximale."));
        QCOMPARE(f.issuedCount("/event/espaces", "POST"), 0);
    }
};

// Provides main() with an application object and runs the private slots as tests. The .moc include
// below is needed because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TstAnnonceTavikFormScreen)
#include "tst_annonce_tavik_form_screen.moc"
