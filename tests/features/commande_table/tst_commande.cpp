/*
 * Runs the commande functions over small JSON orders and compares the texts, colours and amounts
 * they return. The data slots fill a table that Qt Test feeds, row by row, to the slot of the same
 * name; the last test is a plain list of comparisons. Most rows are about incomplete or odd input,
 * since an order may lack a key or hold a value of the wrong type. Nothing is kept between tests
 * but the dark palette, which the expected colours are read from.
 */
#include "core/format/bidi_text.h"
#include "features/commande_table/commande.h"

#include <QJsonArray>
#include <QTest>

// The order map read with its defaults: statuses, modes, lines, payment and
// the delivery and rental steps.
class TstCommande : public QObject {
    Q_OBJECT
    const AppColorsData& c = AppColorsData::darkSet();

private slots:
    void statuses_data() {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::newRow("absent") << QJsonObject{} << "En attente" << c.warning;
        QTest::newRow("preparing") << QJsonObject{{"statut", "EN_PREPARATION"}} << "En préparation" << c.info;
        QTest::newRow("served") << QJsonObject{{"statut", "SERVIE"}} << "Servie" << c.gold;
        QTest::newRow("paid") << QJsonObject{{"statut", "PAYEE"}} << "Payé" << c.success;
        QTest::newRow("cancelled") << QJsonObject{{"statut", "ANNULEE"}} << "Annulée" << c.textMuted;
        // A status outside the known ones is shown as it came, in the same muted colour as a
        // cancelled order.
        QTest::newRow("unknown") << QJsonObject{{"statut", "EN_LIVRAISON"}} << "EN_LIVRAISON" << c.textMuted;
        // A number is no status text, so the result is the same as for an absent key.
        QTest::newRow("not a text") << QJsonObject{{"statut", 3}} << "En attente" << c.warning;
    }
    void statuses() {
        QFETCH(QJsonObject, order);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        // The default is applied here, before the label and the colour are looked up from the
        // code.
        const QString statut = commande::statut(order);
        QCOMPARE(commande::statutLabel(statut), label);
        QCOMPARE(commande::statutColor(statut, c), color);
    }

    void modes_data() {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        const QJsonObject table4{{"numero", 4}};
        QTest::newRow("no mode, table 4")
            << QJsonObject{{"table", table4}} << "Table " + isolated("4") << c.gold;
        QTest::newRow("no mode, no table") << QJsonObject{} << "Sur place" << c.gold;
        // Take-away wins over the table, which is then left out of the label.
        QTest::newRow("take-away with a table")
            << QJsonObject{{"modeRetrait", "A_EMPORTER"}, {"table", table4}} << "À emporter" << c.warning;
        QTest::newRow("delivery") << QJsonObject{{"modeRetrait", "LIVRAISON"}} << "Livraison" << c.info;
        // A mode that is neither take-away nor delivery falls back to the table; its number may be
        // a text such as "B2".
        QTest::newRow("other mode with a table")
            << QJsonObject{{"modeRetrait", "DRIVE"}, {"table", QJsonObject{{"numero", "B2"}}}}
            << "Table " + isolated("B2") << c.gold;
        QTest::newRow("table not a map") << QJsonObject{{"table", "4"}} << "Sur place" << c.gold;
    }
    void modes() {
        QFETCH(QJsonObject, order);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        const commande::ModeChip chip = commande::modeChip(order, c);
        QCOMPARE(chip.label, label);
        QCOMPARE(chip.color, color);
    }

    void lines_data() {
        QTest::addColumn<QJsonObject>("line");
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<double>("amount");
        QTest::newRow("full") << QJsonObject{{"quantite", 3}, {"prixUnitaire", 1500}} << "3" << 4500.0;
        // A missing price counts as 0 and a missing quantity as 1, hence 2 x 0 = 0 here and 1 x
        // 700 = 700 below.
        QTest::newRow("no price") << QJsonObject{{"quantite", 2}} << "2" << 0.0;
        QTest::newRow("no quantity") << QJsonObject{{"prixUnitaire", 700}} << "1" << 700.0;
    }
    void lines() {
        QFETCH(QJsonObject, line);
        QFETCH(QString, quantite);
        QFETCH(double, amount);
        QCOMPARE(commande::quantiteText(line), quantite);
        QCOMPARE(commande::lineAmount(line), amount);
    }

    void onlyTheBooleanTrueCounts_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("yes");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("text") << QJsonValue("true") << false;
        QTest::newRow("one") << QJsonValue(1) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void onlyTheBooleanTrueCounts() {
        QFETCH(QJsonValue, value);
        QFETCH(bool, yes);
        QJsonObject order;
        // For the undefined value the order stays empty, so both keys are really missing.
        if (!value.isUndefined())
            order = {{"payee", value}, {"estLocation", value}};
        QCOMPARE(commande::isPaid(order), yes);
        QCOMPARE(commande::isRental(order), yes);
    }

    void deliveryAndRentalSteps() {
        QCOMPARE(commande::statutLivraison({}), "EN_ATTENTE");
        QCOMPARE(commande::livraisonLabel("EN_ROUTE"), "En route");
        // An unknown step comes back as its own code, as for the statuses.
        QCOMPARE(commande::livraisonLabel("PERDUE"), "PERDUE");
        QCOMPARE(commande::statutLocation({}), "RESERVE");
        QCOMPARE(commande::nextLocation("RESERVE"), std::optional<QString>("LIVRE"));
        QCOMPARE(commande::nextLocation("RECUPERE"), std::optional<QString>("CAUTION_RENDUE"));
        // The last step and an unknown one both have no next step: the chain neither loops nor
        // restarts.
        QCOMPARE(commande::nextLocation("CAUTION_RENDUE"), std::nullopt);
        QCOMPARE(commande::nextLocation("PERDU"), std::nullopt);
        QCOMPARE(commande::locationLabel("CAUTION_RENDUE"), "Caution rendue");
    }
};

QTEST_GUILESS_MAIN(TstCommande)
#include "tst_commande.moc"
