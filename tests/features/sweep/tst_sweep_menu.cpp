#include "features/commande_table/catalogue/menu_catalogue_screen.h"
#include "features/commande_table/catalogue/produit_form.h"
#include "features/commande_table/reglages/menu_fidelite_screen.h"
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "features/commande_table/reglages/reglages_fixture.h"
#include "support/form_sweep.h"
#include "support/screen_grab.h"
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
        f.menu->setConfig(u"fidelite"_s, u"e1"_s, {{"active", true}, {"seuil", 7}});
        auto* s = f.openShown(new MenuFideliteScreen(u"e1"_s));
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
        QCOMPARE(orAbsent(f.backend().requestsTo(path, "POST").last().jsonObject(), field), expected);
    }

    void rentedStock_data() {
        sweep::columns();
        // Empty is no stock kept ("Illimité si vide").
        sweep::rows(u"stock"_s, {absent, absent, refused, refused, refused, QJsonValue(0), refused,
                                 QJsonValue(1000), QJsonValue(12)});
        sweep::rows(u"caution"_s, {QJsonValue(0), QJsonValue(0), refused, refused, refused, QJsonValue(0),
                                   refused, QJsonValue(1000), QJsonValue(12)});
    }
    void rentedStock() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        std::optional<QJsonObject> saved;
        auto* form = f.open(
            new menu_catalogue::_ProduitForm(std::nullopt, [&saved](QJsonObject payload) -> QCoro::Task<> {
                saved = payload;
                co_return;
            }));
        form->findChild<QLineEdit*>(u"nom"_s)->setText(u"Chaise"_s);
        form->findChild<QLineEdit*>(u"prix"_s)->setText(u"500"_s);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"location"_s), Qt::LeftButton);
        sweep::enter(form->findChild<QLineEdit*>(field), text);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"enregistrer"_s), Qt::LeftButton);
        if (expected.isUndefined()) {
            testenv::runPosted();
            QVERIFY(!sweep::messageUnder(form, field).isEmpty());
            QVERIFY(!saved);
            return;
        }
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
        const auto sauce = [](const QJsonObject& choix) {
            return QJsonArray{QJsonObject{
                {"nom", "Sauce"}, {"type", "single"}, {"min", 0}, {"max", 1}, {"choix", QJsonArray{choix}}}};
        };
        const QString nommez = u"Nommez ce choix"_s;
        QTest::newRow("all blank: no group") << ""
                                             << "  "
                                             << ""
                                             << ""
                                             << "" << QJsonArray();
        QTest::newRow("priced choice without a name") << "Sauce"
                                                      << ""
                                                      << "500"
                                                      << "nomChoix" << nommez << QJsonArray();
        QTest::newRow("choice of 0 without a name") << "Sauce"
                                                    << "   "
                                                    << "0"
                                                    << "nomChoix" << nommez << QJsonArray();
        QTest::newRow("only a price") << ""
                                      << ""
                                      << "500"
                                      << "nomChoix" << nommez << QJsonArray();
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
        QTest::newRow("complete, trimmed, grouped price")
            << " Sauce "
            << " Piment "
            << "1 000"
            << ""
            << "" << sauce(QJsonObject{{"nom", "Piment"}, {"prix", 1000}});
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
        QTRY_VERIFY(s->states()->state() != AsyncStateView::State::Loading);
        QTest::mouseClick(s->findChild<QAbstractButton*>(u"ajouter"_s), Qt::LeftButton);
        QWidget* form = nullptr;
        QTRY_VERIFY((form = f.nav()->currentOverlay()) && form->objectName() == "_ProduitForm"_L1);
        sweep::enter(form->findChild<QLineEdit*>(u"nom"_s), u"Garba"_s);
        sweep::enter(form->findChild<QLineEdit*>(u"prix"_s), u"1500"_s);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"ajouterGroupe"_s), Qt::LeftButton);
        QWidget* card = form->findChild<QWidget*>(u"groupeOptions"_s);
        QVERIFY(card);
        QTest::mouseClick(card->findChild<QAbstractButton*>(u"ajouterChoix"_s), Qt::LeftButton);
        sweep::enter(card->findChild<QLineEdit*>(u"nomGroupe"_s), groupe);
        sweep::enter(card->findChild<QLineEdit*>(u"nomChoix"_s), nomChoix);
        sweep::enter(card->findChild<QLineEdit*>(u"prixChoix"_s), prixChoix);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"enregistrer"_s), Qt::LeftButton);
        if (!field.isEmpty()) {
            testenv::runPosted();
            QCOMPARE(sweep::messageUnder(card, field), message);
            QCOMPARE(f.nav()->currentOverlay(), form);
            QCOMPARE(f.issuedCount(path, "POST"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(path, "POST"), 1);
        QCOMPARE(f.backend().requestsTo(path, "POST").last().jsonObject().value("options").toArray(), sent);
        QTRY_VERIFY(!f.nav()->currentOverlay());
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
        auto* promo = f.open(new _PromoForm);
        QTest::mouseClick(promo->creerButton(), Qt::LeftButton);
        testenv::grabBothThemes(promo, u"sweep_promo_form"_s);
        auto* produit = f.open(
            new menu_catalogue::_ProduitForm(std::nullopt, [](QJsonObject) -> QCoro::Task<> { co_return; }));
        sweep::enter(produit->findChild<QLineEdit*>(u"nom"_s), u"Garba"_s);
        sweep::enter(produit->findChild<QLineEdit*>(u"prix"_s), u"1500"_s);
        QTest::mouseClick(produit->findChild<QAbstractButton*>(u"ajouterGroupe"_s), Qt::LeftButton);
        QTest::mouseClick(produit->findChild<QAbstractButton*>(u"ajouterGroupe"_s), Qt::LeftButton);
        sweep::enter(produit->findChild<QLineEdit*>(u"nomGroupe"_s), u"Sauce"_s);
        sweep::enter(produit->findChild<QLineEdit*>(u"prixChoix"_s), u"500"_s);
        QTest::mouseClick(produit->findChild<QAbstractButton*>(u"enregistrer"_s), Qt::LeftButton);
        testenv::grabBothThemes(produit, u"sweep_produit_options"_s);
    }
};

QTEST_MAIN(TstSweepMenu)
#include "tst_sweep_menu.moc"
