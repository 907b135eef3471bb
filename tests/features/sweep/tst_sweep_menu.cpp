#include "features/commande_table/catalogue/produit_form.h"
#include "features/commande_table/reglages/menu_fidelite_screen.h"
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "features/commande_table/reglages/reglages_fixture.h"
#include "support/form_sweep.h"
#include "support/screen_grab.h"
#include "ui/kit/form_widgets.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using sweep::absent;
using sweep::refused;

// The table ordering's typed figures (the loyalty threshold, a promo code's
// numbers, a rented product's stock), tried with the sweep's rows: read
// exactly or refused under the field, nothing sent while refused.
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
        sweep::rows(u"minCommande"_s, {QJsonValue(0), QJsonValue(0), QJsonValue(0), QJsonValue(0), refused,
                                       QJsonValue(0), refused, QJsonValue(1000), QJsonValue(12)});
        // Empty is unlimited uses (left out).
        sweep::rows(u"usageMax"_s, {absent, absent, absent, absent, refused, refused, refused,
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
        sweep::rows(u"stock"_s, {absent, absent, absent, absent, refused, QJsonValue(0), refused,
                                 QJsonValue(1000), QJsonValue(12)});
        sweep::rows(u"caution"_s, {QJsonValue(0), QJsonValue(0), QJsonValue(0), QJsonValue(0), refused,
                                   QJsonValue(0), refused, QJsonValue(1000), QJsonValue(12)});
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
    }
};

QTEST_MAIN(TstSweepMenu)
#include "tst_sweep_menu.moc"
