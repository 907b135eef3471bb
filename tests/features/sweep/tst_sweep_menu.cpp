/*
 * Tries the forms of table ordering: the loyalty threshold, promo codes, the product form with its
 * options, and the pickup settings. Settings pages load a stored config and answer with a PUT; the
 * promo form and the catalogue's product form POST; a product form built directly hands its
 * payload to a callback. In the rows an undefined expected value means a message under the field
 * and nothing sent. Beyond typed rows, stored records are opened and saved untouched to see that
 * every figure returns as it was, and some forms are pictured in several states and sizes.
 */
#include "core/api/api_config.h"
#include "features/commande_table/catalogue/menu_catalogue_screen.h"
#include "features/commande_table/catalogue/produit_form.h"
#include "features/commande_table/reglages/menu_fidelite_screen.h"
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "features/commande_table/reglages/menu_retrait_screen.h"
#include "features/commande_table/reglages/reglages_fixture.h"
#include "support/form_sweep.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/form_widgets.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using sweep::absent;
using sweep::refused;

// The table ordering's typed figures (the loyalty threshold, a promo code's
// numbers, a rented product's stock, a product's options), tried with the
// sweep's rows: read exactly or refused under the field, nothing sent while
// refused.
class TstSweepMenu : public QObject {
    Q_OBJECT

    ReglagesFixture f;

    // Makes a missing key and a null one the same value, absent, so a row need not say which of
    // the two the form sends for an empty optional field.
    static QJsonValue orAbsent(const QJsonObject& body, const QString& key) {
        return body.contains(key) && !body.value(key).isNull() ? body.value(key) : absent;
    }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(u"/event/menu/promos"_s, {});
    }
    void cleanup() { f.stop(); }

    void loyaltyThreshold_data() {
        sweep::columns();
        sweep::rows(u"seuil"_s, sweep::countFromOne());
    }
    void loyaltyThreshold() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        const QString path = u"/event/menu/fidelite-config"_s;
        // The card must be active, because a threshold is not refused while the card is off. The
        // stored 7 differs from every figure the rows expect, so finding 7 in the PUT would show
        // that the typed text was ignored.
        f.menu->setConfig(u"fidelite"_s, u"e1"_s, {{"active", true}, {"seuil", 7}});
        auto* s = f.openShown(new MenuFideliteScreen(u"e1"_s));
        // The config has to be loaded before typing; a load that ends later could put the stored 7
        // back over the row's text.
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Content);
        sweep::enter(s->seuilField(), text);
        QTest::mouseClick(s->saveButton(), Qt::LeftButton);
        if (expected.isUndefined()) {
            testenv::runPosted();
            QVERIFY(!sweep::messageUnder(s, field).isEmpty());
            QCOMPARE(f.issuedCount(path, "PUT"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(path, "PUT"), 1);
        QCOMPARE(f.backend().requestsTo(path, "PUT").last().jsonObject().value(field), expected);
    }

    void promoCode_data() {
        sweep::columns();
        // The value of a code must be typed and be above zero, and 1000 is past what the field
        // takes while 12 is accepted. That bound is why this row differs from the two below.
        sweep::rows(u"valeur"_s,
                    {refused, refused, refused, refused, refused, refused, refused, refused, QJsonValue(12)});
        // Empty is no minimum (0), as its placeholder says.
        sweep::rows(u"minCommande"_s, {QJsonValue(0), QJsonValue(0), refused, refused, refused, QJsonValue(0),
                                       refused, QJsonValue(1000), QJsonValue(12)});
        // Empty is unlimited uses (left out).
        sweep::rows(u"usageMax"_s, {absent, absent, refused, refused, refused, refused, refused,
                                    QJsonValue(1000), QJsonValue(12)});
    }
    void promoCode() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        const QString path = u"/event/menu/promos"_s;
        auto* form = f.open(new _PromoForm);
        form->codeField()->setText(u"FETE"_s);
        // The code and a value of 10 are valid beforehand, so a row about the minimum or the uses
        // is judged on that field alone; a valeur row types over the 10.
        form->valeurField()->setText(u"10"_s);
        sweep::enter(form->findChild<QLineEdit*>(field), text);
        QTest::mouseClick(form->creerButton(), Qt::LeftButton);
        if (expected.isUndefined()) {
            testenv::runPosted();
            QVERIFY(!sweep::messageUnder(form, field).isEmpty());
            QCOMPARE(f.issuedCount(path, "POST"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(path, "POST"), 1);
        // An empty usageMax may be left out or sent as null, so the body is read through
        // orAbsent().
        QCOMPARE(orAbsent(f.backend().requestsTo(path, "POST").last().jsonObject(), field), expected);
    }

    void rentedStock_data() {
        sweep::columns();
        // Empty is no stock kept ("Illimité si vide").
        sweep::rows(u"stock"_s, {absent, absent, refused, refused, refused, QJsonValue(0), refused,
                                 QJsonValue(1000), QJsonValue(12)});
        // An empty deposit is 0 and is sent, where an empty stock is no figure at all: the two
        // fields sit together but do not share a rule.
        sweep::rows(u"caution"_s, {QJsonValue(0), QJsonValue(0), refused, refused, refused, QJsonValue(0),
                                   refused, QJsonValue(1000), QJsonValue(12)});
    }
    void rentedStock() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        std::optional<QJsonObject> saved;
        // With no record the form opens for a new product. The callback is a coroutine that ends
        // at once, so to the form the save succeeds, and its payload stays in saved for the
        // checks.
        auto* form = f.open(
            new menu_catalogue::_ProduitForm(std::nullopt, [&saved](QJsonObject payload) -> QCoro::Task<> {
                saved = payload;
                co_return;
            }));
        form->findChild<QLineEdit*>(u"nom"_s)->setText(u"Chaise"_s);
        form->findChild<QLineEdit*>(u"prix"_s)->setText(u"500"_s);
        // Stock and deposit belong to a rental, and on a sale the form does not refuse them, so
        // the product is made a rental before the field is tried.
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"location"_s), Qt::LeftButton);
        sweep::enter(form->findChild<QLineEdit*>(field), text);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"enregistrer"_s), Qt::LeftButton);
        if (expected.isUndefined()) {
            testenv::runPosted();
            QVERIFY(!sweep::messageUnder(form, field).isEmpty());
            QVERIFY(!saved);
            return;
        }
        // The save runs through a coroutine, so its payload is waited for and not read straight
        // after the click.
        QTRY_VERIFY(saved);
        QCOMPARE(orAbsent(*saved, field), expected);
    }

    // A product's option group, typed into its card (with a second choice row
    // left blank, which is no choice): a choice begun is named, a group begun
    // is named and holds a named choice, or the field says so and nothing goes.
    void productOptions_data() {
        QTest::addColumn<QString>("groupe");
        QTest::addColumn<QString>("nomChoix");
        QTest::addColumn<QString>("prixChoix");
        QTest::addColumn<QString>("field"); // where the refusal shows; empty: sent
        QTest::addColumn<QString>("message");
        QTest::addColumn<QJsonArray>("sent");
        // Builds the one group that the complete rows expect, around a given choice. The test
        // never touches the type, the minimum or the maximum, so "single", 0 and 1 are what a new
        // card sends by itself.
        const auto sauce = [](const QJsonObject& choix) {
            return QJsonArray{QJsonObject{
                {"nom", "Sauce"}, {"type", "single"}, {"min", 0}, {"max", 1}, {"choix", QJsonArray{choix}}}};
        };
        const QString nommez = u"Nommez ce choix"_s;
        // Spaces count as blank, so a card added and left alone is not a mistake: the product goes
        // out without a group.
        QTest::newRow("all blank: no group") << ""
                                             << "  "
                                             << ""
                                             << ""
                                             << "" << QJsonArray();
        QTest::newRow("priced choice without a name") << "Sauce"
                                                      << ""
                                                      << "500"
                                                      << "nomChoix" << nommez << QJsonArray();
        // Whether a choice is begun depends on the text of its price, not on the amount: a typed 0
        // asks for a name just as 500 does, while an empty price does not.
        QTest::newRow("choice of 0 without a name") << "Sauce"
                                                    << "   "
                                                    << "0"
                                                    << "nomChoix" << nommez << QJsonArray();
        // Both names are missing here, but the one checked is the choice's: the price shows that a
        // choice was begun.
        QTest::newRow("only a price") << ""
                                      << ""
                                      << "500"
                                      << "nomChoix" << nommez << QJsonArray();
        // The message goes under the group's name, since the blank choice rows count as no choice
        // and have nothing to complain of.
        QTest::newRow("named group, no choice") << "Sauce"
                                                << ""
                                                << ""
                                                << "nomGroupe"
                                                << "Ajoutez au moins un choix nommé" << QJsonArray();
        QTest::newRow("named choice, group without a name") << "  "
                                                            << "Piment"
                                                            << "200"
                                                            << "nomGroupe"
                                                            << "Nommez ce groupe" << QJsonArray();
        // Outer spaces go from both names, and the grouped price is sent as the number 1000, not
        // as the text "1 000".
        QTest::newRow("complete, trimmed, grouped price")
            << " Sauce "
            << " Piment "
            << "1 000"
            << ""
            << "" << sauce(QJsonObject{{"nom", "Piment"}, {"prix", 1000}});
        // A choice without a price is complete and costs nothing extra: the empty field is sent as
        // 0.
        QTest::newRow("complete without a price") << "Sauce"
                                                  << "Piment"
                                                  << ""
                                                  << ""
                                                  << "" << sauce(QJsonObject{{"nom", "Piment"}, {"prix", 0}});
    }
    void productOptions() {
        QFETCH(QString, groupe);
        QFETCH(QString, nomChoix);
        QFETCH(QString, prixChoix);
        QFETCH(QString, field);
        QFETCH(QString, message);
        QFETCH(QJsonArray, sent);
        const QString path = u"/event/menu/produits"_s;
        f.backend().setCollection(path, {});
        auto* s = f.openShown(new MenuCatalogueScreen(u"e1"_s, u"Maquis"_s));
        // The catalogue is empty, so it may settle in a state other than Content; the test waits
        // only for loading to end.
        QTRY_VERIFY(s->states()->state() != AsyncStateView::State::Loading);
        QTest::mouseClick(s->findChild<QAbstractButton*>(u"ajouter"_s), Qt::LeftButton);
        QWidget* form = nullptr;
        // The assignment sits inside the macro so that every try asks again for the overlay. The
        // pointer is tested before its name is read, since there is no overlay until the form
        // opens.
        QTRY_VERIFY((form = f.nav()->currentOverlay()) && form->objectName() == "_ProduitForm"_L1);
        sweep::enter(form->findChild<QLineEdit*>(u"nom"_s), u"Garba"_s);
        sweep::enter(form->findChild<QLineEdit*>(u"prix"_s), u"1500"_s);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"ajouterGroupe"_s), Qt::LeftButton);
        QWidget* card = form->findChild<QWidget*>(u"groupeOptions"_s);
        QVERIFY(card);
        // Adds the second choice row, which stays blank. The expected arrays hold a single choice,
        // so the test also fails if the blank row is sent along.
        QTest::mouseClick(card->findChild<QAbstractButton*>(u"ajouterChoix"_s), Qt::LeftButton);
        sweep::enter(card->findChild<QLineEdit*>(u"nomGroupe"_s), groupe);
        sweep::enter(card->findChild<QLineEdit*>(u"nomChoix"_s), nomChoix);
        sweep::enter(card->findChild<QLineEdit*>(u"prixChoix"_s), prixChoix);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"enregistrer"_s), Qt::LeftButton);
        // A named field means a refusal. The exact words are compared, and the overlay must still
        // be the same form, so nothing typed is lost.
        if (!field.isEmpty()) {
            testenv::runPosted();
            QCOMPARE(sweep::messageUnder(card, field), message);
            QCOMPARE(f.nav()->currentOverlay(), form);
            QCOMPARE(f.issuedCount(path, "POST"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(path, "POST"), 1);
        // A missing "options" turns into an empty array here, so the all-blank row passes whether
        // the form leaves the key out or sends an empty list.
        QCOMPARE(f.backend().requestsTo(path, "POST").last().jsonObject().value("options").toArray(), sent);
        // After a successful save the form closes by itself.
        QTRY_VERIFY(!f.nav()->currentOverlay());
    }

    // The product form opened from the catalogue, with an ordinary name, a
    // hostile one, the backend refusing connections and a refusal under a
    // field: at 600 px high every action is still in reach; pictures of each.
    void productFormKeepsItsActions_data() { testenv::stateRows(); }
    void productFormKeepsItsActions() {
        QFETCH(QString, state);
        f.backend().setCollection(u"/event/menu/produits"_s, {});
        auto* s = f.openShown(new MenuCatalogueScreen(u"e1"_s, u"Maquis"_s));
        f.nav()->window()->resize(860, 600);
        QTRY_VERIFY(s->states()->state() != AsyncStateView::State::Loading);
        QTest::mouseClick(s->findChild<QAbstractButton*>(u"ajouter"_s), Qt::LeftButton);
        QWidget* form = nullptr;
        QTRY_VERIFY((form = f.nav()->currentOverlay()) && form->objectName() == "_ProduitForm"_L1);
        sweep::enter(form->findChild<QLineEdit*>(u"nom"_s),
                     state == u"nom"_s ? testenv::overriddenName() : u"Garba"_s);
        // In the refusal state the price is -5, which the form rejects by itself without the
        // backend.
        sweep::enter(form->findChild<QLineEdit*>(u"prix"_s), state == u"refus"_s ? u"-5"_s : u"1500"_s);
        // Changed only now, with the catalogue loaded and the form open, so that the refused
        // connection is met by the save and not by the list.
        if (state == u"hors-ligne"_s)
            ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1/api/v1"_s)); // nothing listens there
        if (state == u"hors-ligne"_s || state == u"refus"_s) {
            auto* save = form->findChild<QAbstractButton*>(u"enregistrer"_s);
            QTest::mouseClick(save, Qt::LeftButton);
            // Waits for the button to be usable again, so that the pictures show the form after
            // the failure. In both states the form must stay open and let the user try again.
            QTRY_VERIFY(save->isEnabled());
        }
        testenv::runPosted();
        testenv::grabSheetSizes(f.nav()->window(), u"produit-"_s + state);
        // Tall, the fields stay together: only the caption between the name and the description.
        f.nav()->window()->resize(860, 900);
        // The new height must reach the layout before positions are read, or the gap below would
        // be measured on the old one.
        testenv::runPosted();
        auto* nom = form->findChild<QLineEdit*>(u"nom"_s);
        auto* description = form->findChild<QWidget*>(u"description"_s);
        // Distance from the bottom of the name to the top of the description, both in the form's
        // coordinates. A name at y 100 and 40 high ends at 140; a description starting at 170
        // gives a gap of 30, under the limit of 60. Fields spread apart to fill the tall window
        // would pass it.
        const int gap =
            description->mapTo(form, QPoint()).y() - nom->mapTo(form, QPoint(0, nom->height())).y();
        QVERIFY2(gap < 60, qPrintable(u"%1 px"_s.arg(gap)));
        const QStringList wrong = testenv::outOfReachOnLowWindows(form);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
    }

    // Each form opened on a stored record and saved unchanged: every figure
    // goes back as it was stored (decimals, a text, past the field's bounds
    // while its field is hidden); one a shown field refuses is said under it
    // as the form opens, and nothing is sent.
    void storedFiguresSavedUnchanged_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown"); // the field's text as it opens; empty: not looked at
        // The key compared may differ from the field looked at: an option's price is typed in
        // "prixChoix" but goes back inside "options".
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("sent"); // undefined: refused under the field, nothing sent
        const QJsonObject sale{{"id", "p1"}, {"nom", "Garba"}, {"prix", 1500}, {"typeArticle", "VENTE"}};
        const QJsonObject rental{{"id", "p1"}, {"nom", "Chaise"}, {"prix", 500}, {"typeArticle", "LOCATION"}};
        // Takes the record by value, so sale and rental stay as they are for the next row. An
        // extra key replaces one already there: with prix 2500.5 the 1500 of the sale is gone.
        const auto with = [](QJsonObject record, const QJsonObject& extra) {
            for (auto it = extra.begin(); it != extra.end(); ++it)
                record.insert(it.key(), it.value());
            return record;
        };
        const auto options = [](const QJsonValue& prix) {
            return QJsonArray{
                QJsonObject{{"nom", "Sauce"},
                            {"type", "single"},
                            {"min", 0},
                            {"max", 1},
                            {"choix", QJsonArray{QJsonObject{{"nom", "Piment"}, {"prix", prix}}}}}};
        };
        // Held as a QJsonValue because Qt Test requires the type streamed into a row to match that
        // of its column.
        const QJsonValue refusedHere = refused;
        // Shown with a decimal comma but sent back as the number 2500.5, so the text on screen
        // must not be what is saved.
        QTest::newRow("price with centimes") << "produit" << with(sale, {{"prix", 2500.5}}) << "prix"
                                             << "2500,5"
                                             << "prix" << QJsonValue(2500.5);
        // A price stored as text goes back as that same text. Turning it into the number 1500
        // would already be a change to the record.
        QTest::newRow("price as grouped text") << "produit" << with(sale, {{"prix", "1 500"}}) << "prix"
                                               << "1 500"
                                               << "prix" << QJsonValue("1 500");
        QTest::newRow("option price with centimes")
            << "produit" << with(sale, {{"options", options(250.5)}}) << "prixChoix"
            << "250,5"
            << "options" << QJsonValue(options(250.5));
        QTest::newRow("option price as text")
            << "produit" << with(sale, {{"options", options("500")}}) << "prixChoix"
            << "500"
            << "options" << QJsonValue(options("500"));
        // The field is shown and "gratuit" reads as no figure, so the text stays visible for the
        // user to correct and the product is not sent.
        QTest::newRow("option price that reads no figure")
            << "produit" << with(sale, {{"options", options("gratuit")}}) << "prixChoix"
            << "gratuit"
            << "options" << refusedHere;
        // A sale does not show its stock, yet the hidden field is filled and the figure kept,
        // decimals included.
        QTest::newRow("sale: stock with decimals") << "produit" << with(sale, {{"stock", 2.5}}) << "stock"
                                                   << "2,5"
                                                   << "stock" << QJsonValue(2.5);
        QTest::newRow("sale: stock as text") << "produit" << with(sale, {{"stock", "12"}}) << "stock"
                                             << "12"
                                             << "stock" << QJsonValue("12");
        QTest::newRow("sale: caution") << "produit" << with(sale, {{"caution", 5000}}) << "caution"
                                       << "5000"
                                       << "caution" << QJsonValue(5000);
        QTest::newRow("sale: stock past the field's bound")
            << "produit" << with(sale, {{"stock", 2'000'000}}) << "stock"
            << "2000000"
            << "stock" << QJsonValue(2'000'000);
        // The same 2,000,000 as in the row above, but a rental shows its stock field, so here the
        // bound applies and the save is refused.
        QTest::newRow("rental: stock past the field's bound")
            << "produit" << with(rental, {{"stock", 2'000'000}}) << "stock"
            << "2000000"
            << "stock" << refusedHere;
        QTest::newRow("rental: caution as grouped text")
            << "produit" << with(rental, {{"caution", "5 000"}}) << "caution"
            << "5 000"
            << "caution" << QJsonValue("5 000");
        QTest::newRow("threshold with decimals")
            << "fidelite" << QJsonObject{{"active", true}, {"seuil", 7.5}} << "seuil"
            << "7,5"
            << "seuil" << QJsonValue(7.5);
        // With the card off even a word goes back untouched; the next row turns the card on and
        // the same word is refused.
        QTest::newRow("threshold as a word, card off")
            << "fidelite" << QJsonObject{{"active", false}, {"seuil", "dix"}} << "seuil"
            << "dix"
            << "seuil" << QJsonValue("dix");
        QTest::newRow("threshold as a word, card on")
            << "fidelite" << QJsonObject{{"active", true}, {"seuil", "dix"}} << "seuil"
            << "dix"
            << "seuil" << refusedHere;
        // The stored number is shown in full, a 1 and twenty zeros, without an exponent. It is
        // past what a 64-bit integer holds, so a round trip through one would not give it back.
        QTest::newRow("huge threshold, card off")
            << "fidelite" << QJsonObject{{"active", false}, {"seuil", 1e20}} << "seuil"
            << "100000000000000000000"
            << "seuil" << QJsonValue(1e20);
        QTest::newRow("huge threshold, card on")
            << "fidelite" << QJsonObject{{"active", true}, {"seuil", 1e20}} << "seuil"
            << "100000000000000000000"
            << "seuil" << refusedHere;
        // The threshold shown is a plain 5; what is checked is the reward percentage, which must
        // keep its 12.5 when the page is saved.
        QTest::newRow("reward percentage with decimals")
            << "fidelite" << QJsonObject{{"active", true}, {"seuil", 5}, {"recompensePct", 12.5}} << "seuil"
            << "5"
            << "recompensePct" << QJsonValue(12.5);
        const QJsonObject delivery{{"surPlaceActive", true}, {"livraisonActive", true}};
        QTest::newRow("fee as grouped text")
            << "retrait" << with(delivery, {{"fraisLivraison", "1 500"}}) << "fraisLivraison"
            << "1 500"
            << "fraisLivraison" << QJsonValue("1 500");
        const QJsonArray zones{QJsonObject{{"nom", "Cocody"}, {"frais", "1 500"}},
                               QJsonObject{{"nom", "Yopougon"}, {"frais", 2500.5}}};
        // The zones are compared as a whole array, so their order, their names and the kind of
        // each fee, text or number, must all survive.
        QTest::newRow("zone fees as text and with centimes")
            << "retrait" << with(delivery, {{"fraisLivraison", 1000}, {"zones", zones}}) << "fraisLivraison"
            << "1000"
            << "zones" << QJsonValue(zones);
        // The empty text means the field is not looked at. With delivery off the -500 is sent back
        // as stored, while the next row shows delivery on and the same fee refused.
        QTest::newRow("negative fee, delivery off")
            << "retrait" << with(delivery, {{"livraisonActive", false}, {"fraisLivraison", -500}})
            << "fraisLivraison"
            << ""
            << "fraisLivraison" << QJsonValue(-500);
        QTest::newRow("negative fee, delivery on")
            << "retrait" << with(delivery, {{"fraisLivraison", -500}}) << "fraisLivraison"
            << "-500"
            << "fraisLivraison" << refusedHere;
    }
    void storedFiguresSavedUnchanged() {
        QFETCH(QString, form);
        QFETCH(QJsonObject, record);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(QString, key);
        QFETCH(QJsonValue, sent);
        QWidget* screen = nullptr;
        QString path;
        std::optional<QJsonObject> saved;
        // The product form hands its payload to the callback, the settings pages send a PUT. An
        // empty path is what marks the product form from here on.
        if (form == "produit"_L1) {
            screen = f.open(
                new menu_catalogue::_ProduitForm(record, [&saved](QJsonObject payload) -> QCoro::Task<> {
                    saved = payload;
                    co_return;
                }));
        } else {
            // Derived from the form's name: "retrait" gives "/event/menu/retrait-config". The same
            // name picks the stored config, so a row's form must be spelled as the backend knows
            // it.
            path = u"/event/menu/"_s + form + u"-config"_s;
            f.menu->setConfig(form, u"e1"_s, record);
            // The two screens are different types, and the conditional needs one common type,
            // hence the cast of the first to their base. Any name other than "fidelite" gets the
            // pickup screen.
            ReglagesPage* page = form == "fidelite"_L1
                                     ? static_cast<ReglagesPage*>(new MenuFideliteScreen(u"e1"_s))
                                     : new MenuRetraitScreen(u"e1"_s);
            screen = f.openShown(page);
            QTRY_COMPARE(page->states()->state(), AsyncStateView::State::Content);
        }
        // Lets the work queued by the opening finish, so that texts and messages are read once the
        // form has settled.
        testenv::runPosted();
        if (!shown.isEmpty())
            QCOMPARE(screen->findChild<QLineEdit*>(field)->text(), shown);
        // A shown field says its refusal as the form opens, before any click.
        if (screen->findChild<QLineEdit*>(field)->isVisibleTo(screen))
            QCOMPARE(sweep::messageUnder(screen, field).isEmpty(), !sent.isUndefined());
        QTest::mouseClick(screen->findChild<QAbstractButton*>(u"enregistrer"_s), Qt::LeftButton);
        if (sent.isUndefined()) {
            testenv::runPosted();
            QVERIFY(!sweep::messageUnder(screen, field).isEmpty());
            QVERIFY(!saved);
            // Only the settings pages have a request to count; for the product form the empty
            // saved is the proof.
            if (!path.isEmpty())
                QCOMPARE(f.issuedCount(path, "PUT"), 0);
            return;
        }
        if (path.isEmpty()) {
            QTRY_VERIFY(saved);
        } else {
            QTRY_COMPARE(f.backend().count(path, "PUT"), 1);
            // The body goes into the same variable as the callback's payload, so one comparison
            // below serves both kinds of form.
            saved = f.backend().requestsTo(path, "PUT").last().jsonObject();
        }
        // JSON comparison keeps the kind of value apart: the text "1 500" is not equal to the
        // number 1500, which is how a silent conversion is caught.
        QCOMPARE(saved->value(key), sent);
    }

    // A look by eye: the loyalty threshold refused, under 900 px.
    void grabs() {
        f.menu->setConfig(u"fidelite"_s, u"e1"_s, {{"active", true}, {"seuil", 7}});
        auto* s = f.openShown(new MenuFideliteScreen(u"e1"_s));
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Content);
        sweep::enter(s->seuilField(), u"0"_s);
        QTest::mouseClick(s->saveButton(), Qt::LeftButton);
        f.nav()->window()->resize(860, 600);
        testenv::grabBothThemes(s, u"sweep_fidelite"_s);
        // Submitted as it opens, so the picture shows the messages of an empty promo form.
        auto* promo = f.open(new _PromoForm);
        QTest::mouseClick(promo->creerButton(), Qt::LeftButton);
        testenv::grabBothThemes(promo, u"sweep_promo_form"_s);
        auto* produit = f.open(
            new menu_catalogue::_ProduitForm(std::nullopt, [](QJsonObject) -> QCoro::Task<> { co_return; }));
        sweep::enter(produit->findChild<QLineEdit*>(u"nom"_s), u"Garba"_s);
        sweep::enter(produit->findChild<QLineEdit*>(u"prix"_s), u"1500"_s);
        QTest::mouseClick(produit->findChild<QAbstractButton*>(u"ajouterGroupe"_s), Qt::LeftButton);
        // A second group that stays blank, for a picture with two cards. The first gets a name and
        // a price whose choice has no name, so the refusal shows under that choice.
        QTest::mouseClick(produit->findChild<QAbstractButton*>(u"ajouterGroupe"_s), Qt::LeftButton);
        sweep::enter(produit->findChild<QLineEdit*>(u"nomGroupe"_s), u"Sauce"_s);
        sweep::enter(produit->findChild<QLineEdit*>(u"prixChoix"_s), u"500"_s);
        QTest::mouseClick(produit->findChild<QAbstractButton*>(u"enregistrer"_s), Qt::LeftButton);
        testenv::grabBothThemes(produit, u"sweep_produit_options"_s);
        // Closed before the forms that follow open, and the closing is given time to run, so that
        // the next pictures do not have this form on them.
        produit->close();
        testenv::runPosted();

        // Stored figures as they open: decimals, texts, refusals said, a hostile name, a long list.
        const QString hostile = u"\u200F"_s + QString(300, QChar(0x0628)) + u"\u202B"_s;
        // One long name for the group and its first choice, with a price that is no figure, beside
        // an ordinary choice with decimals: one picture compares the two rows.
        const QJsonArray sauce{
            QJsonObject{{"nom", hostile},
                        {"type", "single"},
                        {"choix", QJsonArray{QJsonObject{{"nom", hostile}, {"prix", "gratuit"}},
                                             QJsonObject{{"nom", "Piment"}, {"prix", 250.5}}}}}};
        // A rental, so that the stock past its bound is shown with its refusal, next to a deposit
        // stored as text. Nothing is saved here, so the callback has nothing to do.
        f.open(new menu_catalogue::_ProduitForm(QJsonObject{{"id", "p1"},
                                                            {"nom", hostile},
                                                            {"prix", 2500.5},
                                                            {"typeArticle", "LOCATION"},
                                                            {"stock", 2'000'000},
                                                            {"caution", "5 000"},
                                                            {"options", sauce}},
                                                [](QJsonObject) -> QCoro::Task<> { co_return; }));
        testenv::grabAtScreenSizes(f.nav(), u"stored_produit"_s);
        QJsonArray zones;
        // Names alternate by two and fees by three, so the six combinations return every six zones
        // and each appears four times in 24. Zone 5 is odd and 5 % 3 is 2, so it has the hostile
        // name and the fee "abc".
        for (int i = 0; i < 24; ++i)
            zones.append(QJsonObject{{"nom", i % 2 ? hostile : u"Zone "_s + QString::number(i)},
                                     {"frais", i % 3 == 0   ? QJsonValue(2500.5)
                                               : i % 3 == 1 ? QJsonValue("1 500")
                                                            : QJsonValue("abc")}});
        // Delivery is on, so the fee of -500 is shown and refused as the page opens, above the
        // long list of zones.
        f.menu->setConfig(u"retrait"_s, u"e1"_s,
                          {{"livraisonActive", true}, {"fraisLivraison", -500}, {"zones", zones}});
        auto* retrait = f.openShown(new MenuRetraitScreen(u"e1"_s));
        QTRY_COMPARE(retrait->states()->state(), AsyncStateView::State::Content);
        testenv::grabAtScreenSizes(f.nav(), u"stored_retrait"_s);
        // An active card with a word for a threshold: the message is there on opening, with no
        // click needed before the pictures.
        f.menu->setConfig(u"fidelite"_s, u"e1"_s,
                          {{"active", true}, {"seuil", "dix"}, {"recompensePct", 12.5}});
        auto* fidelite = f.openShown(new MenuFideliteScreen(u"e1"_s));
        QTRY_COMPARE(fidelite->states()->state(), AsyncStateView::State::Content);
        testenv::grabAtScreenSizes(f.nav(), u"stored_fidelite"_s);
    }
};

QTEST_MAIN(TstSweepMenu)
#include "tst_sweep_menu.moc"
