/*
 * Exercises the menu catalogue, the product form it opens and the options editor inside that form,
 * against a fake backend that records requests. The conversion of options is tested on plain data
 * first, then through the widgets: a form is filled, saved, and the JSON body received is
 * compared. Records go into the backend before the screen opens, since opening loads them. Widgets
 * come and go through posted events, so the lookup helpers settle the queue first, and pointers to
 * option cards must be fetched again after a removal.
 */
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/services/network_image.h"
#include "features/commande_table/catalogue/menu_catalogue_screen.h"
#include "features/commande_table/catalogue/menu_produit.h"
#include "features/commande_table/catalogue/produit_form.h"
#include "features/commande_table/commande_table_routes.h"
#include "platform/image_picker.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/toggle_switch.h"

#include <QAbstractScrollArea>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace menu_catalogue;

namespace {

// Also the start of a single product's address, so a failure set on it hits the DELETE or PATCH of
// "/p1" too.
const QString kProduits = "/event/menu/produits";

// A product of space "e1", the one `open` shows. `extra` adds keys or overrides the defaults; what
// neither gives, such as photos, options or "disponible", is missing from the record, which is
// itself a case the screen has to read.
QJsonObject produit(const QString& id, const QJsonObject& extra = {}) {
    QJsonObject p{{"id", id}, {"espaceId", "e1"}, {"nom", "Garba"}, {"categorie", "plat"}, {"prix", 1500}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p[it.key()] = it.value();
    return p;
}

// Editing groups written as JSON: {"nom", "type", "obligatoire", "choix": [{"nom", "prix"}]}.
EditedGroups edited(const QJsonArray& groups) {
    // Missing keys take plain defaults: "single", not required, price 0. A data row therefore
    // names just what it tests.
    EditedGroups out;
    for (const QJsonValue& g : groups) {
        auto group = std::make_shared<EditedGroup>();
        group->nom = g["nom"].toString();
        group->type = g["type"].toString("single");
        group->obligatoire = g["obligatoire"].toBool();
        for (const QJsonValue& c : g["choix"].toArray())
            group->choix.append(std::make_shared<EditedChoice>(
                EditedChoice{c["nom"].toString(), static_cast<qint64>(c["prix"].toDouble())}));
        out.append(group);
    }
    return out;
}

// A choice has this shape both in a stored record and in the body sent, so the helper serves as
// input and as expected value.
QJsonObject choix(const QString& nom, int prix) {
    return {{"nom", nom}, {"prix", prix}};
}

// Types `text` key by key, accented letters too (QTest::keyClicks takes ASCII).
void typeText(QWidget* w, const QString& text) {
    // Each character goes out as a key event without a key code, carrying its text alone. That is
    // enough for an edit to insert it, and its change signals fire as they would for a user.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Lets the widgets just added or removed be shown, laid out or deleted.
void settle() {
    // sendPostedEvents without a type leaves deferred deletions waiting for an event loop, hence
    // the second call that names them. Handling one event may post another, such as a layout after
    // a show, so a single round is not enough.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Children named `name` that the user can see in `parent`.
template <class W> QList<W*> shown(QWidget* parent, const QString& name) {
    // A card removed a moment ago exists until its deferred delete runs, so the queue is settled
    // before searching. Visibility is asked relative to `parent`: a widget scrolled out of sight
    // counts, one inside a hidden section does not. Tests index the result, so they depend on
    // findChildren giving the cards in the order they are shown.
    settle();
    QList<W*> out;
    for (W* w : parent->findChildren<W*>(name))
        if (w->isVisibleTo(parent))
            out.append(w);
    return out;
}

} // namespace

// The menu catalogue, product form and options editor, driven through their
// widgets against the fake backend and its image host.
class TstMenuCatalogue : public QObject {
    Q_OBJECT
    testenv::AppFixture f;
    // Shared with each picker the factory makes, so a test can queue photos here before the form
    // asks for one. An empty queue acts as a cancelled choice.
    std::shared_ptr<FakeImagePicker::Shared> picked;

    // Returns when loading has ended in whatever state, so it also serves the tests that expect an
    // error or an empty list.
    MenuCatalogueScreen* open(const QString& nom = "Maquis Chez Tantie") {
        auto* s = f.open(new MenuCatalogueScreen("e1", nom));
        // QVERIFY contains a bare `return`, which a function with a result cannot hold; the lambda
        // gives it a void body. A failure is recorded there, but `open` goes on.
        [&] { QVERIFY(f.show()); }();
        (void)testenv::waitFor([s] { return s->states()->state() != AsyncStateView::State::Loading; });
        return s;
    }
    // Gives an empty string when the row did not paint the element. Use `paints` to tell an absent
    // element from an empty text.
    static QString painted(MenuCatalogueScreen* s, int row, const char* name) {
        return s->list()->paintedRow(row).value(QString::fromLatin1(name)).text;
    }
    static bool paints(MenuCatalogueScreen* s, int row, const char* name) {
        return s->list()->paintedRow(row).contains(QString::fromLatin1(name));
    }
    // The overlay on top once it is named `name` (waits up to 3 s).
    QWidget* overlayNamed(const QString& name) {
        // The name is checked once more after the wait, so a timeout gives null and not whichever
        // overlay happens to be on top.
        QWidget* top = nullptr;
        (void)testenv::waitFor(
            [&] { return (top = f.nav()->currentOverlay()) && top->objectName() == name; });
        return top && top->objectName() == name ? top : nullptr;
    }
    _ProduitForm* newForm(MenuCatalogueScreen* s) {
        QTest::mouseClick(s->findChild<QPushButton*>("ajouter"), Qt::LeftButton);
        return qobject_cast<_ProduitForm*>(overlayNamed("_ProduitForm"));
    }
    // The first menu entry edits and the second deletes. The action is triggered directly and not
    // by a click in the menu, so the menu is closed by hand afterwards. Null means that the menu
    // or the form did not appear.
    _ProduitForm* editForm(MenuCatalogueScreen* s, int row) {
        QMenu* menu = s->openMenu(row);
        if (!menu)
            return nullptr;
        menu->actions().at(0)->trigger();
        menu->close();
        return qobject_cast<_ProduitForm*>(overlayNamed("_ProduitForm"));
    }
    // Replaces the content of the first field of that name under `parent`. The field is erased and
    // then typed into, so each intermediate text passes through the form's handlers as it would
    // for a user. With several groups open, pass the card as `parent`, since their fields share
    // the same names.
    static void type(QWidget* parent, const QString& name, const QString& text) {
        auto* edit = parent->findChild<QLineEdit*>(name);
        QVERIFY2(edit, qPrintable(name));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
    }
    // A missing, hidden, disabled or still unsized button gives false instead of a click that does
    // nothing, so a test can write QVERIFY(click(...)). The queue is settled first because a card
    // added by the previous click may have no geometry yet.
    static bool click(QWidget* parent, const QString& name) {
        settle();
        auto* button = parent->findChild<QAbstractButton*>(name);
        if (!button || !button->isVisibleTo(parent->window()) || !button->isEnabled() ||
            button->rect().isEmpty())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    static bool segmentOn(QWidget* form, const QString& name) {
        return form->findChild<QPushButton*>(name)->property("segment").toString() == "on";
    }
    // Picks one photo from the gallery (the fake picker's next one).
    bool addPhoto(_ProduitForm* form) {
        // The wait needs both the end of the upload and a longer list, so a cancelled or refused
        // photo ends as a timeout and false. The `photos` test drives those cases by hand instead.
        const int before = int(form->images().size());
        form->_ajouterPhoto();
        QWidget* source = overlayNamed("sourcePhoto");
        if (!source || !click(source, "galerie"))
            return false;
        return testenv::waitFor([&] { return !form->isUploading() && form->images().size() > before; });
    }
    void grab(QWidget* w, const QString& name) { testenv::saveGrab(w, "menu_catalogue_" + name + ".png"); }

private slots:
    // A photo cached by an earlier test would hide a request that tilePhotos counts, so the cache
    // is emptied. The queue is new for each test, and the factory holds its own reference to it,
    // so a picker made late still finds it alive.
    void init() {
        f.start({.manualRetries = true});
        network_image::clearCache();
        picked = std::make_shared<FakeImagePicker::Shared>();
        platform::setImagePickerFactory(
            [shared = picked] { return std::make_unique<FakeImagePicker>(shared); });
    }
    // An empty factory brings the platform's own picker back, so the fake does not outlive the
    // test.
    void cleanup() {
        platform::setImagePickerFactory({});
        f.stop();
    }

    // ---- the options' stored form

    void optionsPayload_data() {
        // The rules behind the rows: names are trimmed, a choice with a blank name is dropped, and
        // a group with a blank name or no choice left is dropped whole. "min" is 1 for a required
        // group and 0 otherwise; "max" is 1 for "single" and the number of kept choices for
        // "multi".
        QTest::addColumn<QJsonArray>("groups");
        QTest::addColumn<QJsonArray>("sent");
        const QJsonArray threeMulti{
            QJsonObject{{"nom", "Suppléments"},
                        {"type", "multi"},
                        {"choix", QJsonArray{choix("Frites", 500), choix("  ", 100), choix("Œuf", 200)}}}};
        // A card just added has no name and one blank choice. Left untouched, it must not reach
        // the backend.
        QTest::newRow("untouched new group")
            << QJsonArray{QJsonObject{{"choix", QJsonArray{choix("", 0)}}}} << QJsonArray();
        QTest::newRow("only blank choices")
            << QJsonArray{QJsonObject{{"nom", "Taille"},
                                      {"choix", QJsonArray{choix(" ", 500), choix("", 0)}}}}
            << QJsonArray();
        QTest::newRow("no name") << QJsonArray{QJsonObject{{"nom", "   "},
                                                           {"choix", QJsonArray{choix("S", 0)}}}}
                                 << QJsonArray();
        // Three choices go in and the blank one is dropped despite its price of 100, so "max" is 2
        // and not 3.
        QTest::newRow("multi: blank choice left out, max = kept choices")
            << threeMulti
            << QJsonArray{QJsonObject{{"nom", "Suppléments"},
                                      {"type", "multi"},
                                      {"min", 0},
                                      {"max", 2},
                                      {"choix", QJsonArray{choix("Frites", 500), choix("Œuf", 200)}}}};
        // The same choices under the other type: two are kept, yet "max" is 1 because a customer
        // may pick just one.
        QJsonObject single = threeMulti[0].toObject();
        single["type"] = "single";
        single["obligatoire"] = true;
        QTest::newRow("single and required: max 1, min 1")
            << QJsonArray{single}
            << QJsonArray{QJsonObject{{"nom", "Suppléments"},
                                      {"type", "single"},
                                      {"min", 1},
                                      {"max", 1},
                                      {"choix", QJsonArray{choix("Frites", 500), choix("Œuf", 200)}}}};
        // No "type" is given here, so `edited` fills in "single", and each group gets "min" 0 and
        // "max" 1 although the first has two choices.
        QTest::newRow("names trimmed, order kept")
            << QJsonArray{QJsonObject{{"nom", " Taille "},
                                      {"choix", QJsonArray{choix(" S ", 0), choix("M", 300)}}},
                          QJsonObject{{"nom", "Cuisson"}, {"choix", QJsonArray{choix("À point", 0)}}}}
            << QJsonArray{QJsonObject{{"nom", "Taille"},
                                      {"type", "single"},
                                      {"min", 0},
                                      {"max", 1},
                                      {"choix", QJsonArray{choix("S", 0), choix("M", 300)}}},
                          QJsonObject{{"nom", "Cuisson"},
                                      {"type", "single"},
                                      {"min", 0},
                                      {"max", 1},
                                      {"choix", QJsonArray{choix("À point", 0)}}}};
    }
    // Dropping is silent at this level. The form itself objects to a priced choice without a name
    // before anything is sent; createProduct covers that.
    void optionsPayload() {
        QFETCH(QJsonArray, groups);
        QFETCH(QJsonArray, sent);
        QCOMPARE(menu_catalogue::optionsPayload(edited(groups)), sent);
    }

    // Stored groups loaded into the editor and saved back unchanged.
    void optionsLoadedAndSavedBack_data() {
        // Loading and saving normalises a group rather than copying it. A stored "min" of 2
        // survives just as "required" and is written as 1; a stored "max" of 9 is computed again
        // from the 2 choices.
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QJsonArray>("sent");
        QTest::newRow("no options") << QJsonValue() << QJsonArray();
        QTest::newRow("min 2 loads as required, saved with min 1; max replaced")
            << QJsonValue(
                   QJsonArray{QJsonObject{{"nom", "Sauces"},
                                          {"type", "multi"},
                                          {"min", 2},
                                          {"max", 9},
                                          {"choix", QJsonArray{choix("Claire", 0), choix("Graine", 250)}}}})
            << QJsonArray{QJsonObject{{"nom", "Sauces"},
                                      {"type", "multi"},
                                      {"min", 1},
                                      {"max", 2},
                                      {"choix", QJsonArray{choix("Claire", 0), choix("Graine", 250)}}}};
        // The editor writes "single" or "multi". A stored "radio" falls back to "single" and then
        // follows the rules of that type.
        QTest::newRow("another type loads as single; missing prices are 0")
            << QJsonValue(QJsonArray{QJsonObject{
                   {"nom", "Taille"}, {"type", "radio"}, {"choix", QJsonArray{QJsonObject{{"nom", "XL"}}}}}})
            << QJsonArray{QJsonObject{{"nom", "Taille"},
                                      {"type", "single"},
                                      {"min", 0},
                                      {"max", 1},
                                      {"choix", QJsonArray{choix("XL", 0)}}}};
        QTest::newRow("a group without choices is not sent")
            << QJsonValue(QJsonArray{QJsonObject{{"nom", "Vide"}, {"type", "single"}}}) << QJsonArray();
    }
    void optionsLoadedAndSavedBack() {
        QFETCH(QJsonValue, stored);
        QFETCH(QJsonArray, sent);
        QCOMPARE(menu_catalogue::optionsPayload(loadOptions(stored)), sent);
    }

    // ---- the list

    void tileShowsTheRecord_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("categorie");
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("prix");
        QTest::addColumn<bool>("indisponible");
        QTest::newRow("known category") << produit("a", {{"categorie", "boisson"}, {"prix", 1000}}) << "Garba"
                                        << "🥤 Boisson"
                                        << "🥤"
                                        << "1 000 FCFA" << false;
        // A record with nothing but its ids: each field that is missing has its own default, a
        // dash for the name, "Autre" for the category and 0 for the price.
        QTest::newRow("no name, no price, no category") << QJsonObject{{"id", "b"}, {"espaceId", "e1"}} << "—"
                                                        << "📦 Autre"
                                                        << "📦"
                                                        << "0 FCFA" << false;
        // The label is the emoji, a space and the name. An unknown key has neither, so the raw key
        // follows a lone space, while the thumbnail falls back to the box.
        QTest::newRow("unknown category: raw key after a space")
            << produit("c", {{"categorie", "sushi"}}) << "Garba"
            << " sushi"
            << "📦"
            << "1 500 FCFA" << false;
        QTest::newRow("unavailable") << produit("d", {{"disponible", false}}) << "Garba"
                                     << "\U0001F37D\uFE0F Plat"
                                     << "\U0001F37D\uFE0F"
                                     << "1 500 FCFA" << true;
        // A null "disponible" counts as available, just like a missing one; the "Indisponible"
        // mark needs an explicit false.
        QTest::newRow("empty photo list: the emoji")
            << produit("e", {{"images", QJsonArray()}, {"disponible", QJsonValue::Null}}) << "Garba"
            << "\U0001F37D\uFE0F Plat"
            << "\U0001F37D\uFE0F"
            << "1 500 FCFA" << false;
        // A stored price is shown as it is stored, never as another figure.
        QTest::newRow("price with decimals") << produit("g", {{"prix", 2500.75}}) << "Garba"
                                             << "\U0001F37D\uFE0F Plat"
                                             << "\U0001F37D\uFE0F"
                                             << "2 500,75 FCFA" << false;
        // Text that holds a number is read as that number and grouped like any price. The next row
        // shows the other case: text without a number is painted untouched instead of turning into
        // 0.
        QTest::newRow("price written as text") << produit("h", {{"prix", "2500"}}) << "Garba"
                                               << "\U0001F37D\uFE0F Plat"
                                               << "\U0001F37D\uFE0F"
                                               << "2 500 FCFA" << false;
        QTest::newRow("price no figure holds") << produit("i", {{"prix", "sur demande"}}) << "Garba"
                                               << "\U0001F37D\uFE0F Plat"
                                               << "\U0001F37D\uFE0F"
                                               << "sur demande" << false;
        QTest::newRow("null price") << produit("j", {{"prix", QJsonValue::Null}}) << "Garba"
                                    << "\U0001F37D\uFE0F Plat"
                                    << "\U0001F37D\uFE0F"
                                    << "0 FCFA" << false;
        // The name is painted literally: the markup is neither rendered nor stripped.
        QTest::newRow("hostile name stays plain")
            << produit("f", {{"nom", "<img src=/etc/x.png><b>X</b>"}}) << "<img src=/etc/x.png><b>X</b>"
            << "\U0001F37D\uFE0F Plat"
            << "\U0001F37D\uFE0F"
            << "1 500 FCFA" << false;
    }
    void tileShowsTheRecord() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, nom);
        QFETCH(QString, categorie);
        QFETCH(QString, emoji);
        QFETCH(QString, prix);
        QFETCH(bool, indisponible);
        f.backend().setCollection(kProduits, {record});
        MenuCatalogueScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 1);
        QCOMPARE(painted(s, 0, "nom"), nom);
        QCOMPARE(painted(s, 0, "categorie"), categorie);
        QCOMPARE(painted(s, 0, "emoji"), emoji);
        // Amounts are grouped with no-break spaces, which look like ordinary ones in a failure
        // message. Both kinds are mapped to a plain space so that the table can be written
        // normally.
        QCOMPARE(QString(painted(s, 0, "prix")).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' '), prix);
        QCOMPARE(paints(s, 0, "indisponible"), indisponible);
        if (indisponible)
            QCOMPARE(painted(s, 0, "indisponible"), "Indisponible");
    }

    // The first photo fills the thumbnail; an address that cannot be read shows a broken image.
    void tilePhotos() {
        const QByteArray jpeg = testenv::imageBytes(Qt::red, {40, 40}, "JPEG");
        // Served from the root of the host, outside the API's own prefix, because the photo
        // addresses in a record are absolute. One name gives an image, the others a 404.
        f.backend().routeAbsolute("GET", "/photos/:name", [jpeg](const FakeRequest& r) {
            return r.params["name"] == "garba.jpg" ? FakeResponse::raw(200, jpeg, "image/jpeg")
                                                   : FakeResponse::error(404, "Introuvable");
        });
        const QString origin = f.backend().origin().toString();
        // Row a has two photos, of which the first exists; row b has a single one that answers
        // 404.
        f.backend().setCollection(
            kProduits,
            {produit("a", {{"images", QJsonArray{origin + "/photos/garba.jpg", origin + "/x.jpg"}}}),
             produit("b", {{"images", QJsonArray{origin + "/photos/absente.jpg"}}})});
        MenuCatalogueScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 2);
        s->list()->viewport()->repaint();
        QTRY_VERIFY(paints(s, 1, "imageCassee"));
        QVERIFY(!paints(s, 0, "imageCassee"));
        QVERIFY(!paints(s, 0, "emoji"));
        // A point 12 + 28 = 40 px from the row's corner both ways, which lies inside the
        // thumbnail.
        const QPoint centre = s->list()->rowRect(0).topLeft() + QPoint(12 + 28, 12 + 28);
        // The photo may arrive some time after the row is first painted, so the grab is repeated
        // until it shows. JPEG is lossy, hence a strong red with little green is accepted instead
        // of the exact colour.
        QTRY_VERIFY([&] {
            const QColor c = s->list()->viewport()->grab().toImage().pixelColor(centre);
            return c.red() > 200 && c.green() < 60;
        }());
        // One request, although the row was painted more than once. The second photo of the record
        // is not asked for, since the tile shows just the first.
        QCOMPARE(f.backend().count("/photos/garba.jpg", "GET"), 1);
        QCOMPARE(f.issuedCount("/x.jpg", "GET"), 0);
    }

    void emptyListAndLoadFailure() {
        // The one record belongs to another space and must not appear, so the retry below ends in
        // Empty. The failure is set before opening, which makes the first load the one that fails.
        f.backend().setCollection(kProduits, {produit("a", {{"espaceId", "autre"}})});
        f.backend().failNext(500, kProduits);
        MenuCatalogueScreen* s = open();
        QCOMPARE(s->states()->state(), AsyncStateView::State::Error);
        QCOMPARE(s->states()->errorText(), "Erreur de chargement.\nApiException(500): Erreur simulée");
        QCOMPARE(f.backend().requestsTo(kProduits, "GET")[0].query.value("espaceId"), "e1");
        // Emitted directly, in place of a press on the retry button.
        emit s->states()->retry();
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Empty);
        QVERIFY(s->findChild<QWidget*>("aucunProduit")->isVisible());
        QStringList texts;
        for (QLabel* l : s->findChild<QWidget*>("aucunProduit")->findChildren<QLabel*>())
            texts << l->text();
        QCOMPARE(texts, (QStringList{"Aucun produit.", "Appuyez sur + pour créer votre carte."}));
        QVERIFY(s->findChild<QPushButton*>("ajouter")->isVisible());
        QCOMPARE(s->windowTitle(), "Menu — " + isolated("Maquis Chez Tantie"));

        // Offline: the network's own failure under the same heading, then back.
        f.backend().dropNext(kProduits);
        s->reload();
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Error);
        QVERIFY(s->states()->errorText().startsWith("Erreur de chargement.\n"));
        // What follows the heading comes from the network layer and its wording may vary, so the
        // test asks just that there is something.
        QVERIFY(s->states()->errorText().size() > QString("Erreur de chargement.\n").size());
        grab(f.nav(), "offline");
        emit s->states()->retry();
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Empty);
    }

    // Refused or dismissed confirmations send nothing; a failure keeps the product and says so.
    void deleteProduct() {
        f.backend().setCollection(kProduits, {produit("p1", {{"nom", "<b>Garba</b>"}}), produit("p2")});
        MenuCatalogueScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 2);
        // Opens the first row's menu and picks its second entry. A failed check returns from the
        // lambda alone; the test itself goes on to look for the dialog.
        const auto ask = [&] {
            QMenu* menu = s->openMenu(0);
            QCOMPARE(menu->actions().at(1)->text(), "Supprimer");
            QCOMPARE(menu->actions().at(1)->data().toString(), "delete");
            menu->actions().at(1)->trigger();
            menu->close();
        };
        ask();
        QWidget* dialog = overlayNamed("confirmerSuppression");
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLabel*>() != nullptr);
        // A QLabel left on automatic format would render this name in bold, so one label must hold
        // it literally with PlainText set.
        bool plain = false;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            plain = plain || (l->text() == "<b>Garba</b>" && l->textFormat() == Qt::PlainText);
        QVERIFY(plain);
        QVERIFY(click(dialog, "annuler"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        ask();
        QVERIFY(overlayNamed("confirmerSuppression"));
        // Closes the dialog without pressing either button; this has to count as a refusal, like
        // "annuler".
        f.nav()->pop();
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted(); // the dialog's answer is handled
        QCOMPARE(f.issuedCount(kProduits, "DELETE"), 0);

        // A 500 may come after the product was deleted: never said as failed.
        f.backend().failNext(500, kProduits);
        ask();
        QVERIFY(click(overlayNamed("confirmerSuppression"), "supprimer"));
        // The message is the one for a write whose outcome is unknown, and the row stays because
        // nothing proves that the product is gone.
        QTRY_COMPARE(testenv::shownSnack(), kUncertainWrite);
        QCOMPARE(s->list()->count(), 2);

        // The failure was set for one request, so the same product can be deleted on the second
        // attempt.
        ask();
        QVERIFY(click(overlayNamed("confirmerSuppression"), "supprimer"));
        QTRY_COMPARE(s->list()->count(), 1);
        QCOMPARE(f.backend().requestsTo(kProduits, "DELETE").last().path, "/api/v1/event/menu/produits/p1");
        // p1 was the first row, so the one left is p2, which has the default name.
        QCOMPARE(painted(s, 0, "nom"), "Garba");
    }

    // ---- the form

    // A new product: the defaults, the save button's rule, then everything sent by value.
    // A name that shows nothing (a pasted zero-width space, a direction mark,
    // a byte order mark) is as blank as spaces: no product is added.
    void unseenNameAddsNothing_data() {
        // These are format characters, not white space, so trimming alone would leave them and the
        // name would seem filled in. The row of spaces checks that the ordinary case is still
        // refused.
        QTest::addColumn<QString>("pasted");
        QTest::newRow("zero-width space") << "\u200B";
        QTest::newRow("direction override") << "\u202E";
        QTest::newRow("isolate marks with a space") << "\u2066 \u2069";
        QTest::newRow("byte order mark") << "\uFEFF";
        // The control: spaces, refused already.
        QTest::newRow("spaces") << "   ";
    }
    void unseenNameAddsNothing() {
        QFETCH(QString, pasted);
        MenuCatalogueScreen* s = open();
        _ProduitForm* form = newForm(s);
        QVERIFY(form);
        // A valid price is filled in first, so the name is the one thing left that can stop the
        // save.
        type(form, "prix", "1500");
        // Set in one go, as a paste would do it, instead of key by key.
        form->findChild<QLineEdit*>("nom")->setText(pasted);
        // The result is ignored on purpose: a disabled button and a refused save are both right
        // answers, as long as no request goes out.
        click(form, "enregistrer");
        testenv::runPosted();
        QCOMPARE(f.issuedCount("/event/menu/produits", "POST"), 0);
    }

    // Follows a new product from the form's defaults to the stored record. The widgets are moved
    // away from their defaults on the way, so a field that does not reach the payload shows up in
    // the comparison at the end.
    void createProduct() {
        f.backend().setCollection(kProduits, {});
        MenuCatalogueScreen* s = open();
        _ProduitForm* form = newForm(s);
        QVERIFY(form);
        QCOMPARE(form->title()->text(), "Nouveau produit");
        QCOMPARE(form->categorie(), "plat");
        QCOMPARE(form->findChild<QPushButton*>("cat_plat")->property("toggleChip").toString(), "accent");
        QVERIFY(form->findChild<ToggleSwitch*>("disponible")->isChecked());
        QVERIFY(segmentOn(form, "vente") && !segmentOn(form, "location"));
        QVERIFY(!form->findChild<QWidget*>("conditionsLocation")->isVisibleTo(form));
        QVERIFY(shown<QWidget>(form, "photo").isEmpty());
        QVERIFY(shown<QWidget>(form, "groupeOptions").isEmpty());
        auto* save = form->findChild<QPushButton*>("enregistrer");
        QCOMPARE(save->text(), "Ajouter au menu");
        // A name and a price are both needed. A name of spaces does not count, so the button stays
        // off once the price is typed and comes on with the real name.
        QVERIFY(!save->isEnabled());
        type(form, "nom", "   ");
        type(form, "prix", "2000");
        QVERIFY(!save->isEnabled());
        type(form, "nom", "Poisson braisé");
        QVERIFY(save->isEnabled());

        // The picked file carries a Windows path. The form has to keep the address returned by the
        // upload and not this path, which the check on the "/images/" prefix shows.
        picked->queued.append(PickedImage{"C:\\photos\\poisson.jpg", testenv::imageBytes(Qt::blue)});
        QVERIFY(addPhoto(form));
        const QString photo = form->images().value(0);
        QVERIFY2(photo.startsWith(f.backend().origin().toString() + "/images/"), qPrintable(photo));
        QPlainTextEdit* description = form->findChild<QPlainTextEdit*>("description");
        typeText(description, "  Capitaine entier  ");
        QVERIFY(click(form, "cat_grillade"));
        QTest::mouseClick(form->findChild<ToggleSwitch*>("disponible"), Qt::LeftButton);
        QVERIFY(click(form, "location"));
        QVERIFY(form->findChild<QWidget*>("conditionsLocation")->isVisibleTo(form));
        type(form, "caution", "500");
        // A stock of 0 is a value and is sent as 0, whereas unknownTypeAndCategoryAreKept shows an
        // empty stock sent as null.
        type(form, "stock", "0");
        QVERIFY(click(form, "ajouterGroupe"));
        QWidget* group = shown<QWidget>(form, "groupeOptions").value(0);
        QVERIFY(group);
        type(group, "nomGroupe", " Taille ");
        QVERIFY(click(group, "multiple"));
        QTest::mouseClick(group->findChild<ToggleSwitch*>("obligatoire"), Qt::LeftButton);
        QVERIFY(click(group, "ajouterChoix"));
        QVERIFY(click(group, "ajouterChoix"));
        // A new group starts with one choice, so two additions make 3. The pointers in these lists
        // serve until a choice is removed.
        const QList<QLineEdit*> noms = shown<QLineEdit>(group, "nomChoix");
        const QList<QLineEdit*> prix = shown<QLineEdit>(group, "prixChoix");
        QCOMPARE(noms.size(), 3);
        typeText(noms[0], "S");
        // A blank name beside a price of 100 is the combination that is refused. Without a price
        // the choice would be an untouched row, which the payload leaves out.
        typeText(noms[1], " ");
        typeText(prix[1], "100");
        typeText(noms[2], "M");
        typeText(prix[2], "500");
        // A priced choice without a name is said under it, never dropped unseen.
        QVERIFY(click(form, "enregistrer"));
        auto* unnamed = shown<QWidget>(group, "choix")[1]->findChild<QLabel*>("nomChoixErreur");
        QVERIFY(unnamed && unnamed->isVisibleTo(form));
        QCOMPARE(unnamed->text(), "Nommez ce choix");
        QCOMPARE(f.issuedCount(kProduits, "POST"), 0);
        // Removing the choice clears the refusal, and the group is left with S and M, so "max"
        // becomes 2.
        QVERIFY(click(shown<QWidget>(group, "choix")[1], "retirerChoix"));
        QVERIFY(click(form, "enregistrer"));
        QTRY_COMPARE(f.backend().count(kProduits, "POST"), 1);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // The group name and the description arrive trimmed and the price as a number. S had no
        // price typed and goes out with 0. "ordre" is sent on creation; editProduct shows that an
        // edit leaves it out.
        QCOMPARE(f.backend().requestsTo(kProduits, "POST")[0].jsonObject(),
                 (QJsonObject{{"espaceId", "e1"},
                              {"nom", "Poisson braisé"},
                              {"description", "Capitaine entier"},
                              {"categorie", "grillade"},
                              {"prix", 2000},
                              {"images", QJsonArray{photo}},
                              {"disponible", false},
                              {"ordre", 0},
                              {"options", QJsonArray{QJsonObject{
                                              {"nom", "Taille"},
                                              {"type", "multi"},
                                              {"min", 1},
                                              {"max", 2},
                                              {"choix", QJsonArray{choix("S", 0), choix("M", 500)}}}}},
                              {"typeArticle", "LOCATION"},
                              {"caution", 500},
                              {"stock", 0}}));
        // The part after the last "/" names the upload, and its bytes must be the ones picked,
        // unchanged.
        QCOMPARE(f.backend().uploadedImage(photo.section('/', -1)), testenv::imageBytes(Qt::blue));
        QTRY_COMPARE(s->list()->count(), 1);
        QCOMPARE(painted(s, 0, "nom"), "Poisson braisé");
    }

    // An edit sends the whole payload, without the space; the rental switched back to a sale.
    void editProduct() {
        // The record goes past what the form itself allows: three photos where two can be added, a
        // price with decimals, and option bounds the editor does not write. Saving must keep the
        // photos and the price, and rewrite the bounds.
        const QString origin = f.backend().origin().toString();
        const QJsonArray photos{origin + "/a.jpg", origin + "/b.jpg", origin + "/c.jpg"};
        f.backend().setCollection(
            kProduits,
            {produit("p1",
                     {{"description", "Ancienne"},
                      {"prix", 12.5},
                      {"images", photos},
                      {"typeArticle", "LOCATION"},
                      {"caution", 500},
                      {"stock", 4},
                      {"ordre", 3},
                      {"options", QJsonArray{QJsonObject{{"nom", "Sauce"},
                                                         {"type", "single"},
                                                         {"min", 2},
                                                         {"max", 4},
                                                         {"choix", QJsonArray{choix("Claire", 0)}}}}}})});
        MenuCatalogueScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 1);
        _ProduitForm* form = editForm(s, 0);
        QVERIFY(form);
        QCOMPARE(form->title()->text(), "Modifier le produit");
        QCOMPARE(form->findChild<QPushButton*>("enregistrer")->text(), "Enregistrer");
        // Decimals are refused when typed, yet a stored 12.5 has to come back as 12.5 when the
        // field is left alone. Otherwise changing a description would also change the price.
        QCOMPARE(form->findChild<QLineEdit*>("prix")->text(), "12,5"); // as stored, saved so
        QCOMPARE(form->findChild<QLineEdit*>("caution")->text(), "500");
        QCOMPARE(form->findChild<QLineEdit*>("stock")->text(), "4");
        QCOMPARE(shown<QWidget>(form, "photo").size(), 3);
        // From two photos on the add button is gone; the third is kept and not cut off.
        QVERIFY(shown<QWidget>(form, "ajouterPhoto").isEmpty());
        QWidget* group = shown<QWidget>(form, "groupeOptions").value(0);
        QVERIFY(group);
        QCOMPARE(group->findChild<QLineEdit*>("nomGroupe")->text(), "Sauce");
        QVERIFY(group->findChild<ToggleSwitch*>("obligatoire")->isChecked());
        // A group keeps at least one choice, so the remove button of a lone one is disabled.
        QVERIFY(!group->findChild<QToolButton*>("retirerChoix")->isEnabled());

        // Back to a sale: the field was loaded with a deposit of 500, but 0 is sent, while the
        // stock of 4 is kept.
        QVERIFY(click(form, "vente"));
        QVERIFY(!form->findChild<QWidget*>("conditionsLocation")->isVisibleTo(form));
        QPlainTextEdit* description = form->findChild<QPlainTextEdit*>("description");
        description->selectAll();
        // A description reduced to spaces is sent as null and not as blank text.
        typeText(description, "   ");
        QVERIFY(click(form, "enregistrer"));
        QTRY_COMPARE(f.backend().count(kProduits, "PATCH"), 1);
        const FakeRequest sent = f.backend().requestsTo(kProduits, "PATCH")[0];
        QCOMPARE(sent.path, "/api/v1/event/menu/produits/p1");
        // The whole body is compared, so "espaceId" and "ordre" must be absent: the record's
        // "ordre" of 3 is not touched by an edit. The option bounds 2 and 4 come back as 1 and 1,
        // the rule for a required "single" group.
        QCOMPARE(sent.jsonObject(),
                 (QJsonObject{{"nom", "Garba"},
                              {"description", QJsonValue::Null},
                              {"categorie", "plat"},
                              {"prix", 12.5},
                              {"images", photos},
                              {"disponible", true},
                              {"options", QJsonArray{QJsonObject{{"nom", "Sauce"},
                                                                 {"type", "single"},
                                                                 {"min", 1},
                                                                 {"max", 1},
                                                                 {"choix", QJsonArray{choix("Claire", 0)}}}}},
                              {"typeArticle", "VENTE"},
                              {"caution", 0},
                              {"stock", 4}}));
        QTRY_VERIFY(!f.nav()->currentOverlay());
    }

    // Values outside the form's choices are kept: no chip, no segment, saved back as they were.
    void unknownTypeAndCategoryAreKept() {
        f.backend().setCollection(
            kProduits,
            {produit("p1", {{"categorie", "sushi"}, {"typeArticle", "SERVICE"}, {"caution", 900}})});
        MenuCatalogueScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 1);
        _ProduitForm* form = editForm(s, 0);
        QVERIFY(form);
        // No chip may look chosen: a lit one would tell the user that the product has a category
        // it does not have.
        for (const MenuCategorie& c : menuCategories)
            QCOMPARE(form->findChild<QPushButton*>("cat_" + c.key)->property("toggleChip").toString(), "off");
        QVERIFY(!segmentOn(form, "vente") && !segmentOn(form, "location"));
        QVERIFY(!form->findChild<QWidget*>("conditionsLocation")->isVisibleTo(form));
        QVERIFY(click(form, "enregistrer"));
        QTRY_COMPARE(f.backend().count(kProduits, "PATCH"), 1);
        const QJsonObject body = f.backend().requestsTo(kProduits, "PATCH")[0].jsonObject();
        QCOMPARE(body["categorie"].toString(), "sushi");
        QCOMPARE(body["typeArticle"].toString(), "SERVICE");
        // The deposit of 900 survives because the type was not switched; choosing "vente" in
        // editProduct sends 0 instead.
        QCOMPARE(body["caution"], QJsonValue(900));
        // The record has no stock, so null is sent and not 0: a stock that was not given and a
        // stock of none stay different.
        QVERIFY(body["stock"].isNull());
        QCOMPARE(body["options"], QJsonValue(QJsonArray()));
    }

    // A failed save keeps the sheet and what was typed; an unreadable price fails without a request.
    void saveFailures() {
        f.backend().setCollection(kProduits, {produit("p1")});
        MenuCatalogueScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 1);
        _ProduitForm* form = editForm(s, 0);
        QVERIFY(form);
        type(form, "nom", "Garba complet");
        // A 503 is reported as a plain failure, while the 500 in deleteProduct leaves the outcome
        // open.
        f.backend().failNext(503, kProduits);
        QVERIFY(click(form, "enregistrer"));
        QTRY_COMPARE(testenv::shownSnack(), "Échec de l'enregistrement : ApiException(503): Erreur simulée");
        QCOMPARE(f.nav()->currentOverlay(), form);
        QVERIFY(!form->isSaving());
        QVERIFY(form->findChild<QPushButton*>("enregistrer")->isEnabled());
        QCOMPARE(form->findChild<QLineEdit*>("nom")->text(), "Garba complet");
        // The list keeps the stored name until a save succeeds.
        QCOMPARE(painted(s, 0, "nom"), "Garba");

        // A price the rule refuses, or a required price of 0, is said under the
        // price and saves nothing; no failure is reported for it.
        f.backend().clearRequests();
        // This is the message left by the 503. Finding the same text after the refusals below
        // shows that they did not put up another.
        const QString snack = testenv::shownSnack();
        // Four reasons to refuse: 24 digits go past the limit of 999 999 999 999; ",50" is a part
        // of a franc; "1,500" may mean one and a half or fifteen hundred; and a product cannot
        // cost 0, although an option may.
        const QList<std::pair<QString, QString>> refused{
            {"123456789012345678901234", "Montant trop élevé : au plus " + fcfa(999999999999.0)},
            {"1 500,50", "Pas de décimales : les montants sont en FCFA entiers"},
            {"1,500", "Montant ambigu : écrivez 1\u202F500"},
            {"0", "Le montant doit être supérieur à 0"}};
        for (const auto& [prix, refusal] : refused) {
            type(form, "prix", prix);
            QVERIFY(click(form, "enregistrer"));
            QCOMPARE(form->findChild<QLabel*>("prixErreur")->text(), refusal);
            QVERIFY(form->findChild<QLabel*>("prixErreur")->isVisibleTo(form));
            QCOMPARE(f.nav()->currentOverlay(), form);
            QVERIFY(!form->isSaving());
        }
        QCOMPARE(testenv::shownSnack(), snack);
        QCOMPARE(f.issuedCount(kProduits, "PATCH"), 0);
        // Zero cents are the whole price.
        type(form, "prix", "2 500,00");
        QVERIFY(click(form, "enregistrer"));
        QTRY_COMPARE(f.backend().count(kProduits, "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo(kProduits, "PATCH")[0].jsonObject().value("prix"), QJsonValue(2500));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        form = editForm(s, 0);
        QVERIFY(form);
        f.backend().clearRequests();

        // A record without a text id can be neither updated nor deleted.
        f.nav()->pop();
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // Just the id is missing. The list still shows the record, and the gap matters when an
        // update or a deletion needs the id for its address.
        f.backend().setCollection(kProduits,
                                  {QJsonObject{{"espaceId", "e1"}, {"nom", "Sans id"}, {"prix", 5}}});
        s->reload();
        QTRY_COMPARE(painted(s, 0, "nom"), "Sans id");
        form = editForm(s, 0);
        QVERIFY(form);
        QVERIFY(click(form, "enregistrer"));
        QTRY_COMPARE(testenv::shownSnack(), "Échec de l'enregistrement : Produit sans identifiant");
        f.nav()->pop();
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QMenu* menu = s->openMenu(0);
        menu->actions().at(1)->trigger();
        menu->close();
        QVERIFY(click(overlayNamed("confirmerSuppression"), "supprimer"));
        QTRY_COMPARE(testenv::shownSnack(), "Échec de la suppression : Produit sans identifiant");
        // Both messages came from the app itself: neither an update nor a deletion was issued.
        QCOMPARE(f.issuedCount(kProduits, "PATCH") + f.issuedCount(kProduits, "DELETE"), 0);
    }

    // A choice's "+ FCFA" price is read by the amount rule: a refused one is
    // said under it and saves nothing; zero cents are the whole price.
    void optionPriceReadByTheRule_data() {
        // An empty `refusal` marks an accepted price. In the refused rows `saved` is a filler,
        // replaced in the test once the price has been corrected.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: saved as `saved`
        QTest::addColumn<int>("saved");
        QTest::newRow("english thousands") << "25,000"
                                           << "Montant ambigu : écrivez 25\u202F000" << 0;
        QTest::newRow("cents") << "1500.5"
                               << "Pas de décimales : les montants sont en FCFA entiers" << 0;
        QTest::newRow("zero cents") << "2 500,00" << QString() << 2500;
    }
    void optionPriceReadByTheRule() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(int, saved);
        f.backend().setCollection(kProduits, {});
        MenuCatalogueScreen* s = open();
        _ProduitForm* form = newForm(s);
        QVERIFY(form);
        type(form, "nom", "Garba");
        type(form, "prix", "1500");
        QVERIFY(click(form, "ajouterGroupe"));
        QWidget* group = shown<QWidget>(form, "groupeOptions").value(0);
        QVERIFY(group);
        type(group, "nomGroupe", "Sauce");
        type(group, "nomChoix", "Piment");
        type(group, "prixChoix", typed);
        // The field keeps the text as typed. If it filtered the comma out, "25,000" would become
        // another amount without a word to the user.
        QCOMPARE(group->findChild<QLineEdit*>("prixChoix")->text(), typed);
        QVERIFY(click(form, "enregistrer"));
        if (!refusal.isEmpty()) {
            auto* line = group->findChild<QLabel*>("prixChoixErreur");
            QVERIFY(line);
            QCOMPARE(line->text(), refusal);
            QVERIFY(line->isVisibleTo(form));
            QCOMPARE(f.nav()->currentOverlay(), form);
            QVERIFY(!form->isSaving());
            QCOMPARE(f.issuedCount(kProduits, "POST"), 0);
            // Mended, the next save is the first to reach the backend.
            type(group, "prixChoix", "300");
            // The message goes as soon as the text is corrected, before any save.
            QVERIFY(!line->isVisibleTo(form));
            // QFETCH made a local copy, so the common checks below can expect the corrected 300
            // without changing the table.
            saved = 300;
            QVERIFY(click(form, "enregistrer"));
        }
        // One POST in both branches: a refused save followed by a good one must not send the
        // product twice.
        QTRY_COMPARE(f.backend().count(kProduits, "POST"), 1);
        const QJsonArray options =
            f.backend().requestsTo(kProduits, "POST")[0].jsonObject().value("options").toArray();
        QCOMPARE(options.size(), 1);
        QCOMPARE(options[0].toObject().value("choix").toArray(), QJsonArray{choix("Piment", saved)});
        QTRY_VERIFY(!f.nav()->currentOverlay());
    }

    // Two photos at most; the camera a desktop lacks, a refused upload and a cancel.
    void photos() {
        f.backend().setCollection(kProduits, {});
        MenuCatalogueScreen* s = open();
        _ProduitForm* form = newForm(s);
        QVERIFY(form);
        // The picker's queue is empty, which plays a user who cancels: the upload state ends, no
        // photo is added and nothing is sent.
        form->_ajouterPhoto();
        QVERIFY(click(overlayNamed("sourcePhoto"), "galerie"));
        QTRY_VERIFY(!form->isUploading());
        QVERIFY(form->images().isEmpty());
        QCOMPARE(f.issuedCount("/image/upload"), 0);

        picked->queued = {PickedImage{"/tmp/a.png", testenv::imageBytes(Qt::red)},
                          PickedImage{"/tmp/b.png", testenv::imageBytes(Qt::green)}};
        QVERIFY(addPhoto(form));
        QVERIFY(addPhoto(form));
        QCOMPARE(form->images().size(), 2);
        QCOMPARE(shown<QWidget>(form, "photo").size(), 2);
        QVERIFY(shown<QWidget>(form, "ajouterPhoto").isEmpty());
        // A future that is already done and a form still on top show that the source sheet was not
        // opened.
        QVERIFY(form->_ajouterPhoto().isReady()); // full: nothing asked
        QCOMPARE(f.nav()->currentOverlay(), form);
        // Noted before the removal, so that the check can tell which photo is left and not just
        // how many.
        const QString second = form->images()[1];
        QVERIFY(click(shown<QWidget>(form, "photo")[0], "retirerPhoto"));
        QCOMPARE(form->images(), QStringList{second});
        QCOMPARE(shown<QWidget>(form, "ajouterPhoto").size(), 1);

        // One place is free again, so the upload is the step that fails here. The photo already on
        // the form must stay.
        f.backend().failNext(500, "/image/upload");
        picked->queued = {PickedImage{"/tmp/c.png", testenv::imageBytes(Qt::blue)}};
        form->_ajouterPhoto();
        QVERIFY(click(overlayNamed("sourcePhoto"), "galerie"));
        QTRY_COMPARE(testenv::shownSnack(), "Photo non envoyée : Échec de l'envoi de l'image (500).");
        QTRY_VERIFY(!form->isUploading());
        QCOMPARE(form->images().size(), 1);

        // The desktop's own picker: "Prendre une photo" has no camera to open.
        platform::setImagePickerFactory({});
        f.nav()->pop();
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // A new form has no photos, so the empty list at the end means that the camera attempt
        // added nothing.
        form = newForm(s);
        QVERIFY(form);
        form->_ajouterPhoto();
        QVERIFY(click(overlayNamed("sourcePhoto"), "prendrePhoto"));
        QTRY_COMPARE(testenv::shownSnack(), "Photo non envoyée : Aucun appareil photo sur cet ordinateur");
        QTRY_VERIFY(!form->isUploading());
        QVERIFY(form->images().isEmpty());
    }

    // Removing a group or a choice never moves typed text onto a neighbour.
    void optionCardsKeepTheirOwnText() {
        f.backend().setCollection(kProduits, {});
        MenuCatalogueScreen* s = open();
        _ProduitForm* form = newForm(s);
        QVERIFY(form);
        // Each card gets its own pair, A with a, B with b, C with c, so text that slips to another
        // card is noticed. The newest card is the last one.
        for (const QString nom : {"A", "B", "C"}) {
            QVERIFY(click(form, "ajouterGroupe"));
            QWidget* card = shown<QWidget>(form, "groupeOptions").last();
            type(card, "nomGroupe", nom);
            typeText(card->findChild<QLineEdit*>("nomChoix"), nom.toLower());
        }
        QWidget* second = shown<QWidget>(form, "groupeOptions")[1];
        // The remove button of the group's lone choice; it comes on once a second choice exists.
        QToolButton* only = second->findChild<QToolButton*>("retirerChoix");
        QVERIFY(!only->isEnabled());
        QVERIFY(click(second, "ajouterChoix"));
        QVERIFY(only->isEnabled());
        typeText(shown<QLineEdit>(second, "nomChoix")[1], "b2");
        // Takes away the first choice, b, together with its row, so `only` must not be used from
        // here on.
        QTest::mouseClick(only, Qt::LeftButton);
        QCOMPARE(shown<QLineEdit>(second, "nomChoix").size(), 1);
        QCOMPARE(shown<QLineEdit>(second, "nomChoix")[0]->text(), "b2");
        QVERIFY(!shown<QToolButton>(second, "retirerChoix")[0]->isEnabled());

        QVERIFY(click(shown<QWidget>(form, "groupeOptions")[0], "supprimerGroupe"));
        // Fetched again after the removal, since an older list would still hold the card that is
        // gone.
        const QList<QWidget*> cards = shown<QWidget>(form, "groupeOptions");
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0]->findChild<QLineEdit*>("nomGroupe")->text(), "B");
        QCOMPARE(cards[1]->findChild<QLineEdit*>("nomGroupe")->text(), "C");
        QCOMPARE(cards[1]->findChild<QLineEdit*>("nomChoix")->text(), "c");
        // The payload has to agree with what the cards show: group A is gone, B holds b2 and C
        // still holds c.
        QCOMPARE(form->_optionsPayload(), (QJsonArray{QJsonObject{{"nom", "B"},
                                                                  {"type", "single"},
                                                                  {"min", 0},
                                                                  {"max", 1},
                                                                  {"choix", QJsonArray{choix("b2", 0)}}},
                                                      QJsonObject{{"nom", "C"},
                                                                  {"type", "single"},
                                                                  {"min", 0},
                                                                  {"max", 1},
                                                                  {"choix", QJsonArray{choix("c", 0)}}}}));
        // A price field emptied again sends 0.
        QLineEdit* price = cards[1]->findChild<QLineEdit*>("prixChoix");
        // Index 1 is group C. The payload is asked for right after typing, without a save, so it
        // also shows that each edit reaches the editor's data at once.
        typeText(price, "750");
        QCOMPARE(form->_optionsPayload()[1].toObject()["choix"].toArray()[0].toObject()["prix"].toInt(), 750);
        type(cards[1], "prixChoix", "");
        QCOMPARE(form->_optionsPayload()[1].toObject()["choix"].toArray()[0].toObject()["prix"].toInt(), 0);
    }

    // The hub opens the catalogue by name with the space's id and name.
    void openedByRoute() {
        // The routes are registered first, because the page is then created by its route name.
        commande_table_routes::install();
        f.backend().setCollection(kProduits, {produit("p1")});
        QWidget* page = routes::create(route::menuCatalogue, {{"espaceId", "e1"}, {"espaceNom", "Terrasse"}});
        auto* s = qobject_cast<MenuCatalogueScreen*>(page);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), "Menu — " + isolated("Terrasse"));
        QTRY_COMPARE(s->list()->count(), 1);
        // The page was not handed to the navigator, so the test owns it and deletes it.
        delete page;
    }

    // Thousands of products, both themes, narrow: looked at in the saved pictures.
    void longListAndLooks() {
        // Prices run through 0 to 19500 (500 × 0 to 39), seven categories take turns and one
        // product in five is unavailable. Row 1 has the long name with markup and row 2 is
        // unavailable, since 2 % 5 is 2; these are the two rows opened below.
        QJsonArray many;
        for (int i = 0; i < 5000; ++i)
            many.append(
                produit("p" + QString::number(i),
                        {{"nom", i == 1 ? "<img src=/etc/x.png><b>Nom très long d'un plat qui ne tient "
                                          "pas sur une seule ligne de la liste</b>"
                                        : "Plat " + QString::number(i)},
                         {"categorie", menuCategories[i % 7].key},
                         {"prix", 500 * (i % 40)},
                         {"disponible", i % 5 != 2}}));
        f.backend().setCollection(kProduits, many);
        f.nav()->resize(760, 720);
        MenuCatalogueScreen* s = open();
        QTRY_COMPARE(s->list()->count(), 5000);
        // The theme changes while the screen is already open, so the pictures also show whether
        // existing widgets follow it.
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            grab(f.nav(), dark ? "list_dark" : "list_light");
            QMenu* menu = s->openMenu(1);
            menu->actions().at(1)->trigger();
            menu->close();
            QVERIFY(overlayNamed("confirmerSuppression"));
            grab(f.nav(), dark ? "delete_dark" : "delete_light");
            // Closed without confirming, so the row is still there for the second theme.
            f.nav()->pop();
            QTRY_VERIFY(!f.nav()->currentOverlay());
            _ProduitForm* form = editForm(s, 2);
            QVERIFY(form);
            QVERIFY(click(form, "location"));
            QVERIFY(click(form, "ajouterGroupe"));
            grab(f.nav(), dark ? "form_dark" : "form_light");
            // Scrolled to the end for a further picture, so that the lower part of the form is
            // looked at too.
            auto* scroll = form->findChild<QAbstractScrollArea*>("defilement");
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            grab(f.nav(), dark ? "form_bottom_dark" : "form_bottom_light");
            f.nav()->pop();
            QTRY_VERIFY(!f.nav()->currentOverlay());
        }
        s->list()->scrollToBottom();
        // 5000 records have indices 0 to 4999, so the last row must carry the last one: the order
        // of the backend is kept down to the end of the list.
        QCOMPARE(painted(s, 4999, "nom"), "Plat 4999");
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp; without it the
// class's generated code is not built in and linking fails.
QTEST_MAIN(TstMenuCatalogue)
#include "tst_menu_catalogue.moc"
