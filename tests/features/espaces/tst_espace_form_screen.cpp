/*
 * Exercises the form that creates a space, through simulated clicks and key strokes, against a
 * fake backend and a queued photo picker. A test opens the form with openForm(), fills it with
 * type(), fillRequired() and pickFromGallery(), submits it, then compares the error labels,
 * whether the form closed, and the JSON that lastPost() reads back. Faults, delays and queued
 * photos have to be in place before the click that uses them. What follows a request or a pick is
 * waited for with the QTRY macros, since it arrives after the click has returned.
 */
#include "espaces_fixture.h"
#include "features/espaces/screens/espace_form_screen.h"
#include "features/espaces/screens/picked_photo_tile.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/widgets/snack_bar.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <optional>

namespace {} // namespace

class TstEspaceFormScreen : public QObject {
    Q_OBJECT

    EspacesFixture f;
    bool closed() const { return f.closed(); }
    QVariant result() { return f.result(); }

    // The form is pushed for a result, which is what lets closed() and result() tell later whether
    // it ended and with which answer.
    EspaceFormScreen* openForm() {
        auto* screen = new EspaceFormScreen;
        return f.pushForResult(screen);
    }

    // Typed key by key (ASCII), so that the fields' filters apply.
    static void type(EspaceFormScreen* s, const char* name, const QString& text) {
        auto* edit = s->findChild<QLineEdit*>(name);
        QVERIFY2(edit, name);
        // A field may open with a value: the percentage starts at 50, and without the clear the
        // typed digits would be added to it. An empty text types no key, so it leaves the field
        // empty.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    static void fillRequired(EspaceFormScreen* s) {
        // The stray spaces matter: the posted body must hold "Salle Akwaba" trimmed, while the
        // field itself must still show the text as typed after a failed creation.
        type(s, "nom", "  Salle Akwaba ");
        // Chosen by position, so an entry inserted before villa in the drop-down would change the
        // type that createsWithThreePhotosInOrder() expects in the body.
        s->findChild<DropDown*>("type")->setCurrentIndex(2); // villa
        type(s, "commune", "Cocody ");
        type(s, "adresse", " Riviera 2");
        type(s, "capaciteMax", "300");
    }

    // Opens the source sheet from the add tile and picks from the gallery.
    void pickFromGallery(EspaceFormScreen* s) {
        // The tile exists only while a place is left, so a caller whose form already holds five
        // photos would stop at the check below.
        auto* add = s->findChild<AddPhotoTile*>("ajouterPhoto");
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SheetScaffold*>(f.nav()->currentOverlay()));
        QTest::mouseClick(f.nav()->currentOverlay()->findChild<QPushButton*>("galerie"), Qt::LeftButton);
    }

    // Gives an empty object when nothing was posted, because last() may not be called on an empty
    // list; the caller's comparisons then fail on missing values.
    QJsonObject lastPost() {
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/espaces", "POST");
        return posts.isEmpty() ? QJsonObject() : posts.last().jsonObject();
    }

private slots:
    // Qt Test runs init() and cleanup() around each data row as well as each plain test, so every
    // row gets a freshly started fixture and an empty collection.
    void init() {
        f.start();
        f.backend().setCollection("/event/espaces", {});
    }
    void cleanup() { f.stop(); }

    void emptyFormMarksRequiredFieldsAndSendsNothing() {
        EspaceFormScreen* s = openForm();
        QCOMPARE(s->findChild<QLineEdit*>("acomptePourcentage")->text(), QStringLiteral("50"));
        QTest::mouseClick(s->findChild<QPushButton*>("creerEspace"), Qt::LeftButton);
        QCOMPARE(s->findChild<QLabel*>("nomErreur")->text(), QStringLiteral("Champ requis"));
        QCOMPARE(s->findChild<QLabel*>("communeErreur")->text(), QStringLiteral("Champ requis"));
        QCOMPARE(s->findChild<QLabel*>("adresseErreur")->text(), QStringLiteral("Champ requis"));
        QCOMPARE(s->findChild<QLabel*>("capaciteMaxErreur")->text(), QStringLiteral("Requis"));
        QCOMPARE(s->findChild<QLabel*>("typeErreur")->text(), QStringLiteral("Sélectionnez un type"));
        QCOMPARE(s->findChild<QLabel*>("quartierErreur")->text(), QString());
        // The refusals are shown as the click is handled: nothing was sent.
        QCOMPARE(f.issuedCount("/event/espaces", "POST"), 0);
    }

    void createsWithThreePhotosInOrder() {
        // The three paths cover an upper-case extension, a Windows path and a name without
        // extension. The types expected further down show the rule: .PNG gives image/png, .jpeg
        // gives image/jpeg, and no extension falls back to image/jpeg.
        f.picks->queued = {f.photo("/home/awa/Images/scene.PNG", Qt::red),
                           f.photo("C:\\Users\\awa\\salle.jpeg"), f.photo("/tmp/sans-extension", Qt::blue)};
        EspaceFormScreen* s = openForm();
        pickFromGallery(s);
        QTRY_COMPARE(s->photos().size(), 3);
        QCOMPARE(f.picks->asked.size(), 1);
        QCOMPARE(f.picks->asked[0].jpegQuality, 75);
        QCOMPARE(f.picks->asked[0].maxWidth, 0);
        QCOMPARE(f.picks->asked[0].maxCount, 5);
        QCOMPARE(s->findChildren<PickedPhotoTile*>().size(), 3);

        fillRequired(s);
        type(s, "quartier", "Riviera");
        type(s, "superficie", "450");
        // Spaces only group the digits: "100 000" has to arrive as the number 100000.
        type(s, "cautionMontant", "100 000");
        type(s, "acomptePourcentage", "100"); // the highest percentage: 130 is refused (the sweep)
        QTest::keyClicks(s->findChild<QPlainTextEdit*>("description"), " Belle salle ");
        QTest::mouseClick(s->findChild<QPushButton*>("creerEspace"), Qt::LeftButton);
        QTRY_VERIFY(closed());
        QCOMPARE(result(), QVariant(true));

        const QJsonObject body = lastPost();
        QCOMPARE(body.value("canal").toString(), QStringLiteral("app"));
        QCOMPARE(body.value("nom").toString(), QStringLiteral("Salle Akwaba"));
        QCOMPARE(body.value("type").toString(), QStringLiteral("villa"));
        QCOMPARE(body.value("adresse").toString(), QStringLiteral("Riviera 2"));
        QCOMPARE(body.value("commune").toString(), QStringLiteral("Cocody"));
        QCOMPARE(body.value("quartier").toString(), QStringLiteral("Riviera"));
        QCOMPARE(body.value("description").toString(), QStringLiteral("Belle salle"));
        QCOMPARE(body.value("capaciteMax").toDouble(), 300.0);
        QCOMPARE(body.value("superficie").toDouble(), 450.0);
        QCOMPARE(body.value("cautionMontant").toDouble(), 100000.0);
        QCOMPARE(body.value("acomptePourcentage").toDouble(), 100.0);
        const QJsonArray photos = body.value("photos").toArray();
        QCOMPARE(photos.size(), 3);
        const QStringList types{"image/png", "image/jpeg", "image/jpeg"};
        const QList<QColor> colours{Qt::red, Qt::darkCyan, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            const QString url = photos[i].toString();
            const QString prefix = "data:" + types[i] + ";base64,";
            QVERIFY2(url.startsWith(prefix), qPrintable(url.left(40)));
            // Taking off the prefix, such as "data:image/png;base64,", leaves the encoded bytes.
            // Decoded, they must equal the picture queued at the same position, which proves both
            // content and order.
            QCOMPARE(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()),
                     EspacesFixture::picture(colours[i]));
        }
        // Eleven values compared one by one plus the photos make twelve keys, so a key added to
        // the body fails here until the test covers it.
        QCOMPARE(body.size(), 12);
    }

    void emptyOptionalFieldsTakeTheirDefaults_data() {
        QTest::addColumn<QString>("quartier");
        QTest::addColumn<QString>("acompte");
        QTest::addColumn<QJsonValue>("quartierSent"); // undefined: no key
        QTest::addColumn<double>("acompteSent");
        QTest::newRow("all empty") << ""
                                   << "" << QJsonValue(QJsonValue::Undefined) << 50.0;
        // Typed spaces are not the same as nothing typed: an empty field leaves the key out, while
        // "   " is trimmed and sent as an empty string.
        QTest::newRow("blank neighbourhood is sent empty") << "   "
                                                           << "30" << QJsonValue("") << 30.0;
    }
    void emptyOptionalFieldsTakeTheirDefaults() {
        QFETCH(QString, quartier);
        QFETCH(QString, acompte);
        QFETCH(QJsonValue, quartierSent);
        QFETCH(double, acompteSent);
        EspaceFormScreen* s = openForm();
        fillRequired(s);
        type(s, "quartier", quartier);
        // In the first row the empty text wipes the prefilled 50, yet 50 is still sent: the
        // default applies on submission too, not just when the form opens.
        type(s, "acomptePourcentage", acompte);
        QTest::mouseClick(s->findChild<QPushButton*>("creerEspace"), Qt::LeftButton);
        QTRY_VERIFY(closed());
        const QJsonObject body = lastPost();
        // value() gives Undefined for a missing key, so this one comparison covers both rows: key
        // absent, and key present with an empty string.
        QCOMPARE(body.value("quartier"), quartierSent);
        QCOMPARE(body.value("acomptePourcentage").toDouble(), acompteSent);
        QCOMPARE(body.value("cautionMontant").toDouble(), 0.0);
        QVERIFY(body.value("cautionMontant").isDouble());
        QVERIFY(!body.contains("superficie"));
        QVERIFY(!body.contains("description"));
        QVERIFY(!body.contains("photos"));
    }

    void numberFieldsKeepTheirCharacters_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // A count keeps its point in sight too, to refuse it with a word.
        QTest::newRow("capacity") << "capaciteMax"
                                  << "12a3.5"
                                  << "12a3.5";
        QTest::newRow("deposit keeps the point in sight") << "cautionMontant"
                                                          << "12a3.5"
                                                          << "12a3.5";
        QTest::newRow("percent") << "acomptePourcentage"
                                 << "4x0"
                                 << "4x0";
    }
    void numberFieldsKeepTheirCharacters() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        EspaceFormScreen* s = openForm();
        type(s, qPrintable(field), typed);
        QCOMPARE(s->findChild<QLineEdit*>(field)->text(), kept);
    }

    // The deposit is whole FCFA: what does not read as such is refused under
    // its field before any request.
    void refusedDepositStopsBeforeAnyRequest_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unreadable") << "1.2.3"
                                    << "Montant illisible : des chiffres, groupés par des espaces";
        QTest::newRow("cents") << "100000.5"
                               << "Pas de décimales : les montants sont en FCFA entiers";
        // The spaces are accepted as grouping and the comma is read as a decimal sign, so this
        // gets the refusal for decimals and not the one for unreadable text.
        QTest::newRow("comma cents") << "100 000,50"
                                     << "Pas de décimales : les montants sont en FCFA entiers";
    }
    void refusedDepositStopsBeforeAnyRequest() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        EspaceFormScreen* s = openForm();
        fillRequired(s);
        type(s, "cautionMontant", typed);
        QTest::mouseClick(s->findChild<QPushButton*>("creerEspace"), Qt::LeftButton);
        auto* line = s->findChild<QLabel*>("cautionMontantErreur");
        QTRY_VERIFY(line->isVisibleTo(s));
        QCOMPARE(line->text(), refusal);
        // The refusal shown is the click handled: nothing was sent.
        QCOMPARE(f.issuedCount("/event/espaces", "POST"), 0);
        QVERIFY(!closed());
    }

    void failedCreationKeepsEverything_data() {
        QTest::addColumn<bool>("network");
        QTest::newRow("refused") << false;
        QTest::newRow("unreachable") << true;
    }
    void failedCreationKeepsEverything() {
        QFETCH(bool, network);
        f.picks->queued = {f.photo("/p/a.png")};
        EspaceFormScreen* s = openForm();
        pickFromGallery(s);
        QTRY_COMPARE(s->photos().size(), 1);
        fillRequired(s);
        if (network)
            f.backend().dropNext("/event/espaces", -1);
        else
            f.backend().answerNext(FakeResponse::error(400, "Nom déjà utilisé"), "/event/espaces");
        QTest::mouseClick(s->findChild<QPushButton*>("creerEspace"), Qt::LeftButton);
        QTRY_VERIFY(!s->errorText().isEmpty());
        // Only the refusal carries a text from the server, which has to appear word for word; for
        // a dropped connection the wording is left open.
        if (!network)
            QCOMPARE(s->errorText(), QStringLiteral("Nom déjà utilisé"));
        QVERIFY(!s->errorText().contains("ApiException"));
        QVERIFY(!s->isBusy());
        QVERIFY(!closed());
        QCOMPARE(s->photos().size(), 1);
        QCOMPARE(s->findChild<QLineEdit*>("nom")->text(), QStringLiteral("  Salle Akwaba "));
        EspacesFixture::shoot(s, network ? "form-hors-ligne" : "form-refus");

        f.backend().clearFaults();
        // The retry goes through the other button, creer, so both ways of submitting are
        // exercised.
        QTest::mouseClick(s->findChild<QPushButton*>("creer"), Qt::LeftButton);
        QTRY_VERIFY(closed());
        QCOMPARE(lastPost().value("photos").toArray().size(), 1);
    }

    void oneRequestWhileBusy() {
        EspaceFormScreen* s = openForm();
        fillRequired(s);
        // Holding the answer back keeps the request in flight while the busy state is checked.
        f.backend().delayNext(400, "/event/espaces");
        QTest::mouseClick(s->findChild<QPushButton*>("creerEspace"), Qt::LeftButton);
        QTRY_VERIFY(s->isBusy());
        QVERIFY(!s->findChild<QPushButton*>("creerEspace")->isEnabled());
        QVERIFY(!s->findChild<QPushButton*>("creer")->isEnabled());
        // Called directly because a disabled button ignores clicks: the method itself has to
        // refuse a second submission.
        s->_submit();
        QTRY_VERIFY(closed());
        QCOMPARE(f.backend().count("/event/espaces", "POST"), 1);
    }

    void photosStopAtFive_removingKeepsOrder() {
        EspaceFormScreen* s = openForm();
        f.picks->queued = {f.photo("/p/1.jpg"), f.photo("/p/2.jpg"), f.photo("/p/3.jpg"),
                           f.photo("/p/4.jpg")};
        pickFromGallery(s);
        QTRY_COMPARE(s->photos().size(), 4);
        // One place left: the picker is asked for one, and hands back three.
        f.picks->queued = {f.photo("/p/5.jpg"), f.photo("/p/6.jpg"), f.photo("/p/7.jpg")};
        pickFromGallery(s);
        // Four held plus three handed back would make seven; of the new ones only the first,
        // /p/5.jpg, is kept.
        QTRY_COMPARE(s->photos().size(), 5);
        QCOMPARE(f.picks->asked.last().maxCount, 1);
        QTRY_VERIFY(!s->findChild<AddPhotoTile*>("ajouterPhoto"));
        bool title = false;
        for (QLabel* label : s->findChildren<QLabel*>())
            title = title || label->text() == "Photos (5/5)";
        QVERIFY(title);
        EspacesFixture::shoot(s, "form-photos");

        // The tiles come in the order of the photos, so index 2 is /p/3.jpg, and its removal must
        // leave 1, 2, 4 and 5.
        QList<PickedPhotoTile*> tiles = s->findChildren<PickedPhotoTile*>();
        QTest::mouseClick(tiles[2]->removeButton(), Qt::LeftButton);
        QStringList paths;
        for (const PickedImage& p : s->photos())
            paths << p.path;
        QCOMPARE(paths, QStringList({"/p/1.jpg", "/p/2.jpg", "/p/4.jpg", "/p/5.jpg"}));
        QTRY_VERIFY(s->findChild<AddPhotoTile*>("ajouterPhoto"));

        // The camera adds one photo; a failing picker adds nothing and says nothing.
        f.picks->queued = {f.photo("/p/cam.jpg")};
        s->_pickPhotos(ImageSource::camera);
        QTRY_COMPARE(s->photos().size(), 5);
        QVERIFY(f.picks->asked.last().source == ImageSource::camera);
        // Index 4 is the camera photo. Removing it frees a place, so the next pick is not held
        // back by the limit of five and reaches the failing picker.
        s->_removePhoto(4);
        f.picks->failure = "Accès refusé";
        // The task is kept so that its end can be awaited. The count is already 4 before this
        // pick, so it could not tell a finished failure from one still running.
        QCoro::Task<> refused = s->_pickPhotos(ImageSource::gallery);
        QTRY_VERIFY(refused.isReady());
        QCOMPARE(s->photos().size(), 4);
        QVERIFY(!SnackBar::current());
    }

    void screenshots() {
        EspaceFormScreen* s = openForm();
        // Submitting the empty form brings up the error labels, so the picture includes them.
        QTest::mouseClick(s->findChild<QPushButton*>("creerEspace"), Qt::LeftButton);
        EspacesFixture::shoot(s, "form-vide");
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates. The .moc include that follows is required
// because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TstEspaceFormScreen)
#include "tst_espace_form_screen.moc"
