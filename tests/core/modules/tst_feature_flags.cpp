/*
 * Pins down when a module counts as switched on for a given feature map, and the exact contents
 * and order of the module and sector lists. The functions are called directly, with no backend or
 * providers.
 */
#include "core/modules/feature_flags.h"
#include "core/modules/sector_info.h"

#include <QTest>

class TstFeatureFlags : public QObject {
    Q_OBJECT

private slots:
    void featureOn_data() {
        QTest::addColumn<QVariant>("map"); // invalid = not loaded
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("on");
        // The first three keys are known modules and "extra" is not; the values differ in JSON
        // type to tell a real false from look-alikes.
        const QJsonObject m{{"crm", false}, {"devis", "false"}, {"caisse", 0}, {"extra", true}};
        QTest::newRow("no map, known") << QVariant() << "crm" << true;
        QTest::newRow("no map, unknown") << QVariant() << "extra" << false;
        QTest::newRow("absent known") << QVariant(QJsonObject()) << "billetterie" << true;
        QTest::newRow("false") << QVariant(m) << "crm" << false;
        // A known module goes off on a JSON false; the text "false" and the number 0 leave it on.
        QTest::newRow("text false") << QVariant(m) << "devis" << true;
        QTest::newRow("number 0") << QVariant(m) << "caisse" << true;
        // For an unknown key the default is reversed: absent means off, and "extra" needs its true
        // to be on.
        QTest::newRow("unknown absent") << QVariant(m) << "autre" << false;
        QTest::newRow("unknown true") << QVariant(m) << "extra" << true;
    }
    void featureOn() {
        QFETCH(QVariant, map);
        QFETCH(QString, key);
        QFETCH(bool, on);
        // An invalid QVariant stays nullopt, which keeps "not loaded" apart from a loaded but
        // empty map.
        std::optional<FeatureMap> features;
        if (map.isValid())
            features = map.toJsonObject();
        QCOMPARE(feature_flags::featureOn(features, key), on);
    }

    void knownModulesInOrder() {
        QCOMPARE(feature_flags::knownModules(),
                 QStringList({"caisse", "reservations", "controleAcces", "encaissementAvance",
                              "commandeTable", "ventesAdditionnelles", "crm", "devis", "billetterie"}));
    }

    void sectorList() {
        QStringList keys;
        for (const SectorInfo& s : sectors::all())
            keys << s.key;
        QCOMPARE(keys, QStringList({"maquis", "restaurant", "evenementiel", "traiteur", "general"}));
        QCOMPARE(sectors::all().last().label, QStringLiteral("Généraliste (tout-en-un)"));
    }
};

QTEST_GUILESS_MAIN(TstFeatureFlags)
#include "tst_feature_flags.moc"
